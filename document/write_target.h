// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a write of a path lands: the folder, held open, and the name in it. Symbolic
// links on the way (folders and the file's own name) are followed one by one, each only
// where the kernel's rule for shared folders (fs.protected_symlinks) lets it be
// followed, whether or not that rule is switched on: a link in a folder that anybody may
// write and that has the sticky bit (/tmp) is followed only when it belongs to the user
// or to the folder's owner. Otherwise another user could point the name at a file of
// ours and have us replace it. Internal to the document library; POSIX, no toolkit.
#include <string>

#include "document/file_io_common.h"

namespace korvanel::fileio {

struct WriteTarget {
    Fd folder;               // O_PATH | O_DIRECTORY; every later call is relative to it
    std::string folderPath;  // the folder as messages name it
    std::string name;        // a file name in folder (never holds '/')
};

struct TargetFailure {
    int error = 0;            // errno of the failing step; 0 when a link was refused
    std::string refusedLink;  // the link refused, as messages name it
    std::string folderPath;   // the folder the failing step looked in
    bool inFolder = false;    // the failure came while walking the folders, not at the name
};

// Resolves path for a write. A chain of links that ends at no file (a dangling link)
// gives the first link itself, which the write then replaces. False with failure.
bool ResolveWriteTarget(const std::string& path, WriteTarget& out, TargetFailure& failure);

}  // namespace korvanel::fileio
