// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/full_path.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace korvanel {

std::string WindowFullPath(const std::string& path, const std::string& cwd)
{
    const std::string whole = !path.empty() && path.front() == '/' ? path : cwd + "/" + path;
    // The last part is the file's name and stays as it is; the folders before it are
    // taken by name. A ".." above the root stays at the root.
    const size_t lastSlash = whole.rfind('/');
    const std::string name = whole.substr(lastSlash + 1);
    std::vector<std::string> folders;
    size_t begin = 0;
    while (begin < lastSlash) {
        size_t end = whole.find('/', begin);
        if (end == std::string::npos || end > lastSlash) end = lastSlash;
        const std::string part = whole.substr(begin, end - begin);
        if (part == "..") {
            if (!folders.empty()) folders.pop_back();
        } else if (!part.empty() && part != ".") {
            folders.push_back(part);
        }
        begin = end + 1;
    }
    std::string out;
    for (const std::string& folder : folders) out += "/" + folder;
    return out + "/" + name;
}

std::string WindowFullPath(const std::string& path)
{
    if (!path.empty() && path.front() == '/') return WindowFullPath(path, "/");
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? WindowFullPath(path, cwd.get()) : path;
}

}  // namespace korvanel
