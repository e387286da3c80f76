// The program's entry: wx runs the application object (app/KorvanelApp.cpp), which wx
// deletes at the end. A start-up that made no main frame exits with status 1, and so
// does a start with no graphical display (checked before GTK could abort the process);
// a start that handed its file to the running window exits with status 0.
#include <csignal>
#include <cstdio>

#include <wx/app.h>

#include "app/KorvanelApp.h"
#include "app/startup_env.h"

int main(int argc, char** argv)
{
    // A save past the file size limit (ulimit -f) fails with EFBIG and says so in a box,
    // instead of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    korvanel::app::RestartWithUtf8CharacterType(argv);
    if (!korvanel::app::GraphicalDisplayAvailable()) {
        std::fprintf(stderr, "%s\n", korvanel::app::NoDisplayText().c_str());
        return 1;
    }
    wxApp::SetInstance(new CKorvanelApp);
    const int status = wxEntry(argc, argv);
    if (CKorvanelApp::HandedOver()) return 0;
    return status == 0 ? 0 : 1;
}
