// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that end a program from outside (TERM from a shutdown or kill, INT from
// Ctrl-C, HUP from a closed terminal or a logout, QUIT from Ctrl-\), turned into calls
// on the UI thread. The handler, on whichever thread the system picks, only writes the
// signal's number to a pipe (async-signal-safe); GLib's main loop watches the pipe and
// calls the function given, so a take can be stopped and saved in the ordinary way.
//
// A signal that was ignored when the program started (nohup, a background job) stays
// ignored. While the watch exists no signal of the four ends the process by itself: a
// second one during the first one's save only reaches the pipe.
// Error policy: a watch that cannot be made says why on standard error and leaves the
// signals as they were (the program runs on, ending on them as before).
#include <functional>

namespace korvanel::app {

class SignalWatch {
public:
    // onSignal(number) on the UI thread for each signal received.
    explicit SignalWatch(std::function<void(int)> onSignal);
    // The watch removed and the signals' earlier dispositions back: a signal from now
    // on ends the process as it did before.
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // What the watch does for each number read from the pipe (UI thread).
    void Deliver(int number) const
    {
        if (m_onSignal) m_onSignal(number);
    }

private:
    std::function<void(int)> m_onSignal;
    unsigned m_source = 0;
};

// "SIGTERM" for SIGTERM, and so on for the four; "signal N" for any other.
const char* SignalName(int signal);

}  // namespace korvanel::app
