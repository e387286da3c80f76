// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_seat.h"

#include <unistd.h>

namespace korvanel::app {
namespace {

// The lock is held for a few calls only: a holder that keeps it longer is stopped.
constexpr auto kLockPatience = std::chrono::milliseconds(500);
// Rounds of knocking when other starts keep making windows at the same moment.
constexpr int kRounds = 3;

}  // namespace

InstanceSeat::Start InstanceSeat::Claim(const std::string& path, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (int round = 0; round < kRounds; ++round) {
        const KnockResult knock = HandTo(m_paths.socket, path, deadline);
        if (knock.answer == Knock::Taken) return Start::HandedOver;
        m_silent = knock.answer == Knock::Silent;
        std::string why;
        const auto lock = FilesLock::Take(m_paths.lock, kLockPatience, why);
        if (!lock) {
            m_trouble = why;
            return Start::OnItsOwn;
        }
        const auto now = IdOf(m_paths.socket);
        if (now && now != knock.socket) continue;  // another start made its window meanwhile: ask it
        // What is there is the socket knocked at: left behind, or its window does not
        // answer. This start takes its place.
        if (now) unlink(m_paths.socket.c_str());
        m_listener = Listener::Start(m_paths.socket, m_deliver, why);
        if (!m_listener) {
            m_trouble = why;
            return Start::OnItsOwn;
        }
        m_socket = IdOf(m_paths.socket);
        return Start::First;
    }
    m_trouble = "other starts kept making windows at the same moment";
    return Start::OnItsOwn;
}

InstanceSeat::~InstanceSeat()
{
    m_listener.reset();
    if (!m_socket) return;
    std::string why;
    const auto lock = FilesLock::Take(m_paths.lock, kLockPatience, why);
    // Without the lock nothing is removed: a socket left behind only refuses the next
    // start, which then takes its place.
    if (!lock || IdOf(m_paths.socket) != m_socket) return;
    unlink(m_paths.socket.c_str());
    lock->RemoveFile();
}

}  // namespace korvanel::app
