// MCIPlayMIDIFile / MCIStopMIDIFile: a file played on a player thread of its own.
//
// Threads: both calls come from the user-interface thread (or korvanel-cli's main
// thread); the player thread sends the messages and, at the end or after a stop, posts
// EVT_MCINOTIFY to the window. A stop joins the player, so when MCIStopMIDIFile returns
// every note has been silenced and the notification is queued.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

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
    else if (!sink.Failed()) midiOutReset(p.out);
    midiOutClose(p.out);
    auto* event = new wxThreadEvent(EVT_MCINOTIFY);
    if (sink.Failed()) {
        // The device went away: playback ends here, and the window says why.
        SetLastError(MMSYSERR_NODRIVER, "Playback stopped: " + sink.Lost());
        event->SetInt(MCI_NOTIFY_FAILURE);
        event->SetString(wxString::FromUTF8(sink.Lost()));
    }
    p.window->Post(event);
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
        std::ifstream in(path, std::ios::binary);
        if (!in) return SetLastError(MCIERR_FILE_NOT_FOUND, std::string("Cannot open ") + path + ": " + std::strerror(errno) + ".");
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return SetLastError(MCIERR_FILE_NOT_FOUND, std::string("Cannot read ") + path + ".");
        std::string error;
        if (!korvanel::seq::ReadSequence(bytes.data(), bytes.size(), sequence, error))
            return SetLastError(MCIERR_INVALID_FILE, std::string(path) + ": " + error);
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
