// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh folder for one test, removed with everything in it (read-only parts too) at
// the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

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
        if (!m_path.empty()) std::system(("chmod -R u+w '" + m_path + "'; rm -rf '" + m_path + "'").c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace korvanel::test
