// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one seam through which errors that a user must see are reported. The program
// installs a message box, korvanel-cli standard error, tests a recorder.
#include <functional>
#include <string>

namespace korvanel {

using ErrorReporter = std::function<void(const std::string& text)>;

// Installs the reporter and returns the previous one. An empty reporter restores
// the default, which writes the text and a newline to standard error.
ErrorReporter SetErrorReporter(ErrorReporter reporter);

}  // namespace korvanel

// Shows text (UTF-8) as an error: the error icon, one OK button, caption "Korvanel".
// Returns the button pressed, which is always OK (1).
int ShowError(const std::string& text);
