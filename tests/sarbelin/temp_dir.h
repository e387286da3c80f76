#pragma once
// A fresh folder for one test, removed with everything in it at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/korvanel-sarbelin.XXXXXX";
        if (::mkdtemp(pattern)) m_path = pattern;
        EXPECT_FALSE(m_path.empty());
    }
    ~TempDir()
    {
        if (!m_path.empty()) std::system(("chmod -R u+w '" + m_path + "'; rm -rf '" + m_path + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
