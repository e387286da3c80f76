// SPDX-License-Identifier: GPL-3.0-or-later
// Direct output: MIDIOutDirectOpen, ...Data, ...Song, ...Close, and the click while
// recording. One output is shared by every caller (the recorder's through and click,
// the on-screen keyboard and the rhythm machine);
// the word given to open and close selects no device (0 marks the senders of data, whose
// next data opens the output again after a close by the rhythm machine). The window
// given to an open with another word (the rhythm machine's) is told when a song stops
// because the output went away.
//
// Each player (the song, the click) sends on a handle of its own to the device the
// output opened: a handle's timed messages are its own queue on the device, handed in
// time order as the device asks, so a stop drops only that player's messages and never
// the other's beats.
//
// Threads: the four calls come from the user-interface thread; a song is copied from
// the caller's list when it is handed over and played by the scheduler on a thread of
// its own, which posts that notification. A close joins that thread, so the song has
// left the output neutral when MIDIOutDirectClose returns.
#include <memory>
#include <mutex>

#include "interfaces/quilmo.h"
#include "quilmo/click_source.h"
#include "quilmo/direct_song_sequence.h"
#include "quilmo/play_thread.h"
#include "quilmo/quilmo_internal.h"
#include "quilmo/scheduler.h"
#include "quilmo/window_ref.h"

namespace quilmo {
namespace {

class DirectOutput {
public:
    ~DirectOutput() { Close(0); }

    MMRESULT Open(wxEvtHandler* window, uint32_t word)
    {
        std::lock_guard lock(m_mutex);
        // Word 0 comes from the senders of direct data (a recording's through, the
        // on-screen keyboard): their data reopens the output after the rhythm machine
        // (word 0x30000) closed it under them.
        if (word == 0)
            m_dataUser = true;
        else
            m_songWindow = window;
        return OpenLocked();
    }

    void Data(uint8_t status, uint8_t data1, uint8_t data2)
    {
        std::lock_guard lock(m_mutex);
        if (!m_out && (!m_dataUser || OpenLocked() != MMSYSERR_NOERROR)) return;
        midiOutShortMsg(m_out, uint32_t{status} | uint32_t{data1} << 8 | uint32_t{data2} << 16);
    }

    void Song(const DirectSongEvent* song)
    {
        std::lock_guard lock(m_mutex);
        StopSongLocked();
        if (!song) return;
        // After a close the output opens again: the rhythm machine closes before it plays.
        if (OpenLocked() != MMSYSERR_NOERROR) return;
        HMIDIOUT own = nullptr;
        if (OpenOutputDevice(m_device, &own) != MMSYSERR_NOERROR) return;
        m_song = std::make_unique<SongRun>(korvanel::seq::SequenceOfDirectSong(song), OwnOutput(own));
        m_song->window = std::make_unique<WindowRef>(m_songWindow);
        m_song->scheduler.Start(0, m_song->clock.NowUs() + StartAheadUs(m_song->sink));
        SongRun& run = *m_song;
        // The scheduling thread, as it finishes: the output stays open until a close.
        m_song->thread.Run(
            [&run](korvanel::seq::PlayThread::Outcome outcome) {
                if (outcome != korvanel::seq::PlayThread::Outcome::Failed) return;
                SetLastError(MMSYSERR_NODRIVER, "The rhythm stopped: " + run.sink.Lost());
                auto* event = new wxThreadEvent(EVT_MCINOTIFY);
                event->SetInt(MCI_NOTIFY_FAILURE);
                event->SetString(wxString::FromUTF8(run.sink.Lost()));
                run.window->Post(event);
            },
            true);
    }

    MMRESULT ClickStart(const korvanel::RhythmParams& params, QuilmoClickStart* start)
    {
        std::lock_guard lock(m_mutex);
        StopClickLocked();
        m_dataUser = true;  // a recording: its through goes to the same output
        if (const MMRESULT opened = OpenLocked(); opened != MMSYSERR_NOERROR) return opened;
        HMIDIOUT own = nullptr;
        if (const MMRESULT opened = OpenOutputDevice(m_device, &own); opened != MMSYSERR_NOERROR) return opened;
        m_click = std::make_unique<ClickRun>(params, OwnOutput(own));
        const int64_t firstBeatUs = m_click->clock.NowUs() + StartAheadUs(m_click->sink);
        m_click->scheduler.Start(0, firstBeatUs);
        m_click->thread.Run(nullptr, true);
        if (start) *start = {firstBeatUs, m_click->source.BeatUs(), m_click->source.BeatsPerBar()};
        return MMSYSERR_NOERROR;
    }

    void ClickStop()
    {
        std::lock_guard lock(m_mutex);
        StopClickLocked();
        // A close asked for while the click played (a new output chosen, the rhythm
        // machine's close) takes effect now; the through's next data opens again.
        if (m_closeAfterClick) CloseOutputLocked();
    }

    int64_t ClockUs()
    {
        std::lock_guard lock(m_mutex);
        return m_out ? midiOutClockUs(m_out) : 0;
    }

    MMRESULT Close(uint32_t word)
    {
        std::lock_guard lock(m_mutex);
        if (word == 0)
            m_dataUser = false;
        else
            m_songWindow = nullptr;
        StopSongLocked();
        // The rhythm machine closes whenever its values change, and so does a change of
        // output: a take's click plays on to the take's end, and the output closes then.
        if (m_click && word != 0) {
            m_closeAfterClick = true;
            return MMSYSERR_NOERROR;
        }
        StopClickLocked();
        CloseOutputLocked();
        return MMSYSERR_NOERROR;
    }

    uint32_t OpenCount()
    {
        std::lock_guard lock(m_mutex);
        return m_opens;
    }

private:
    struct SongRun {
        SongRun(korvanel::seq::Sequence song, OwnOutput own)
            : out(std::move(own)), sequence(std::move(song)), sink(out.get()), clock(out.get()),
              scheduler(sequence, sink), thread(scheduler, clock)
        {}
        OwnOutput out;  // first: closed once the rest has gone
        const korvanel::seq::Sequence sequence;
        DeviceSink sink;
        DeviceClock clock;
        korvanel::seq::Scheduler scheduler;
        std::unique_ptr<WindowRef> window;  // told when the output went away
        korvanel::seq::PlayThread thread;   // last: joined before the rest goes
    };

    struct ClickRun {
        ClickRun(const korvanel::RhythmParams& params, OwnOutput own)
            : out(std::move(own)), source(params), sink(out.get()), clock(out.get()),
              scheduler(source.GetSequence(), sink, source), thread(scheduler, clock)
        {}
        OwnOutput out;  // first: closed once the rest has gone
        korvanel::seq::ClickSource source;
        DeviceSink sink;
        DeviceClock clock;
        korvanel::seq::Scheduler scheduler;
        korvanel::seq::PlayThread thread;  // last: joined before the rest goes
    };

    void StopClickLocked()
    {
        if (!m_click) return;
        m_click->thread.Stop();
        m_click.reset();
    }

    void CloseOutputLocked()
    {
        m_closeAfterClick = false;
        if (!m_out) return;
        midiOutReset(m_out);
        midiOutClose(m_out);
        m_out = nullptr;
    }

    MMRESULT OpenLocked()
    {
        if (m_out) return MMSYSERR_NOERROR;
        const MMRESULT result = OpenOutput(&m_out, &m_device);
        if (result == MMSYSERR_NOERROR) ++m_opens;
        return result;
    }

    void StopSongLocked()
    {
        if (!m_song) return;
        m_song->thread.Stop();
        m_song.reset();
    }

    std::mutex m_mutex;
    HMIDIOUT m_out = nullptr;
    uint32_t m_device = 0;    // the device m_out is open on; each player opens its own handle there
    bool m_dataUser = false;  // opened with word 0 and not closed with it
    uint32_t m_opens = 0;
    wxEvtHandler* m_songWindow = nullptr;  // given to an open with another word, until its close
    std::unique_ptr<SongRun> m_song;
    std::unique_ptr<ClickRun> m_click;
    bool m_closeAfterClick = false;
};

DirectOutput& Output()
{
    static DirectOutput output;  // made on first use: goes before the device layer at exit
    return output;
}

}  // namespace
}  // namespace quilmo

uint32_t MIDIOutDirectOpen(wxEvtHandler* window, uint32_t word)
{
    return quilmo::Output().Open(window, word);
}

void MIDIOutDirectData(uint8_t status, uint8_t data1, uint8_t data2)
{
    quilmo::Output().Data(status, data1, data2);
}

void MIDIOutDirectSong(const DirectSongEvent* song)
{
    quilmo::Output().Song(song);
}

uint32_t MIDIOutDirectClose(uint32_t word)
{
    return quilmo::Output().Close(word);
}

uint32_t MIDIOutDirectClickStart(const korvanel::RhythmParams& params, QuilmoClickStart* start)
{
    return quilmo::Output().ClickStart(params, start);
}

void MIDIOutDirectClickStop()
{
    quilmo::Output().ClickStop();
}

int64_t MIDIOutDirectClockUs()
{
    return quilmo::Output().ClockUs();
}

uint32_t MIDIOutDirectOpenCount()
{
    return quilmo::Output().OpenCount();
}
