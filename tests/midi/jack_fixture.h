// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test client on the JACK server that ./run-tests starts: a port "sink" that records
// what reaches it (with the monotonic time it arrived) and a port "source" that sends.
// Its client name carries the process id, as ctest runs tests side by side.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/event.h>

#include "platform/midi.h"

namespace miditest {

using Clock = std::chrono::steady_clock;

struct Received {
    Clock::time_point at;
    std::vector<uint8_t> bytes;
};

class TestClient {
public:
    TestClient() : m_name("kvtest-" + std::to_string(getpid()))
    {
        m_in = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, m_name);
        m_in->ignoreTypes(false, false, false);
        m_in->setCallback(&TestClient::OnMessage, this);
        m_in->openVirtualPort("sink");
        m_out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, m_name + "-src");
        m_out->openVirtualPort("source");
    }
    ~TestClient()
    {
        m_in.reset();
        // RtMidi's JACK output frees its ring buffer before it stops its client, while
        // the process callback may still read it: close the port first (the callbacks
        // of later cycles leave the buffer alone) and let a cycle under way end.
        m_out->closePort();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        m_out.reset();
    }
    std::string SinkName() const { return m_name + ":sink"; }
    std::string SourceName() const { return m_name + "-src:source"; }

    void Send(std::vector<uint8_t> bytes) { m_out->sendMessage(&bytes); }

    // Waits until pred holds for what arrived, at most timeout.
    bool WaitFor(const std::function<bool(const std::vector<Received>&)>& pred,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return pred(m_received); });
    }
    bool WaitForCount(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        return WaitFor([n](const auto& r) { return r.size() >= n; }, timeout);
    }
    std::vector<Received> Take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_received, {});
    }

private:
    static void OnMessage(double, std::vector<unsigned char>* message, void* user)
    {
        auto* self = static_cast<TestClient*>(user);
        {
            std::lock_guard lock(self->m_mutex);
            self->m_received.push_back({Clock::now(), *message});
        }
        self->m_cv.notify_all();
    }

    std::string m_name;
    std::unique_ptr<RtMidiIn> m_in;
    std::unique_ptr<RtMidiOut> m_out;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Received> m_received;
};

// The device number under which a list shows name, or -1.
inline int FindInput(const std::string& name)
{
    std::string n;
    for (uint32_t i = 0; i < midiInGetNumDevs(); ++i)
        if (midiInGetDevName(i, n) == MMSYSERR_NOERROR && n == name) return int(i);
    return -1;
}
inline int FindOutput(const std::string& name)
{
    std::string n;
    for (uint32_t i = 0; i < midiOutGetNumDevs(); ++i)
        if (midiOutGetDevName(i, n) == MMSYSERR_NOERROR && n == name) return int(i);
    return -1;
}

// A plain event handler that counts what is queued to it, so that the test can process
// exactly the pending events (there is no event loop here).
class PostBox final : public wxEvtHandler {
public:
    void QueueEvent(wxEvent* event) override
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_queued;
        }
        wxEvtHandler::QueueEvent(event);
        m_cv.notify_all();
    }
    // Waits for n queued events (in all) and processes those not yet processed.
    bool ProcessUntil(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        std::unique_lock lock(m_mutex);
        const bool ok = m_cv.wait_for(lock, timeout, [&] { return m_queued >= n; });
        const size_t queued = m_queued;
        lock.unlock();
        for (; m_processed < queued; ++m_processed) ProcessPendingEvents();
        return ok;
    }
    size_t Queued()
    {
        std::lock_guard lock(m_mutex);
        return m_queued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    size_t m_queued = 0;
    size_t m_processed = 0;
};

// Skips the test when no JACK server runs (outside ./run-tests).
#define REQUIRE_JACK() \
    do { \
        if (std::string(midiBackendName()) != "JACK") \
            GTEST_SKIP() << "needs the JACK server of ./run-tests (KORVANEL_MIDI_API=jack)"; \
    } while (0)

}  // namespace miditest
