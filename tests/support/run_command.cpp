// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/run_command.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/file_io.h"

namespace korvanel::test {
namespace {

// Runs a shell command with its output streams redirected to two files, reads them back and
// deletes them. The file names are fixed, so runs that overlap in time need different folders.
std::string Slurp(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ReadFileBytes(path, bytes, error);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

CommandResult RunCommand(const std::string& command, const std::string& folder)
{
    const std::string out = folder + "/command-stdout", err = folder + "/command-stderr";
    // The braces make the redirections cover the whole line: with "a; b" the output of a is kept
    // too.
    const int raw = std::system(("{ " + command + " ; } >'" + out + "' 2>'" + err + "'").c_str());
    CommandResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

}  // namespace korvanel::test
