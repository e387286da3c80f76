// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/close_request.h"

#include <gtk/gtk.h>

#include <utility>

namespace {

// GTK calls this for a "delete-event" on whichever widget it is emitted, so Take compares the
// widget with the frame. The request's own handling goes on whatever Take returns.
gboolean OnDelete(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
{
    // The first value of an emission is the object that emits it.
    if (count >= 1) static_cast<CloseRequestWatch*>(data)->Take(g_value_get_object(&values[0]));
    return TRUE;  // stay installed
}

}  // namespace

CloseRequestWatch::CloseRequestWatch(wxWindow* frame, std::function<void()> asked)
    : m_frame(frame), m_asked(std::move(asked))
{
    m_signal = g_signal_lookup("delete-event", GTK_TYPE_WIDGET);
    if (m_signal != 0) m_hook = g_signal_add_emission_hook(m_signal, 0, OnDelete, this, nullptr);
}

CloseRequestWatch::~CloseRequestWatch()
{
    // The hook holds this object's address, so it must be gone before the object is.
    if (m_hook != 0) g_signal_remove_emission_hook(m_signal, m_hook);
}

bool CloseRequestWatch::Take(const void* widget)
{
    // An enabled frame closes as always: the toolkit passes the request on itself.
    if (!m_frame || widget != m_frame->GetHandle() || m_frame->IsEnabled()) return false;
    if (m_asked) m_asked();
    return true;
}
