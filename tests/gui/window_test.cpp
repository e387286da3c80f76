// The main window driven through its real frame, menus and dialogs.
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include "app/DocManager.h"
#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "app/ids.h"
#include "document/KorvanelDoc.h"
#include "tests/gui/harness.h"
#include "view/KorvanelView.h"

using namespace korvanel::test;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartApp()); }
};

wxString U(const char* text)
{
    return wxString::FromUTF8(text);
}

TEST_F(WindowTest, StartsWithAnEmptyUntitledSongAndDrawsNothing)
{
    EXPECT_EQ(Frame()->GetTitle(), U("無題 - Korvanel"));
    EXPECT_TRUE(Doc()->PathName().empty());
    EXPECT_EQ(Doc()->m_arrTracks.size(), 0u);
    PaintNow();
    EXPECT_EQ(View()->m_nLineHeight, 0) << "an unnamed song is not painted at all";
    EXPECT_EQ(Doc()->GetDocSize(), (CSize{5500, 1800}));
    EXPECT_FALSE(MenuEnabled(ID_PLAY));
    EXPECT_FALSE(MenuEnabled(ID_DETAIL_INFO));
}

TEST_F(WindowTest, FileOpenThroughTheDialogLoadsAndPaints)
{
    const std::string path = WriteTempFile("open me.mid", MakeSong(480, {{60, 62}, {72}}));
    wxTEST_DIALOG(SendCommand(wxID_OPEN), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)));
    ProcessEvents();
    EXPECT_EQ(Doc()->PathName(), path);
    EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
    EXPECT_EQ(Frame()->GetTitle(), U("open me.mid - Korvanel"));
    EXPECT_TRUE(MenuEnabled(ID_PLAY));
    EXPECT_TRUE(MenuEnabled(ID_DETAIL_INFO));
    EXPECT_EQ(View()->m_lFileSize, long(MakeSong(480, {{60, 62}, {72}}).size()));
    PaintNow();
    EXPECT_GT(View()->m_nLineHeight, 0);
}

}  // namespace
