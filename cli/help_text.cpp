// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/help_text.h"

#include <algorithm>

namespace korvanel::cli {

// Builds the help in two passes over the options: the first forms the left column and finds its
// widest entry, the second pads each entry to that width and adds its help. --help is appended to
// a copy, leaving the command's table unchanged.
std::string CommandHelpText(const Command& command)
{
    std::string out = std::string("usage: korvanel-cli ") + command.usage + "\n\n";
    out += command.purpose;
    std::vector<OptionSpec> options = command.options;
    options.push_back({"help", nullptr, "show this help and exit", 'h'});
    std::vector<std::string> left;
    size_t width = 0;
    for (const OptionSpec& entry : options) {
        std::string text = entry.shortName ? std::string("-") + entry.shortName + ", " : "    ";
        text += std::string("--") + entry.name;
        if (entry.value) text += std::string(" ") + entry.value;
        // With "    --zoom-x N" (14 characters) as the widest, "-h, --help" (10) is followed by 6
        // spaces.
        width = std::max(width, text.size());
        left.push_back(text);
    }
    out += "\nOptions:\n";
    for (size_t i = 0; i < options.size(); ++i)
        out += "  " + left[i] + std::string(width + 2 - left[i].size(), ' ') + options[i].help + "\n";
    out += "\nExit status:\n";
    out += command.exits ? command.exits : kCommonExits;
    if (command.environment && *command.environment) {
        out += "\nEnvironment:\n";
        out += command.environment;
    }
    return out;
}

}  // namespace korvanel::cli
