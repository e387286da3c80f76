// MCIPlayMIDIFile / MCIStopMIDIFile: a file played on a player thread of its own.
//
// Threads: both calls come from the user-interface thread (or korvanel-cli's main
// thread); the player thread sends the messages and, at the end or after a stop, posts
// EVT_MCINOTIFY to the window. A stop joins the player, so when MCIStopMIDIFile returns
// every note has been silenced and the notification is queued.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/file_io.h"
#include "document/shown_name.h"

#include "interfaces/quilmo.h"
#include "quilmo/quilmo_internal.h"
#include "quilmo/window_ref.h"

namespace quilmo {
namespace {

struct Playback {
    korvanel::seq::Sequence sequence;
    HMIDIOUT out = nullptr;
    korvanel::seq::StopSignal stop;
    std::unique_ptr<WindowRef> window;
    std::thread thread;
};

// Runs on the player thread.
void Play(Playback& p)
{
    korvanel::seq::SequenceCursor cursor(p.sequence);
    DeviceSink sink(p.out);
    korvanel::seq::SteadyClock clock;
    if (korvanel::seq::RunSong(cursor, sink, clock, p.stop)) sink.ReleaseSounding();
    else midiOutReset(p.out);
    midiOutClose(p.out);
    p.window->Post(new wxThreadEvent(EVT_MCINOTIFY));
}

class FilePlayer {
public:
    ~FilePlayer() { Stop(); }

    MMRESULT Start(const char* path, wxEvtHandler* window)
    {
        std::lock_guard lock(m_mutex);
        StopLocked();
        auto p = std::make_unique<Playback>();
        if (MMRESULT r = Load(path, p->sequence)) return r;
        if (MMRESULT r = OpenOutput(&p->out)) return r;
        p->window = std::make_unique<WindowRef>(window);
        p->thread = std::thread(Play, std::ref(*p));
        m_playback = std::move(p);
        return MMSYSERR_NOERROR;
    }

    void Stop()
    {
        std::lock_guard lock(m_mutex);
        StopLocked();
    }

private:
    static MMRESULT Load(const char* path, korvanel::seq::Sequence& sequence)
    {
        if (!path || !*path) return SetLastError(MMSYSERR_INVALPARAM, "No MIDI file was given.");
        // The document's reader of files: only a regular file is opened, so a named pipe
        // or an endless device is refused at once, and bytes that are no song stop early.
        std::vector<uint8_t> bytes;
        std::string readError;
        if (!korvanel::ReadSongFileBytes(path, bytes, readError)) return SetLastError(MCIERR_FILE_NOT_FOUND, readError);
        std::string error;
        if (!korvanel::seq::ReadSequence(bytes.data(), bytes.size(), sequence, error))
            return SetLastError(MCIERR_INVALID_FILE, korvanel::ShownName(path) + ": " + error);
        return MMSYSERR_NOERROR;
    }

    void StopLocked()
    {
        if (!m_playback) return;
        m_playback->stop.Request();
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

}  // namespace
}  // namespace quilmo

uint32_t MCIPlayMIDIFile(const char* path, wxEvtHandler* window)
{
    return quilmo::Player().Start(path, window);
}

uint32_t MCIStopMIDIFile()
{
    quilmo::Player().Stop();
    return MMSYSERR_NOERROR;
}
