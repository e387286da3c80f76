// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One song file read on a thread of its own, so that the window goes on painting and
// answering while a large file loads. `done` runs on that thread once the result is
// ready; Take() waits for the thread and hands the result over. The destructor waits
// for the thread too, so nothing outlives the object.
#include <functional>
#include <string>
#include <thread>

#include "view/prepared_song.h"

class BackgroundOpen {
public:
    // Starts reading path. When no thread can be started the file is read here, before
    // the constructor returns, and `done` is not called.
    BackgroundOpen(std::string path, std::function<void()> done);
    ~BackgroundOpen();
    BackgroundOpen(const BackgroundOpen&) = delete;
    BackgroundOpen& operator=(const BackgroundOpen&) = delete;

    const std::string& Path() const { return m_path; }
    // True when the result was made before the constructor returned.
    bool ReadInPlace() const { return m_inPlace; }
    korvanel::PreparedSong Take();

private:
    void Join();

    std::string m_path;
    korvanel::PreparedSong m_result;
    std::thread m_thread;
    bool m_inPlace = false;
};
