// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reading and atomic writing (whole, or in pieces as the bytes are made), for
// the document and the listing log.
//
// Error policy: each function returns false and sets error to one sentence in plain
// words that names the file (control characters escaped, shown_name.h) and the system's
// reason; nothing throws. A failed write leaves the previous file exactly as it was.
//
// Only regular files are read by name: a folder, a device (/dev/zero), a named pipe or a
// socket is refused from its status, before anything opens it, so an endless device is
// never read and a pipe with no writer never blocks the caller. Pipes are read through
// ReadSongStream, which stops at a stated limit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvanel {

// The most ReadSongStream takes from a stream (a pipe on standard input): 256 MiB.
constexpr size_t kSongStreamLimit = size_t(256) << 20;

// Reads the whole regular file at path into out (replacing its contents).
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// ReadFileBytes for a song: when the file does not begin with "MThd", only its first
// bytes (at most four) are read, which the reader refuses as it would the whole file.
bool ReadSongFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// Reads a song from the open descriptor fd (standard input, say) up to its end, as
// ReadSongFileBytes does: bytes that do not begin with "MThd" stop after four. More than
// limit bytes is an error that names the limit. name is what messages call the stream.
bool ReadSongStream(int fd, const std::string& name, std::vector<uint8_t>& out, std::string& error,
                    size_t limit = kSongStreamLimit);

// The size of the regular file at path; -1 for anything else (nothing is opened).
long long RegularFileSize(const std::string& path);

// Whether WriteFileAtomic could replace or create path now: the checks it makes before
// writing, and a file made in the folder and dropped again. Leaves nothing behind.
bool CheckWritable(const std::string& path, std::string& error);

namespace detail {
// How an AtomicFileWriter publishes its file: allowUnnamed false writes a named hidden
// temporary from the start (tests reach that fallback); newOnly never replaces a file.
struct AtomicWriteMode {
    bool allowUnnamed = true;
    bool newOnly = false;
};
}  // namespace detail

// A file written in pieces, as its bytes are made, with WriteFileAtomic's safety: Open
// makes its checks and the file beside the target (nothing is written when they fail),
// Write adds bytes, Commit puts them on disk and gives them the target's name. Until
// Commit succeeds the target is as it was; a failed step, Discard and the destructor
// remove what was written, so nothing is left behind. After a failure the writer is
// closed and every later Write or Commit fails with the first error. One thread at a time.
class AtomicFileWriter {
public:
    AtomicFileWriter();
    ~AtomicFileWriter();  // discards a file not committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path, std::string& error, detail::AtomicWriteMode mode = {});
    bool Write(std::span<const uint8_t> bytes, std::string& error);
    bool Commit(std::string& error);
    void Discard();
    // Opened, and neither committed, discarded nor failed since.
    bool IsOpen() const;
    // For newOnly: the last Open or Commit failed because the name was in use.
    bool NameTaken() const { return m_taken; }

private:
    struct Staging;
    bool Fail(int err, std::string& error);
    bool NotOpen(std::string& error) const;

    std::unique_ptr<Staging> m_staging;  // while open
    std::string m_error;                 // the failure that closed the writer
    bool m_taken = false;
};

// Replaces the file at path with bytes, atomically (an AtomicFileWriter given them
// whole): an unnamed file in the same folder (a named hidden temporary where the file
// system has no unnamed files) is written, flushed to disk and then given the target's
// name, so a writer killed on the way leaves no file behind. An existing target keeps
// its permission bits; a new one gets the usual ones (0666 less the umask). A target the
// user may not write is not replaced (even by root, when no write bit is set at all). A
// symbolic link is followed (the file it points to is replaced; a dangling one is itself
// replaced), but only where the kernel's rule for shared sticky folders allows it
// (write_target.h): a link that another user put in /tmp, say, is refused with a message
// and nothing is written.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// Writes bytes as a new file at path, never replacing anything: false with taken set
// when the name is already in use (error then says so too). As safe as WriteFileAtomic.
bool WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, bool& taken, std::string& error);

namespace detail {
// WriteFileAtomic with the unnamed file allowed or not (tests reach the fallback).
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string& error, bool allowUnnamed);
}  // namespace detail

}  // namespace korvanel
