// SPDX-License-Identifier: GPL-3.0-or-later
// MidiInCall, the input callback handed to midiInOpen.
//
// Thread: the MIDI back end's thread. It only makes the block and queues the event
// (wxQueueEvent is thread-safe); the window's handler takes and frees the block.
#include "interfaces/quilmo.h"

void MidiInCall(HMIDIIN, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t param2)
{
    if (instance == 0) return;
    if (msg == MIM_LOST) {
        wxQueueEvent(reinterpret_cast<wxEvtHandler*>(instance),
                     new MidiInDataEvent(EVT_MIDIINDATA, WM_MIDIINLOST, nullptr));
        return;
    }
    if (msg != MIM_DATA) return;
    auto block =
        std::make_unique<MidiInBlock>(MidiInBlock{static_cast<uint32_t>(param2), static_cast<uint32_t>(param1)});
    wxQueueEvent(reinterpret_cast<wxEvtHandler*>(instance),
                 new MidiInDataEvent(EVT_MIDIINDATA, WM_MIDIINDATA, std::move(block)));
}
