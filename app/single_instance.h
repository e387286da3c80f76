// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One window per user and display: the first start owns a lock and a local socket;
// a later start hands its file over through that socket and ends. UI thread only.
//
// Both live in a folder only the user can enter: $XDG_RUNTIME_DIR, else
// /tmp/korvanel-<uid> (made with mode 0700, and used only when the user owns it and
// nobody else may enter it). When neither is usable, every start is on its own.
#include <functional>
#include <memory>
#include <string>

class wxSingleInstanceChecker;
class wxServerBase;

namespace korvanel::app {

class SingleInstance {
public:
    // open: what the running program does with a handed-over path (empty: no file,
    // only come to the front).
    explicit SingleInstance(std::function<void(const std::string& path)> open);
    ~SingleInstance();

    // True when another program of this user on this display took path (a full
    // path or empty); this start should end. False: this start is the first, and
    // listens for the later ones.
    bool HandOver(const std::string& path);

    // The socket's path (empty when there is none); for tests.
    const std::string& SocketPath() const { return m_socketPath; }

private:
    std::function<void(const std::string&)> m_open;
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    std::unique_ptr<wxServerBase> m_server;
    std::string m_socketPath;
};

// The name of this user's and display's instance ("korvanel-<user>-<display>"), with
// every character outside [A-Za-z0-9._-] as '_'.
std::string InstanceName(const std::string& user, const std::string& display);

}  // namespace korvanel::app
