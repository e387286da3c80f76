// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/signal_watch.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace korvanel::app {
namespace {

// Carries four ending signals from a handler to the UI thread through a non-blocking pipe. The
// handler writes one byte, GLib sees the read end become readable, and the watch's callback runs
// once per byte. Pipe, earlier dispositions and installed flags are process-wide, so one watch can
// be active at a time. Setup goes pipe, source, handlers; teardown restores the handlers before
// closing the pipe they write to.
constexpr std::array<int, 4> kSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// One watch per process: the handler reaches the pipe through these.
int g_pipe[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> g_previous{};
std::array<bool, kSignals.size()> g_installed{};

// Any thread: one byte with the number; a full pipe already holds enough to act on.
extern "C" void OnSignal(int number)
{
    // write may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// GLib's main loop on the UI thread: every number waiting in the pipe, in order.
gboolean OnReadable(gint fd, GIOCondition, gpointer self)
{
    const auto* watch = static_cast<const SignalWatch*>(self);
    std::array<unsigned char, 16> bytes{};
    for (;;) {
        const ssize_t got = ::read(fd, bytes.data(), bytes.size());
        // An empty non-blocking pipe returns -1, which ends the loop. With 20 bytes waiting, the
        // reads give 16, then 4, then -1.
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) watch->Deliver(bytes[size_t(i)]);
    }
    return G_SOURCE_CONTINUE;
}

void ClosePipe()
{
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "signal";
    }
}

SignalWatch::SignalWatch(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    // Returning here leaves m_source at 0, so this object's destructor does not touch the first
    // watch's pipe or handlers.
    if (g_pipe[0] >= 0) {
        std::fprintf(stderr, "korvanel: the signals are watched already.\n");
        return;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr,
                     "korvanel: cannot watch the signals that end the program (%s); a take under way "
                     "is lost if one arrives.\n",
                     std::strerror(errno));
        return;
    }
    // GLib keeps this raw pointer, so the source must be removed before the object goes.
    m_source = g_unix_fd_add(g_pipe[0], G_IO_IN, OnReadable, this);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // A null new action only reads the current disposition, so an ignored signal is never
        // replaced, even briefly.
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
        if (g_previous[i].sa_handler == SIG_IGN) continue;  // ignored on purpose by whoever started us
        g_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

SignalWatch::~SignalWatch()
{
    if (m_source == 0) return;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        // Signals skipped at setup have a false flag and keep the disposition they have now.
        if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    g_source_remove(m_source);
    m_source = 0;
    ClosePipe();
}

}  // namespace korvanel::app
