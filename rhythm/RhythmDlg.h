// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rhythm machine: a modal dialog that plays a metronome of 100 beats through
// quilmo's direct output. Its six values travel as texts (RhythmDlg members below);
// the dialog turns them into numbers only when it needs them. UI thread only.
#include <cstdint>
#include <string>

#include <wx/dialog.h>

#include "interfaces/quilmo.h"
#include "metronome/rhythm_song.h"

class CArrowBar;
class wxChoice;
class wxStaticText;

// The song handed to quilmo. Static storage: quilmo reads it while it plays, after
// the call that hands it over has returned; written only by Start, before its song.
extern DirectSongEvent g_aRhythmSong[korvanel::kRhythmSongEntries];

class CRhythmDlg : public wxDialog {
public:
    // Control ids of the dialog (its template's numbers).
    enum : int {
        IDC_CH1_BAR = 1000,
        IDC_RHYTHM_LIST = 1001,
        IDC_START = 1002,
        IDC_STOP = 1003,
        IDC_CH2_BAR = 1009,
        IDC_PITCH1_BAR = 1010,
        IDC_PITCH2_BAR = 1011,
        IDC_CH1 = 1017,
        IDC_TEMPO_BAR = 1018,
        IDC_TEMPO = 1019,
        IDC_CH2 = 1020,
        IDC_PITCH2 = 1021,
        IDC_PITCH1 = 1022,
        IDC_RHYTHM = 1023,
    };
    // What ShowModal returns for each way of ending.
    static constexpr int kEndOk = 1;      // the OK command (Enter with no push button focused)
    static constexpr int kEndStop = 0;    // Stop
    static constexpr int kEndCancel = 2;  // Escape or the close box
    static constexpr uint32_t kOutputWord = 0x30000;

    // quilmo's direct output as the dialog calls it; tests put a recorder here.
    struct Output {
        uint32_t (*open)(wxEvtHandler* window, uint32_t word);
        void (*song)(const DirectSongEvent* song);
        uint32_t (*close)(uint32_t word);
    };
    static Output s_output;

    explicit CRhythmDlg(wxWindow* parent);

    // Runs the dialog; when it has ended, does what the window's destruction does
    // (the chosen pattern into m_strRhythm, the output closed) before returning, so
    // the caller copies the final values.
    int ShowModal() override;

    // The data exchange: the six texts to and from their controls.
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    std::string m_strCh1;
    std::string m_strCh2;
    std::string m_strPitch1;
    std::string m_strPitch2;
    std::string m_strTempo;
    std::string m_strRhythm;

    // For tests: the control of an id, and whether opening found the output.
    CArrowBar* Bar(int id) const;
    wxStaticText* Text(int id) const;
    wxChoice* PatternList() const { return m_pList; }
    bool OutputOpened() const { return m_bOutputOpen; }

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent&);
    // Opens the output; when that fails, says why (now, or once the dialog shows).
    bool OpenOutput(bool now);
    void OnStart();
    void OnStop();
    void OnOutputLost(wxThreadEvent& event);
    void OnOK();
    void OnDestroyDialog();
    void OnVScroll(wxScrollEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void End(int result);
    wxPoint Dlu(int x, int y) const;
    wxSize DluSize(int cx, int cy) const;

    wxChoice* m_pList = nullptr;  // children: owned by the dialog
    bool m_bInitialised = false;  // the dialog was shown (opening ran)
    bool m_bOutputOpen = false;
};
