// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/background_open.h"

#include <system_error>
#include <utility>

// Reads one song file on a worker thread. While that thread runs, m_result belongs to it, so Take
// and the destructor join first.
BackgroundOpen::BackgroundOpen(std::string path, std::function<void()> done) : m_path(std::move(path))
{
    try {
        m_thread = std::thread([this, done = std::move(done)] {
            m_result = korvanel::PrepareSongFile(m_path);
            if (done) done();
        });
    } catch (const std::system_error&) {
        m_result = korvanel::PrepareSongFile(m_path);
        m_inPlace = true;
    }
}

BackgroundOpen::~BackgroundOpen()
{
    Join();
}

void BackgroundOpen::Join()
{
    // After Take, or an in-place read, no joinable thread remains, and the destructor's join does
    // nothing.
    if (m_thread.joinable()) m_thread.join();
}

korvanel::PreparedSong BackgroundOpen::Take()
{
    Join();
    return std::move(m_result);
}
