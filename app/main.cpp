// The program's entry: wx starts the application object (app/KorvanelApp.cpp).
#include <wx/app.h>

int main(int argc, char** argv)
{
    const int status = wxEntry(argc, argv);
    return status == 0 ? 0 : 1;
}
