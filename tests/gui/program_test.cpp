// SPDX-License-Identifier: GPL-3.0-or-later
// The window program as a user starts it, as a child process: with no display, with a
// Japanese file name in the C locale, and later starts that hand their file to the
// window already open, or open their own when it does not answer.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <sstream>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/single_instance.h"
#include "tests/support/child_process.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono;
using korvanel::test::Child;
using korvanel::test::ScratchDir;

namespace {

const std::string kProgram = KORVANEL_PATH;

void WriteSong(const std::string& path)
{
    // Format 1, one track of one note.
    const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0,  0, 0,    6,  0,  1,  0,    1,  0, 96, 'M',  'T',  'r',
                                   'k', 0,   0,   0,   12, 0, 0x90, 60, 64, 96, 0x80, 60, 0, 0,  0xFF, 0x2F, 0};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The windows on screen of exactly that title. xdotool matches names regardless of case
// and counts unmapped windows too: each GTK program keeps hidden windows named
// "korvanel", which a search for "Korvanel" would find before any box of ours shows.
std::vector<unsigned long> ShownWindows(const std::string& title, const ScratchDir& scratch)
{
    const auto found =
        korvanel::test::RunCommand("xdotool search --onlyvisible --name '^" + title + "$'", scratch.Path());
    std::vector<unsigned long> shown;
    std::istringstream ids(found.out);
    for (unsigned long id = 0; ids >> id;) {
        const auto name = korvanel::test::RunCommand("xdotool getwindowname " + std::to_string(id), scratch.Path());
        if (name.status == 0 && name.out == title + "\n") shown.push_back(id);
    }
    return shown;
}

// Whether a top-level window of that exact title shows, within the timeout.
bool WindowShows(const std::string& title, const ScratchDir& scratch, milliseconds timeout)
{
    const auto until = steady_clock::now() + timeout;
    do {
        if (!ShownWindows(title, scratch).empty()) return true;
        std::this_thread::sleep_for(milliseconds(100));
    } while (steady_clock::now() < until);
    return false;
}

// Closes every top-level window of that exact title on screen as a window manager's
// close button does (WM_DELETE_WINDOW); false when there is none.
bool CloseWindow(const std::string& title, const ScratchDir& scratch)
{
    const std::vector<unsigned long> ids = ShownWindows(title, scratch);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool any = false;
    for (unsigned long id : ids) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        any = XSendEvent(display, id, False, NoEventMask, &event) != 0 || any;
    }
    XCloseDisplay(display);
    return any;
}

TEST(Program, WithNoDisplayItSaysSoInOneLineAndEndsWithStatus1)
{
    for (const char* display : {"", ":9999"}) {
        SCOPED_TRACE(display);
        const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        if (*display) {
            setenv("DISPLAY", display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        unsetenv("WAYLAND_DISPLAY");
        Child child({kProgram});
        const int status = child.Wait(seconds(10));
        setenv("DISPLAY", saved.c_str(), 1);
        EXPECT_EQ(status, 1);
        const std::string& err = child.Stderr();
        EXPECT_NE(err.find("graphical display"), std::string::npos) << err;
        EXPECT_NE(err.find("korvanel-cli"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
}

// A display that GTK cannot use (asked for Wayland where there is none): wx's one line
// on standard error and status 1, not a trap.
TEST(Program, AToolkitThatCannotStartEndsWithStatus1)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X display";
    setenv("GDK_BACKEND", "wayland", 1);
    unsetenv("WAYLAND_DISPLAY");
    Child child({kProgram});
    const int status = child.Wait(seconds(10));
    unsetenv("GDK_BACKEND");
    EXPECT_EQ(status, 1) << child.Stderr();
    EXPECT_NE(child.Stderr().find("GTK"), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stderr().find("assert"), std::string::npos) << child.Stderr();
}

// The program's runtime folder (lock and socket) and settings inside scratch, for the
// programs this test starts.
void UsePrivateFolders(const ScratchDir& scratch, std::string& runtime)
{
    runtime = scratch / "runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const std::string config = scratch / "config";
    std::filesystem::create_directories(config);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

// In the C locale a Japanese file name opens all the same; a second start (as a file
// manager makes one) hands its file, given relative to its own folder, to that window
// and ends with status 0.
TEST(Program, JapaneseNamesOpenInTheCLocaleAndASecondStartHandsItsFileOver)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X display";
    ScratchDir scratch;
    std::string runtime;
    ASSERT_NO_FATAL_FAILURE(UsePrivateFolders(scratch, runtime));
    setenv("LC_ALL", "C", 1);
    unsetenv("LANG");
    unsetenv("LC_CTYPE");
    const std::string japanese = scratch / "日本語の曲.mid";
    WriteSong(japanese);
    std::filesystem::create_directories(scratch / "elsewhere");
    WriteSong(scratch / "elsewhere/second.mid");

    Child first({kProgram, japanese});
    ASSERT_TRUE(WindowShows("日本語の曲.mid - Korvanel", scratch, seconds(20))) << first.Stderr();

    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(scratch / "elsewhere");
    Child second({kProgram, "second.mid"});
    const int status = second.Wait(seconds(20));
    std::filesystem::current_path(cwd);
    EXPECT_EQ(status, 0) << second.Stderr();
    EXPECT_TRUE(WindowShows("second.mid - Korvanel", scratch, seconds(20)));
    EXPECT_FALSE(WindowShows("日本語の曲.mid - Korvanel", scratch, milliseconds(0))) << "one window only";
    EXPECT_EQ(first.Wait(milliseconds(0)), -1) << "the first window is still open";
}

// A lock left by a window that was killed, whose process number now belongs to a live
// program that is no window (here this test): the next start takes the lock over, so
// a start after it hands its file to that window instead of opening a second one.
TEST(Program, AStaleLockIsTakenOverAndTheNextStartHandsItsFileOver)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X display";
    ScratchDir scratch;
    std::string runtime;
    ASSERT_NO_FATAL_FAILURE(UsePrivateFolders(scratch, runtime));
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const std::string name = korvanel::app::InstanceName(user->pw_name, std::getenv("DISPLAY"));
    const std::string lock = runtime + "/" + name + ".lock";
    std::ofstream(lock) << getpid() << "\n";
    ASSERT_EQ(chmod(lock.c_str(), 0600), 0);  // as the window writes it
    WriteSong(scratch / "stale1.mid");
    WriteSong(scratch / "stale2.mid");

    Child first({kProgram, scratch / "stale1.mid"});
    ASSERT_TRUE(WindowShows("stale1.mid - Korvanel", scratch, seconds(20))) << first.Stderr();
    Child second({kProgram, scratch / "stale2.mid"});
    EXPECT_EQ(second.Wait(seconds(20)), 0) << second.Stderr();
    EXPECT_TRUE(WindowShows("stale2.mid - Korvanel", scratch, seconds(20)));
    EXPECT_FALSE(WindowShows("stale1.mid - Korvanel", scratch, milliseconds(0))) << "one window only";
}

std::string SocketPath(const std::string& runtime)
{
    const passwd* user = getpwuid(geteuid());
    return runtime + "/" + korvanel::app::InstanceName(user ? user->pw_name : "", std::getenv("DISPLAY")) + ".socket";
}

// A window whose place a later start took (here its socket is removed, as a start does
// that takes the place of a window that does not answer) leaves that start's files
// alone when it closes: the start after it still finds the later window.
TEST(Program, AWindowThatALaterStartReplacedLeavesItsFilesWhenItCloses)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X display";
    ScratchDir scratch;
    std::string runtime;
    ASSERT_NO_FATAL_FAILURE(UsePrivateFolders(scratch, runtime));
    for (const char* name : {"old.mid", "new.mid", "third.mid"}) WriteSong(scratch / name);

    Child first({kProgram, scratch / "old.mid"});
    ASSERT_TRUE(WindowShows("old.mid - Korvanel", scratch, seconds(20))) << first.Stderr();
    ASSERT_EQ(std::remove(SocketPath(runtime).c_str()), 0);
    Child second({kProgram, scratch / "new.mid"});
    ASSERT_TRUE(WindowShows("new.mid - Korvanel", scratch, seconds(20))) << second.Stderr();

    ASSERT_TRUE(CloseWindow("old.mid - Korvanel", scratch));
    EXPECT_EQ(first.Wait(seconds(20)), 0) << first.Stderr();
    Child third({kProgram, scratch / "third.mid"});
    EXPECT_EQ(third.Wait(seconds(20)), 0) << third.Stderr();
    EXPECT_TRUE(WindowShows("third.mid - Korvanel", scratch, seconds(20)));
    EXPECT_FALSE(WindowShows("new.mid - Korvanel", scratch, milliseconds(0))) << "the later window took the file";
}

// A window that is stopped (SIGSTOP) keeps no later start waiting: that one says so and
// opens its file in a window of its own, which the start after it then finds.
TEST(Program, AStartAgainstAStoppedWindowOpensItsFileInAWindowOfItsOwn)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X display";
    ScratchDir scratch;
    std::string runtime;
    ASSERT_NO_FATAL_FAILURE(UsePrivateFolders(scratch, runtime));
    for (const char* name : {"stopped.mid", "own.mid", "after.mid"}) WriteSong(scratch / name);

    Child first({kProgram, scratch / "stopped.mid"});
    ASSERT_TRUE(WindowShows("stopped.mid - Korvanel", scratch, seconds(20))) << first.Stderr();
    first.Signal(SIGSTOP);
    Child second({kProgram, scratch / "own.mid"});
    // Done well within the bound: the start gives the stopped window two seconds.
    EXPECT_TRUE(WindowShows("own.mid - Korvanel", scratch, seconds(20))) << second.Stderr();
    EXPECT_TRUE(second.WaitForText("does not answer", seconds(5))) << second.Stderr();
    // Started with no terminal, it says so in a box too.
    EXPECT_TRUE(WindowShows("Korvanel", scratch, seconds(20)));
    EXPECT_TRUE(CloseWindow("Korvanel", scratch));

    Child third({kProgram, scratch / "after.mid"});
    EXPECT_EQ(third.Wait(seconds(20)), 0) << third.Stderr();
    EXPECT_TRUE(WindowShows("after.mid - Korvanel", scratch, seconds(20)));
    EXPECT_TRUE(WindowShows("stopped.mid - Korvanel", scratch, milliseconds(0))) << "the stopped window is untouched";
    first.Signal(SIGCONT);
}

}  // namespace
