// SPDX-License-Identifier: GPL-3.0-or-later
// doc/korvanel-cli.1 against the program itself, both ways: every option of every
// command's table (as its --help prints the table) under that command's entry, and no
// option on the page that no table has; every environment variable of the helps in
// ENVIRONMENT and none there that no help names; every member of info --json in INFO
// JSON, in order. A failure names the option, variable or member and where it is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "tests/document/smf_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace korvanel::test {
namespace {

const char* const kPage = "doc/korvanel-cli.1";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of a help's section ("Options:", "Environment:") up to the next empty line.
std::vector<std::string> HelpSection(const std::string& help, const std::string& title)
{
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& line : Lines(help)) {
        if (line == title) {
            in = true;
        } else if (in && line.empty()) {
            break;
        } else if (in) {
            out.push_back(line);
        }
    }
    return out;
}

// "  -j, --jobs N  ..." and "      --json  ...": the long names.
std::set<std::string> HelpOptions(const std::string& help)
{
    std::set<std::string> names;
    for (const std::string& line : HelpSection(help, "Options:")) {
        const size_t first = line.find_first_not_of(' ');
        const size_t dashes = line.find("--");
        if (first == std::string::npos || line[first] != '-' || dashes == std::string::npos) continue;
        const size_t end = line.find(' ', dashes);
        names.insert(line.substr(dashes + 2, end - dashes - 2));
    }
    return names;
}

// "  NAME   what it does" (continuation lines start with more spaces).
std::set<std::string> HelpEnvironment(const std::string& help)
{
    std::set<std::string> names;
    for (const std::string& line : HelpSection(help, "Environment:"))
        if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] >= 'A' && line[2] <= 'Z')
            names.insert(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

// The long options a line of the page names: "\-\-name" with no font change between the
// dashes and the name (so "\-\-\fIopt\fR", a placeholder, is none).
std::vector<std::string> PageOptions(const std::string& line)
{
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\-") == 0) {
            text += '-';
            ++i;
        } else if (line.compare(i, 2, "\\f") == 0 && i + 2 < line.size() && line.compare(i + 3, 2, "\\-") == 0) {
            i += 2;  // a font change before the dashes
        } else {
            text += line[i];
        }
    }
    const auto isName = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    std::vector<std::string> out;
    for (size_t i = text.find("--"); i != std::string::npos; i = text.find("--", i + 2)) {
        if (i > 0 && (isName(text[i - 1]) || (text[i - 1] >= 'A' && text[i - 1] <= 'Z'))) continue;
        size_t end = i + 2;
        if (end >= text.size() || !((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= '0' && text[end] <= '9')))
            continue;
        while (end < text.size() && isName(text[end])) ++end;
        out.push_back(text.substr(i + 2, end - i - 2));
        i = end - 2;
    }
    return out;
}

std::string Unquoted(std::string s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') continue;
        if (s.compare(i, 2, "\\-") == 0) ++i;
        out += s[i];
    }
    return out;
}

struct Page {
    // Options named in each command's entry (.SS NAME under COMMANDS), and elsewhere.
    std::map<std::string, std::set<std::string>> commandOptions;
    std::set<std::string> otherOptions;
    std::set<std::string> environment;            // .TP / .B NAME under ENVIRONMENT
    std::vector<std::string> jsonKeys;            // .TP / .BR KEY ... under INFO JSON, in order
    std::map<std::string, std::string> jsonText;  // each key's entry
};

Page ReadPage()
{
    std::ifstream in(KORVANEL_SOURCE_DIR "/" + std::string(kPage));
    std::stringstream all;
    all << in.rdbuf();
    Page page;
    std::string section, command;
    bool tag = false;
    std::string jsonKey;
    for (const std::string& line : Lines(all.str())) {
        if (line.rfind(".SH ", 0) == 0) {
            section = Unquoted(line.substr(4));
            command.clear();
            jsonKey.clear();
            continue;
        }
        if (line.rfind(".SS ", 0) == 0 && section == "COMMANDS") {
            command = Unquoted(line.substr(4));
            page.commandOptions[command];
            continue;
        }
        const bool wasTag = tag;
        tag = line == ".TP";
        if (section == "ENVIRONMENT" && wasTag && line.rfind(".B ", 0) == 0) page.environment.insert(line.substr(3));
        if (section == "INFO JSON") {
            if (wasTag && line.rfind(".BR ", 0) == 0) {
                jsonKey = line.substr(4, line.find(' ', 4) - 4);
                page.jsonKeys.push_back(jsonKey);
            } else if (!jsonKey.empty()) {
                page.jsonText[jsonKey] += line + "\n";
            }
        }
        for (const std::string& option : PageOptions(line)) {
            if (!command.empty())
                page.commandOptions[command].insert(option);
            else
                page.otherOptions.insert(option);
        }
    }
    return page;
}

// The member names of a JSON object's top level ("" for the whole line), or of the
// object that is the value of member.
std::vector<std::string> JsonKeys(const std::string& json, const std::string& member = "")
{
    std::vector<std::string> keys;
    int depth = 0;
    int wanted = member.empty() ? 1 : -1;
    std::string last;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            std::string s;
            for (++i; i < json.size() && json[i] != '"'; ++i) s += json[i] == '\\' ? json[++i] : json[i];
            if (i + 1 < json.size() && json[i + 1] == ':') {
                if (depth == wanted) keys.push_back(s);
                last = s;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            if (c == '{' && !member.empty() && depth == 2 && last == member) wanted = 2;
        } else if (c == '}' || c == ']') {
            if (depth == wanted && !member.empty()) wanted = -1;
            --depth;
        }
    }
    return keys;
}

CommandResult Cli(const std::string& words)
{
    const ScratchDir dir;
    return RunCommand("'" KORVANEL_CLI "' " + words, dir.Path());
}

std::vector<std::string> CommandNames()
{
    std::vector<std::string> names;
    for (const std::string& line : HelpSection(Cli("--help").out, "Commands:"))
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

TEST(ManPage, EveryOptionOfEveryCommandBothWays)
{
    const Page page = ReadPage();
    const std::vector<std::string> commands = CommandNames();
    ASSERT_GT(commands.size(), 10u);
    std::set<std::string> everyOption = {"help", "version"};  // the program's own
    for (const std::string& command : commands) {
        const CommandResult help = Cli(command + " --help");
        ASSERT_EQ(help.status, 0) << command << ": " << help.err;
        std::set<std::string> table = HelpOptions(help.out);
        ASSERT_TRUE(table.count("help")) << command << "'s help lists no options:\n" << help.out;
        table.erase("help");  // every command has it: the page says so once, under OPTIONS
        everyOption.insert(table.begin(), table.end());
        const auto entry = page.commandOptions.find(command);
        if (entry == page.commandOptions.end()) {
            ADD_FAILURE() << kPage << " has no entry for the command " << command << " (.SS " << command
                          << " under COMMANDS)";
            continue;
        }
        for (const std::string& option : table)
            EXPECT_TRUE(entry->second.count(option))
                << command << ": --" << option << " is in the command's table (korvanel-cli " << command
                << " --help) but not in " << kPage << " under COMMANDS, entry " << command;
        for (const std::string& option : entry->second)
            EXPECT_TRUE(table.count(option) || option == "help")
                << kPage << " gives --" << option << " under COMMANDS, entry " << command << ", but the " << command
                << " command's table has no such option";
    }
    for (const auto& [command, options] : page.commandOptions)
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end())
            << kPage << " has an entry for " << command << ", which is no command of korvanel-cli --help";
    for (const std::string& option : page.otherOptions)
        EXPECT_TRUE(everyOption.count(option))
            << kPage << " names --" << option << " outside COMMANDS, which no command's table has";
}

TEST(ManPage, EveryEnvironmentVariableBothWays)
{
    const Page page = ReadPage();
    std::set<std::string> named = HelpEnvironment(Cli("--help").out);
    for (const std::string& command : CommandNames()) {
        const std::set<std::string> own = HelpEnvironment(Cli(command + " --help").out);
        for (const std::string& name : own)
            EXPECT_TRUE(named.count(name)) << name << " is in the help of " << command
                                           << " but not in the program's own help (korvanel-cli --help)";
        named.insert(own.begin(), own.end());
    }
    for (const std::string& name : named)
        EXPECT_TRUE(page.environment.count(name))
            << name << " is in korvanel-cli's help but not under ENVIRONMENT in " << kPage;
    for (const std::string& name : page.environment)
        EXPECT_TRUE(named.count(name)) << kPage << " gives " << name
                                       << " under ENVIRONMENT, but no help of korvanel-cli names it";
}

TEST(ManPage, InfoJsonMembersInOrder)
{
    const ScratchDir dir;
    std::string error;
    ASSERT_TRUE(
        WriteFileAtomic(dir / "song.mid", Header(0, 1, 96) + Track(Bytes{0x00, 0x90, 0x3C, 0x40} + kEndOfTrack), error))
        << error;
    const CommandResult r = RunCommand("'" KORVANEL_CLI "' info --json '" + (dir / "song.mid") + "'", dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    Page page = ReadPage();
    EXPECT_EQ(JsonKeys(r.out), page.jsonKeys) << "info --json's members, and those under INFO JSON in " << kPage;
    const std::vector<std::string> events = JsonKeys(r.out, "events");
    ASSERT_FALSE(events.empty()) << r.out;
    for (const std::string& kind : events)
        EXPECT_NE(page.jsonText["events"].find(kind), std::string::npos)
            << "the events member " << kind << " is not in the entry of events under INFO JSON in " << kPage;
}

}  // namespace
}  // namespace korvanel::test
