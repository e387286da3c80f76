// Whole-file reading and atomic writing with POSIX calls. See file_io.h for the policy.
#include "document/file_io.h"
#include "document/memory_hint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>

namespace korvanel {
namespace {

std::string Reason(int err) { return std::strerror(err); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Closes a descriptor on every path out of a function.
struct Fd {
    int fd = -1;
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

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a symbolic link finally points to; path itself when it is no link.
std::string FollowLinks(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;  // a dangling link: replace the link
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

// Creates a new file beside target with a name nobody else uses; mode 0666 less umask.
int CreateTemporary(const std::string& target, std::string& tempPath, int& err)
{
    static std::mt19937_64 generator{std::random_device{}()};
    const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%012llx.tmp",
                      static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFULL));
        tempPath = stem + suffix;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    err = errno;
    return -1;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    Fd file;
    do {
        file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        error = "Cannot open " + Quoted(path) + ": " + Reason(errno) + ".";
        return false;
    }
    struct stat st;
    if (::fstat(file.fd, &st) != 0) {
        error = "Cannot read " + Quoted(path) + ": " + Reason(errno) + ".";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "Cannot read " + Quoted(path) + ": it is a folder, not a file.";
        return false;
    }
    // Read straight into the buffer, sized by the file's length; a file that grows or
    // shrinks meanwhile (or one whose length is unknown, like a pipe) still reads whole.
    size_t done = 0;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // The hint before the first touch (resize writes every byte), or it comes too late.
        out.reserve(static_cast<size_t>(st.st_size));
        AdviseHugePages(out.data(), out.capacity());
        out.resize(static_cast<size_t>(st.st_size));
    }
    for (;;) {
        // Once the expected bytes are in, probe for more through a small buffer, so a
        // file of the expected length does not make the whole buffer grow.
        uint8_t probe[4096];
        const bool full = done == out.size();
        const ssize_t n = full ? ::read(file.fd, probe, sizeof probe) : ::read(file.fd, out.data() + done, out.size() - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "Cannot read " + Quoted(path) + ": " + Reason(errno) + ".";
            out.clear();
            return false;
        }
        if (full) out.insert(out.end(), probe, probe + n);
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return true;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error)
{
    try {
        return ReadWhole(path, out, error);
    } catch (const std::bad_alloc&) {
        out = {};
        error = "Cannot read " + Quoted(path) + ": there is not enough memory for a file of that size.";
        return false;
    }
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    const std::string target = FollowLinks(path);
    const std::string failed = "Could not save " + Quoted(path) + ": ";

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) {
            error = failed + "it is a folder.";
            return false;
        }
        if (!S_ISREG(old.st_mode)) {
            error = failed + "it is not a regular file.";
            return false;
        }
        // rename() would replace a file the user may not write as long as the folder is
        // writable; refuse as writing it in place would. Root may write anything, so a
        // file without any write bit counts as deliberately read-only for root too.
        if (::access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0) {
            error = failed + "the existing file is read-only (" + Reason(EACCES) + ").";
            return false;
        }
    } else if (errno != ENOENT) {
        error = failed + Reason(errno) + ".";
        return false;
    }

    std::string tempPath;
    int err = 0;
    Fd temp;
    temp.fd = CreateTemporary(target, tempPath, err);
    if (temp.fd < 0) {
        error = failed + "cannot create a temporary file in the folder " + Quoted(FolderOf(target)) + " (" +
                Reason(err) + ").";
        return false;
    }
    auto fail = [&](const char* what, int code) {
        ::unlink(tempPath.c_str());
        error = failed + what + Reason(code) + ". The previous file is unchanged.";
        return false;
    };

    if (exists) {
        // Keep the old file's permission bits, and its owner when we may (root).
        if (::fchmod(temp.fd, old.st_mode & 07777) != 0) return fail("cannot set the permissions: ", errno);
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(temp.fd, old.st_uid, old.st_gid) != 0) { /* not the owner: keep ours */ }
        }
    }
    if (!WriteAll(temp.fd, bytes, err)) return fail("", err);
    if (::fsync(temp.fd) != 0) return fail("", errno);
    if (::close(temp.release()) != 0) return fail("", errno);
    if (::rename(tempPath.c_str(), target.c_str()) != 0) return fail("", errno);

    // Make the rename itself durable; a failure here loses nothing already written.
    Fd folder;
    folder.fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd >= 0) ::fsync(folder.fd);
    return true;
}

}  // namespace korvanel
