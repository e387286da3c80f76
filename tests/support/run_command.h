// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a command line through the shell, as a user types it, and keeps what it printed.
#include <string>

namespace korvanel::test {

struct CommandResult {
    int status = -1;  // the exit status; -1 when the command did not exit by itself
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs command with its standard output and error sent to files in folder (which must
// exist) and returns them with the exit status.
CommandResult RunCommand(const std::string& command, const std::string& folder);

}  // namespace korvanel::test
