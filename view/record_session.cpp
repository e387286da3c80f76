// SPDX-License-Identifier: GPL-3.0-or-later
// One take of the record command: the input device's start and stop around the
// recorder. UI thread only (see record_session.h).
#include "view/record_session.h"

#include <utility>
#include <vector>

#include <wx/event.h>

#include "document/messages_ja.h"
#include "document/report.h"
#include "interfaces/quilmo.h"
#include "platform/midi.h"

namespace korvanel {

RecordSession::RecordSession(wxEvtHandler* window, RecordDeviceCalls devices, ShowBox showBox)
    : m_window(window), m_devices(devices), m_showBox(std::move(showBox))
{}

RecordSession::~RecordSession()
{
    Abandon();
}

bool RecordSession::Start(CSong& song, const ChosenDevice& chosen, bool through,
                          const std::optional<RhythmParams>& click)
{
    m_droppedInput = 0;
    const uint32_t count = m_devices.inGetNumDevs();
    if (count == 0) {
        m_showBox("MIDI入力デバイスがありません.", "Korvanel");
        return false;
    }
    // The input chosen is found by its name among the inputs there now; one that is
    // not there is refused, never replaced by another keyboard. Nothing is opened or
    // made then, as with no input device.
    std::vector<std::string> names(count);
    for (uint32_t id = 0; id < count; ++id)
        if (m_devices.inGetDevName(id, names[id]) != MMSYSERR_NOERROR) names[id].clear();
    const PresentDevice input = FindChosen(chosen, names);
    if (input.missing) {
        ShowError(MissingDeviceText(false, chosen.name));
        return false;
    }
    const MMRESULT opened = m_devices.inOpen(&m_input, uint32_t(input.number), m_devices.inCallback,
                                             reinterpret_cast<uintptr_t>(m_window), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        m_input = nullptr;
        std::string text;
        m_devices.inGetErrorText(opened, text);  // whole: no fixed buffer to cut it
        m_showBox(JapaneseMessage(text), "midiInOpen ()エラー");
    }
    if (through) m_devices.outDirectOpen(m_window, 0);
    // The click goes to the same output as the through; a take to it is kept in bars.
    // When it cannot sound, the take goes on without it, in milliseconds.
    QuilmoClickStart clickStart;
    m_clicking = false;
    if (click && m_input) {
        m_clicking = m_devices.clickStart(*click, &clickStart) == MMSYSERR_NOERROR;
        if (!m_clicking)
            ShowError("クリックを鳴らせません: " + JapaneseMessage(QuilmoLastError()) + " クリックなしで録音します。");
    }

    m_devices.inReset(m_input);
    if (m_clicking) {
        // Read just before the input starts: its time stamps count from this clock time.
        const TakeBars bars =
            MakeTakeBars(clickStart.firstBeatUs, clickStart.beatUs, clickStart.beatsPerBar, m_devices.outClockUs());
        m_devices.inStart(m_input);
        m_recorder.Start(bars);
    } else {
        m_devices.inStart(m_input);
        m_recorder.Start();
    }
    m_recorder.SetHeader(song);
    song.m_arrTracks.clear();
    return true;
}

std::optional<Recorder::Stored> RecordSession::Receive(const MidiInBlock* block, bool through)
{
    if (!block) {
        if (m_closeMarkersQueued > 0) --m_closeMarkersQueued;
        return std::nullopt;
    }
    if (m_closeMarkersQueued > 0 || !m_recorder.IsRecording()) return std::nullopt;
    const Recorder::Stored stored = m_recorder.Receive(block->dwTime, block->dwMsg);
    if (through) m_devices.outDirectData(stored.received.status, stored.received.data1, stored.received.data2);
    return stored;
}

void RecordSession::CloseInput()
{
    m_devices.inStop(m_input);
    m_devices.inReset(m_input);
    uint64_t dropped = 0;
    if (!m_devices.inGetDropped || m_devices.inGetDropped(m_input, &dropped) != MMSYSERR_NOERROR) dropped = 0;
    m_droppedInput = dropped;
    const MMRESULT closed = m_devices.inClose(m_input);
    m_input = nullptr;
    StopClick();
    // Behind every message the closed device posted (see m_closeMarkersQueued).
    wxQueueEvent(m_window, new MidiInDataEvent(EVT_MIDIINDATA, wxID_ANY, nullptr));
    ++m_closeMarkersQueued;
    if (closed == MMSYSERR_INVALHANDLE) ShowError("midiOutClose:指定されたﾃﾞﾊﾞｲｽﾊﾝﾄﾞﾙが無効.");
    if (closed == MIDIERR_STILLPLAYING) ShowError("midiOutClose:バッファがまだキューに残っている.");
}

std::unique_ptr<CMIDITrack> RecordSession::Stop()
{
    CloseInput();
    return m_recorder.Finish();
}

void RecordSession::Drop()
{
    CloseInput();
    m_recorder.Finish();
}

void RecordSession::Abandon()
{
    if (m_input) {
        m_devices.inReset(m_input);
        m_devices.inClose(m_input);
        m_input = nullptr;
    }
    StopClick();
    m_recorder.Finish();  // an unfinished take never reaches the song
    m_closeMarkersQueued = 0;
}

void RecordSession::StopClick()
{
    if (!m_clicking) return;
    m_devices.clickStop();
    m_clicking = false;
}

std::string RecordSession::WhyInputLost() const
{
    // The device layer says it in English (for korvanel-cli); the box says it in Japanese.
    if (m_input && midiInCheck(m_input) != MMSYSERR_NOERROR && !midiLastErrorDetail().empty())
        return JapaneseMessage(midiLastErrorDetail());
    return "MIDI入力デバイスが使えなくなりました。";
}

}  // namespace korvanel
