// The program's entry: wx runs the application object (app/KorvanelApp.cpp), which wx
// deletes at the end. A start-up that made no main frame exits with status 1.
#include <csignal>

#include <wx/app.h>

#include "app/KorvanelApp.h"

int main(int argc, char** argv)
{
    // A save past the file size limit (ulimit -f) fails with EFBIG and says so in a box,
    // instead of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    wxApp::SetInstance(new CKorvanelApp);
    const int status = wxEntry(argc, argv);
    return status == 0 ? 0 : 1;
}
