// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What file_read.cpp and file_io.cpp share: the descriptor guard and the wording of
// their messages. Internal to the document library.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "document/shown_name.h"

namespace korvanel::fileio {

inline std::string Reason(int err)
{
    return std::strerror(err);
}

// A path as messages show it: quoted, control characters escaped.
inline std::string Quoted(const std::string& path)
{
    return "\"" + ShownName(path) + "\"";
}

// What a path that is not a regular file is, in words: "it is a folder, not a file".
inline const char* NotARegularFile(mode_t mode)
{
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

// Closes a descriptor on every path out of a function.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            if (fd >= 0) ::close(fd);
            fd = other.release();
        }
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    int release()
    {
        int f = fd;
        fd = -1;
        return f;
    }
};

}  // namespace korvanel::fileio
