// SPDX-License-Identifier: GPL-3.0-or-later
// Reading whole files and streams with POSIX calls. See file_io.h for the policy.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "document/file_io.h"
#include "document/file_io_common.h"
#include "document/memory_hint.h"
#include "document/memory_room.h"

namespace korvanel {
namespace {

using fileio::Fd;
using fileio::Quoted;
using fileio::Reason;

constexpr uint8_t kSongMark[4] = {'M', 'T', 'h', 'd'};

struct ReadRequest {
    const std::string& name;  // as messages show it, quoted
    size_t expected = 0;      // the length the file says it has (0: unknown)
    size_t limit = std::numeric_limits<size_t>::max();
    bool songMarkFirst = false;
};

// One read, waiting for data on a descriptor that was left non-blocking (a pipe).
ssize_t ReadSome(int fd, uint8_t* into, size_t count)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, count);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, -1);
    }
}

std::string SizeText(size_t bytes)
{
    constexpr size_t kMiB = size_t(1) << 20;
    if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

bool Failed(const ReadRequest& request, std::vector<uint8_t>& out, std::string& error, int err)
{
    error = "Cannot read " + request.name + ": " + Reason(err) + ".";
    out.clear();
    return false;
}

// The most the first read of a song takes: its mark, and the rest with it when the file
// says it is that short.
constexpr size_t kFirstRead = size_t(64) << 10;

// Reads fd to its end into out. With songMarkFirst, the first read takes the mark (and
// at most kFirstRead bytes: a small song of known length is read in one call), and
// anything but "MThd" ends the read there: nothing more is allocated for a file that is
// no song, and out keeps at most its first four bytes.
bool ReadAll(int fd, const ReadRequest& request, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    size_t done = 0;
    if (request.songMarkFirst) {
        const size_t first = std::max(sizeof kSongMark, std::min({request.expected, request.limit, kFirstRead}));
        out.resize(first);
        while (done < sizeof kSongMark) {
            const ssize_t n = ReadSome(fd, out.data() + done, out.size() - done);
            if (n < 0) return Failed(request, out, error, errno);
            if (n == 0) break;
            done += size_t(n);
        }
        if (done < sizeof kSongMark || std::memcmp(out.data(), kSongMark, sizeof kSongMark) != 0) {
            out.resize(std::min(done, sizeof kSongMark));
            return true;
        }
        out.resize(done);
    }
    // Read straight into the buffer, sized by the file's length; a file that grows or
    // shrinks meanwhile (or one whose length is unknown, like a pipe) still reads whole.
    if (request.expected > done) {
        // resize touches every byte: a file larger than the memory left would bring the
        // out-of-memory killer instead of a message.
        if (request.expected >= MemoryBudget::kAskFrom && request.expected > MemoryRoom().Least())
            throw std::bad_alloc();
        // The hint before the first touch (resize writes every byte), or it comes too late.
        out.reserve(std::min(request.expected, request.limit));
        AdviseHugePages(out.data(), out.capacity());
        out.resize(std::min(request.expected, request.limit));
    }
    // Once the expected bytes are in, a small probe on the stack looks for more, so a file
    // of the expected length neither makes the buffer grow nor costs a buffer of its own;
    // more that does come is read through a larger one.
    uint8_t peek[512];
    std::vector<uint8_t> probe;
    for (;;) {
        ssize_t n;
        if (done < out.size()) {
            n = ReadSome(fd, out.data() + done, out.size() - done);
            if (n > 0) done += size_t(n);
        } else {
            uint8_t* const into = probe.empty() ? peek : probe.data();
            n = ReadSome(fd, into, probe.empty() ? sizeof peek : probe.size());
            if (n > 0) {
                if (size_t(n) > request.limit - done) {
                    error = "Cannot read " + request.name + ": it holds more than the " + SizeText(request.limit) +
                            " that are read from a stream.";
                    out.clear();
                    return false;
                }
                // Grown by doubling, but never past the limit.
                if (out.capacity() - done < size_t(n))
                    out.reserve(std::min(std::max(out.capacity() * 2, done + size_t(n)), request.limit));
                out.insert(out.end(), into, into + n);
                done += size_t(n);
                if (probe.empty()) probe.resize(64 * 1024);
            }
        }
        if (n == 0) break;
        if (n < 0) return Failed(request, out, error, errno);
    }
    out.resize(done);
    return true;
}

// Opens and reads a regular file. Its status is looked at before the open, so nothing
// else (an endless device, a pipe whose open would wait for a writer) is ever opened;
// the open is non-blocking and the status checked again, in case the name was replaced
// in between.
bool ReadRegular(const std::string& path, bool songMarkFirst, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    const std::string shown = Quoted(path);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = "Cannot open " + shown + ": " + Reason(errno) + ".";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "Cannot read " + shown + ": " + fileio::NotARegularFile(st.st_mode) + ".";
        return false;
    }
    Fd file;
    do {
        file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        error = "Cannot open " + shown + ": " + Reason(errno) + ".";
        return false;
    }
    if (::fstat(file.fd, &st) != 0) {
        error = "Cannot read " + shown + ": " + Reason(errno) + ".";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "Cannot read " + shown + ": " + fileio::NotARegularFile(st.st_mode) + ".";
        return false;
    }
    const ReadRequest request{shown, st.st_size > 0 ? size_t(st.st_size) : 0, std::numeric_limits<size_t>::max(),
                              songMarkFirst};
    return ReadAll(file.fd, request, out, error);
}

template <class Read>
bool NoMemoryIsAnError(const std::string& name, std::vector<uint8_t>& out, std::string& error, Read read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        out = {};
        error = "Cannot read " + name + ": there is not enough memory for a file of that size.";
        return false;
    }
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error)
{
    return NoMemoryIsAnError(Quoted(path), out, error, [&] { return ReadRegular(path, false, out, error); });
}

bool ReadSongFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error)
{
    return NoMemoryIsAnError(Quoted(path), out, error, [&] { return ReadRegular(path, true, out, error); });
}

bool ReadSongStream(int fd, const std::string& name, std::vector<uint8_t>& out, std::string& error, size_t limit)
{
    const std::string shown = ShownName(name);
    return NoMemoryIsAnError(shown, out, error, [&] {
        const ReadRequest request{shown, 0, limit, true};
        return ReadAll(fd, request, out, error);
    });
}

long long RegularFileSize(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace korvanel
