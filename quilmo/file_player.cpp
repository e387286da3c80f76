// SPDX-License-Identifier: GPL-3.0-or-later
// MCIPlayMIDIFile / MCIStopMIDIFile and the position calls: a file played on a player
// thread of its own.
//
// Threads: the calls come from the user-interface thread (or korvanel-cli's main
// thread); the player thread sends the messages and, at the end or after a stop, posts
// EVT_MCINOTIFY to the window. The transport is shared under the playback's lock: the
// player holds it while it sends what is due, the calls while they pause, move or read
// the position, and the player's wait is woken by each of them. A stop joins the
// player, so when MCIStopMIDIFile returns every note has been silenced and the
// notification is queued.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/file_io.h"
#include "document/shown_name.h"

#include "interfaces/quilmo.h"
#include "quilmo/quilmo_internal.h"
#include "quilmo/transport.h"
#include "quilmo/window_ref.h"

namespace quilmo {
namespace {

struct Playback {
    explicit Playback(HMIDIOUT device) : out(device), sink(device), transport(sequence, sink) {}
    korvanel::seq::Sequence sequence;
    HMIDIOUT out;
    DeviceSink sink;
    korvanel::seq::Transport transport;
    korvanel::seq::SteadyClock clock;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::unique_ptr<WindowRef> window;
    std::thread thread;
};

std::chrono::steady_clock::time_point SteadyAt(int64_t us)
{
    return std::chrono::steady_clock::time_point{std::chrono::microseconds(us)};
}

// Runs on the player thread.
void Play(Playback& p)
{
    bool ended = false;
    {
        std::unique_lock lock(p.mutex);
        while (!p.stop) {
            const std::optional<int64_t> next = p.transport.Process(p.clock.NowUs());
            if (p.sink.Failed()) break;  // the device went away
            if (p.transport.Ended()) {
                ended = true;
                break;
            }
            if (next) p.wake.wait_until(lock, SteadyAt(*next));
            else p.wake.wait(lock);  // paused: until resumed, moved or stopped
        }
    }
    if (ended) p.sink.ReleaseSounding();
    else if (!p.sink.Failed()) midiOutReset(p.out);
    midiOutClose(p.out);
    auto* event = new wxThreadEvent(EVT_MCINOTIFY);
    if (p.sink.Failed()) {
        // The device went away: playback ends here, and the window says why.
        SetLastError(MMSYSERR_NODRIVER, "Playback stopped: " + p.sink.Lost());
        event->SetInt(MCI_NOTIFY_FAILURE);
        event->SetString(wxString::FromUTF8(p.sink.Lost()));
    }
    p.window->Post(event);
}

uint32_t ToMs(int64_t us) { return static_cast<uint32_t>(std::min<int64_t>(us / 1000, UINT32_MAX)); }

class FilePlayer {
public:
    ~FilePlayer() { Stop(); }

    // The start is a time in ms, or with atTick a tick of the song.
    MMRESULT Start(const char* path, wxEvtHandler* window, uint32_t start, bool atTick)
    {
        std::lock_guard lock(m_mutex);
        StopLocked();
        korvanel::seq::Sequence sequence;
        if (MMRESULT r = Load(path, sequence)) return r;
        HMIDIOUT out = nullptr;
        if (MMRESULT r = OpenOutput(&out)) return r;
        auto p = std::make_unique<Playback>(out);
        p->sequence = std::move(sequence);
        p->window = std::make_unique<WindowRef>(window);
        const int64_t startUs = atTick ? p->sequence.tempo.TimeUs(start) : int64_t{start} * 1000;
        p->transport.Start(startUs, p->clock.NowUs());
        p->thread = std::thread(Play, std::ref(*p));
        m_playback = std::move(p);
        return MMSYSERR_NOERROR;
    }

    void Stop()
    {
        std::lock_guard lock(m_mutex);
        StopLocked();
    }

    // Runs action on the transport of the file playing, under its lock, then wakes the
    // player.
    template <class Action>
    MMRESULT Control(Action action)
    {
        std::lock_guard lock(m_mutex);
        if (!m_playback) return SetLastError(MMSYSERR_INVALHANDLE, "No MIDI file is playing.");
        {
            std::lock_guard inner(m_playback->mutex);
            action(m_playback->transport, m_playback->clock.NowUs(), m_playback->sequence);
        }
        m_playback->wake.notify_all();
        return MMSYSERR_NOERROR;
    }

private:
    static MMRESULT Load(const char* path, korvanel::seq::Sequence& sequence)
    {
        if (!path || !*path) return SetLastError(MMSYSERR_INVALPARAM, "No MIDI file was given.");
        // Only a regular file is opened, so a named pipe or an endless device is refused
        // at once. Read whole: a RIFF "RMID" file holds its song further in.
        std::vector<uint8_t> bytes;
        std::string readError;
        if (!korvanel::ReadFileBytes(path, bytes, readError)) return SetLastError(MCIERR_FILE_NOT_FOUND, readError);
        std::string error;
        if (!korvanel::seq::ReadSequence(bytes.data(), bytes.size(), sequence, error))
            return SetLastError(MCIERR_INVALID_FILE, korvanel::ShownName(path) + ": " + error);
        return MMSYSERR_NOERROR;
    }

    void StopLocked()
    {
        if (!m_playback) return;
        {
            std::lock_guard inner(m_playback->mutex);
            m_playback->stop = true;
        }
        m_playback->wake.notify_all();
        if (m_playback->thread.joinable()) m_playback->thread.join();
        m_playback.reset();
    }

    std::mutex m_mutex;
    std::unique_ptr<Playback> m_playback;
};

FilePlayer& Player()
{
    // Made on first use, so it goes before the device layer's own state at exit.
    static FilePlayer player;
    return player;
}

using korvanel::seq::Sequence;
using korvanel::seq::Transport;

}  // namespace
}  // namespace quilmo

uint32_t MCIPlayMIDIFile(const char* path, wxEvtHandler* window)
{
    return quilmo::Player().Start(path, window, 0, false);
}

uint32_t MCIPlayMIDIFileFrom(const char* path, wxEvtHandler* window, uint32_t startMs)
{
    return quilmo::Player().Start(path, window, startMs, false);
}

uint32_t MCIPlayMIDIFileFromTick(const char* path, wxEvtHandler* window, uint32_t tick)
{
    return quilmo::Player().Start(path, window, tick, true);
}

uint32_t MCISeekMIDIFileTick(uint32_t tick)
{
    return quilmo::Player().Control([tick](quilmo::Transport& t, int64_t now, const quilmo::Sequence& s) {
        t.Seek(s.tempo.TimeUs(tick), now);
    });
}

uint32_t MCIStopMIDIFile()
{
    quilmo::Player().Stop();
    return MMSYSERR_NOERROR;
}

uint32_t MCIPauseMIDIFile()
{
    return quilmo::Player().Control([](quilmo::Transport& t, int64_t now, const quilmo::Sequence&) { t.Pause(now); });
}

uint32_t MCIResumeMIDIFile()
{
    return quilmo::Player().Control([](quilmo::Transport& t, int64_t now, const quilmo::Sequence&) { t.Resume(now); });
}

uint32_t MCISeekMIDIFile(uint32_t ms)
{
    return quilmo::Player().Control(
        [ms](quilmo::Transport& t, int64_t now, const quilmo::Sequence&) { t.Seek(int64_t{ms} * 1000, now); });
}

uint32_t MCIGetMIDIFilePosition(MCIFilePosition* position)
{
    if (!position) return quilmo::SetLastError(MMSYSERR_INVALPARAM, "No place for the position was given.");
    return quilmo::Player().Control([position](quilmo::Transport& t, int64_t now, const quilmo::Sequence& s) {
        position->ms = quilmo::ToMs(t.PositionUs(now));
        position->tick = static_cast<uint32_t>(std::min<uint64_t>(t.PositionTick(now), UINT32_MAX));
        position->lengthMs = quilmo::ToMs(s.endUs);
        position->paused = t.Paused();
        position->ended = t.Ended();
    });
}
