// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MIDI device settings: a modal dialog that lists the system's MIDI input and
// output devices in device order (a list position is the device number) and sets the
// input device, the output device and the through flag. Opens no device itself.
// UI thread only.
#include <cstdint>
#include <string>

#include <wx/dialog.h>

#include "platform/midi.h"

class wxCheckBox;
class wxChoice;

class CMIDISetDlg : public wxDialog {
public:
    enum : int {
        IDC_MIDI_IN = 1006,
        IDC_MIDI_OUT = 1007,
        IDC_THROUGH = 1008,
    };
    static constexpr int kEndOk = 1;
    static constexpr int kEndCancel = 2;

    // The device functions the dialog asks; tests put a fake list here.
    struct Devices {
        uint32_t (*inCount)();
        MMRESULT (*inName)(uint32_t id, std::string& name);
        uint32_t (*outCount)();
        MMRESULT (*outName)(uint32_t id, std::string& name);
    };
    static Devices s_devices;

    // The text of a list entry whose device name cannot be read.
    static std::string UnreadableName(uint32_t id);
    // The name a device is listed under: output 0's in Japanese, the others as given.
    static std::string ShownName(const std::string& name);

    // parent may be null: the application's main window then owns the dialog.
    explicit CMIDISetDlg(wxWindow* parent);

    // The data exchange: -1 or a number the list does not hold leaves it without a
    // selection; from the lists, -1 when nothing is selected.
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    int32_t m_nInDevNum = -1;
    int32_t m_nOutDevNum = -1;
    int32_t m_bThrough = 0;
    // The name of a chosen device that is not there now, or empty. When set, its list
    // ends with an entry "<name> (見つかりません)", selected; after OK the text is kept
    // while that entry is still selected (the number given in stays as it was), and
    // emptied when another device was picked.
    std::string m_strInMissing;
    std::string m_strOutMissing;

    // The text of the entry of a missing device.
    static std::string MissingName(const std::string& name);

    wxChoice* InList() const { return m_pIn; }
    wxChoice* OutList() const { return m_pOut; }
    wxCheckBox* ThroughBox() const { return m_pThrough; }

private:
    void CreateControls();
    void CentreOnOwner(wxWindow* parent);
    void OnInitDialog(wxInitDialogEvent&);
    void OnOK();
    void OnSelChange(wxChoice* list, uint32_t count, int32_t& number, std::string& missing);
    void OnCharHook(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void End(int result);
    static void Fill(wxChoice* list, uint32_t count, MMRESULT (*name)(uint32_t, std::string&),
                     const std::string& missing);
    uint32_t m_nInCount = 0;   // real devices in each list (a missing entry comes after)
    uint32_t m_nOutCount = 0;
    void WidenListsToTheirNames();

    wxChoice* m_pIn = nullptr;  // children: owned by the dialog
    wxChoice* m_pOut = nullptr;
    wxCheckBox* m_pThrough = nullptr;
    bool m_bInitialised = false;
};
