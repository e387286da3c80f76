// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ".mid" files of a folder (the reference corpus's, a fuzz corpus'), as full paths in
// sorted order; none when the folder cannot be read.
#include <dirent.h>

#include <set>
#include <string>
#include <vector>

namespace korvanel::test {

inline std::vector<std::string> MidiFilesIn(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".mid") names.insert(dir + "/" + name);
        }
        ::closedir(d);
    }
    return {names.begin(), names.end()};
}

}  // namespace korvanel::test
