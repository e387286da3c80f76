// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program (korvanel-cli) as a child process for the tests: its standard error is
// read through a pipe, and every wait has a timeout so a stuck child never hangs a test.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace korvanel::test {

class Child {
public:
    // argv[0] is the program's path; no shell is involved.
    explicit Child(const std::vector<std::string>& argv);
    ~Child();  // kills a child still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    void Signal(int sig);

    // Reads standard error until it holds needle; false after timeout or at its end.
    bool WaitForText(const std::string& needle, std::chrono::milliseconds timeout);

    // Waits for the exit and returns its status (128 + signal when killed), -1 on timeout.
    int Wait(std::chrono::milliseconds timeout);

    const std::string& Stderr() const { return m_stderr; }

private:
    bool ReadSome(int timeoutMs);

    pid_t m_pid = -1;
    int m_err = -1;
    bool m_reaped = false;
    std::string m_stderr;
};

}  // namespace korvanel::test
