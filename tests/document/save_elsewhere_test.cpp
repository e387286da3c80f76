// SPDX-License-Identifier: GPL-3.0-or-later
// A take that cannot go to its own file goes to a new one beside it, else into the data
// folder; nothing is replaced, and a failure names every place tried.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/save_elsewhere.h"
#include "tests/support/temp_dir.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
// Checks where SaveElsewhere puts a take and which path or error it hands back. The fixture points
// XDG_DATA_HOME into a scratch folder, so the fallback place belongs to the test and not to the
// user. The tests then ask for a usable folder, for a missing one, and for a missing one while the
// fallback is blocked too.
const std::vector<uint8_t> kTake = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 4, 0};

// The environment belongs to the whole process, so the variable is put back after each test;
// otherwise later tests would inherit a scratch path.
class SaveElsewhereTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied before setenv runs, because the pointer from getenv may not stay valid after it.
        m_oldData = old ? old : "";
        // Tells an unset variable from an empty one, which TearDown restores differently.
        m_hadData = old != nullptr;
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadData)
            ::setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    static std::vector<uint8_t> Read(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // ASSERT_TRUE cannot be used here, since it returns without a value.
        EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << error;
        return bytes;
    }
    test::ScratchDir m_dir;
    std::string m_oldData;
    bool m_hadData = false;
};

TEST_F(SaveElsewhereTest, ANewFileBesideTheOneAskedForNeverReplacingOne)
{
    std::string first, second, error;
    ASSERT_TRUE(SaveElsewhere(m_dir / "Take.MID", kTake, first, error)) << error;
    // The same name again: the first take must survive and this one must get another path.
    ASSERT_TRUE(SaveElsewhere(m_dir / "Take.MID", kTake, second, error)) << error;
    EXPECT_EQ(fs::path(first).parent_path(), fs::path(m_dir.Path()));
    // rfind from position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(fs::path(first).filename().string().rfind("Take-", 0), 0u) << first;
    EXPECT_EQ(fs::path(first).extension(), ".mid");
    EXPECT_NE(first, second);
    EXPECT_EQ(Read(first), kTake);
    EXPECT_EQ(Read(second), kTake);
    // With the first place usable, the fallback folder is not even created.
    EXPECT_FALSE(fs::exists(m_dir / "data"));
}

TEST_F(SaveElsewhereTest, TheDataFolderWhenTheFolderAskedForIsGone)
{
    std::string where, error;
    ASSERT_TRUE(SaveElsewhere(m_dir / "gone/take.mid", kTake, where, error)) << error;
    EXPECT_EQ(fs::path(where).parent_path(), fs::path(m_dir / "data/korvanel"));
    EXPECT_EQ(Read(where), kTake);
    EXPECT_EQ(DataFolder(), m_dir / "data/korvanel");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(DataFolder(), std::string(std::getenv("HOME")) + "/.local/share/korvanel");
}

TEST_F(SaveElsewhereTest, AFailureNamesEveryPlaceTried)
{
    ASSERT_TRUE(fs::create_directory(m_dir / "data"));
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(m_dir / "data/korvanel", kTake, error));  // a file where the folder belongs
    std::string where;
    EXPECT_FALSE(SaveElsewhere(m_dir / "gone/take.mid", kTake, where, error));
    // A failed save must not leave a path that a caller could show as the take's place.
    EXPECT_TRUE(where.empty());
    EXPECT_NE(error.find(m_dir / "gone"), std::string::npos) << error;
    EXPECT_NE(error.find(m_dir / "data/korvanel"), std::string::npos) << error;
}

}  // namespace
}  // namespace korvanel
