// Direct output: MIDIOutDirectOpen, ...Data, ...Song, ...Close. One output is shared by
// every caller (the recorder's through and the rhythm machine); the word given to open
// and close selects nothing, and the window given to open is not used.
//
// Threads: the four calls come from the user-interface thread; a song plays on a
// thread of its own, reading the caller's list entry by entry. A close joins that
// thread, so the caller's list is no longer read once MIDIOutDirectClose returns.
#include <memory>
#include <mutex>
#include <thread>

#include "interfaces/quilmo.h"
#include "quilmo/quilmo_internal.h"

namespace quilmo {
namespace {

class DirectOutput {
public:
    ~DirectOutput() { Close(); }

    MMRESULT Open()
    {
        std::lock_guard lock(m_mutex);
        return OpenLocked();
    }

    void Data(uint8_t status, uint8_t data1, uint8_t data2)
    {
        std::lock_guard lock(m_mutex);
        if (m_out) midiOutShortMsg(m_out, uint32_t{status} | uint32_t{data1} << 8 | uint32_t{data2} << 16);
    }

    void Song(const DirectSongEvent* song)
    {
        std::lock_guard lock(m_mutex);
        StopSongLocked();
        if (!song) return;
        // After a close the output opens again: the rhythm machine closes before it plays.
        if (OpenLocked() != MMSYSERR_NOERROR) return;
        m_song = std::make_unique<SongRun>(song, m_out);
        m_song->thread = std::thread(PlaySong, std::ref(*m_song));
    }

    MMRESULT Close()
    {
        std::lock_guard lock(m_mutex);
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
        SongRun(const DirectSongEvent* song, HMIDIOUT out) : cursor(song), sink(out) {}
        korvanel::seq::DirectSongCursor cursor;
        DeviceSink sink;
        korvanel::seq::StopSignal stop;
        std::thread thread;
    };

    // Runs on the song's thread.
    static void PlaySong(SongRun& run)
    {
        korvanel::seq::SteadyClock clock;
        if (korvanel::seq::RunSong(run.cursor, run.sink, clock, run.stop)) run.sink.ReleaseSounding();
    }

    MMRESULT OpenLocked()
    {
        if (m_out) return MMSYSERR_NOERROR;
        return OpenOutput(&m_out);
    }

    void StopSongLocked()
    {
        if (!m_song) return;
        m_song->stop.Request();
        if (m_song->thread.joinable()) m_song->thread.join();
        m_song.reset();
    }

    std::mutex m_mutex;
    HMIDIOUT m_out = nullptr;
    std::unique_ptr<SongRun> m_song;
};

DirectOutput& Output()
{
    static DirectOutput output;  // made on first use: goes before the device layer at exit
    return output;
}

}  // namespace
}  // namespace quilmo

uint32_t MIDIOutDirectOpen(wxEvtHandler*, uint32_t)
{
    return quilmo::Output().Open();
}

void MIDIOutDirectData(uint8_t status, uint8_t data1, uint8_t data2)
{
    quilmo::Output().Data(status, data1, data2);
}

void MIDIOutDirectSong(const DirectSongEvent* song)
{
    quilmo::Output().Song(song);
}

uint32_t MIDIOutDirectClose(uint32_t)
{
    return quilmo::Output().Close();
}
