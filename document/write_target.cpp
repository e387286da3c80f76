// SPDX-License-Identifier: GPL-3.0-or-later
// The walk is the kernel's own, one name at a time relative to a folder held open, so
// a folder renamed or replaced meanwhile cannot send a later step elsewhere: each link
// is looked at (lstat) where it lies and read there, and every folder is opened with
// O_NOFOLLOW.
#include "document/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <vector>

namespace korvanel::fileio {
namespace {

// As many links as the kernel follows in one walk before it gives ELOOP.
constexpr int kMostLinks = 40;
// No link's text is longer than a path may be.
constexpr size_t kLongestLink = 4096;

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder == ".") return name;
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::deque<std::string> Split(const std::string& path)
{
    std::deque<std::string> parts;
    size_t begin = 0;
    while (begin < path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        if (end > begin) parts.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

// The kernel's rule (may_follow_link): a link is followed when it is the user's, when
// its folder is not both writable by anybody and sticky, or when the folder's owner
// owns the link too.
bool MayFollow(const struct stat& link, const struct stat& folder)
{
    if (link.st_uid == ::geteuid()) return true;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == folder.st_uid;
}

struct Place {
    Fd dir;
    std::string path;
};

bool OpenRoot(bool absolute, Place& at, TargetFailure& failure)
{
    at.dir = Fd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    at.path = absolute ? "/" : ".";
    if (at.dir.fd >= 0) return true;
    failure.error = errno;
    failure.folderPath = at.path;
    failure.inFolder = true;
    return false;
}

// The text of the link name in at, once the rule allows following it.
bool FollowLink(const Place& at, const std::string& name, const struct stat& link, int& links, std::string& text,
                TargetFailure& failure)
{
    failure.folderPath = at.path;
    if (++links > kMostLinks) {
        failure.error = ELOOP;
        return false;
    }
    struct stat folder {};
    if (::fstat(at.dir.fd, &folder) != 0) {
        failure.error = errno;
        return false;
    }
    if (!MayFollow(link, folder)) {
        failure.error = 0;
        failure.refusedLink = Join(at.path, name);
        return false;
    }
    std::vector<char> buffer(kLongestLink + 1);
    const ssize_t n = ::readlinkat(at.dir.fd, name.c_str(), buffer.data(), buffer.size());
    if (n < 0 || size_t(n) > kLongestLink) {
        failure.error = n < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    text.assign(buffer.data(), size_t(n));
    if (text.empty()) {
        failure.error = ENOENT;
        return false;
    }
    return true;
}

// Walks the folders in pending from at, following links (their folders join pending);
// at ends at the last folder.
bool WalkFolders(Place& at, std::deque<std::string> pending, int& links, TargetFailure& failure)
{
    auto fail = [&](int error, const std::string& where) {
        failure.error = error;
        failure.folderPath = where;
        failure.inFolder = true;
        return false;
    };
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") continue;
        struct stat st {};
        if (::fstatat(at.dir.fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno, Join(at.path, part));
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            if (!FollowLink(at, part, st, links, text, failure)) {
                failure.inFolder = true;
                return false;
            }
            std::deque<std::string> inner = Split(text);
            pending.insert(pending.begin(), inner.begin(), inner.end());
            if (text.front() == '/' && !OpenRoot(true, at, failure)) return false;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR, Join(at.path, part));
        Fd next(::openat(at.dir.fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) return fail(errno, Join(at.path, part));
        at.dir = std::move(next);
        at.path = Join(at.path, part);
    }
    return true;
}

}  // namespace

bool ResolveWriteTarget(const std::string& path, WriteTarget& out, TargetFailure& failure)
{
    failure = {};
    if (path.empty()) {
        failure.error = ENOENT;
        failure.folderPath = ".";
        return false;
    }
    Place at;
    if (!OpenRoot(path.front() == '/', at, failure)) return false;
    // The first link met at the name: a chain that ends at no file replaces it.
    std::optional<Place> first;
    std::string firstName;
    auto useFirst = [&] {
        out.folder = std::move(first->dir);
        out.folderPath = first->path;
        out.name = firstName;
        failure = {};
        return true;
    };
    int links = 0;
    std::string text = path;
    for (;;) {
        std::deque<std::string> parts = Split(text);
        std::string name = ".";  // "/", or a name ending in '/': a folder
        if (!parts.empty() && text.back() != '/') {
            name = parts.back();
            parts.pop_back();
        }
        if (!WalkFolders(at, std::move(parts), links, failure)) {
            const bool dangling = first && (failure.error == ENOENT || failure.error == ENOTDIR);
            return dangling ? useFirst() : false;
        }
        struct stat st {};
        const bool exists = ::fstatat(at.dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno == ENOENT && first) return useFirst();
        if (exists && S_ISLNK(st.st_mode)) {
            if (!first) {
                first.emplace();
                first->dir = Fd(::fcntl(at.dir.fd, F_DUPFD_CLOEXEC, 0));
                first->path = at.path;
                firstName = name;
                if (first->dir.fd < 0) {
                    failure.error = errno;
                    failure.folderPath = at.path;
                    return false;
                }
            }
            if (!FollowLink(at, name, st, links, text, failure)) return false;
            if (text.front() == '/' && !OpenRoot(true, at, failure)) return false;
            continue;
        }
        // Anything else (a file, nothing yet, a folder) is the writer's to judge.
        out.folder = std::move(at.dir);
        out.folderPath = at.path;
        out.name = name;
        return true;
    }
}

}  // namespace korvanel::fileio
