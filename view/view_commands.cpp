// SPDX-License-Identifier: GPL-3.0-or-later
// The view's commands: the on-screen keyboard, the rhythm machine and MIDI settings
// dialogs, recording to the click, playback with its menu text and end notification;
// and the view's settings in the profile group "Korvanel" (the devices are the
// application's). UI thread only.
//
// Error policy: results of Tomvalek and of the dialogs are not examined; profile read
// failures give the defaults and write failures are ignored. Playback that cannot
// start is reported with ShowError and leaves the play item as it was.
#include <algorithm>
#include <string>

#include <wx/utils.h>

#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/report.h"
#include "interfaces/quilmo.h"
#include "interfaces/tomvalek.h"
#include "midiset/MIDISetDlg.h"
#include "platform/midi.h"
#include "platform/profile.h"
#include "platform/device_list.h"
#include "rhythm/RhythmDlg.h"
#include "view/KorvanelView.h"
#include "ui/menu_commands.h"

namespace {

constexpr const char* kSection = "Korvanel";

wxString PlayText()
{
    return wxString::FromUTF8("演奏(&P)");
}
wxString StopText()
{
    return wxString::FromUTF8("停止(&P)");
}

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
    // Stored at once, so that the next song shown reads these values;
    // the dialog chose nothing else, so nothing else is written.
    SaveRhythmTexts();
    korvanel::ProfileFlush();
}

namespace {

// The entry the settings dialog selects for a choice without a name (an old profile, or
// nothing chosen yet): the number's, or device 0 when no device has that number, as the
// device opened for it.
int ShownNumber(const korvanel::ChosenDevice& chosen, bool output)
{
    if (!chosen.name.empty()) return chosen.number;
    return korvanel::FindChosen(chosen, korvanel::MidiDeviceNames(output)).number;
}

}  // namespace

void CKorvanelView::OnMidiSet()
{
    korvanel::ChosenDevices& devices = Devices();
    CMIDISetDlg dlg(nullptr);  // owned by the main window
    // The dialog finds the chosen devices in its lists by name at every opening: one
    // that is not there now is shown as such, never as another device.
    dlg.m_nInDevNum = ShownNumber(devices.Input(), false);
    dlg.m_nOutDevNum = ShownNumber(devices.Output(), true);
    dlg.m_strInDevName = devices.Input().name;
    dlg.m_strOutDevName = devices.Output().name;
    dlg.m_bThrough = m_bThrough ? 1 : 0;
    if (dlg.ShowModal() != CMIDISetDlg::kEndOk) return;  // Cancel changes nothing
    m_bThrough = dlg.m_bThrough != 0;
    korvanel::ProfileWriteInt(kSection, "THROUTH", m_bThrough ? 1 : 0);
    korvanel::ProfileFlush();
    // Only a device the user picked is stored (and only when it is another than the one
    // held), with the name it has now: others coming and going move its number.
    if (dlg.InPicked()) devices.ChooseInput({dlg.m_nInDevNum, dlg.m_strInDevName});
    // The shared direct output was opened on the old device: closed, its next open (or a
    // recording's next through message) takes the new one.
    if (dlg.OutPicked() && devices.ChooseOutput({dlg.m_nOutDevNum, dlg.m_strOutDevName})) MIDIOutDirectClose(0x30000);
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
        SetSongTime(korvanel::MakeSongTime(*doc));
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

void CKorvanelView::OnClickRecord()
{
    m_bClickRecord = !m_bClickRecord;
    // Stored at once, as the dialogs' choices are; a take under way keeps its way.
    korvanel::ProfileWriteInt(kSection, "bClickRecord", m_bClickRecord ? 1 : 0);
    korvanel::ProfileFlush();
}

void CKorvanelView::OnUpdateClickRecord(wxUpdateUIEvent& event)
{
    event.Check(m_bClickRecord);
}

void CKorvanelView::LoadSettings()
{
    using korvanel::ProfileReadString;
    m_bThrough = korvanel::ProfileReadInt(kSection, "THROUTH", 1) != 0;
    m_bClickRecord = korvanel::ProfileReadInt(kSection, "bClickRecord", 0) != 0;
    m_strCh1 = ProfileReadString(kSection, "nCh1", "1");
    m_strCh2 = ProfileReadString(kSection, "nCh2", "1");
    m_strPitch1 = ProfileReadString(kSection, "nPitch1", "56");
    m_strPitch2 = ProfileReadString(kSection, "nPitch2", "50");
    m_strTempo = ProfileReadString(kSection, "nTempo", "120");
    m_strRhythm = ProfileReadString(kSection, "nRhythm", "1");
}

void CKorvanelView::SaveSettings()
{
    korvanel::ProfileWriteInt(kSection, "THROUTH", m_bThrough ? 1 : 0);
    SaveRhythmTexts();
    korvanel::ProfileFlush();
}

void CKorvanelView::SaveRhythmTexts()
{
    using korvanel::ProfileWriteString;
    ProfileWriteString(kSection, "nCh1", m_strCh1);
    ProfileWriteString(kSection, "nCh2", m_strCh2);
    ProfileWriteString(kSection, "nPitch1", m_strPitch1);
    ProfileWriteString(kSection, "nPitch2", m_strPitch2);
    ProfileWriteString(kSection, "nTempo", m_strTempo);
    ProfileWriteString(kSection, "nRhythm", m_strRhythm);
}
