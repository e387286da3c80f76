#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Onsets of the built-in synthesizer on JACK against FluidSynth's offline render.

Plays synth_onset_driver's song (240 notes, uneven onsets, tempo changes) on output
device 0 while a JACK client of this script records "Korvanel synth"'s two audio ports
with their frame times; renders the same file offline with the fluidsynth program (same
SoundFont, rate and gain); finds each note's onset in both to the frame, and reports how
far each captured onset lies from where the offline render puts it (after the one shift
that lines the two up best).

  synth_onset_bench.py --build build [--player driver|cli] [--load] [--start-server]

--player driver: synth_onset_driver hands each message the device's lead ahead, due on
midiOutClockUs. --player cli: korvanel-cli play --out 0 (what the player does today).
--load: stress-ng --cpu $(nproc) meanwhile. --start-server: a private realtime dummy
server (jackd -R -P 70 -d dummy -r 48000 -p 256), stopped at the end; otherwise the
server of JACK_DEFAULT_SERVER. Needs python3-jack-client, python3-numpy, fluidsynth,
stress-ng (for --load).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

import jack
import numpy as np

SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
RATE = 48000
BLOCK = 64
THRESHOLD = 2e-2  # well above the preset's reverb between notes, below every attack
QUIET = 480       # 10 ms below the threshold before an onset


def onsets(stereo):
    """Frames where the level first crosses the threshold after 10 ms of quiet."""
    level = np.abs(stereo).max(axis=1)
    above = level > THRESHOLD
    crossings = np.nonzero(above[1:] & ~above[:-1])[0] + 1
    return np.array([i for i in crossings if level[max(0, i - QUIET):i].max() <= THRESHOLD], dtype=np.int64)


def reference(song, folder):
    raw = os.path.join(folder, "reference.raw")
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", str(RATE), "-T", "raw", "-O", "float",
                    "-F", raw, SOUNDFONT, song], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return onsets(np.fromfile(raw, dtype=np.float32).reshape(-1, 2))


class Capture:
    """Records two input ports by JACK frame time (JACK's process thread fills it)."""

    def __init__(self, server, seconds):
        self.client = jack.Client("synth-onset-capture", no_start_server=True, servername=server)
        self.ports = [self.client.inports.register("in_1"), self.client.inports.register("in_2")]
        self.audio = np.zeros((int(seconds * RATE), 2), dtype=np.float32)
        self.start = None
        self.recording = False
        self.xruns = 0
        self.client.set_process_callback(self.process)
        self.client.set_xrun_callback(self.xrun)
        self.client.activate()

    def process(self, frames):
        if not self.recording:
            return
        now = self.client.last_frame_time
        if self.start is None:
            self.start = now
        at = (now - self.start) & 0xFFFFFFFF
        if at + frames <= len(self.audio):
            self.audio[at:at + frames, 0] = self.ports[0].get_array()
            self.audio[at:at + frames, 1] = self.ports[1].get_array()

    def xrun(self, delay):
        self.xruns += 1

    def connect_synth(self, timeout=10.0):
        until = time.monotonic() + timeout
        while time.monotonic() < until:
            outs = [p.name for p in self.client.get_ports("^Korvanel synth:", is_audio=True, is_output=True)]
            if len(outs) >= 2:
                for src, dst in zip(sorted(outs)[:2], self.ports):
                    self.client.connect(src, dst)
                return True
            time.sleep(0.01)
        return False

    def close(self):
        self.client.deactivate()
        self.client.close()


def play(args, capture, song):
    env = dict(os.environ, JACK_NO_START_SERVER="1", KORVANEL_MIDI_API="jack")
    if args.player == "driver":
        driver = subprocess.Popen([os.path.join(args.build, "bench/midi/synth_onset_driver"), "play"], env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if driver.stdout.readline().strip() != "ready" or not capture.connect_synth():
            sys.exit("the driver did not open the synthesizer")
        capture.recording = True
        driver.stdin.write("\n")
        driver.stdin.flush()
        print(driver.stdout.read().strip())
        return driver.wait()
    # korvanel-cli opens the synthesizer itself; the song's first second is silence.
    cli = subprocess.Popen([os.path.join(args.build, "cli/korvanel-cli"), "play", "--out", "0", song], env=env)
    if not capture.connect_synth():
        sys.exit("korvanel-cli did not open the synthesizer")
    capture.recording = True
    return cli.wait()


def report(name, values_frames):
    v = np.sort(np.abs(values_frames))
    p = lambda q: v[min(len(v) - 1, int(q * len(v)))]
    print("%s: median %d, p99 %d, max %d frames (%.2f / %.2f / %.2f ms)" %
          (name, p(0.5), p(0.99), v[-1], p(0.5) / RATE * 1e3, p(0.99) / RATE * 1e3, v[-1] / RATE * 1e3))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--player", choices=["driver", "cli"], default="driver")
    parser.add_argument("--load", action="store_true")
    parser.add_argument("--start-server", action="store_true")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="synth-onset-")
    server = os.environ.get("JACK_DEFAULT_SERVER")
    children = []
    try:
        if args.start_server:
            server = "synth-onset-%d" % os.getpid()
            os.environ["JACK_DEFAULT_SERVER"] = server
            jackd = subprocess.Popen(["jackd", "-R", "-P", "70", "-d", "dummy", "-r", str(RATE), "-p", "256"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            children.append(jackd)
            if subprocess.run(["timeout", "15", "jack_wait", "-w", "-t", "10"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 0:
                sys.exit("the JACK dummy server did not start (too many servers on this machine?)")
        song = os.path.join(folder, "song.mid")
        subprocess.run([os.path.join(args.build, "bench/midi/synth_onset_driver"), "write", song], check=True)
        ref = reference(song, folder)
        if args.load:
            children.append(subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count()), "--timeout", "600s"],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(1)
        capture = Capture(server, seconds=100)
        period = capture.client.blocksize
        status = play(args, capture, song)
        time.sleep(0.3)
        capture.recording = False
        got = onsets(capture.audio)
        start = capture.start or 0
        xruns = capture.xruns
        capture.close()
        print("player %s, %s, period %d: %d of %d onsets, %d xruns, exit %d" %
              (args.player, "under load" if args.load else "idle", period, len(got), len(ref), xruns, status))
        if len(got) != len(ref):
            sys.exit("the onsets do not pair up")
        error = got - ref - int(np.median(got - ref))
        report("onset error against the offline render", error)
        print("within one %d-frame block of it: %d of %d" % (BLOCK, np.count_nonzero(np.abs(error) <= BLOCK), len(error)))
        # The song's own times, as frames: the offline render's player rounds to its
        # millisecond ticks, up to a block and more either way.
        times = subprocess.run([os.path.join(args.build, "bench/midi/synth_onset_driver"), "times"], check=True,
                               capture_output=True, text=True).stdout.split()
        ideal = np.array([int(t) for t in times], dtype=np.float64) * RATE / 1e6
        for name, frames in (("captured", got), ("offline render", ref)):
            d = frames - ideal
            report("  %s against the song's times" % name, np.rint(d - np.median(d)))
        if os.environ.get("ONSET_TRACE"):
            for i, e in enumerate(error):
                print(i, ref[i], got[i], e, file=sys.stderr)
        # The level crosses the threshold a fixed number of frames after the voice starts.
        lag = int(np.bincount(ref % BLOCK).argmax())
        on_period = np.count_nonzero((start + got - lag) % period == 0)
        print("voices starting on frame 0 of a period: %d of %d" % (on_period, len(got)))
    finally:
        for child in reversed(children):
            child.terminate()
            child.wait()


if __name__ == "__main__":
    main()
