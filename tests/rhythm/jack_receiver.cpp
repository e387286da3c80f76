// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack_receiver.h"

#include <thread>

#include <rtmidi/RtMidi.h>

#include "platform/midi.h"

namespace midi_test {

JackReceiver::JackReceiver(const std::string& client) : m_client(client)
{
    try {
        m_in = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, client);
        m_in->ignoreTypes(false, true, true);
        m_in->setCallback(&JackReceiver::OnMessage, this);
        m_in->openVirtualPort("in");
    } catch (const RtMidiError& e) {
        m_error = e.getMessage();
        m_in.reset();
    }
}

JackReceiver::~JackReceiver()
{
    // Destroyed first, while what the callback writes to still lives: RtMidi's JACK input
    // stops its client (and so its process thread) as it goes. cancelCallback would not
    // do: the process thread reads the callback and its argument unguarded, and could
    // call a null function or pass a null receiver.
    m_in.reset();
}

void JackReceiver::OnMessage(double, std::vector<unsigned char>* message, void* self)
{
    auto* receiver = static_cast<JackReceiver*>(self);
    Received r{std::chrono::steady_clock::now(), std::vector<uint8_t>(message->begin(), message->end())};
    std::lock_guard<std::mutex> lock(receiver->m_mutex);
    receiver->m_received.push_back(std::move(r));
}

std::vector<Received> JackReceiver::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Received> out;
    out.swap(m_received);
    return out;
}

std::vector<Received> JackReceiver::WaitFor(size_t count, std::chrono::milliseconds timeout)
{
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_received.size() >= count) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::vector<Received> NoteOns(const std::vector<Received>& all)
{
    std::vector<Received> notes;
    for (const Received& r : all)
        if (r.bytes.size() == 3 && (r.bytes[0] & 0xF0) == 0x90 && r.bytes[2] != 0) notes.push_back(r);
    return notes;
}

int OutputDeviceOf(const std::string& portName)
{
    uint32_t count = midiOutGetNumDevs();
    for (uint32_t id = 0; id < count; ++id) {
        std::string name;
        if (midiOutGetDevName(id, name) == MMSYSERR_NOERROR && name.find(portName) != std::string::npos)
            return static_cast<int>(id);
    }
    return -1;
}

}  // namespace midi_test
