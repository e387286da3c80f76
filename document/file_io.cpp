// SPDX-License-Identifier: GPL-3.0-or-later
// Atomic writing with POSIX calls, whole or in pieces (AtomicFileWriter; WriteFileAtomic
// is the writer given all bytes at once). See file_io.h for the policy.
//
// The bytes go to an unnamed file (O_TMPFILE) in the target's folder and get a name
// only once they are complete and on disk: a new target is linked at its own name in
// one step; an existing one is replaced by linking the file at a hidden temporary name
// and renaming that over the target, so only a kill between those two calls can leave
// a (complete) temporary behind. Where the file system has no unnamed files, the bytes
// go to the hidden temporary from the start, removed again on every failure.
#include "document/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>

#include "document/file_io_common.h"
#include "document/write_target.h"

namespace korvanel {
namespace {

using fileio::Fd;
using fileio::Quoted;
using fileio::Reason;
using fileio::ResolveWriteTarget;
using fileio::TargetFailure;
using fileio::WriteTarget;

// The system's reason, with what it means here for the two a user can meet on a save.
std::string WriteReason(int err)
{
    if (err == EFBIG) return Reason(err) + " (the file size limit of this process, ulimit -f, was reached)";
    if (err == ENOSPC) return Reason(err) + " (the disk is full)";
    return Reason(err);
}

bool WriteAll(int fd, std::span<const uint8_t> bytes, int& err)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A fresh hidden name beside the target's: ".NAME.0123456789ab.tmp".
std::string TemporaryName(const std::string& name)
{
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%012llx.tmp",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFULL));
    return "." + name + "." + suffix;
}

// Unnamed files are linked through /proc, which needs no privilege (AT_EMPTY_PATH does).
bool CanLinkUnnamed()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

std::string ProcPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The file being written, in the target's folder: an unnamed one, or one at a
// temporary name. The folder outlives it.
struct Staged {
    explicit Staged(const WriteTarget& target) : folder(target.folder.fd) {}
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;
    int folder;
    Fd fd;
    std::string tempPath;  // in folder; empty while unnamed
    ~Staged()
    {
        if (!tempPath.empty()) ::unlinkat(folder, tempPath.c_str(), 0);
    }
    void Keep() { tempPath.clear(); }
};

// Creates the file to write beside target; mode 0666 less the umask. False with err.
bool CreateStaged(const WriteTarget& target, bool allowUnnamed, Staged& staged, int& err)
{
    if (allowUnnamed && CanLinkUnnamed()) {
        staged.fd.fd = ::openat(target.folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (staged.fd.fd >= 0) return true;
        // Only a file system (or kernel) without unnamed files falls back to a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            err = errno;
            return false;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(target.name);
        staged.fd.fd =
            ::openat(target.folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (staged.fd.fd >= 0) {
            staged.tempPath = name;
            return true;
        }
        if (errno != EEXIST) break;
    }
    err = errno;
    return false;
}

// Gives the unnamed file a hidden temporary name, for a rename over the target.
bool NameStaged(const WriteTarget& target, Staged& staged, int& err)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(target.name);
        if (::linkat(AT_FDCWD, ProcPath(staged.fd.fd).c_str(), target.folder.fd, name.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            staged.tempPath = name;
            return true;
        }
        if (errno != EEXIST) break;
    }
    err = errno;
    return false;
}

// The checks made before anything is written: false with error (prefixed by failed).
// A link there now (the dangling one the target names, or one put there since) counts as
// no file: the name is replaced, never written through.
bool CheckTarget(const WriteTarget& target, const std::string& failed, bool& exists, struct stat& old,
                 std::string& error)
{
    exists = ::fstatat(target.folder.fd, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        exists = false;
        return true;
    }
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            error = failed + (S_ISDIR(old.st_mode) ? "it is a folder." : "it is not a regular file.");
            return false;
        }
        // rename() would replace a file the user may not write as long as the folder is
        // writable; refuse as writing it in place would. Root may write anything, so a
        // file without any write bit counts as deliberately read-only for root too.
        if (::faccessat(target.folder.fd, target.name.c_str(), W_OK, 0) != 0 || (old.st_mode & 0222) == 0) {
            error = failed + "the existing file is read-only (" + Reason(EACCES) + ").";
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        error = failed + Reason(errno) + ".";
        return false;
    }
    return true;
}

std::string CannotCreate(const std::string& failed, const std::string& folderPath, int err)
{
    const std::string folder = Quoted(folderPath);
    if (err == ENOENT) return failed + "the folder " + folder + " does not exist (" + Reason(err) + ").";
    return failed + "cannot create a file in the folder " + folder + " (" + WriteReason(err) + ").";
}

// Where path's bytes go, or false with error (prefixed by failed).
bool Target(const std::string& path, const std::string& failed, WriteTarget& target, std::string& error)
{
    TargetFailure failure;
    if (ResolveWriteTarget(path, target, failure)) return true;
    if (failure.error == 0) {
        error = failed + "refusing to write through a symbolic link owned by another user in a shared folder (" +
                Quoted(failure.refusedLink) + "). Nothing was written.";
    } else if (failure.inFolder) {
        error = CannotCreate(failed, failure.folderPath, failure.error);
    } else {
        error = failed + Reason(failure.error) + ".";
    }
    return false;
}

}  // namespace

// What an open writer holds: the folder and name written to, what was there before, and
// the file being written beside it. The staged file goes first (it is removed relative
// to the folder, which the target holds open).
struct AtomicFileWriter::Staging {
    WriteTarget target;
    struct stat old {};
    bool exists = false;
    bool newOnly = false;
    std::string failed;     // "Could not save "PATH": "
    std::string unchanged;  // said after a failure when a previous file stays
    std::optional<Staged> staged;
};

AtomicFileWriter::AtomicFileWriter() = default;
AtomicFileWriter::~AtomicFileWriter() = default;

bool AtomicFileWriter::Open(const std::string& path, std::string& error, detail::AtomicWriteMode mode)
{
    m_staging.reset();
    m_error.clear();
    m_taken = false;
    auto staging = std::make_unique<Staging>();
    Staging& s = *staging;
    s.newOnly = mode.newOnly;
    s.failed = "Could not save " + Quoted(path) + ": ";
    auto refuse = [&](std::string text) {
        error = m_error = std::move(text);
        return false;
    };
    std::string reason;
    if (!Target(path, s.failed, s.target, reason)) return refuse(std::move(reason));
    if (!CheckTarget(s.target, s.failed, s.exists, s.old, reason)) return refuse(std::move(reason));
    if (s.exists && s.newOnly) {
        m_taken = true;
        return refuse(s.failed + "a file of that name exists already.");
    }

    int err = 0;
    s.staged.emplace(s.target);
    if (!CreateStaged(s.target, mode.allowUnnamed, *s.staged, err))
        return refuse(CannotCreate(s.failed, s.target.folderPath, err));
    s.unchanged = s.exists ? " The previous file is unchanged." : "";

    if (s.exists) {
        // Keep the old file's permission bits, and its owner when we may (root).
        if (::fchmod(s.staged->fd.fd, s.old.st_mode & 07777) != 0)
            return refuse(s.failed + "cannot set the permissions: " + Reason(errno) + "." + s.unchanged);
        if (s.old.st_uid != ::geteuid() || s.old.st_gid != ::getegid()) {
            if (::fchown(s.staged->fd.fd, s.old.st_uid, s.old.st_gid) != 0) { /* not the owner: keep ours */
            }
        }
    }
    m_staging = std::move(staging);
    return true;
}

bool AtomicFileWriter::Fail(int err, std::string& error)
{
    error = m_error = m_staging->failed + WriteReason(err) + "." + m_staging->unchanged;
    m_staging.reset();  // the staged file goes at once
    return false;
}

bool AtomicFileWriter::NotOpen(std::string& error) const
{
    error = m_error.empty() ? "Could not save: no file is open for writing." : m_error;
    return false;
}

bool AtomicFileWriter::Write(std::span<const uint8_t> bytes, std::string& error)
{
    if (!m_staging) return NotOpen(error);
    int err = 0;
    if (!WriteAll(m_staging->staged->fd.fd, bytes, err)) return Fail(err, error);
    return true;
}

bool AtomicFileWriter::Commit(std::string& error)
{
    if (!m_staging) return NotOpen(error);
    Staging& s = *m_staging;
    Staged& staged = *s.staged;
    const WriteTarget& target = s.target;
    int err = 0;
    if (::fsync(staged.fd.fd) != 0) return Fail(errno, error);

    if (staged.tempPath.empty()) {
        // Unnamed: a new target gets its name in one step (and never replaces a file made
        // meanwhile); anything else goes through a temporary name and a rename.
        bool direct = false;
        int linkErr = 0;
        if (!s.exists) {
            direct = ::linkat(AT_FDCWD, ProcPath(staged.fd.fd).c_str(), target.folder.fd, target.name.c_str(),
                              AT_SYMLINK_FOLLOW) == 0;
            if (!direct) linkErr = errno;
        }
        if (!direct) {
            if (linkErr == EEXIST && s.newOnly) {
                m_taken = true;
                error = m_error = s.failed + "a file of that name exists already.";
                m_staging.reset();
                return false;
            }
            if (linkErr != 0 && linkErr != EEXIST) return Fail(linkErr, error);
            if (!NameStaged(target, staged, err)) return Fail(err, error);
        }
        if (::close(staged.fd.release()) != 0) {
            const int closeErr = errno;
            if (direct) ::unlinkat(target.folder.fd, target.name.c_str(), 0);
            return Fail(closeErr, error);
        }
        if (!direct &&
            ::renameat(target.folder.fd, staged.tempPath.c_str(), target.folder.fd, target.name.c_str()) != 0)
            return Fail(errno, error);
    } else {
        if (::close(staged.fd.release()) != 0) return Fail(errno, error);
        if (s.newOnly) {
            // link() never replaces: a name taken meanwhile is reported, not overwritten.
            if (::linkat(target.folder.fd, staged.tempPath.c_str(), target.folder.fd, target.name.c_str(), 0) != 0) {
                if (errno == EEXIST) m_taken = true;
                return Fail(errno, error);
            }
            ::unlinkat(target.folder.fd, staged.tempPath.c_str(), 0);
        } else if (::renameat(target.folder.fd, staged.tempPath.c_str(), target.folder.fd, target.name.c_str()) != 0) {
            return Fail(errno, error);
        }
    }
    staged.Keep();

    // Make the new name itself durable; a failure here loses nothing already written.
    Fd folder(::openat(target.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0) ::fsync(folder.fd);
    m_staging.reset();
    return true;
}

void AtomicFileWriter::Discard()
{
    m_staging.reset();
}

bool AtomicFileWriter::IsOpen() const
{
    return m_staging != nullptr;
}

namespace {

bool WriteWhole(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                detail::AtomicWriteMode mode, bool* taken)
{
    AtomicFileWriter writer;
    const bool written = writer.Open(path, error, mode) && writer.Write(bytes, error) && writer.Commit(error);
    if (taken) *taken = writer.NameTaken();
    return written;
}

}  // namespace

bool detail::WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                             bool allowUnnamed)
{
    return WriteWhole(path, bytes, error, {.allowUnnamed = allowUnnamed}, nullptr);
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    return WriteWhole(path, bytes, error, {}, nullptr);
}

bool WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, bool& taken, std::string& error)
{
    return WriteWhole(path, bytes, error, {.newOnly = true}, &taken);
}

bool CheckWritable(const std::string& path, std::string& error)
{
    const std::string failed = "Cannot save to " + Quoted(path) + ": ";
    WriteTarget target;
    if (!Target(path, failed, target, error)) return false;
    struct stat old {};
    bool exists = false;
    if (!CheckTarget(target, failed, exists, old, error)) return false;
    // A file made in the folder and dropped at once: the folder exists, may be written
    // and its file system takes new files. An unnamed one vanishes with its descriptor.
    int err = 0;
    Staged staged(target);
    if (!CreateStaged(target, true, staged, err)) {
        error = CannotCreate(failed, target.folderPath, err);
        return false;
    }
    return true;
}

}  // namespace korvanel
