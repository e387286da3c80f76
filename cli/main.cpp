// korvanel-cli: runs the program's own code for scripts and checks, with no display.
// Error policy: each command reports its own failures and returns an exit code (command.h);
// only running out of memory is caught here, once for every command.
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/wx_checks.h"

namespace korvanel::cli {
namespace {
std::map<std::string, Command>& Commands()
{
    static std::map<std::string, Command> commands;
    return commands;
}

int Help(FILE* out)
{
    std::fprintf(out, "usage: korvanel-cli COMMAND [ARGS]\n\ncommands:\n");
    for (const auto& [name, command] : Commands()) std::fprintf(out, "  korvanel-cli %s\n", command.usage);
    return out == stdout ? kExitOk : kExitUsage;
}
}  // namespace

bool RegisterCommand(const Command& command)
{
    Commands().emplace(command.name, command);
    return true;
}

int UsageError(const char* usage)
{
    std::fprintf(stderr, "usage: korvanel-cli %s\n", usage);
    return kExitUsage;
}

}  // namespace korvanel::cli

int main(int argc, char** argv)
{
    using namespace korvanel::cli;
    korvanel::RouteWxChecksToLog("korvanel-cli", true);
    if (argc < 2) return Help(stderr);
    std::string name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") return Help(stdout);
    auto it = Commands().find(name);
    if (it == Commands().end()) {
        std::fprintf(stderr, "korvanel-cli: unknown command '%s'\n", name.c_str());
        return Help(stderr);
    }
    // A song too large for the memory there is ends any command with a message, not a crash.
    try {
        const std::vector<std::string> args(argv + 2, argv + argc);
        return it->second.run(args);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "korvanel-cli: there is not enough memory for this song.\n");
        return kExitUsage;
    }
}
