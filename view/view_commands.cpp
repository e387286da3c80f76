// SPDX-License-Identifier: GPL-3.0-or-later
// The view's commands: the on-screen keyboard, the rhythm machine and MIDI settings
// dialogs, playback with its menu text and end notification; and the nine settings
// in the profile group "Korvanel". UI thread only.
//
// Error policy: results of Tomvalek and of the dialogs are not examined; profile read
// failures give the defaults and write failures are ignored. Playback that cannot
// start is reported with ShowError and leaves the play item as it was.
#include <algorithm>
#include <string>

#include <wx/utils.h>

#include "app/ids.h"
#include "document/KorvanelDoc.h"
#include "document/report.h"
#include "interfaces/quilmo.h"
#include "interfaces/tomvalek.h"
#include "midiset/MIDISetDlg.h"
#include "platform/midi.h"
#include "platform/profile.h"
#include "platform/stored_device.h"
#include "rhythm/RhythmDlg.h"
#include "view/KorvanelView.h"
#include "view/menu_commands.h"

namespace {

constexpr const char* kSection = "Korvanel";

wxString PlayText() { return wxString::FromUTF8("演奏(&P)"); }
wxString StopText() { return wxString::FromUTF8("停止(&P)"); }

}  // namespace

void CKorvanelView::OnKeyboard()
{
    m_bKeyboard = !m_bKeyboard;
    DispKeyBoard(m_bKeyboard, m_canvas);
}

void CKorvanelView::OnUpdateKeyboard(wxUpdateUIEvent& event)
{
    event.Check(m_bKeyboard);
}

void CKorvanelView::OnRhythm()
{
    CRhythmDlg dlg(m_canvas);
    dlg.m_strCh1 = m_strCh1;
    dlg.m_strCh2 = m_strCh2;
    dlg.m_strPitch1 = m_strPitch1;
    dlg.m_strPitch2 = m_strPitch2;
    dlg.m_strTempo = m_strTempo;
    dlg.m_strRhythm = m_strRhythm;
    dlg.ShowModal();  // however it ends, the six texts come back
    m_strCh1 = dlg.m_strCh1;
    m_strCh2 = dlg.m_strCh2;
    m_strPitch1 = dlg.m_strPitch1;
    m_strPitch2 = dlg.m_strPitch2;
    m_strTempo = dlg.m_strTempo;
    m_strRhythm = dlg.m_strRhythm;
    // Stored at once, so that the next document's initial update reads these values.
    SaveSettings();
}

void CKorvanelView::OnMidiSet()
{
    CMIDISetDlg dlg(nullptr);  // owned by the main window
    dlg.m_nInDevNum = m_nInDevNum;
    dlg.m_nOutDevNum = m_nOutDevNum;
    dlg.m_bThrough = m_bThrough ? 1 : 0;
    // A stored device that is not there now is shown, marked, and kept unless another is picked.
    if (m_bInDevMissing) dlg.m_strInMissing = m_strInDevName;
    if (m_bOutDevMissing) dlg.m_strOutMissing = m_strOutDevName;
    if (dlg.ShowModal() != CMIDISetDlg::kEndOk) return;  // Cancel changes nothing
    const bool outChanged = dlg.m_nOutDevNum != m_nOutDevNum || m_bOutDevFallback != !dlg.m_strOutMissing.empty();
    m_nInDevNum = dlg.m_nInDevNum;
    m_nOutDevNum = dlg.m_nOutDevNum;
    m_bThrough = dlg.m_bThrough != 0;
    // A device picked is remembered by the name it has now.
    if (dlg.m_strInMissing.empty()) {
        m_bInDevMissing = m_bInDevFallback = false;
        m_strInDevName = korvanel::MidiDeviceName(false, m_nInDevNum);
        m_nInDevNamedNum = m_nInDevNum;
    }
    if (dlg.m_strOutMissing.empty()) {
        m_bOutDevMissing = m_bOutDevFallback = false;
        m_strOutDevName = korvanel::MidiDeviceName(true, m_nOutDevNum);
        m_nOutDevNamedNum = m_nOutDevNum;
    }
    // Stored at once: quilmo plays through the output device the profile names.
    SaveSettings();
    // The shared direct output was opened on the old device: closed, its next open
    // (or a recording's next through message) takes the new one.
    if (outChanged) MIDIOutDirectClose(0x30000);
}

void CKorvanelView::OnPlay()
{
    auto* frame = wxDynamicCast(GetFrame(), wxFrame);
    wxString text;
    if (m_bPlaying) {
        m_bPlaying = false;
        MCIStopMIDIFile();
        StopCursor();
        text = PlayText();
    } else {
        wxBusyCursor wait;
        // The song as shown plays from memory, saved or not.
        CKorvanelDoc* doc = GetDocument();
        m_bPlaying = true;
        // From the start point the user set on the picture, if any.
        m_songTime = korvanel::MakeSongTime(*doc);
        const uint32_t startTick = uint32_t(std::min<uint64_t>(m_startTick, UINT32_MAX));
        if (const uint32_t result = MCIPlayMIDISong(*doc, this, startTick); result != 0) {
            m_bPlaying = false;
            std::string why = QuilmoLastError();
            // A song that cannot be played is named as the window shows it.
            if (result == MCIERR_INVALID_FILE) why = doc->GetUserReadableName().utf8_string() + ": " + why;
            ShowError("演奏できません: " + why);
            return;
        }
        text = StopText();
        StartCursor();
    }
    if (frame) korvanel::SetMenuCommandText(frame, ID_PLAY, text);
    UpdateMenuState();
}

int CKorvanelView::OnMciNotify()
{
    m_bPlaying = false;
    StopCursor();
    if (auto* frame = wxDynamicCast(GetFrame(), wxFrame)) korvanel::SetMenuCommandText(frame, ID_PLAY, PlayText());
    UpdateMenuState();
    return 0;
}

void CKorvanelView::LoadSettings()
{
    using korvanel::ProfileReadString;
    m_nInDevCount = midiInGetNumDevs();
    m_nOutDevCount = midiOutGetNumDevs();
    m_bThrough = korvanel::ProfileReadInt(kSection, "THROUTH", 1) != 0;
    // By name when one is stored; otherwise a stored number that is not below the
    // device count, compared as an unsigned number (so a negative one too), becomes 0.
    const korvanel::StoredDevice in = korvanel::ReadStoredDevice(false);
    const korvanel::StoredDevice out = korvanel::ReadStoredDevice(true);
    m_nInDevNum = in.number;
    m_strInDevName = in.name;
    m_bInDevMissing = in.missing;
    m_bInDevFallback = in.fallback;
    m_nInDevNamedNum = in.fallback ? -2 : in.number;
    m_nOutDevNum = out.number;
    m_strOutDevName = out.name;
    m_bOutDevMissing = out.missing;
    m_bOutDevFallback = out.fallback;
    m_nOutDevNamedNum = out.fallback ? -2 : out.number;
    m_strCh1 = ProfileReadString(kSection, "nCh1", "1");
    m_strCh2 = ProfileReadString(kSection, "nCh2", "1");
    m_strPitch1 = ProfileReadString(kSection, "nPitch1", "56");
    m_strPitch2 = ProfileReadString(kSection, "nPitch2", "50");
    m_strTempo = ProfileReadString(kSection, "nTempo", "120");
    m_strRhythm = ProfileReadString(kSection, "nRhythm", "1");
}

void CKorvanelView::SaveSettings()
{
    using korvanel::ProfileWriteInt;
    using korvanel::ProfileWriteString;
    ProfileWriteInt(kSection, "THROUTH", m_bThrough ? 1 : 0);
    // A device the program picked in place of the user's choice is not stored. The name
    // is the one the device had when chosen (others coming and going move numbers); a
    // number set by other means is stored with the name its device has now.
    if (!m_bInDevFallback)
        korvanel::WriteStoredDevice(false, m_nInDevNum,
                                    m_nInDevNum == m_nInDevNamedNum ? m_strInDevName
                                                                    : korvanel::MidiDeviceName(false, m_nInDevNum));
    if (!m_bOutDevFallback)
        korvanel::WriteStoredDevice(true, m_nOutDevNum,
                                    m_nOutDevNum == m_nOutDevNamedNum ? m_strOutDevName
                                                                      : korvanel::MidiDeviceName(true, m_nOutDevNum));
    ProfileWriteString(kSection, "nCh1", m_strCh1);
    ProfileWriteString(kSection, "nCh2", m_strCh2);
    ProfileWriteString(kSection, "nPitch1", m_strPitch1);
    ProfileWriteString(kSection, "nPitch2", m_strPitch2);
    ProfileWriteString(kSection, "nTempo", m_strTempo);
    ProfileWriteString(kSection, "nRhythm", m_strRhythm);
    korvanel::ProfileFlush();
}
