// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace korvanel::app {

// Whatever makes lstat fail gives none, a directory that may not be searched as well as a missing
// file.
std::optional<FileId> IdOf(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

std::unique_ptr<FilesLock> FilesLock::Take(const std::string& path, std::chrono::milliseconds patience,
                                           std::string& why)
{
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // O_NOFOLLOW makes the open fail when the path is a symbolic link, so no file elsewhere is
        // created or locked through it.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            why = "cannot make the lock file " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        // flock has no timeout of its own, so it is tried without blocking every 10 ms: a patience
        // of 500 ms gives about 50 tries. The first try comes before the clock is looked at, so a
        // free lock is taken even with no patience.
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                why = "cannot lock " + path + ": " + std::strerror(errno);
                close(fd);
                return nullptr;
            }
            if (std::chrono::steady_clock::now() >= until) {
                why = "another start of the program holds " + path + " and does not let it go";
                close(fd);
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A lock belongs to the opened file, not to its name. If this start opened inode 7 and the
        // holder then unlinked it, the path may name inode 9, locked by another start: both would
        // hold a lock.
        struct stat locked {};
        const auto named = IdOf(path);
        if (fstat(fd, &locked) == 0 && named && *named == FileId{locked.st_dev, locked.st_ino})
            return std::unique_ptr<FilesLock>(new FilesLock(fd, path));
        // Its holder removed it while this start waited: lock the one the path names now.
        close(fd);
    }
}

void FilesLock::RemoveFile()
{
    unlink(m_path.c_str());
}

FilesLock::~FilesLock()
{
    close(m_fd);  // unlocks
}

}  // namespace korvanel::app
