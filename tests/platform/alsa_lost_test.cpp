// SPDX-License-Identifier: GPL-3.0-or-later
// On the ALSA sequencer, a device that goes away while it is open: its output fails
// every send saying why, its input delivers the lost message. Needs /dev/snd/seq (the
// machines without it skip): the device is a client of this test that ends.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/midi.h"
#include "tests/support/midi_devices.h"

namespace {

using namespace std::chrono_literals;

// Shared by the input callback, which sets lost, and the test, which waits for it. The mutex
// guards lost. The callback gets the address as its instance value, so the object must live as
// long as the input can call back.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    bool lost = false;
};

void OnInput(HMIDIIN, uint32_t msg, uintptr_t instance, uintptr_t, uintptr_t)
{
    if (msg != MIM_LOST) return;
    auto* heard = reinterpret_cast<Heard*>(instance);
    // The flag changes under the lock, so the change cannot slip in between the waiter's check and
    // its sleep, which would lose the wake-up.
    std::lock_guard lock(heard->mutex);
    heard->lost = true;
    heard->changed.notify_all();
}

TEST(AlsaDevice, OneThatGoesAwayIsReportedOnItsOutputAndItsInput)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq)";
    setenv("KORVANEL_MIDI_API", "alsa", 1);  // before the device layer's first call
    ASSERT_STREQ(midiBackendName(), "ALSA");

    snd_seq_t* device = nullptr;
    // Duplex, because the one client stands for a device that is both played to and listened to.
    ASSERT_EQ(snd_seq_open(&device, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    snd_seq_set_client_name(device, "Going Keys");
    // The read capabilities let others subscribe to what the port sends, which makes it an input
    // for them; the write capabilities make it an output as well.
    const int port = snd_seq_create_simple_port(
        device, "keys",
        SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    // The sequencer assigns the client number, so the name is put together from the actual
    // numbers, for example "Going Keys:keys 128:0".
    const std::string name =
        "Going Keys:keys " + std::to_string(snd_seq_client_id(device)) + ":" + std::to_string(port);
    ASSERT_TRUE(korvanel::test::WaitForDevices(name, name, 5s)) << name;

    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, static_cast<uint32_t>(korvanel::test::FindOutput(name))), MMSYSERR_NOERROR)
        << midiLastErrorDetail();
    Heard heard;
    HMIDIIN in = nullptr;
    ASSERT_EQ(midiInOpen(&in, static_cast<uint32_t>(korvanel::test::FindInput(name)), OnInput,
                         reinterpret_cast<uintptr_t>(&heard), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << midiLastErrorDetail();
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    // Both directions must work before the device goes, or the errors expected later would prove
    // nothing. The message is packed with the status in the low byte: 90, then note 3C, then
    // velocity 40.
    EXPECT_EQ(midiOutShortMsg(out, 0x00403C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInCheck(in), MMSYSERR_NOERROR);

    snd_seq_close(device);  // unplugged

    {
        // The predicate also covers a message that came before the wait began. The inner scope
        // releases the mutex before the device calls that follow.
        std::unique_lock lock(heard.mutex);
        EXPECT_TRUE(heard.changed.wait_for(lock, 10s, [&] { return heard.lost; })) << "no lost message";
    }
    EXPECT_EQ(midiInCheck(in), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiLastErrorDetail(), "The MIDI input \"" + name + "\" has gone away.");
    MMRESULT sent = MMSYSERR_NOERROR;
    // The output may learn of the loss later than the input, so sends may still succeed for a
    // while. The loop retries every 10 ms for up to 10 seconds and keeps the last result for the
    // check below.
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        sent = midiOutShortMsg(out, 0x00003C80);
        if (sent != MMSYSERR_NOERROR) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(sent, MMSYSERR_NODRIVER);
    EXPECT_EQ(midiLastErrorDetail(), "The MIDI output \"" + name + "\" has gone away.");
    // A lost device still has to be closed, and closing it reports success.
    EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

}  // namespace
