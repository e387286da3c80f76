// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One take of the record command, from its start to its stop: the recorder (the one
// state machine of a take, record/recorder.h), the open input device, the close
// markers still in the queue, the click of a take to the click, and the messages the
// input lost. The view owns one and forwards its record command and every
// EVT_MIDIINDATA to it; the song's path, title and modified flag stay the document's.
//
// Threads: UI thread only. The input device calls the callback of the device table on
// the MIDI back end's thread; that callback only posts EVT_MIDIINDATA to the window.
// No GUI toolkit: only wx's event queue, through which quilmo's callback posts.
// Errors: the two fixed boxes of the start go to the box callback (the view owns them);
// a chosen input that is not there, a click that cannot sound and close failures
// through ShowError. Results of reset, start, stop and the through output are not
// examined.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/song.h"
#include "platform/device_choice.h"
#include "record/recorder.h"
#include "view/view_record_devices.h"

class wxEvtHandler;

namespace korvanel {

class RecordSession {
public:
    // An OK box with its text and caption, owned by the window that records.
    using ShowBox = std::function<void(const std::string& text, const std::string& caption)>;

    // window receives the input's EVT_MIDIINDATA (it is the callback's instance data)
    // and the through output's notifications.
    RecordSession(wxEvtHandler* window, RecordDeviceCalls devices, ShowBox showBox);
    ~RecordSession();
    RecordSession(const RecordSession&) = delete;
    RecordSession& operator=(const RecordSession&) = delete;

    // The device calls of the next take (a test's fakes); the one under way keeps its.
    void SetDevices(RecordDeviceCalls devices) { m_devices = devices; }
    const RecordDeviceCalls& Devices() const { return m_devices; }

    // The start: the input chosen is found by its name among those there now, opened
    // and started, the through output opened, the click started (when click is given),
    // and song gets the take's header and no track. False, with nothing opened or
    // made, when there is no input device or the chosen one is not there; an input
    // that cannot be opened is reported, and the take goes on without input.
    bool Start(CSong& song, const ChosenDevice& input, bool through, const std::optional<RhythmParams>& click);

    // One EVT_MIDIINDATA's block, or a close marker (null). A message of the take is
    // stored (and passed on to the through output when through is set); one of a
    // closed device, or while no take records, is dropped.
    std::optional<Recorder::Stored> Receive(const MidiInBlock* block, bool through);

    // The stop: the input device stopped, reset and closed (a failed close reported),
    // the click stopped, and the take finished (null when none recorded).
    std::unique_ptr<CMIDITrack> Stop();
    // The input closed as the stop closes it, and the take dropped.
    void Drop();
    // At the window's end: the input reset and closed without a report, the click
    // stopped, an unfinished take dropped, the close markers forgotten.
    void Abandon();

    // A take records: it has its track (a start that found no input made none).
    bool HasTake() const { return m_recorder.IsRecording(); }
    bool InputOpen() const { return m_input != nullptr; }
    // Why the input went away, in Japanese, after it said it did (MIM_LOST).
    std::string WhyInputLost() const;
    // Messages the input lost during the take that was closed last.
    uint64_t DroppedInput() const { return m_droppedInput; }
    const Recorder& Take() const { return m_recorder; }

private:
    void CloseInput();
    void StopClick();

    wxEvtHandler* m_window;
    RecordDeviceCalls m_devices;
    ShowBox m_showBox;
    Recorder m_recorder;
    HMIDIIN m_input = nullptr;  // the open input device; null whenever none is open
    bool m_clicking = false;
    // A message posted before a close can arrive after it (and even after the next
    // start). Each close queues a block-less EVT_MIDIINDATA behind everything already
    // posted; until that marker comes through, the messages ahead of it belong to the
    // closed device and are dropped.
    int m_closeMarkersQueued = 0;
    uint64_t m_droppedInput = 0;
};

}  // namespace korvanel
