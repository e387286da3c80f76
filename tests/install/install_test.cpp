// SPDX-License-Identifier: GPL-3.0-or-later
// cmake --install into a fresh prefix, as a user installs: the two programs, their
// libraries, the desktop entry with its MIME types and the association cache, the icons.
// Every installed binary finds its libraries in the prefix alone (no path into the build
// tree), and the installed korvanel-cli runs from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using korvanel::test::RunCommand;

std::string Slurp(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(korvanel::ReadFileBytes(path, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

TEST(Install, IntoAPrefixGivesWhatTheDesktopAndTheUserNeed)
{
    const korvanel::test::ScratchDir dir;
    const std::string prefix = dir / "prefix";
    // Its own manifest: the build's stays the user's.
    const auto install =
        RunCommand("env -u DESTDIR KORVANEL_INSTALL_MANIFEST='" + (dir / "manifest.txt") +
                       "' '" KORVANEL_CMAKE "' --install '" KORVANEL_BUILD_DIR "' --prefix '" + prefix + "'",
                   dir.Path());
    ASSERT_EQ(install.status, 0) << install.err;

    const std::string bin = prefix + "/" KORVANEL_INSTALL_BINDIR "/", lib = prefix + "/" KORVANEL_INSTALL_LIBDIR "/";
    const std::string share = prefix + "/" KORVANEL_INSTALL_DATADIR "/";
    const std::vector<std::string> binaries = {bin + "korvanel",
                                               bin + "korvanel-cli",
                                               lib + "libsarbelin.so",
                                               lib + "libquilmo.so",
                                               lib + "libtomvalek.so",
                                               lib + "libkorvanel-midi.so",
                                               lib + "korvanel-cli-midi.so",
                                               lib + "korvanel-cli-render.so"};
    for (const std::string& file : binaries) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        const auto ldd = RunCommand("env -u LD_LIBRARY_PATH ldd '" + file + "'", dir.Path());
        EXPECT_EQ(ldd.status, 0) << ldd.err;
        EXPECT_EQ(ldd.out.find("not found"), std::string::npos) << ldd.out;
        const auto dynamic = RunCommand("readelf -d '" + file + "'", dir.Path());
        EXPECT_EQ(dynamic.out.find(KORVANEL_BUILD_DIR), std::string::npos) << "a path into the build tree\n"
                                                                           << dynamic.out;
    }
    for (const char* icon : {"icons/hicolor/scalable/apps/korvanel.svg", "icons/hicolor/48x48/apps/korvanel.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(share + icon)) << icon;

    const std::string entry = share + "applications/korvanel.desktop";
    const std::string text = Slurp(entry);
    for (const char* line : {"Exec=korvanel %f\n", "Icon=korvanel\n", "MimeType=audio/midi;audio/x-midi;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    const auto valid = RunCommand("desktop-file-validate '" + entry + "'", dir.Path());
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    // Desktops find the association through this cache (update-desktop-database).
    const std::string cache = Slurp(share + "applications/mimeinfo.cache");
    EXPECT_NE(cache.find("audio/midi=korvanel.desktop;"), std::string::npos) << cache;
    EXPECT_NE(cache.find("audio/x-midi=korvanel.desktop;"), std::string::npos) << cache;

    // Format 0, one track holding only its end.
    const std::vector<uint8_t> song = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                       96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    std::string error;
    ASSERT_TRUE(korvanel::WriteFileAtomic(dir / "song.mid", song, error)) << error;
    const auto check =
        RunCommand("env -u LD_LIBRARY_PATH '" + bin + "korvanel-cli' check '" + (dir / "song.mid") + "'", dir.Path());
    EXPECT_EQ(check.status, 0) << check.err;
    // The MIDI and picture commands come from their modules in the installed tree.
    const auto rhythm = RunCommand("env -u LD_LIBRARY_PATH '" + bin + "korvanel-cli' rhythm-song", dir.Path());
    EXPECT_EQ(rhythm.status, 0) << rhythm.err;
    EXPECT_EQ(rhythm.out.substr(0, 11), "0 00703890\n") << rhythm.out;
    // Under the leak checker, fontconfig's caches (kept to the end of the process) are not ours.
    const auto render =
        RunCommand("env -u LD_LIBRARY_PATH -u DISPLAY LSAN_OPTIONS=suppressions=" KORVANEL_SOURCE_DIR
                   "/tests/view/lsan-fontconfig.supp '" +
                       bin + "korvanel-cli' render '" + (dir / "song.mid") + "' '" + (dir / "song.png") + "'",
                   dir.Path());
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "song.png"));
}

}  // namespace
