// SPDX-License-Identifier: GPL-3.0-or-later
// The system's device calls for recording: the platform's MIDI input and quilmo.
#include "view/view_record_devices.h"

RecordDeviceCalls SystemRecordDevices()
{
    return {midiInGetNumDevs,
            midiInGetDevName,
            midiInOpen,
            midiGetErrorText,
            midiInReset,
            midiInStart,
            midiInStop,
            midiInClose,
            MidiInCall,
            MIDIOutDirectOpen,
            MIDIOutDirectData,
            MIDIOutDirectClickStart,
            MIDIOutDirectClickStop,
            MIDIOutDirectClockUs,
            midiInGetDropped};
}
