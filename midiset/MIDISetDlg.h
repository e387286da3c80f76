// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MIDI device settings: a modal dialog that lists the system's MIDI input and
// output devices in device order (a list position is the device number) and sets the
// input device, the output device and the through flag. Opens no device itself.
// UI thread only.
#include <cstdint>
#include <string>
#include <vector>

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
    // Given in: the name of the chosen device (empty: none known, the number alone
    // counts). Opening finds it in the list, whatever its number is now; when no device
    // has it, the list ends with an entry "<name> (見つかりません)", selected, and OK
    // with that entry still selected keeps the number and the name as given. After OK
    // with a device picked: its name as the system gives it (empty when unreadable).
    std::string m_strInDevName;
    std::string m_strOutDevName;
    // After OK: whether a device was picked, that is another entry than the one shown at
    // opening, or the entry shown when no name was given (the user confirms what was
    // only a default). The entry of a missing device, or none, is no pick. A caller
    // stores only a device picked.
    bool InPicked() const { return m_in.Picked(); }
    bool OutPicked() const { return m_out.Picked(); }

    // The text of the entry of a missing device.
    static std::string MissingName(const std::string& name);

    wxChoice* InList() const { return m_pIn; }
    wxChoice* OutList() const { return m_pOut; }
    wxCheckBox* ThroughBox() const { return m_pThrough; }

private:
    // One list's devices: their names as the system gives them, in device order, and
    // whether an entry of a missing device follows them.
    struct Listed {
        std::vector<std::string> names;
        bool named = false;  // a chosen device's name was given
        bool missingEntry = false;
        int shown = wxNOT_FOUND;  // the selection at opening
        int taken = wxNOT_FOUND;  // the selection that OK read
        bool IsMissingEntry(int selection) const
        {
            return missingEntry && selection >= 0 && static_cast<size_t>(selection) == names.size();
        }
        bool Picked() const { return taken >= 0 && !IsMissingEntry(taken) && (taken != shown || !named); }
    };

    void CreateControls();
    void CentreOnOwner(wxWindow* parent);
    void OnInitDialog(wxInitDialogEvent&);
    void OnOK();
    void OnSelChange(wxChoice* list, const Listed& listed, int32_t& number);
    void OnCharHook(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void End(int result);
    // Fills list with the devices, then finds the chosen one by its name.
    static void Fill(wxChoice* list, Listed& listed, uint32_t count, MMRESULT (*name)(uint32_t, std::string&),
                     int32_t& number, const std::string& chosenName);
    static void Select(wxChoice* list, const Listed& listed, int32_t number);
    static void Take(wxChoice* list, Listed& listed, int32_t& number, std::string& name);
    void WidenListsToTheirNames();

    wxChoice* m_pIn = nullptr;  // children: owned by the dialog
    wxChoice* m_pOut = nullptr;
    wxCheckBox* m_pThrough = nullptr;
    Listed m_in;
    Listed m_out;
    bool m_bInitialised = false;
};
