// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One window per user and display: the first start listens at a local socket; a later
// start hands its file over through it and ends (instance_seat.h). A start waits at most
// two seconds for the window already open: when that one is stopped or hung, the start
// opens its file in a window of its own, which later starts then find instead. UI thread.
//
// The socket and its lock live in a folder only the user can enter: $XDG_RUNTIME_DIR,
// else /tmp/korvanel-<uid> (made with mode 0700, and used only when the user owns it
// and nobody else may enter it). When neither is usable, every start is on its own.
#include <functional>
#include <memory>
#include <string>

namespace korvanel::app {

class InstanceSeat;

class SingleInstance {
public:
    enum class Start { HandedOver, First, OnItsOwn };

    // open: what the running program does with a handed-over path (empty: no file,
    // only come to the front); called on the UI thread.
    explicit SingleInstance(std::function<void(const std::string& path)> open);
    // The socket and lock file go only while they are still this window's.
    ~SingleInstance();

    // HandedOver when the window of this user on this display took path (a full path
    // or empty): this start should end. Otherwise this start opens a window.
    Start HandOver(const std::string& path);

    // What to tell the user when the window already open did not answer; else empty.
    const std::string& Notice() const { return m_notice; }

private:
    std::function<void(const std::string&)> m_open;
    std::unique_ptr<InstanceSeat> m_seat;
    std::string m_notice;
};

// The name of this user's and display's instance ("korvanel-<user>-<display>"), with
// every character outside [A-Za-z0-9._-] as '_'.
std::string InstanceName(const std::string& user, const std::string& display);

// The notice when the window already open does not answer.
inline constexpr const char* kWindowSilentText =
    "The Korvanel window already open does not answer, so this start opens a window of its own.";

}  // namespace korvanel::app
