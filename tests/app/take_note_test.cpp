// SPDX-License-Identifier: GPL-3.0-or-later
// The note that a signal's end leaves for the next start: where it lives, every record
// kept in order until it is cleared, one record a line whatever the words hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/take_note.h"
#include "tests/support/temp_dir.h"

namespace {

using korvanel::app::TakeNote;

// Points the process environment at a scratch folder, so that the note functions, which take no
// path argument, work there and not in the user's own state folder. The tests then add, read and
// clear records through the real file, or change the variables again to see which path comes out.
// The environment is shared by the whole process, so TearDown puts back the values that SetUp
// kept.
class TakeNoteTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        m_home = home ? home : "";
        const char* state = std::getenv("XDG_STATE_HOME");
        // Unset and set-but-empty both leave m_state empty; the flag tells TearDown whether to set
        // the variable again or remove it.
        m_hadState = state != nullptr;
        if (state) m_state = state;
        setenv("XDG_STATE_HOME", (m_dir / "state").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", m_home.c_str(), 1);
        if (m_hadState) {
            setenv("XDG_STATE_HOME", m_state.c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
    }

    korvanel::test::ScratchDir m_dir;
    std::string m_home, m_state;
    bool m_hadState = false;
};

TEST_F(TakeNoteTest, EveryRecordIsKeptInOrderUntilCleared)
{
    EXPECT_TRUE(korvanel::app::ReadTakeNotes().empty());
    std::string error;
    // The state folder does not exist yet: it is made.
    ASSERT_TRUE(korvanel::app::AddTakeNote({"SIGTERM", true, "/music/recorded-20270102-210000.mid"}, error)) << error;
    ASSERT_TRUE(korvanel::app::AddTakeNote({"SIGHUP", false, "No space left on device.\nTry again."}, error)) << error;
    EXPECT_EQ(korvanel::app::TakeNotePath(), m_dir / "state/korvanel/take-note");

    const auto notes = korvanel::app::ReadTakeNotes();
    // An assertion that stops the test here, since the lines below index notes[0] and notes[1].
    ASSERT_EQ(notes.size(), 2u) << "a line break in the words started another record";
    EXPECT_EQ(notes[0].signal, "SIGTERM");
    EXPECT_TRUE(notes[0].saved);
    EXPECT_EQ(notes[0].detail, "/music/recorded-20270102-210000.mid");
    EXPECT_EQ(notes[1].signal, "SIGHUP");
    EXPECT_FALSE(notes[1].saved);
    // The line break comes back as one space: "device.\nTry" is read as "device. Try".
    EXPECT_EQ(notes[1].detail, "No space left on device. Try again.");
    EXPECT_EQ(korvanel::app::TakeNoteText(notes[0]),
              "When the program was ended by SIGTERM, the take being recorded was saved as "
              "\"/music/recorded-20270102-210000.mid\".");

    korvanel::app::ClearTakeNotes();
    EXPECT_TRUE(korvanel::app::ReadTakeNotes().empty());
    // Clearing removes the file itself; an empty one left behind would also read as no records.
    EXPECT_FALSE(std::filesystem::exists(korvanel::app::TakeNotePath()));
}

TEST_F(TakeNoteTest, WithoutXdgStateHomeTheNoteIsUnderHome)
{
    // An empty or relative value counts as not set, so the path falls back to HOME.
    for (const char* state : {"", "relative/state"}) {
        SCOPED_TRACE(state);
        setenv("XDG_STATE_HOME", state, 1);
        setenv("HOME", m_dir.Path().c_str(), 1);
        EXPECT_EQ(korvanel::app::TakeNotePath(), m_dir / ".local/state/korvanel/take-note");
    }
    // With neither variable there is no base folder: the path is empty, and adding a record fails
    // with a message naming XDG_STATE_HOME.
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(korvanel::app::TakeNotePath(), "");
    std::string error;
    EXPECT_FALSE(korvanel::app::AddTakeNote({"SIGTERM", true, "x.mid"}, error));
    EXPECT_NE(error.find("XDG_STATE_HOME"), std::string::npos) << error;
}

}  // namespace
