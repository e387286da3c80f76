// Placeholder output side until the real player lands: every call fails cleanly.
#include "interfaces/quilmo.h"

uint32_t MCIPlayMIDIFile(const char*, wxEvtHandler*) { return MMSYSERR_NODRIVER; }
uint32_t MCIStopMIDIFile() { return 0; }
uint32_t MIDIOutDirectOpen(wxEvtHandler*, uint32_t) { return MMSYSERR_NODRIVER; }
void MIDIOutDirectData(uint8_t, uint8_t, uint8_t) {}
void MIDIOutDirectSong(const DirectSongEvent*) {}
uint32_t MIDIOutDirectClose(uint32_t) { return 0; }
void MidiInCall(HMIDIIN, uint32_t, uintptr_t, uintptr_t, uintptr_t) {}
void QuilmoSetOutputDevice(int) {}
const char* QuilmoLastError() { return "MIDI output is not available in this build"; }
