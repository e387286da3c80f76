// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace korvanel {
namespace {

// Loads the settings file whole into memory and puts a new version in its place in one step,
// reporting failures as an errno value with a path. Reading opens first and then judges the open
// descriptor. Writing settles the target, makes its folder, fills and flushes a temporary, and
// only then renames it over the target; that order keeps the old contents intact until the new
// ones are complete. The text functions at the end turn a reported failure into the sentence shown
// to the user.
std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes folder and its missing parents; the failing one is reported.
ProfileFileError MakeFolders(const std::string& folder)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return {ENOTDIR, folder};
    }
    // ENOTDIR: a file on the way, which the parents' check names.
    if (errno != ENOENT && errno != ENOTDIR) return {errno, folder};
    const std::string parent = Folder(folder);
    // Folder gives "/" for "/" and "." for ".", so the recursion ends there. Parents are made
    // before the folder itself, since mkdir creates one level only.
    if (parent != folder) {
        if (ProfileFileError failure = MakeFolders(parent); failure.error) return failure;
    }
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return {errno, folder};
    return {};
}

// One write may take only part of the bytes, so the rest is offered again until none is left. On
// false, errno still holds the reason for the caller.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace

ProfileRead ReadProfileFile(const std::string& path)
{
    ProfileRead out;
    // Non-blocking, so that a FIFO without a writer does not hang the start.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // The status is still kMissing here, so the caller starts with defaults and may write the
        // file later.
        if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR) return out;
        out.status = ProfileReadStatus::kUnreadable;
        out.failure = {errno, path};
        return out;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(kMaxProfileBytes)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : EFBIG;
        close(fd);
        if (error == EISDIR) return out;  // a folder in the file's place: nothing to read
        out.status = ProfileReadStatus::kUnreadable;
        out.failure = {error, path};
        return out;
    }
    // The extra byte tells a full file from one that is too large: 1048576 bytes are accepted, and
    // the 1048577th trips the check below. It also keeps the requested count above zero, so a read
    // of 0 means end of file.
    std::vector<char> buffer(kMaxProfileBytes + 1);
    size_t used = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.status = ProfileReadStatus::kUnreadable;
            out.failure = {errno, path};
            close(fd);
            return out;
        }
        if (n == 0) break;
        used += size_t(n);
        if (used > kMaxProfileBytes) {  // grew while being read
            out.status = ProfileReadStatus::kUnreadable;
            out.failure = {EFBIG, path};
            close(fd);
            return out;
        }
    }
    close(fd);
    out.status = ProfileReadStatus::kRead;
    out.bytes.assign(buffer.data(), used);
    return out;
}

ProfileFileError WriteProfileFile(const std::string& path, std::string_view bytes)
{
    // A link (dotfiles kept elsewhere) stays a link: its target is replaced.
    std::string target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved.string();
    }
    // Taken from the target, not from path: rename cannot cross file systems, so the temporary
    // must lie beside the file it replaces.
    const std::string folder = Folder(target);
    if (ProfileFileError failure = MakeFolders(folder); failure.error) return failure;

    struct stat st {};
    mode_t mode = 0;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return {EISDIR, target};
    if (exists) mode = st.st_mode & 07777;

    if (!exists) {
        // The mask can only be read by setting it, so it is put back at once. It is applied by
        // hand because fchmod ignores it: with mask 022, 0666 becomes 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // The new contents go to an unnamed file in the folder, named only once complete and
    // then renamed over the target: a program killed while writing leaves nothing. Where
    // the file system has no unnamed files, a named temporary file is written instead.
    std::string temp;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {errno, target};
        std::string pattern = folder + "/.korvanel.conf.XXXXXX";
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return {errno, target};
        temp = pattern;
    }
    ProfileFileError failure;
    // The steps stop at the first failure, so errno belongs to that one. The fsync comes before
    // the rename so that the target's name is not given to data still unwritten.
    if (fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || fsync(fd) != 0) failure = {errno, target};
    if (unnamed && !failure.error) {
        // linkat must follow this /proc link to reach the open file. It refuses an existing name,
        // hence a spare name first and a rename afterwards.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (unsigned attempt = 0;; ++attempt) {
            temp = folder + "/.korvanel.conf." + std::to_string(getpid()) + "." + std::to_string(attempt);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
            // A taken name moves on to the next number, up to 100. On giving up, temp is cleared
            // so that the cleanup below does not delete a file made by someone else.
            if (errno != EEXIST || attempt == 100) {
                failure = {errno, target};
                temp.clear();
                break;
            }
        }
    }
    if (close(fd) != 0 && !failure.error) failure = {errno, target};
    if (!failure.error && rename(temp.c_str(), target.c_str()) != 0) failure = {errno, target};
    // With temp empty there is no name to remove: an unnamed file vanished when its descriptor was
    // closed.
    if (failure.error && !temp.empty()) unlink(temp.c_str());
    return failure;
}

std::string ProfileErrorReason(int error)
{
    switch (error) {
    case EISDIR: return "同じ名前のフォルダがあります";
    case ENOTDIR: return "フォルダであるべきところがファイルです";
    case EROFS: return "読み取り専用のファイルシステムです";
    case EACCES:
    case EPERM: return "書き込む権限がありません";
    case ENOSPC: return "ディスクに空きがありません";
    case EDQUOT: return "ディスクの使用量の上限を超えます";
    case ENOENT: return "フォルダがありません";
    case ENAMETOOLONG: return "名前が長すぎます";
    case ELOOP: return "シンボリックリンクが多すぎます";
    case EIO: return "ディスクの読み書きでエラーが起きました";
    case EFBIG: return "ファイルが大きすぎます";
    case EINVAL: return "通常のファイルではありません";
    default: return std::string("システムのエラー: ") + std::strerror(error);
    }
}

std::string ProfileWriteFailedText(const std::string& path, const ProfileFileError& failure)
{
    std::string reason = ProfileErrorReason(failure.error);
    // The second path is added only when it tells more: if /a is a file, saving /a/b/korvanel.conf
    // names /a as the obstacle.
    if (failure.path != path) reason += ": " + failure.path;
    return "設定を " + path + " に保存できません (" + reason +
           "). 変更した設定はこのまま使えますが, 終了すると失われます.";
}

// The promise not to write is kept in CProfileConfig, whose Store returns before WriteProfileFile
// when the profile was unreadable.
std::string ProfileReadFailedText(const std::string& path, const ProfileFileError& failure)
{
    return "設定ファイル " + path + " を読めません (" + ProfileErrorReason(failure.error) +
           "). 既定の設定で始めます. このファイルには書き込みません.";
}

}  // namespace korvanel
