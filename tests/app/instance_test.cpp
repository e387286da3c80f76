// SPDX-License-Identifier: GPL-3.0-or-later
// Starts of the window program meeting at their socket, made in this process: a later
// start hands its path over, takes the place of a window that does not answer or is
// gone, and a window that ends removes only files that are still its own.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/instance_seat.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using korvanel::app::IdOf;
using korvanel::app::InstanceSeat;
using korvanel::app::Request;
using korvanel::test::ScratchDir;
using Start = InstanceSeat::Start;

// A window: the paths handed to it. An answering one answers each at once (as the UI
// thread does); a silent one keeps them unanswered, as a stopped or hung window does.
class Window {
public:
    explicit Window(bool answers) : m_answers(answers) {}

    std::unique_ptr<InstanceSeat> Seat(const InstanceSeat::Paths& paths)
    {
        return std::make_unique<InstanceSeat>(paths, [this](std::unique_ptr<Request> request) {
            std::lock_guard lock(m_mutex);
            if (m_answers) {
                if (request->Answer()) m_paths.push_back(request->Path());
            } else {
                m_held.push_back(std::move(request));
            }
        });
    }
    std::vector<std::string> Paths()
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }
    std::vector<std::unique_ptr<Request>> Held()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_held);
    }

private:
    bool m_answers;
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
    std::vector<std::unique_ptr<Request>> m_held;
};

class Instance : public ::testing::Test {
protected:
    ScratchDir dir;
    InstanceSeat::Paths paths{dir / "k.socket", dir / "k.lock"};

    // A start that only hands over (it has no window to serve).
    Start Hand(const std::string& path, std::chrono::milliseconds patience = 2s)
    {
        Window none(true);
        return none.Seat(paths)->Claim(path, patience);
    }
};

TEST_F(Instance, ALaterStartHandsItsPathToTheWindowAndTheWindowsFilesGoWithIt)
{
    Window first(true);
    {
        auto seat = first.Seat(paths);
        ASSERT_EQ(seat->Claim("/a.mid", 2s), Start::First);
        EXPECT_FALSE(seat->OtherSilent());
        EXPECT_EQ(Hand("/b c/日本.mid"), Start::HandedOver);
        EXPECT_EQ(Hand(""), Start::HandedOver);  // no file: the window only comes to the front
        EXPECT_EQ(first.Paths(), (std::vector<std::string>{"/b c/日本.mid", ""}));
    }
    EXPECT_FALSE(IdOf(paths.socket)) << "the ending window removes its socket";
    EXPECT_FALSE(IdOf(paths.lock)) << "and its lock file";
    Window next(true);
    EXPECT_EQ(next.Seat(paths)->Claim("/c.mid", 2s), Start::First);
}

// A window stopped (SIGSTOP) or hung: the start does not wait past its patience, opens
// its own window and takes the socket, so that later starts find one that answers; the
// silent window, once it ends, leaves the files of its successor alone.
TEST_F(Instance, AStartTakesThePlaceOfASilentWindowWhichLeavesItsSuccessorsFilesWhenItEnds)
{
    Window silent(false);
    auto silentSeat = silent.Seat(paths);
    ASSERT_EQ(silentSeat->Claim("", 2s), Start::First);

    Window successor(true);
    auto successorSeat = successor.Seat(paths);
    EXPECT_EQ(successorSeat->Claim("/late.mid", 300ms), Start::First) << successorSeat->Trouble();
    EXPECT_TRUE(successorSeat->OtherSilent());
    EXPECT_EQ(Hand("/third.mid"), Start::HandedOver);
    EXPECT_EQ(successor.Paths(), std::vector<std::string>{"/third.mid"});

    // The silent window comes back: the start it kept waiting has gone and opened the
    // file itself, so it must not open it too.
    auto held = silent.Held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]->Path(), "/late.mid");
    EXPECT_FALSE(held[0]->Answer());

    const auto socket = IdOf(paths.socket);
    silentSeat.reset();
    EXPECT_EQ(IdOf(paths.socket), socket) << "the successor's socket stays";
    EXPECT_EQ(Hand("/fourth.mid"), Start::HandedOver);
    EXPECT_EQ(successor.Paths(), (std::vector<std::string>{"/third.mid", "/fourth.mid"}));
}

// Files of a window that was killed: a socket nobody listens at and a lock file with a
// process number in it. The next start takes their place at once.
TEST_F(Instance, FilesLeftByAKilledWindowAreTakenOver)
{
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        paths.socket.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);  // never listened: refuses every start
    }
    std::ofstream(paths.lock) << getpid() << "\n";
    Window window(true);
    auto seat = window.Seat(paths);
    EXPECT_EQ(seat->Claim("/a.mid", 2s), Start::First);
    EXPECT_FALSE(seat->OtherSilent());
    EXPECT_EQ(Hand("/b.mid"), Start::HandedOver);
}

// A start that connects and sends nothing (it was stopped halfway) holds up no other.
TEST_F(Instance, AStalledStartHoldsUpNoOther)
{
    Window window(true);
    auto seat = window.Seat(paths);
    ASSERT_EQ(seat->Claim("", 2s), Start::First);
    const int stalled = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    paths.socket.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(stalled, "korvanel-open\n/half", 19, 0), 19);
    EXPECT_EQ(Hand("/whole.mid"), Start::HandedOver);
    EXPECT_EQ(window.Paths(), std::vector<std::string>{"/whole.mid"});
    close(stalled);
}

// Starts at the same moment (a file manager opening several files): one window, the
// others hand over to it.
TEST_F(Instance, StartsAtTheSameMomentMakeOneWindow)
{
    constexpr int kStarts = 8;
    std::vector<std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<InstanceSeat>> seats;
    for (int i = 0; i < kStarts; ++i) {
        windows.push_back(std::make_unique<Window>(true));
        seats.push_back(windows.back()->Seat(paths));
    }
    std::vector<Start> starts(kStarts, Start::OnItsOwn);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < kStarts; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            starts[i] = seats[i]->Claim("/" + std::to_string(i) + ".mid", 10s);
        });
    }
    go.store(true);
    for (auto& t : threads) t.join();
    int first = -1;
    for (int i = 0; i < kStarts; ++i) {
        if (starts[i] == Start::First) {
            EXPECT_EQ(first, -1) << "a second window: start " << i;
            first = i;
        } else {
            EXPECT_EQ(starts[i], Start::HandedOver) << "start " << i;
        }
    }
    ASSERT_NE(first, -1);
    EXPECT_EQ(windows[first]->Paths().size(), size_t(kStarts - 1));
}

}  // namespace
