// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <vector>

namespace korvanel::cli {
namespace {

// Maps a command's name to the shared module that holds it and opens that module with dlopen,
// looking beside the running program first, then in KORVANEL_CLI_MODULE_DIR relative to that
// folder. ModuleOfCommand and LoadAllModules both read the one table in Modules.
struct ModuleCommands {
    const char* module;
    std::vector<const char*> commands;
};

const std::vector<ModuleCommands>& Modules()
{
    static const std::vector<ModuleCommands> modules = {
        {"korvanel-cli-midi.so", {"devices", "panic", "play", "record", "rhythm", "rhythm-song"}},
        {"korvanel-cli-render.so", {"render"}},
    };
    return modules;
}

// The folder of the running program: in the build tree the modules lie beside it.
std::string ProgramFolder()
{
    std::vector<char> path(4096);
    // readlink adds no terminating null, so the text is built from the length it returns.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return ".";
    std::string text(path.data(), size_t(length));
    const size_t slash = text.rfind('/');
    // "/usr/bin/korvanel-cli" gives "/usr/bin"; a program in the root gives "", which LoadModule's
    // "/" still turns into an absolute path.
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

}  // namespace

const char* ModuleOfCommand(const std::string& name)
{
    for (const ModuleCommands& m : Modules())
        for (const char* command : m.commands)
            if (name == command) return m.module;
    return nullptr;
}

bool LoadModule(const char* module)
{
    static std::set<std::string> loaded;
    if (loaded.count(module)) return true;
    const std::string folder = ProgramFolder();
    std::string error;
    for (const std::string& path : {folder + "/" + module, folder + "/" KORVANEL_CLI_MODULE_DIR "/" + module}) {
        // Only an absent file sends the search on; one that exists but fails to open ends it, so
        // that its own error is reported.
        if (::access(path.c_str(), F_OK) != 0) continue;
        // RTLD_NOW makes an unresolved symbol fail here, not midway through a command. The handle
        // is dropped: the module stays open until exit.
        if (::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            loaded.insert(module);
            return true;
        }
        const char* why = ::dlerror();
        error = why ? why : "unknown error";
        break;
    }
    if (error.empty()) error = "it is not installed beside korvanel-cli";
    std::fprintf(stderr, "korvanel-cli: the part of korvanel-cli for this command (%s) could not be loaded: %s\n",
                 module, error.c_str());
    return false;
}

bool LoadAllModules()
{
    bool all = true;
    // LoadModule stands left of && so that one failure does not skip the modules after it.
    for (const ModuleCommands& m : Modules()) all = LoadModule(m.module) && all;
    return all;
}

}  // namespace korvanel::cli
