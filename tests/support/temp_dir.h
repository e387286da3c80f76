// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh folder for one test, removed with everything in it (read-only parts too) at
// the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace korvanel::test {

class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/korvanel-test.XXXXXX";
        if (::mkdtemp(pattern)) m_path = pattern;
        EXPECT_FALSE(m_path.empty()) << "cannot make a folder in /tmp";
    }
    ~ScratchDir()
    {
        if (m_path.empty()) return;
        namespace fs = std::filesystem;
        // A test may leave read-only folders behind: make each writable before removing.
        std::error_code ignored, walk;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(m_path, walk);
             !walk && it != fs::recursive_directory_iterator(); it.increment(walk)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        std::error_code error;
        fs::remove_all(m_path, error);
        // Not a test failure: the test's own checks are done; say what is left behind.
        if (error) std::cerr << "cannot remove " << m_path << ": " << error.message() << "\n";
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace korvanel::test
