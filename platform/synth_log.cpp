// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/synth_log.h"

#include <fluidsynth.h>
#include <glib.h>

#include <cstdlib>
#include <mutex>

namespace korvanel::synthlog {
namespace {

// Gathers FluidSynth's panics and errors in one string for the whole process, guarded by a mutex
// because any thread may log, and discards its lesser messages. Install sets the routing; a caller
// then uses Clear before an operation and Last after it to learn why it failed.
std::mutex g_mutex;
std::string g_last;

void Collect(int, const char* message, void*)
{
    std::lock_guard lock(g_mutex);
    if (!g_last.empty()) g_last += "; ";
    g_last += message ? message : "";
}

void Drop(int, const char*, void*)
{}

// Called by GLib on the thread that logs.
void OnGlibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (std::getenv("KORVANEL_DEBUG")) g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

GlibMessagesHeld::GlibMessagesHeld()
    : m_previous(reinterpret_cast<void (*)()>(g_log_set_default_handler(OnGlibMessage, nullptr)))
{}

// GLib has one default handler for the process, so objects whose lives overlap must end in reverse
// order, or a later one puts back OnGlibMessage.
GlibMessagesHeld::~GlibMessagesHeld()
{
    g_log_set_default_handler(reinterpret_cast<GLogFunc>(m_previous), nullptr);
}

void Install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, Collect, nullptr);
        fluid_set_log_function(FLUID_ERR, Collect, nullptr);
        fluid_set_log_function(FLUID_WARN, Drop, nullptr);
        fluid_set_log_function(FLUID_INFO, Drop, nullptr);
        fluid_set_log_function(FLUID_DBG, Drop, nullptr);
    });
}

void Clear()
{
    std::lock_guard lock(g_mutex);
    g_last.clear();
}

std::string Last()
{
    std::lock_guard lock(g_mutex);
    return g_last;
}

}  // namespace korvanel::synthlog
