// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli: runs the program's own code for scripts and checks, with no display.
// Error policy: each command reports its own failures and returns an exit code (command.h);
// only running out of memory is caught here, once for every command.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/help_text.h"
#include "cli/module_loader.h"
#include "korvanel_version.h"

namespace korvanel::cli {
namespace {
std::map<std::string, Command>& Commands()
{
    static std::map<std::string, Command> commands;
    return commands;
}

// Standard output flushed: kExitOk, else the reason on standard error and kExitUsage.
int Written()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitOk;
    std::fprintf(stderr, "korvanel-cli: cannot write to standard output: %s\n", std::strerror(errno));
    return kExitUsage;
}

int Help(FILE* out)
{
    LoadAllModules();  // a module that cannot be opened has said so; its commands are left out
    std::fprintf(out,
                 "usage: korvanel-cli COMMAND [OPTIONS] [ARGS]\n"
                 "       korvanel-cli COMMAND --help\n"
                 "       korvanel-cli --version\n\n"
                 "Runs Korvanel's own code on Standard MIDI Files and MIDI devices, with no display.\n"
                 "A FILE of \"-\" is standard input; \"--\" ends the options.\n\n"
                 "Commands:\n");
    for (const auto& [name, command] : Commands()) std::fprintf(out, "  %-12s %s\n", name.c_str(), command.summary);
    std::fprintf(out, "\nExit status:\n%s\nEnvironment:\n%s\n", kCommonExits, kEnvAll);
    std::fprintf(out, "'korvanel-cli COMMAND --help' gives a command's options.\n");
    return out == stdout ? Written() : kExitUsage;
}

int Version()
{
    std::printf("korvanel-cli (Korvanel) %s\n%s\n%s\n%s\n", KORVANEL_VERSION, KORVANEL_COPYRIGHT, KORVANEL_LICENCE,
                KORVANEL_NO_WARRANTY);
    return Written();
}

int CommandHelp(const Command& command)
{
    const std::string text = CommandHelpText(command);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return Written();
}

// The program's own options, "-h" and a unique beginning of "--help" or "--version"
// (as a command's options are taken): "help", "version", or "" for none of them.
std::string TopLevelOption(const std::string& word)
{
    if (word == "-h") return "help";
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) return "";
    for (const char* name : {"help", "version"})
        if (std::string(name).compare(0, word.size() - 2, word, 2) == 0) return name;
    return "";
}

// A word after "help COMMAND", "--help" or "--version": a usage error that says so.
int ExtraWord(const std::string& rule, const char* word)
{
    std::fprintf(stderr, "korvanel-cli: '%s' is one word too many: %s\n", word, rule.c_str());
    std::fprintf(stderr, "usage: korvanel-cli help [COMMAND]\n       korvanel-cli --version\n");
    return kExitUsage;
}

int Run(const Command& command, const std::vector<std::string>& words)
{
    const ParseOutcome parsed = ParseOptions(command.options, words);
    if (parsed.kind == ParseOutcome::kHelp) return CommandHelp(command);
    if (parsed.kind == ParseOutcome::kError) {
        std::fprintf(stderr, "korvanel-cli %s: %s\n", command.name, parsed.error.c_str());
        return UsageError(command.usage);
    }
    return command.run(parsed.args);
}
}  // namespace

bool RegisterCommand(const Command& command)
{
    Commands().emplace(command.name, command);
    return true;
}

int UsageError(const char* usage)
{
    std::string name = usage;
    name.resize(name.find(' ') == std::string::npos ? name.size() : name.find(' '));
    std::fprintf(stderr, "usage: korvanel-cli %s\nTry 'korvanel-cli %s --help' for more information.\n", usage,
                 name.c_str());
    return kExitUsage;
}

}  // namespace korvanel::cli

int main(int argc, char** argv)
{
    using namespace korvanel::cli;
    // A write past the file size limit (ulimit -f) then fails with EFBIG, which the
    // command reports, instead of the signal ending the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) return Help(stderr);
    const std::string name = argv[1];
    // The MIDI and picture commands come from modules, opened only for them.
    const char* module = ModuleOfCommand(name == "help" && argc >= 3 ? argv[2] : name);
    if (module && !LoadModule(module)) return kExitUsage;
    const std::string top = TopLevelOption(name);
    if (name == "help") {
        if (argc == 2) return Help(stdout);
        if (!Commands().count(argv[2])) {
            std::fprintf(stderr, "korvanel-cli: unknown command '%s'\n", argv[2]);
            return Help(stderr);
        }
        if (argc > 3) return ExtraWord("help takes one COMMAND", argv[3]);
        return CommandHelp(Commands().at(argv[2]));
    }
    if (!top.empty()) {
        if (argc > 2) return ExtraWord("--" + top + " stands alone", argv[2]);
        return top == "help" ? Help(stdout) : Version();
    }
    auto it = Commands().find(name);
    if (it == Commands().end()) {
        if (name.size() > 1 && name[0] == '-')
            std::fprintf(stderr, "korvanel-cli: unknown option %s\n", name.c_str());
        else
            std::fprintf(stderr, "korvanel-cli: unknown command '%s'\n", name.c_str());
        return Help(stderr);
    }
    // A song too large for the memory there is ends any command with a message, not a crash.
    try {
        return Run(it->second, std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "korvanel-cli: there is not enough memory for this song.\n");
        return kExitUsage;
    }
}
