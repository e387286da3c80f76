// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The single window's files (single_instance.h) below the toolkit: which file a path
// names now, and the lock that a start holds while it looks at, makes or removes them.
// Plain POSIX; any thread.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace korvanel::app {

// What makes a file this one: a path may name another file later.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// The file path names now (a symbolic link itself, not its target); none when there is none.
std::optional<FileId> IdOf(const std::string& path);

// An exclusive lock (flock) on a lock file. Every start takes it before it replaces or
// removes the socket, and a holder removes a file only after checking it is still the
// one it made: so no start can swap a file between another's check and its removal.
// Held for a few calls only, never while waiting for a window.
class FilesLock {
public:
    // Waits up to patience for the lock (a holder may be stopped, SIGSTOP); null when it
    // did not come or the lock file cannot be made, and why says which.
    static std::unique_ptr<FilesLock> Take(const std::string& path, std::chrono::milliseconds patience,
                                           std::string& why);
    ~FilesLock();
    FilesLock(const FilesLock&) = delete;
    FilesLock& operator=(const FilesLock&) = delete;

    // Removes the lock file, which is the one locked (only holders remove it, and a
    // start that locked a removed one locks the new one instead). Unlocks at the end.
    void RemoveFile();

private:
    FilesLock(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    std::string m_path;
};

}  // namespace korvanel::app
