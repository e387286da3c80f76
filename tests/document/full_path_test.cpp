// SPDX-License-Identifier: GPL-3.0-or-later
// The full path korvanel-cli gives a file is the one the window gives it: checked
// against the framework's own absolute path for a table of spellings.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include <string>

#include "document/full_path.h"

namespace korvanel {
namespace {

TEST(WindowFullPath, EverySpellingOfAFileGivesTheWindowsPath)
{
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"a.mid", "/home/u/a.mid"},
        {"./a.mid", "/home/u/a.mid"},
        {"dir/../a.mid", "/home/u/a.mid"},
        {"dir/./sub//../../a.mid", "/home/u/a.mid"},
        {"../a.mid", "/home/a.mid"},
        {"../../../../a.mid", "/a.mid"},
        {"/tmp/x/../a.mid", "/tmp/a.mid"},
        {"//tmp///a.mid", "/tmp/a.mid"},
        {"a\ncd;touch PWNED #\n.mid", "/home/u/a\ncd;touch PWNED #\n.mid"},
        {"曲/..\\b.mid", "/home/u/曲/..\\b.mid"},
        {".hidden", "/home/u/.hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WindowFullPath(c.path, "/home/u"), c.expected);
        const wxString framework =
            wxFileName(wxString::FromUTF8(c.path)).GetAbsolutePath(wxString::FromUTF8("/home/u"));
        EXPECT_EQ(WindowFullPath(c.path, "/home/u"), framework.utf8_string());
    }
}

}  // namespace
}  // namespace korvanel
