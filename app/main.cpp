// The program's entry: wx runs the application object (app/KorvanelApp.cpp), which wx
// deletes at the end. A start-up that made no main frame exits with status 1.
#include <wx/app.h>

#include "app/KorvanelApp.h"

int main(int argc, char** argv)
{
    wxApp::SetInstance(new CKorvanelApp);
    const int status = wxEntry(argc, argv);
    return status == 0 ? 0 : 1;
}
