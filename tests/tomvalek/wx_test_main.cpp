// SPDX-License-Identifier: GPL-3.0-or-later
// main() for GUI tests: GoogleTest inside a wx application that has no main loop running
// (tests pump events themselves). Test discovery at build time runs without a display, so
// listing the tests never starts GTK.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {
// A failed wx assertion fails the test instead of opening a dialog nobody can answer.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wx assertion " << cond << " failed in " << func << " (" << file << ":" << line << "): " << msg;
}
}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // A profile of this process's own: the keyboard keeps its channel and program there,
    // and no other test may find what one of these left.
    std::string config = (std::filesystem::temp_directory_path() / "tomvalek-test.XXXXXX").string();
    if (!mkdtemp(config.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    wxApp::SetInstance(new wxApp);  // owned by wx from here on
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnAssert);
    int rc = 1;
    if (wxTheApp->CallOnInit()) rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return rc;
}
