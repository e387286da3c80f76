// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for korvanel-cli's option parser (getopt_long underneath), on a table
// shaped like the commands' (flags, values, short names, names that share a prefix):
//  - an error always says what was wrong; help is asked only by a word that can mean it;
//  - a parse that runs holds only the table's options, each once, a value exactly for
//    those that take one, and the operands in the order of the words;
//  - the same words parse the same way again (the parser's global state is reset);
//  - written back as "--name=value" options, "--" and the operands, the result parses
//    to itself.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* kTarget = "options_fuzz";

void Require(bool condition, const char* what)
{
    korvanel::fuzz::Require(condition, kTarget, what);
}

const std::vector<korvanel::cli::OptionSpec> kTable = {
    {"zoom-x", "N", "", 0}, {"zoom-y", "N", "", 0},   {"cp932", nullptr, "", 0}, {"out", "N", "", 'o'},
    {"jobs", "N", "", 'j'}, {"json", nullptr, "", 0}, {"seconds", "S", "", 0},   {"through", nullptr, "", 't'},
};

const korvanel::cli::OptionSpec* Find(const std::string& name)
{
    for (const auto& entry : kTable)
        if (name == entry.name) return &entry;
    return nullptr;
}

bool Same(const korvanel::cli::ParseOutcome& a, const korvanel::cli::ParseOutcome& b)
{
    return a.kind == b.kind && a.error == b.error && a.args.operands == b.args.operands &&
           a.args.options == b.args.options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The words: the input split at NUL bytes (a shell word never holds one).
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= 64; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += char(data[i]);
        }
    }
    if (size == 0) words.clear();

    using korvanel::cli::ParseOutcome;
    const ParseOutcome outcome = korvanel::cli::ParseOptions(kTable, words);
    Require(Same(outcome, korvanel::cli::ParseOptions(kTable, words)), "the same words parse another way");
    if (outcome.kind == ParseOutcome::kError) {
        Require(!outcome.error.empty(), "an error without a message");
        return 0;
    }
    if (outcome.kind == ParseOutcome::kHelp) {
        bool asked = false;
        for (const std::string& word : words)
            asked = asked || (word.size() >= 2 && word[0] == '-' && word.find('h') != std::string::npos);
        Require(asked, "help without a word that asks for it");
        return 0;
    }
    Require(outcome.error.empty(), "a parse that runs has an error");
    for (size_t i = 0; i < outcome.args.options.size(); ++i) {
        const auto& [name, value] = outcome.args.options[i];
        const korvanel::cli::OptionSpec* entry = Find(name);
        Require(entry != nullptr, "an option not in the table");
        Require(entry->value != nullptr || value.empty(), "a flag with a value");
        for (size_t k = 0; k < i; ++k) Require(outcome.args.options[k].first != name, "an option held twice");
    }
    // Operands come from the words, in their order.
    size_t next = 0;
    for (const std::string& operand : outcome.args.operands) {
        while (next < words.size() && words[next] != operand) ++next;
        Require(next < words.size(), "an operand that is no word, or out of order");
        ++next;
    }

    std::vector<std::string> written;
    for (const auto& [name, value] : outcome.args.options)
        written.push_back("--" + name + (Find(name)->value ? "=" + value : ""));
    written.emplace_back("--");
    written.insert(written.end(), outcome.args.operands.begin(), outcome.args.operands.end());
    const ParseOutcome again = korvanel::cli::ParseOptions(kTable, written);
    Require(Same(again, outcome), "the parse written back parses to something else");
    return 0;
}
