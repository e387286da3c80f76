// The program's entry: wx runs the application object (app/KorvanelApp.cpp), which wx
// deletes at the end. A start-up that made no main frame exits with status 1, and so
// does a start with no graphical display (checked before GTK could abort the process);
// a start that handed its file to the running window exits with status 0.
#include <cstdio>

#include <wx/app.h>
#include <wx/log.h>

#include "app/KorvanelApp.h"
#include "app/startup_env.h"

int main(int argc, char** argv)
{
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
    return status == 0 ? 0 : 1;
}
