// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup_env.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace korvanel::app {
namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool CodesetIsUtf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

}  // namespace

namespace {
// The probe's connection stays open until GTK has its own: an X server with no
// client left resets, and a connection made during the reset fails.
Display* g_probe = nullptr;
}  // namespace

bool GraphicalDisplayAvailable()
{
    // GTK aborts the process (a trap) when it has no display to draw on; this check
    // comes first. An X display is opened (and kept until ReleaseDisplayProbe); a
    // Wayland one is trusted.
    if (Set("DISPLAY") && !g_probe) g_probe = XOpenDisplay(nullptr);
    return g_probe || Set("WAYLAND_DISPLAY");
}

void ReleaseDisplayProbe()
{
    if (g_probe) XCloseDisplay(g_probe);
    g_probe = nullptr;
}

std::string NoDisplayText()
{
    return "korvanel: there is no graphical display (DISPLAY is not set or cannot be opened); "
           "the window needs one, korvanel-cli works without it.";
}

void RestartWithUtf8CharacterType(char** argv)
{
    if (!std::setlocale(LC_ALL, "")) return;
    if (CodesetIsUtf8()) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) return;  // no UTF-8 locale: as it is
    // LC_ALL overrides every category: its value becomes the default (LANG) instead.
    if (const char* all = std::getenv("LC_ALL"); all && *all) {
        setenv("LANG", all, 1);
        unsetenv("LC_ALL");
    }
    setenv("LC_CTYPE", "C.UTF-8", 1);
    // The second start finds UTF-8 and goes on; a failed exec goes on here.
    execv("/proc/self/exe", argv);
    std::setlocale(LC_ALL, "");
}

}  // namespace korvanel::app
