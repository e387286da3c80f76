// SPDX-License-Identifier: GPL-3.0-or-later
// A writer killed at any moment leaves nothing behind: korvanel-cli resave and log of a
// large generated song, each killed (SIGKILL) at times spread over a whole run, leave
// only the input and, when the kill came after the save, the complete output. The delays
// come from a measured run, so the kills land before, during and after the write on a
// fast or a slow (sanitizer) build alike; nothing is asserted about the times. And a
// write cut short by a file size limit is reported.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/file_io.h"
#include "tests/document/smf_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace korvanel::test {
namespace {

using namespace std::chrono_literals;

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

// notes note-ons in running status: three bytes each in the file, four once resaved.
Bytes BigSong(int notes)
{
    Bytes body = {0x00, 0x90, 0x3C, 0x40};
    body.reserve(size_t(notes) * 3 + 16);
    for (int i = 0; i < notes; ++i) body.insert(body.end(), {0x00, 0x3C, 0x40});
    return Header(0, 1, 96) + Track(body + kEndOfTrack);
}

Bytes Read(const std::string& path)
{
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << error;
    return bytes;
}

struct Writer {
    const char* what;
    int notes;
    std::vector<std::string> args;  // after korvanel-cli; run in the scratch folder
    const char* output;
};

TEST(CliKill, AKilledWriterLeavesNoTemporaryBehind)
{
    const Writer writers[] = {
        {"resave", 5'000'000, {"resave", "in.mid", "out.mid"}, "out.mid"},
        {"log", 1'500'000, {"log", "in.mid"}, "SMF.log"},
    };
    constexpr int kKills = 12;
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        ScratchDir dir;
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(dir / "in.mid", BigSong(writer.notes), error)) << error;
        std::vector<std::string> argv = {KORVANEL_CLI};
        argv.insert(argv.end(), writer.args.begin(), writer.args.end());

        // One whole run: the reference output and the span the kills are spread over.
        std::filesystem::current_path(dir.Path());
        const auto started = std::chrono::steady_clock::now();
        {
            Child whole(argv);
            ASSERT_EQ(whole.Wait(300s), 0) << whole.Stderr();
        }
        const auto span = std::chrono::steady_clock::now() - started;
        const Bytes reference = Read(dir / writer.output);
        ASSERT_FALSE(reference.empty());
        ASSERT_EQ(::unlink((dir / writer.output).c_str()), 0);

        int killedRunning = 0;
        for (int i = 1; i <= kKills; ++i) {
            Child child(argv);
            ASSERT_TRUE(child.Started());
            std::this_thread::sleep_for(span * i / (kKills + 1));
            child.Signal(SIGKILL);
            const int status = child.Wait(60s);
            if (status == 128 + SIGKILL) ++killedRunning;
            std::set<std::string> left = Entries(dir.Path());
            left.erase("in.mid");
            if (left.count(writer.output)) {
                EXPECT_TRUE(Read(dir / writer.output) == reference) << "kill " << i << ": a partial output";
                left.erase(writer.output);
            }
            EXPECT_TRUE(left.empty()) << "kill " << i << " left " << *left.begin();
        }
        std::printf("%s: %d of %d kills hit a running writer (a whole run took %.2f s)\n", writer.what, killedRunning,
                    kKills, std::chrono::duration<double>(span).count());
        std::filesystem::current_path("/");
    }
}

// Under `ulimit -f` the write stops short: said in plain words with exit 2, where the
// signal (SIGXFSZ) would end the process without one; no output and no temporary stay.
TEST(CliWriteFaults, AFileSizeLimitIsReportedAndLeavesNothing)
{
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / "in.mid", BigSong(200'000), error)) << error;
    for (const std::string& args : {std::string("resave in.mid out.mid"), std::string("log in.mid")}) {
        SCOPED_TRACE(args);
        const CommandResult r =
            RunCommand("cd '" + dir.Path() + "' && ulimit -f 100 && '" KORVANEL_CLI "' " + args, dir.Path());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("(the file size limit of this process, ulimit -f, was reached)."), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("previous file"), std::string::npos) << "there was none: " << r.err;
        EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"in.mid"});
    }
}

}  // namespace
}  // namespace korvanel::test
