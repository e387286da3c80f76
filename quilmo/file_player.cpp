// SPDX-License-Identifier: GPL-3.0-or-later
// MCIPlayMIDIFile / MCIPlayMIDISong / MCIStopMIDIFile and the position calls: a song
// played by the scheduler on a thread of its own.
//
// Threads: the calls come from the user-interface thread (or korvanel-cli's main
// thread); the scheduling thread sends the messages and, at the end or after a stop,
// posts EVT_MCINOTIFY to the window. Pause, resume and seek run under the scheduler's
// lock (PlayThread::Control); the position is read from what the thread publishes, so
// a poll never waits behind sends. A stop joins the thread, so when MCIStopMIDIFile
// returns the device is neutral and the notification is queued.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/shown_name.h"

#include "interfaces/quilmo.h"
#include "quilmo/play_thread.h"
#include "quilmo/quilmo_internal.h"
#include "quilmo/scheduler.h"
#include "quilmo/window_ref.h"

namespace quilmo {
namespace {

using korvanel::seq::PlayThread;
using korvanel::seq::Scheduler;
using korvanel::seq::Sequence;

struct Playback {
    Playback(HMIDIOUT device, Sequence song)
        : out(device), sequence(std::move(song)), sink(device), clock(device), scheduler(sequence, sink),
          thread(scheduler, clock)
    {}
    HMIDIOUT out;
    const Sequence sequence;
    DeviceSink sink;
    DeviceClock clock;
    Scheduler scheduler;
    std::unique_ptr<WindowRef> window;
    PlayThread thread;  // last: stopped and joined before the rest goes
};

// Runs on the scheduling thread as it finishes.
void Finish(Playback& p, PlayThread::Outcome outcome)
{
    // A stop has left the song's channels neutral; every note on every channel goes too.
    if (outcome == PlayThread::Outcome::Stopped) midiOutReset(p.out);
    midiOutClose(p.out);
    auto* event = new wxThreadEvent(EVT_MCINOTIFY);
    if (outcome == PlayThread::Outcome::Failed) {
        // The device went away: playback ends here, and the window says why.
        SetLastError(MMSYSERR_NODRIVER, "Playback stopped: " + p.sink.Lost());
        event->SetInt(MCI_NOTIFY_FAILURE);
        event->SetString(wxString::FromUTF8(p.sink.Lost()));
    }
    p.window->Post(event);
}

std::optional<korvanel::seq::LoopSpan> LoopOf(const MCIPractice& practice, const Sequence& sequence)
{
    if (practice.loopEnd <= practice.loopStart) return std::nullopt;
    const auto at = [&](uint32_t point) {
        return practice.loopInMs ? int64_t{point} * 1000 : sequence.tempo.TimeUs(point);
    };
    return korvanel::seq::LoopSpan{at(practice.loopStart), at(practice.loopEnd), practice.loopCount};
}

// The practice settings on a scheduler (under its lock, or before its thread runs).
void ApplyPractice(Scheduler& s, const MCIPractice& practice, const Sequence& sequence, int64_t nowUs)
{
    s.SetSpeed(practice.tempoPercent, nowUs);
    s.SetLoop(LoopOf(practice, sequence), nowUs);
    s.SetMix({practice.muted, practice.soloed}, nowUs);
}

uint32_t ToMs(int64_t us)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(us / 1000, 0, UINT32_MAX));
}

class FilePlayer {
public:
    ~FilePlayer() { Stop(); }

    // The start is a time in ms, or with atTick a tick of the song.
    MMRESULT Start(Sequence sequence, wxEvtHandler* window, uint32_t start, bool atTick)
    {
        std::lock_guard lock(m_mutex);
        StopLocked();
        HMIDIOUT out = nullptr;
        if (MMRESULT r = OpenOutput(&out)) return r;
        auto p = std::make_shared<Playback>(out, std::move(sequence));
        p->window = std::make_unique<WindowRef>(window);
        const int64_t startUs = atTick ? p->sequence.tempo.TimeUs(start) : int64_t{start} * 1000;
        ApplyPractice(p->scheduler, m_practice, p->sequence, 0);
        p->scheduler.Start(startUs, p->clock.NowUs() + StartAheadUs(p->sink));
        Playback& raw = *p;
        p->thread.Run([&raw](PlayThread::Outcome outcome) { Finish(raw, outcome); }, true);
        std::lock_guard current(m_currentMutex);
        m_playback = std::move(p);
        return MMSYSERR_NOERROR;
    }

    void Stop()
    {
        std::lock_guard lock(m_mutex);
        StopLocked();
    }

    void SetPractice(const MCIPractice& practice)
    {
        std::lock_guard lock(m_mutex);
        m_practice = practice;
        if (const std::shared_ptr<Playback> p = Current())
            p->thread.Control([&](Scheduler& s, int64_t now) { ApplyPractice(s, practice, p->sequence, now); });
    }

    // Runs action on the scheduler of the song playing, under its lock.
    template <class Action>
    MMRESULT Control(Action action)
    {
        const std::shared_ptr<Playback> p = Current();
        if (!p) return SetLastError(MMSYSERR_INVALHANDLE, "No MIDI file is playing.");
        p->thread.Control([&](Scheduler& s, int64_t now) { action(s, now, p->sequence); });
        return MMSYSERR_NOERROR;
    }

    MMRESULT Position(MCIFilePosition& position)
    {
        const std::shared_ptr<Playback> p = Current();
        if (!p) return SetLastError(MMSYSERR_INVALHANDLE, "No MIDI file is playing.");
        const korvanel::seq::Timeline timeline = p->thread.Published();
        const int64_t us = timeline.PositionUs(p->clock.NowUs());
        position.ms = ToMs(us);
        position.tick = static_cast<uint32_t>(std::min<uint64_t>(p->sequence.tempo.TickAt(us), UINT32_MAX));
        position.lengthMs = ToMs(p->sequence.endUs);
        position.paused = timeline.paused;
        position.ended = timeline.ended;
        return MMSYSERR_NOERROR;
    }

private:
    std::shared_ptr<Playback> Current()
    {
        std::lock_guard lock(m_currentMutex);
        return m_playback;
    }

    void StopLocked()
    {
        std::shared_ptr<Playback> p;
        {
            std::lock_guard current(m_currentMutex);
            p = std::move(m_playback);
        }
        if (p) p->thread.Stop();
    }

    std::mutex m_mutex;  // start, stop and the practice settings
    MCIPractice m_practice;
    std::mutex m_currentMutex;
    std::shared_ptr<Playback> m_playback;
};

FilePlayer& Player()
{
    // Made on first use, so it goes before the device layer's own state at exit.
    static FilePlayer player;
    return player;
}

MMRESULT Load(const char* path, Sequence& sequence)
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

MMRESULT PlayFile(const char* path, wxEvtHandler* window, uint32_t startMs)
{
    Sequence sequence;
    if (MMRESULT r = Load(path, sequence)) return r;
    return Player().Start(std::move(sequence), window, startMs, false);
}

}  // namespace
}  // namespace quilmo

using quilmo::Scheduler;
using quilmo::Sequence;

uint32_t MCIPlayMIDIFile(const char* path, wxEvtHandler* window)
{
    return quilmo::PlayFile(path, window, 0);
}

uint32_t MCIPlayMIDIFileFrom(const char* path, wxEvtHandler* window, uint32_t startMs)
{
    return quilmo::PlayFile(path, window, startMs);
}

uint32_t MCIPlayMIDISong(const CSong& song, wxEvtHandler* window, uint32_t startTick)
{
    Sequence sequence;
    std::string error;
    if (!korvanel::seq::BuildSequence(song, sequence, error)) return quilmo::SetLastError(MCIERR_INVALID_FILE, error);
    return quilmo::Player().Start(std::move(sequence), window, startTick, true);
}

uint32_t MCIStopMIDIFile()
{
    quilmo::Player().Stop();
    return MMSYSERR_NOERROR;
}

uint32_t MCIPauseMIDIFile()
{
    return quilmo::Player().Control([](Scheduler& s, int64_t now, const Sequence&) { s.Pause(now); });
}

uint32_t MCIResumeMIDIFile()
{
    return quilmo::Player().Control([](Scheduler& s, int64_t now, const Sequence&) { s.Resume(now); });
}

uint32_t MCISeekMIDIFile(uint32_t ms)
{
    return quilmo::Player().Control(
        [ms](Scheduler& s, int64_t now, const Sequence&) { s.Seek(int64_t{ms} * 1000, now); });
}

uint32_t MCISeekMIDIFileTick(uint32_t tick)
{
    return quilmo::Player().Control(
        [tick](Scheduler& s, int64_t now, const Sequence& seq) { s.Seek(seq.tempo.TimeUs(tick), now); });
}

uint32_t MCISetMIDIFileSpeed(uint32_t percent)
{
    if (percent < 1 || percent > 1000)
        return quilmo::SetLastError(MMSYSERR_INVALPARAM, "The speed must be from 1 to 1000 percent.");
    return quilmo::Player().Control(
        [percent](Scheduler& s, int64_t now, const Sequence&) { s.SetSpeed(percent, now); });
}

uint32_t MCISetMIDIPractice(const MCIPractice& practice)
{
    if (practice.tempoPercent < 50 || practice.tempoPercent > 200)
        return quilmo::SetLastError(MMSYSERR_INVALPARAM, "The tempo must be from 50 to 200 percent.");
    quilmo::Player().SetPractice(practice);
    return MMSYSERR_NOERROR;
}

uint32_t MIDIOutPanic()
{
    quilmo::Player().Stop();
    HMIDIOUT out = nullptr;
    if (MMRESULT r = quilmo::OpenOutput(&out)) return r;
    MMRESULT result = MMSYSERR_NOERROR;
    for (uint32_t msg : korvanel::seq::PanicMessages())
        if (MMRESULT r = midiOutShortMsg(out, msg); r && !result) result = r;
    midiOutClose(out);
    if (result) {
        std::string why = midiLastErrorDetail();
        if (why.empty()) midiGetErrorText(result, why);
        return quilmo::SetLastError(result, "The panic messages could not be sent: " + why);
    }
    return MMSYSERR_NOERROR;
}

uint32_t MCIGetMIDIFilePosition(MCIFilePosition* position)
{
    if (!position) return quilmo::SetLastError(MMSYSERR_INVALPARAM, "No place for the position was given.");
    return quilmo::Player().Position(*position);
}
