// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// This start's place among the program's windows (single_instance.h) below the toolkit:
// it hands its file to the window already open, or becomes the window later starts find,
// taking the place of one that does not answer. Plain POSIX; the UI thread.
//
// Every change to the socket is made holding the files' lock, and a window ending
// removes the socket (and the lock file) only when the socket is still the one it
// made: a later start that took its place keeps both.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/instance_lock.h"
#include "app/instance_socket.h"

namespace korvanel::app {

class InstanceSeat {
public:
    enum class Start {
        HandedOver,  // the window already open took the path: this start ends
        First,       // this start is the window later starts find
        OnItsOwn,    // this start opens a window but later starts will not find it
    };
    struct Paths {
        std::string socket;
        std::string lock;
    };

    // deliver: what the listener does with a later start's request (its thread).
    InstanceSeat(Paths paths, Listener::Deliver deliver) : m_paths(std::move(paths)), m_deliver(std::move(deliver)) {}
    ~InstanceSeat();
    InstanceSeat(const InstanceSeat&) = delete;
    InstanceSeat& operator=(const InstanceSeat&) = delete;

    // Waits up to patience for the window already open to take path (a full path, or
    // empty: it only comes to the front).
    Start Claim(const std::string& path, std::chrono::milliseconds patience);

    // True when a window was open but did not answer in time.
    bool OtherSilent() const { return m_silent; }
    // Why later starts will not find this one, in plain words; empty when they will.
    const std::string& Trouble() const { return m_trouble; }

private:
    Paths m_paths;
    Listener::Deliver m_deliver;
    std::unique_ptr<Listener> m_listener;
    std::optional<FileId> m_socket;  // the socket this window made
    bool m_silent = false;
    std::string m_trouble;
};

}  // namespace korvanel::app
