#pragma once
// korvanel-cli's subcommands register themselves: each cmd_*.cpp defines one with
// KORVANEL_CLI_COMMAND. Exit codes: 0 success, 1 structural error in a file, 2 usage
// or I/O error. Messages go to standard error. No command may initialise a GUI toolkit.
// std::bad_alloc may leave a command: main() reports it.
#include <string>
#include <vector>

namespace korvanel::cli {

constexpr int kExitOk = 0;
constexpr int kExitStructure = 1;
constexpr int kExitUsage = 2;

using CommandFn = int (*)(const std::vector<std::string>& args);  // args after the name

struct Command {
    const char* name;
    const char* usage;  // one line, e.g. "check FILE"
    CommandFn run;
};

bool RegisterCommand(const Command& command);

// Prints "usage: korvanel-cli <usage>" to standard error and returns kExitUsage.
int UsageError(const char* usage);

}  // namespace korvanel::cli

#define KORVANEL_CLI_CONCAT2(a, b) a##b
#define KORVANEL_CLI_CONCAT(a, b) KORVANEL_CLI_CONCAT2(a, b)
#define KORVANEL_CLI_COMMAND(name, usage, fn)                                      \
    static const bool KORVANEL_CLI_CONCAT(korvanel_cli_registered_, __LINE__) =    \
        ::korvanel::cli::RegisterCommand({name, usage, fn})
