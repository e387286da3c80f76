// SPDX-License-Identifier: GPL-3.0-or-later
// The command option parser: every form a word can take, against one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace korvanel::cli {
namespace {

// Feeds word lists to ParseOptions and compares the kind, error text, options and operands that
// come back. Options and Operands flatten a parse into short strings, so a whole case fits on one
// row. The table is chosen for its clashes: zoom-x and zoom-y share a prefix, so --zoom is
// ambiguous, while --cp can only mean cp932. The nullptr entry takes no value, and only jobs has a
// short letter.
const std::vector<OptionSpec> kTable = {
    {"zoom-x", "N", "", 0},
    {"zoom-y", "N", "", 0},
    {"cp932", nullptr, "", 0},
    {"jobs", "N", "", 'j'},
};

struct Case {
    std::vector<std::string> words;
    ParseOutcome::Kind kind;
    // An option without a value shows as "cp932=;", the same shape as an empty value in
    // "zoom-x=;".
    std::string options;   // "name=value;" for each option given, in order
    std::string operands;  // joined by '|'
    std::string error;
};

std::string Options(const ParsedArgs& args)
{
    std::string out;
    for (const auto& [name, value] : args.options) out += name + "=" + value + ";";
    return out;
}

std::string Operands(const ParsedArgs& args)
{
    std::string out;
    for (const std::string& word : args.operands) out += (out.empty() ? "" : "|") + word;
    return out;
}

TEST(OptionParser, EveryFormOfAWord)
{
    using K = ParseOutcome::Kind;
    // Errors name the long option even when the short one was typed: "-j 4 -j4x" reports --jobs.
    // The first "--" is dropped and makes operands of the words after it, even --help.
    const Case cases[] = {
        {{"a.mid"}, K::kRun, "", "a.mid", ""},
        {{"--zoom-x", "3", "a", "b"}, K::kRun, "zoom-x=3;", "a|b", ""},
        {{"a", "--zoom-x=3", "b", "--cp932"}, K::kRun, "zoom-x=3;cp932=;", "a|b", ""},
        {{"--zoom-x="}, K::kRun, "zoom-x=;", "", ""},
        {{"--cp", "a"}, K::kRun, "cp932=;", "a", ""},  // a unique prefix
        {{"-j", "4", "-j4x"}, K::kError, "", "", "--jobs is given more than once"},
        {{"-j4", "a"}, K::kRun, "jobs=4;", "a", ""},
        {{"-", "--", "--cp932", "-x"}, K::kRun, "", "-|--cp932|-x", ""},
        {{"--zoom-x", "-1"}, K::kRun, "zoom-x=-1;", "", ""},  // a value may start with '-'
        {{"a", "--help"}, K::kHelp, "", "", ""},
        {{"-h"}, K::kHelp, "", "", ""},
        {{"--", "--help"}, K::kRun, "", "--help", ""},
        {{"--loop"}, K::kError, "", "", "unknown option --loop"},
        {{"--loop=3"}, K::kError, "", "", "unknown option --loop"},
        {{"-x"}, K::kError, "", "", "unknown option -x"},
        {{"--zoom", "2"}, K::kError, "", "", "ambiguous option --zoom (--zoom-x, --zoom-y)"},
        {{"--cp932=yes"}, K::kError, "", "", "--cp932 takes no value"},
        {{"a", "--zoom-y"}, K::kError, "", "", "--zoom-y needs a value"},
        {{"-j"}, K::kError, "", "", "--jobs needs a value"},
        {{"--cp932", "--cp932"}, K::kError, "", "", "--cp932 is given more than once"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& w : c.words) words += " " + w;
        SCOPED_TRACE(words);
        const ParseOutcome out = ParseOptions(kTable, c.words);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.error, c.error);
        // Options and operands are not compared for help and error rows, so those columns stay
        // empty there.
        if (out.kind != K::kRun) continue;
        EXPECT_EQ(Options(out.args), c.options);
        EXPECT_EQ(Operands(out.args), c.operands);
    }
}

TEST(OptionParser, PosixlyCorrectStillTakesOptionsAfterOperands)
{
    ::setenv("POSIXLY_CORRECT", "1", 1);
    // With this variable set, GNU getopt stops at the first operand; here --cp932 after "a" must
    // still count as an option.
    const ParseOutcome out = ParseOptions(kTable, {"a", "--cp932", "b"});
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(out.kind, ParseOutcome::kRun);
    EXPECT_EQ(Options(out.args), "cp932=;");
    EXPECT_EQ(Operands(out.args), "a|b");
}

}  // namespace
}  // namespace korvanel::cli
