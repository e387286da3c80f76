// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The single window's local socket (single_instance.h): a later start hands its file to
// the window over it. Plain POSIX.
//
// A start sends "korvanel-open\n", the path and a NUL byte; the window answers with one
// byte 'k' from its UI thread once it has taken the path, so a start never waits on a
// window that is stopped or hung for longer than it chose to.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/instance_lock.h"

namespace korvanel::app {

enum class Knock {
    Taken,     // the window took the path
    NoWindow,  // no socket, nobody listening at it, or its window refused or ended
    Silent,    // something listens but did not answer by the deadline
};

struct KnockResult {
    Knock answer = Knock::NoWindow;
    std::optional<FileId> socket;  // the socket file knocked at, when there was one
};

// Hands path to the window listening at socketPath; returns by deadline at the latest.
KnockResult HandTo(const std::string& socketPath, const std::string& path,
                   std::chrono::steady_clock::time_point deadline);

// One start's request, taken by the listener; answered (or not) on the UI thread.
class Request {
public:
    Request(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~Request();  // closes: a start still waiting sees the window refuse
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    const std::string& Path() const { return m_path; }
    // Tells the start its path was taken; false when it no longer waits (it gave up and
    // opens the file in a window of its own), so the window must not open it too.
    bool Answer();

private:
    int m_fd;
    std::string m_path;
};

// Listens at a socket path on a thread of its own. Several starts may knock at once;
// one that connects and sends nothing is dropped after a while.
class Listener {
public:
    // Called on the listener's thread for each whole request.
    using Deliver = std::function<void(std::unique_ptr<Request>)>;

    // Listens at socketPath, which must not exist; null when it cannot (why says why).
    static std::unique_ptr<Listener> Start(const std::string& socketPath, Deliver deliver, std::string& why);
    // Stops the thread. The socket file stays: its owner removes it while it is still its.
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    Listener(int listenFd, int wakeFd, Deliver deliver);
    void Run();

    int m_listen;
    int m_wake;
    Deliver m_deliver;
    std::thread m_thread;
};

}  // namespace korvanel::app
