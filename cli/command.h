// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// korvanel-cli's subcommands register themselves: each cmd_*.cpp defines one with
// KORVANEL_CLI_COMMAND, giving its name, usage line, purpose, option table (options.h)
// and function. main() parses the options with the table (so every command takes
// "--opt value", "--opt=value", "--" and --help the same way) and calls the function
// with the result. Exit codes: 0 success, 1 structural error in a file, 2 usage or I/O
// error. Messages go to standard error. No command may initialise a GUI toolkit.
// std::bad_alloc may leave a command: main() reports it.
#include <string>
#include <vector>

#include "cli/options.h"

namespace korvanel::cli {

constexpr int kExitOk = 0;
constexpr int kExitStructure = 1;
constexpr int kExitUsage = 2;

using CommandFn = int (*)(const ParsedArgs& args);  // the options and operands after the name

struct Command {
    const char* name;
    const char* usage;                // one line after "korvanel-cli ", e.g. "check FILE"
    const char* summary;              // a few words for the list of commands
    const char* purpose;              // what it does, for its --help (lines end in \n)
    std::vector<OptionSpec> options;  // without --help, which every command has
    CommandFn run;
    const char* exits = nullptr;        // its exit statuses, when not the common three
    const char* environment = nullptr;  // the environment variables it reads, a line each
};

bool RegisterCommand(const Command& command);

// Prints "usage: korvanel-cli <usage>" and where the help is to standard error and
// returns kExitUsage.
int UsageError(const char* usage);

}  // namespace korvanel::cli

#define KORVANEL_CLI_CONCAT2(a, b) a##b
#define KORVANEL_CLI_CONCAT(a, b) KORVANEL_CLI_CONCAT2(a, b)
// KORVANEL_CLI_COMMAND({.name = "check", .usage = ..., .purpose = ..., .options = {...}, .run = Check});
#define KORVANEL_CLI_COMMAND(...) \
    static const bool KORVANEL_CLI_CONCAT(korvanel_cli_registered_, __LINE__) = \
        ::korvanel::cli::RegisterCommand(::korvanel::cli::Command __VA_ARGS__)
