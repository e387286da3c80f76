// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/save_elsewhere.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "document/file_io.h"
#include "document/file_io_common.h"

namespace korvanel {
namespace {

// "take" for ".../take.mid" (any case of the extension); "recorded" when nothing is left.
std::string Stem(const std::string& wanted)
{
    std::string name = wanted.substr(wanted.rfind('/') == std::string::npos ? 0 : wanted.rfind('/') + 1);
    // A bare ".mid" has just 4 characters, so it stays whole as the stem.
    if (name.size() > 4) {
        std::string extension = name.substr(name.size() - 4);
        for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (extension == ".mid") name.resize(name.size() - 4);
    }
    // The name is empty when wanted is empty or ends in '/'. Cutting the extension can also leave
    // dots: "...mid" comes down to "..", which becomes "recorded".
    return name.empty() || name == "." || name == ".." ? "recorded" : name;
}

// "take.mid" gives ".", "/take.mid" gives "/" and "/a/take.mid" gives "/a".
std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Local time as 15 characters, which leaves room to spare in text. Two calls within one second
// give the same stamp, so SaveIn still has to number its names.
std::string Stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A new file in folder; false with error when none could be made there.
bool SaveIn(const std::string& folder, const std::string& stem, std::span<const uint8_t> bytes, std::string& where,
            std::string& error)
{
    // Stamped once, so every numbered try carries the same time.
    const std::string base = folder + "/" + stem + "-" + Stamp();
    for (int n = 1; n <= 100; ++n) {
        where = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".mid";
        bool taken = false;
        if (WriteNewFile(where, bytes, taken, error)) return true;
        // Only a taken name is worth another number; any other failure ends the search, with its
        // reason in error.
        if (!taken) return false;
    }
    return false;
}

}  // namespace

bool MakeFolders(const std::string& folder, int& err)
{
    // Each pass makes one level more: "/home/u" gives "/home", then, with no slash left, the whole
    // path as the last pass. The search starts past the leading '/', so no empty path is tried.
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        // EEXIST is the usual case for the upper levels, so it does not stop the walk.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            err = errno;
            return false;
        }
    }
    return true;
}

std::string DataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // An empty or relative value counts as unset, and HOME is tried next.
    if (data && data[0] == '/') return std::string(data) + "/korvanel";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/korvanel";
    return {};
}

bool SaveElsewhere(const std::string& wanted, std::span<const uint8_t> bytes, std::string& where, std::string& error)
{
    const std::string stem = Stem(wanted);
    std::string besideError;
    // Kept apart from error, so that a later failure can be told together with this one.
    if (SaveIn(FolderOf(wanted), stem, bytes, where, besideError)) return true;

    const std::string data = DataFolder();
    if (data.empty()) {
        error = besideError + " No data folder is known either (neither XDG_DATA_HOME nor HOME is set).";
        return false;
    }
    int err = 0;
    std::string dataError;
    // Whichever of the two steps fails leaves its reason in dataError.
    if (!MakeFolders(data, err)) {
        dataError = "Could not make the folder " + fileio::Quoted(data) + ": " + fileio::Reason(err) + ".";
    } else if (SaveIn(data, stem, bytes, where, dataError)) {
        return true;
    }
    where.clear();
    error = besideError + " " + dataError;
    return false;
}

}  // namespace korvanel
