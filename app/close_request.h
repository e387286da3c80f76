// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window manager's close request for a frame that is closed to input (while a file
// is read in the background): the toolkit drops such a request for a disabled window,
// so it is caught on its way ("delete-event", by an emission hook, which runs before any
// handler) and handed to asked on the UI thread. For as long as the object lives.
#include <functional>

#include <wx/window.h>

class CloseRequestWatch {
public:
    CloseRequestWatch(wxWindow* frame, std::function<void()> asked);
    ~CloseRequestWatch();
    CloseRequestWatch(const CloseRequestWatch&) = delete;
    CloseRequestWatch& operator=(const CloseRequestWatch&) = delete;

    // The hook's part (GTK's UI thread): whether the request was for this frame.
    bool Take(const void* widget);

private:
    wxWindow* m_frame;
    std::function<void()> m_asked;
    unsigned int m_signal = 0;
    unsigned long m_hook = 0;
};
