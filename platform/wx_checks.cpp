// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wx_checks.h"

#include <cstdio>
#include <cstdlib>

#include <wx/debug.h>
#include <wx/string.h>

namespace korvanel {
namespace {

// Replaces wx's assertion handler in NDEBUG builds with one that prints at most a line and
// returns, so the program carries on after a failed check.
const char* g_program = "korvanel";
bool g_quiet = false;

void LogCheck(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    if (g_quiet && !std::getenv("KORVANEL_DEBUG")) return;
    std::fprintf(stderr, "%s: internal check failed in %s (%s:%d): %s %s\n", g_program, func.utf8_str().data(),
                 file.utf8_str().data(), line, cond.utf8_str().data(), msg.utf8_str().data());
}

}  // namespace

void RouteWxChecksToLog(const char* program, bool quiet)
{
#ifdef NDEBUG
    // Only the pointer is kept, so the string must outlive later checks, as a literal does.
    g_program = program;
    g_quiet = quiet;
    wxSetAssertHandler(LogCheck);
#else
    (void)program;
    (void)quiet;
    (void)LogCheck;
#endif
}

}  // namespace korvanel
