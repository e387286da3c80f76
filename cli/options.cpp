// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <getopt.h>

#include <cstring>
#include <mutex>

namespace korvanel::cli {
namespace {

constexpr int kLongBase = 0x1000;  // getopt_long's val of table entry i is kLongBase + i
constexpr const char* kHelpName = "help";

// getopt_long keeps its state in globals: one parse at a time.
std::mutex g_getoptMutex;

std::string NameOf(const char* word)
{
    std::string name = word;
    if (const size_t eq = name.find('='); eq != std::string::npos) name.resize(eq);
    return name;
}

std::string Dashed(const OptionSpec& entry)
{
    return std::string("--") + entry.name;
}

// The message for a word getopt refused: unknown, ambiguous, or a flag with a value.
std::string Refusal(const std::vector<OptionSpec>& table, const char* word, int optopt)
{
    if (optopt >= kLongBase && size_t(optopt - kLongBase) < table.size())
        return Dashed(table[size_t(optopt - kLongBase)]) + " takes no value";
    if (optopt > 0 && optopt < kLongBase) return std::string("unknown option -") + char(optopt);
    const std::string name = NameOf(word);
    if (name.size() > 2 && name.compare(0, 2, "--") == 0) {
        std::string matches;
        int count = 0;
        for (const OptionSpec& entry : table) {
            if (std::strncmp(entry.name, name.c_str() + 2, name.size() - 2) != 0) continue;
            matches += (count++ ? ", " : "") + Dashed(entry);
        }
        if (count > 1) return "ambiguous option " + name + " (" + matches + ")";
    }
    return "unknown option " + name;
}

}  // namespace

const std::string* ParsedArgs::Value(std::string_view name) const
{
    for (const auto& [given, value] : options)
        if (given == name) return &value;
    return nullptr;
}

ParseOutcome ParseOptions(const std::vector<OptionSpec>& options, const std::vector<std::string>& words)
{
    std::vector<OptionSpec> table = options;
    table.push_back({kHelpName, nullptr, "show this help and exit", 'h'});

    std::vector<option> longs;
    // '-': operands come back in order (1) wherever they stand, whatever POSIXLY_CORRECT
    // says, and argv is never reordered; ':': a missing value is told apart from an
    // unknown option.
    std::string shorts = "-:";
    for (size_t i = 0; i < table.size(); ++i) {
        const int val = kLongBase + int(i);
        longs.push_back({table[i].name, table[i].value ? required_argument : no_argument, nullptr, val});
        if (table[i].shortName) {
            shorts += table[i].shortName;
            if (table[i].value) shorts += ':';
        }
    }
    longs.push_back({nullptr, 0, nullptr, 0});

    // getopt_long takes char* words: it works on copies. argv[0] is a placeholder.
    std::vector<std::string> copies;
    copies.reserve(words.size() + 1);
    copies.emplace_back("korvanel-cli");
    copies.insert(copies.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);

    ParseOutcome out;
    const std::lock_guard<std::mutex> lock(g_getoptMutex);
    optind = 0;  // glibc: start afresh, including its own hidden state
    opterr = 0;
    const int argc = int(argv.size() - 1);
    for (;;) {
        const int c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
        if (c == -1) break;
        if (c == 1) {
            out.args.operands.emplace_back(optarg);
            continue;
        }
        size_t index = table.size();
        if (c >= kLongBase) {
            index = size_t(c - kLongBase);
        } else if (c != '?' && c != ':') {
            for (size_t i = 0; i < table.size(); ++i)
                if (table[i].shortName == c) index = i;
        }
        if (c == ':') {
            out.kind = ParseOutcome::kError;
            for (const OptionSpec& entry : table)
                if ((optopt >= kLongBase && &entry == &table[size_t(optopt - kLongBase)]) ||
                    (optopt > 0 && optopt < kLongBase && entry.shortName == optopt))
                    out.error = Dashed(entry) + " needs a value";
            if (out.error.empty()) out.error = "an option needs a value";
            return out;
        }
        if (c == '?' || index >= table.size()) {
            out.kind = ParseOutcome::kError;
            // A refused long option has just been passed: it is the word before optind.
            out.error = Refusal(table, optind > 0 && optind <= argc ? argv[size_t(optind - 1)] : "", optopt);
            return out;
        }
        const OptionSpec& entry = table[index];
        if (std::strcmp(entry.name, kHelpName) == 0) {
            out.kind = ParseOutcome::kHelp;
            return out;
        }
        if (out.args.Has(entry.name)) {
            out.kind = ParseOutcome::kError;
            out.error = Dashed(entry) + " is given more than once";
            return out;
        }
        out.args.options.emplace_back(entry.name, entry.value && optarg ? optarg : "");
    }
    for (int i = optind; i < argc; ++i) out.args.operands.emplace_back(argv[size_t(i)]);
    return out;
}

}  // namespace korvanel::cli
