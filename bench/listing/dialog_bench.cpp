// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the detail-information dialog through libsarbelin on a song of EVENTS events
// (default 1,000,000) built in memory, and times: the call until the list has painted
// its first rows, then paging down and jumping to the end, each until painted. Needs X
// (DISPLAY; Xvfb will do).
//
//   dialog_bench [EVENTS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>

#include "document/KorvanelDoc.h"
#include "sarbelin/sarbelin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// 16 tracks of notes and controllers, a text now and then: the mix of a real song.
void FillSong(CSong& song, size_t events)
{
    song.m_wFormat = 1;
    song.m_wTrackCount = 16;
    song.m_wDivision = 480;
    for (int t = 0; t < 16; ++t) song.m_arrTracks.push_back(std::make_unique<CMIDITrack>());
    for (size_t i = 0; i < events; ++i) {
        CMIDITrack& track = *song.m_arrTracks[i % 16];
        CMIDIEvent e;
        e.m_lDelta = int32_t(i % 7 == 0 ? 120 : 0);
        const uint8_t channel = uint8_t(i % 16);
        if (i % 1000 == 0) {
            e.m_bStatus = 0xFF;
            e.m_bData1 = 0x05;
            const char lyric[] = "\xB6\xDE\xB2";  // ｶﾞｲ in CP932
            e.m_arrData.assign(reinterpret_cast<const uint8_t*>(lyric), 3);
        } else if (i % 10 == 0) {
            e.m_bStatus = uint8_t(0xB0 | channel);
            e.m_bData1 = 7;
            const uint8_t v = uint8_t(i % 128);
            e.m_arrData.assign(&v, 1);
        } else {
            e.m_bStatus = uint8_t((i % 2 ? 0x80 : 0x90) | channel);
            e.m_bData1 = uint8_t(36 + i % 48);
            const uint8_t v = 100;
            e.m_arrData.assign(&v, 1);
        }
        track.m_arrEvents.push_back(std::move(e));
    }
}

// Watches the dialog as the modal run shows it; lets it show, as it would.
class Probe : public wxModalDialogHook {
public:
    Clock::time_point start, firstRows;
    std::vector<double> pageMs;
    double endMs = 0;
    long rows = 0;
    wxString topRow;

protected:
    int Enter(wxDialog* dlg) override
    {
        m_list = dynamic_cast<wxListCtrl*>(dlg->FindWindow(1001));
        if (!m_list) return wxID_NONE;
        for (wxWindow* child : m_list->GetChildren()) {
            child->Bind(wxEVT_PAINT, [this, dlg](wxPaintEvent& event) {
                event.Skip();  // the list paints as usual; this only counts
                if (m_paints++ == 0) dlg->CallAfter([this, dlg] { Measure(dlg); });
            });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    // Waits until the list has painted again (at most 5 s).
    void WaitForPaint(int before)
    {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (m_paints == before && Clock::now() < limit) wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_UI);
    }
    void Measure(wxDialog* dlg)
    {
        firstRows = Clock::now();
        rows = m_list->GetItemCount();
        topRow = m_list->GetItemText(m_list->GetTopItem());
        const long perPage = std::max(1, m_list->GetCountPerPage());
        for (int page = 1; page <= 50; ++page) {
            const int before = m_paints;
            const auto t0 = Clock::now();
            m_list->EnsureVisible(std::min(rows - 1, page * perPage + perPage - 1));
            WaitForPaint(before);
            pageMs.push_back(Ms(t0, Clock::now()));
        }
        const int before = m_paints;
        const auto t0 = Clock::now();
        m_list->EnsureVisible(rows - 1);
        WaitForPaint(before);
        endMs = Ms(t0, Clock::now());
        dlg->EndModal(wxID_OK);
    }

    wxListCtrl* m_list = nullptr;
    int m_paints = 0;
};

}  // namespace

class BenchApp : public wxApp {
public:
    bool OnInit() override
    {
        const size_t events = argc > 1 ? size_t(std::strtoull(argv[1].utf8_string().c_str(), nullptr, 10)) : 1000000;
        m_doc = std::make_unique<CKorvanelDoc>();
        m_doc->SetFilename("/tmp/bench-1m.mid", false);
        FillSong(*m_doc, events);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "dialog_bench", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        CallAfter([this, frame, events] {
            Probe probe;
            probe.Register();
            probe.start = Clock::now();
            DispSarbelinDlg(frame, m_doc.get());
            probe.Unregister();
            std::vector<double> pages = probe.pageMs;
            std::sort(pages.begin(), pages.end());
            std::printf("dialog on %zu events: %ld rows; first rows painted %.0f ms after the call (top row: %s)\n",
                        events, probe.rows, Ms(probe.start, probe.firstRows), probe.topRow.utf8_string().c_str());
            if (!pages.empty())
                std::printf(
                    "page down until painted: median %.1f ms, slowest %.1f ms (%zu pages); jump to the end %.1f ms\n",
                    pages[pages.size() / 2], pages.back(), pages.size(), probe.endMs);
            frame->Destroy();
        });
        return true;
    }
    int OnExit() override
    {
        m_doc.reset();
        return wxApp::OnExit();
    }

private:
    std::unique_ptr<CKorvanelDoc> m_doc;
};

wxIMPLEMENT_APP(BenchApp);
