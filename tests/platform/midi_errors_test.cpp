// SPDX-License-Identifier: GPL-3.0-or-later
// Error codes with their texts, and handles that are not open.
#include <gtest/gtest.h>

#include "platform/midi.h"

TEST(MidiErrors, EveryCodeTheProgramMeetsHasPlainWords)
{
    for (MMRESULT code :
         {MMSYSERR_NOERROR, MMSYSERR_ERROR, MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED, MMSYSERR_INVALHANDLE,
          MMSYSERR_NODRIVER, MMSYSERR_NOMEM, MMSYSERR_INVALPARAM, MIDIERR_STILLPLAYING}) {
        std::string text;
        EXPECT_EQ(midiGetErrorText(code, text), MMSYSERR_NOERROR) << code;
        // More than ten characters rules out an empty text or a bare number.
        EXPECT_GT(text.size(), 10u) << code;
        EXPECT_EQ(text.find("Unknown"), std::string::npos) << code;
    }
    std::string text;
    // A code without a text is refused, yet the string is still filled and names the number.
    EXPECT_EQ(midiInGetErrorText(12345, text), MMSYSERR_INVALPARAM);
    EXPECT_NE(text.find("12345"), std::string::npos);
}

TEST(MidiErrors, HandlesThatAreNotOpenAreRefused)
{
    EXPECT_EQ(midiInClose(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInStart(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInStop(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInReset(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(nullptr), MMSYSERR_INVALHANDLE);
    // The status byte is lowest: 0x90 note on, then key 0x3C, then velocity 0x64.
    EXPECT_EQ(midiOutShortMsg(nullptr, 0x643C90), MMSYSERR_INVALHANDLE);
    EXPECT_FALSE(midiLastErrorDetail().empty());
    HMIDIIN in = nullptr;
    // A function callback is announced but none is given, so the open fails on its parameters and
    // leaves the handle null.
    EXPECT_EQ(midiInOpen(&in, 0, nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);
    EXPECT_EQ(in, nullptr);
}
