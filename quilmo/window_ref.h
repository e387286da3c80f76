// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window that a player thread posts to, forgotten when the window is destroyed.
// Made and destroyed on the user-interface thread (it sits in the window's tracker
// list, which only that thread touches); Post may be called from any thread.
//
// wx tells the tracker only at the very end of the handler's destruction, after its
// event queue has gone, so a post racing that moment would still reach the dying
// handler: a window that may go while a song plays stops the song first (the view
// does, as it closes), and the stop joins the player thread.
#include <mutex>

#include <wx/event.h>
#include <wx/tracker.h>

namespace quilmo {

class WindowRef final : public wxTrackerNode {
public:
    explicit WindowRef(wxEvtHandler* window) : m_window(window)
    {
        if (m_window) m_window->AddNode(this);
    }
    ~WindowRef() override
    {
        std::lock_guard lock(m_mutex);
        if (m_window) m_window->RemoveNode(this);
    }
    WindowRef(const WindowRef&) = delete;
    WindowRef& operator=(const WindowRef&) = delete;

    // Takes ownership of event; drops it when the window is gone.
    void Post(wxEvent* event)
    {
        std::lock_guard lock(m_mutex);
        if (m_window)
            wxQueueEvent(m_window, event);
        else
            delete event;
    }

    // Called by wx on the user-interface thread while the window is destroyed.
    void OnObjectDestroy() override
    {
        std::lock_guard lock(m_mutex);
        m_window = nullptr;
    }

private:
    std::mutex m_mutex;
    wxEvtHandler* m_window;
};

}  // namespace quilmo
