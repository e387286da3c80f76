// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full path under which the window names an opened file (the framework's absolute
// path: a relative path put after the current folder, "." and empty parts dropped, and
// each ".." taking the folder before it away by name, without looking at the disk), so
// that korvanel-cli names a file in a listing or a picture exactly as the window does.
// Plain C++, no toolkit.
#include <string>

namespace korvanel {

// path made full against the folder cwd (itself a full path).
std::string WindowFullPath(const std::string& path, const std::string& cwd);
// The same against the process's current folder (path unchanged if it cannot be known).
std::string WindowFullPath(const std::string& path);

}  // namespace korvanel
