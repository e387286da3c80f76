// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a large file on a thread of its own: the window keeps the song it shows
// until the new one is read, is closed to input meanwhile, and then shows exactly what
// an open in place shows; errors and requests made meanwhile behave as they do in place.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <wx/statusbr.h>

#include "app/DocManager.h"
#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "document/KorvanelDoc.h"
#include "tests/gui/harness.h"
#include "view/KorvanelView.h"

using namespace korvanel::test;

namespace {

constexpr long long kEveryFile = 0;       // every file opens in the background
constexpr long long kNoFile = 1LL << 62;  // every file opens in place
constexpr long long kUsual = 4LL << 20;

CKorvanelDocManager* Manager()
{
    return App().DocManager();
}

class BackgroundOpenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartApp()); }
    void TearDown() override
    {
        if (!Frame()) return;  // the test ended the program
        Manager()->FinishOpening();
        Manager()->SetBackgroundOpenBytes(kUsual);
    }
};

// Runs the window's events until the open under way has shown its song.
void WaitForOpen()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (App().DocManager()->IsOpening() && std::chrono::steady_clock::now() < deadline) {
        ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(App().DocManager()->IsOpening()) << "the open did not end";
    ProcessEvents();
}

void OpenAndWait(const std::string& path)
{
    App().OpenFile(path);
    WaitForOpen();
}

// What the user sees of an opened song, and what the program holds of it.
struct Shown {
    std::string path;
    wxString title;
    std::vector<std::vector<CMIDIEvent>> tracks;
    uint16_t trackCount = 0, division = 0;
    std::vector<wxString> statusTexts;
    wxString recent;
    bool modified = true;
    wxImage pixels;
};

Shown WhatIsShown()
{
    Shown shown;
    shown.path = Doc()->PathName();
    shown.title = Frame()->GetTitle();
    for (const auto& track : Doc()->m_arrTracks) shown.tracks.push_back(track->m_arrEvents);
    shown.trackCount = Doc()->m_wTrackCount;
    shown.division = Doc()->m_wDivision;
    PaintNow();
    wxStatusBar* bar = Frame()->GetStatusBar();
    for (int i = 0; bar && i < bar->GetFieldsCount(); ++i) shown.statusTexts.push_back(bar->GetStatusText(i));
    shown.recent = Manager()->GetHistoryFilesCount() ? Manager()->GetHistoryFile(0) : wxString();
    shown.modified = Doc()->IsModified();
    shown.pixels = CanvasPixels();
    return shown;
}

void ExpectSame(const Shown& a, const Shown& b)
{
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.trackCount, b.trackCount);
    EXPECT_EQ(a.division, b.division);
    EXPECT_TRUE(a.tracks == b.tracks) << "the same events";
    EXPECT_EQ(a.statusTexts, b.statusTexts);
    EXPECT_EQ(a.recent, b.recent);
    EXPECT_EQ(a.modified, b.modified);
    ASSERT_TRUE(a.pixels.IsOk() && b.pixels.IsOk());
    ASSERT_EQ(a.pixels.GetSize(), b.pixels.GetSize());
    EXPECT_TRUE(std::equal(a.pixels.GetData(), a.pixels.GetData() + a.pixels.GetWidth() * a.pixels.GetHeight() * 3,
                           b.pixels.GetData()))
        << "the same picture";
}

TEST_F(BackgroundOpenTest, ShowsWhatAnOpenInPlaceShows)
{
    const std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* name;
        const char* box;  // the error box the open shows, if any
    };
    const Case cases[] = {
        {"test-2-tracks-type-1.mid", nullptr},
        {"test-all-gm-sounds.mid", nullptr},
        {"test-2-tracks-type-2.mid", nullptr},
        {"test-corrupt-file-missing-byte.mid", "予期しないところでファイルエンドに達しました."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* name = c.name;
        const std::string path = corpus + "/" + name;
        Manager()->SetBackgroundOpenBytes(kNoFile);
        Manager()->CreateDocument(wxString(), wxDOC_NEW);
        if (c.box) {
            wxTEST_DIALOG(OpenFile(path), ExpectErrorBox(c.box));
        } else {
            OpenFile(path);
        }
        const Shown inPlace = WhatIsShown();

        Manager()->SetBackgroundOpenBytes(kEveryFile);
        Manager()->CreateDocument(wxString(), wxDOC_NEW);
        App().OpenFile(path);
        EXPECT_TRUE(Manager()->IsOpening());
        EXPECT_FALSE(Frame()->IsEnabled()) << "closed to input while the file is read";
        EXPECT_TRUE(Doc()->PathName().empty()) << "the song shown stays until the new one is read";
        if (c.box) {
            wxTEST_DIALOG(WaitForOpen(), ExpectErrorBox(c.box));
        } else {
            WaitForOpen();
        }
        EXPECT_TRUE(Frame()->IsEnabled());
        ExpectSame(WhatIsShown(), inPlace);
    }
}

TEST_F(BackgroundOpenTest, ErrorsSayWhyAsAnOpenInPlaceDoes)
{
    const std::string good = WriteTempFile("shown.mid", MakeSong(480, {{60, 62}, {72}}));
    ASSERT_TRUE(OpenFile(good));
    Manager()->SetBackgroundOpenBytes(kEveryFile);

    std::vector<uint8_t> badHeader = MakeSong(480, {{60}});
    badHeader[0] = 'X';
    wxTEST_DIALOG(OpenAndWait(WriteTempFile("bad header.mid", badHeader)),
                  ExpectErrorBox("ファイルヘッダマーク(MThd)が不正です."));
    EXPECT_EQ(Doc()->PathName(), good) << "a refused header keeps the song and its name";
    EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
    EXPECT_EQ(Frame()->GetTitle(), wxString::FromUTF8("shown.mid - Korvanel"));
    EXPECT_EQ(Manager()->GetHistoryFile(0), wxString::FromUTF8(good));
    EXPECT_TRUE(Frame()->IsEnabled());

    std::vector<uint8_t> shortSong = MakeSong(96, {{60}, {62}});
    shortSong[11] = 3;  // a third track announced that is not there
    const std::string shortPath = WriteTempFile("short.mid", shortSong);
    wxTEST_DIALOG(OpenAndWait(shortPath), ExpectErrorBox("トラックヘッダマーク(MTrk)が不正です."));
    EXPECT_EQ(Doc()->PathName(), shortPath) << "a track error keeps what was read, under the file's name";
    EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
    EXPECT_EQ(Doc()->m_wTrackCount, 3);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Manager()->GetHistoryFile(0), wxString::FromUTF8(shortPath));
}

// A second start handing over a file, or a dropped one, while a file is being read:
// each request waits for the one before it, so the last one asked for is shown.
TEST_F(BackgroundOpenTest, RequestsMadeMeanwhileComeAfterIt)
{
    const std::string first = WriteTempFile("first.mid", MakeSong(480, {{60}}));
    const std::string second = WriteTempFile("second.mid", MakeSong(480, {{60}, {62}, {64}}));
    Manager()->SetBackgroundOpenBytes(kEveryFile);

    App().OpenFile(first);
    ASSERT_TRUE(Manager()->IsOpening());
    OpenAndWait(second);
    EXPECT_EQ(Doc()->PathName(), second);
    EXPECT_EQ(Doc()->m_arrTracks.size(), 3u);
    ASSERT_GE(Manager()->GetHistoryFilesCount(), 2u);
    EXPECT_EQ(Manager()->GetHistoryFile(0), wxString::FromUTF8(second));
    EXPECT_EQ(Manager()->GetHistoryFile(1), wxString::FromUTF8(first));

    App().OpenFile(first);
    ASSERT_TRUE(Manager()->IsOpening());
    Manager()->CreateDocument(wxString(), wxDOC_NEW);  // File New meanwhile
    ProcessEvents();
    EXPECT_FALSE(Manager()->IsOpening());
    EXPECT_TRUE(Doc()->PathName().empty());
    EXPECT_EQ(Doc()->m_arrTracks.size(), 0u);
    EXPECT_EQ(Manager()->GetHistoryFile(0), wxString::FromUTF8(first)) << "the open had ended before the new song";
    EXPECT_TRUE(Frame()->IsEnabled());
}

// The window manager's close button while a file is read (the frame closed to input):
// the request is kept, and the program ends once the song is in.
TEST_F(BackgroundOpenTest, ACloseRequestMeanwhileEndsTheProgramOnceTheSongIsRead)
{
    const std::string path = WriteTempFile("closing.mid", MakeSong(480, {{60}, {62}}));
    Manager()->SetBackgroundOpenBytes(kEveryFile);
    App().OpenFile(path);
    ASSERT_TRUE(Manager()->IsOpening());
    ASSERT_FALSE(Frame()->IsEnabled());
    // What the toolkit makes of the window manager's WM_DELETE_WINDOW.
    GdkEvent* request = gdk_event_new(GDK_DELETE);
    request->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(Frame()->GetHandle())));
    request->any.send_event = TRUE;
    gtk_main_do_event(request);
    gdk_event_free(request);
    ASSERT_NE(Frame(), nullptr) << "the open is still under way";
    WaitForOpen();
    ProcessEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(Frame(), nullptr) << "the window stayed";
}

}  // namespace
