// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one option parser of korvanel-cli's commands (glibc getopt_long). Each command
// gives a table of its options; the parser accepts "--opt value", "--opt=value", a
// unique prefix of a long name, "--" (every word after it is an operand) and "-" as an
// operand, in any order between operands. -h/--help is in every table. Values are
// returned as text: the command checks them. No toolkit or MIDI library here.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvanel::cli {

struct OptionSpec {
    const char* name;             // long name without "--", e.g. "zoom-x"
    const char* value = nullptr;  // placeholder of its value, e.g. "N"; nullptr: a flag
    const char* help = "";        // one line for the command's --help
    char shortName = 0;           // e.g. 'j' for -j; 0: long form only
};

class ParsedArgs {
public:
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> options;  // (name, value) in order

    bool Has(std::string_view name) const { return Value(name) != nullptr; }
    // The option's value ("" for a flag), or nullptr when it was not given.
    const std::string* Value(std::string_view name) const;
};

struct ParseOutcome {
    enum Kind { kRun, kHelp, kError } kind = kRun;
    ParsedArgs args;
    std::string error;  // for kError, e.g. "unknown option --loop"
};

// Parses words (the command's arguments, without its name) against options. An option
// given twice is an error, as is an unknown or ambiguous one, a flag with "=value" or an
// option without its value.
ParseOutcome ParseOptions(const std::vector<OptionSpec>& options, const std::vector<std::string>& words);

}  // namespace korvanel::cli
