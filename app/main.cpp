// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: wx runs the application object (app/KorvanelApp.cpp), which wx
// deletes at the end. A start-up that made no main frame exits with status 1, and so
// does a start with no graphical display (checked before GTK could abort the process);
// a start that handed its file to the running window exits with status 0.
// "--help" or "--version" as the whole command-line tail prints and exits before any
// toolkit starts (so with no display too); any other tail is one path.
#include <csignal>

#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>
#include <cstring>

#include "app/KorvanelApp.h"
#include "app/startup_env.h"
#include "korvanel_version.h"

namespace {

int PrintAndExit(const char* word)
{
    if (std::strcmp(word, "--version") == 0) {
        std::printf("korvanel (Korvanel) %s\n%s\n%s\n%s\n", KORVANEL_VERSION, KORVANEL_COPYRIGHT, KORVANEL_LICENCE,
                    KORVANEL_NO_WARRANTY);
    } else {
        std::printf(
            "usage: korvanel [FILE]\n"
            "       korvanel --help | --version\n\n"
            "Korvanel shows, plays and prints Standard MIDI Files and records a MIDI keyboard.\n"
            "Everything after the program's name is one path, spaces included: the file to\n"
            "open. Only --help or --version, alone, print this text or the version and exit.\n\n"
            "Exit status:\n"
            "  0  the program ended normally\n"
            "  1  the main window could not be made (no display, for example)\n"
            "  128+N  ended by signal N (TERM, INT, HUP or QUIT): a take being recorded is\n"
            "         saved first, as recorded-YYYYMMDD-HHMMSS.mid beside recorded.mid (or in\n"
            "         $XDG_DATA_HOME/korvanel/), and the next start says where\n\n"
            "Environment:\n"
            "  DISPLAY, WAYLAND_DISPLAY  the display to open (GTK 3)\n"
            "  XDG_CONFIG_HOME     the settings are in $XDG_CONFIG_HOME/korvanel.conf\n"
            "                      (default ~/.config/korvanel.conf)\n"
            "  KORVANEL_MIDI_API   alsa or jack: the MIDI system to use\n"
            "  KORVANEL_SOUNDFONT  the SoundFont of the built-in synthesizer (output 0)\n\n"
            "See korvanel(1) and korvanel-cli(1).\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0))
        return PrintAndExit(argv[1]);
    // A save past the file size limit (ulimit -f) fails with EFBIG and says so in a box,
    // instead of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    korvanel::app::RestartWithUtf8CharacterType(argv);
    if (!korvanel::app::GraphicalDisplayAvailable()) {
        std::fprintf(stderr, "%s\n", korvanel::app::NoDisplayText().c_str());
        return 1;
    }
    // Until the application starts (OnInit), wx's messages go to standard error: a
    // toolkit that fails to start has no window to show them in.
    wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new CKorvanelApp);
    const int status = wxEntry(argc, argv);
    if (CKorvanelApp::HandedOver()) return 0;
    // Ended by a signal (a take under way saved first): 128 + its number, as a shell
    // reports a program that the signal ended.
    if (const int signal = CKorvanelApp::EndingSignal()) return 128 + signal;
    return status == 0 ? 0 : 1;
}
