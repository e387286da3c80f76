// SPDX-License-Identifier: GPL-3.0-or-later
// Direct output: MIDIOutDirectOpen, ...Data, ...Song, ...Close. One output is shared by
// every caller (the recorder's through, the on-screen keyboard and the rhythm machine);
// the word given to open and close selects no device (0 marks the senders of data, whose
// next data opens the output again after a close by the rhythm machine). The window
// given to an open with another word (the rhythm machine's) is told when a song stops
// because the output went away.
//
// Threads: the four calls come from the user-interface thread; a song is copied from
// the caller's list when it is handed over and played by the scheduler on a thread of
// its own, which posts that notification. A close joins that thread, so the song has
// left the output neutral when MIDIOutDirectClose returns.
#include <memory>
#include <mutex>

#include "interfaces/quilmo.h"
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
        if (word == 0) m_dataUser = true;
        else m_songWindow = window;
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
        m_song = std::make_unique<SongRun>(korvanel::seq::SequenceOfDirectSong(song), m_out);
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

    MMRESULT Close(uint32_t word)
    {
        std::lock_guard lock(m_mutex);
        if (word == 0) m_dataUser = false;
        else m_songWindow = nullptr;
        StopSongLocked();
        if (m_out) {
            midiOutReset(m_out);
            midiOutClose(m_out);
            m_out = nullptr;
        }
        return MMSYSERR_NOERROR;
    }

private:
    struct SongRun {
        SongRun(korvanel::seq::Sequence song, HMIDIOUT out)
            : sequence(std::move(song)), sink(out), clock(out), scheduler(sequence, sink), thread(scheduler, clock)
        {
        }
        const korvanel::seq::Sequence sequence;
        DeviceSink sink;
        DeviceClock clock;
        korvanel::seq::Scheduler scheduler;
        std::unique_ptr<WindowRef> window;  // told when the output went away
        korvanel::seq::PlayThread thread;  // last: joined before the rest goes
    };

    MMRESULT OpenLocked()
    {
        if (m_out) return MMSYSERR_NOERROR;
        return OpenOutput(&m_out);
    }

    void StopSongLocked()
    {
        if (!m_song) return;
        m_song->thread.Stop();
        m_song.reset();
    }

    std::mutex m_mutex;
    HMIDIOUT m_out = nullptr;
    bool m_dataUser = false;  // opened with word 0 and not closed with it
    wxEvtHandler* m_songWindow = nullptr;  // given to an open with another word, until its close
    std::unique_ptr<SongRun> m_song;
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
