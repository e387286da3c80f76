// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with its standard error tied to a pipe, gathers that text in m_stderr and
// collects the exit status. WaitForText and Wait both pull from the pipe through ReadSome, so text
// read by one stays there for the other to find. Once m_reaped is set the pid is no longer
// signalled, since the system may have given it to another process.
extern char** environ;

namespace korvanel::test {

Child::Child(const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or the pipe would not reach its end when the
    // child exits.
    close(fds[1]);
    m_err = fds[0];
}

Child::~Child()
{
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_err >= 0) close(m_err);
}

void Child::Signal(int sig)
{
    if (m_pid > 0 && !m_reaped) kill(m_pid, sig);
}

bool Child::WaitForText(const std::string& needle, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (m_stderr.find(needle) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(int(left.count()))) return false;
    }
    return true;
}

int Child::Wait(std::chrono::milliseconds timeout)
{
    if (!Started()) return -1;  // waitpid(-1) would reap some other child
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        // Draining while waiting keeps a child that prints a lot from blocking on a full pipe and
        // so never exiting.
        ReadSome(20);
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_reaped = true;
            // Picks up what was written just before the exit; with no timeout it stops once the
            // pipe is empty or at its end.
            while (ReadSome(0)) {}
            // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    return -1;
}

bool Child::ReadSome(int timeoutMs)
{
    pollfd p{m_err, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    std::string buffer(4096, '\0');
    const ssize_t n = read(m_err, buffer.data(), buffer.size());
    if (n <= 0) return false;
    m_stderr.append(buffer.data(), size_t(n));
    return true;
}

}  // namespace korvanel::test
