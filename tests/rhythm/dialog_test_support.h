// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Support for the dialog tests: a wx application around GoogleTest, and running a
// modal dialog for real while a driver works it from inside its modal loop.
#include <functional>

#include <wx/dialog.h>

namespace dialog_test {

// Shows dlg modally; once its modal loop runs, calls drive(), which ends the dialog
// the way the test means to. A dialog still open after 20 s is ended with -1 (the
// test then fails on the result instead of hanging).
int RunModal(wxDialog& dlg, const std::function<void()>& drive);

// Lets pending events and repaints run for about ms milliseconds.
void Pump(int ms = 50);

// Lets pending events run until done() holds (true) or timeoutMs has passed (false).
// Waits on what a test needs, since simulated input under load may take long to arrive.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);

}  // namespace dialog_test
