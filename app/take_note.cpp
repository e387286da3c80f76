// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/take_note.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "document/file_io.h"
#include "document/messages_ja.h"
#include "document/save_elsewhere.h"

namespace korvanel::app {
namespace {

// Keeps one-line records of a signal-ended take in a text file under the user's state folder.
// AddTakeNote flattens a record to a line and rewrites the file with it at the end; ReadTakeNotes
// splits the lines back into records, and two text functions word a record in English or Japanese.
// The file is the state the calls share, so reading has to come before ClearTakeNotes.
std::string StateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/korvanel";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/korvanel";
    return {};
}

// A record on one line: line breaks in the words would start another.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

std::string TakeNotePath()
{
    const std::string folder = StateFolder();
    return folder.empty() ? std::string() : folder + "/take-note";
}

// The signal's name must hold no space, since ReadTakeNotes takes the first space as its end; the
// detail may hold spaces.
bool AddTakeNote(const TakeNote& note, std::string& error)
{
    const std::string path = TakeNotePath();
    if (path.empty()) {
        error = "No folder is known for the note (neither XDG_STATE_HOME nor HOME is set).";
        return false;
    }
    int err = 0;
    if (!MakeFolders(StateFolder(), err)) {
        error = "Could not make the folder for the note.";
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string ignored;
    // A failed read counts as an empty note, so the first record needs no file beforehand.
    if (!ReadFileBytes(path, bytes, ignored)) bytes.clear();
    const std::string line =
        OneLine(note.signal) + " " + (note.saved ? "saved " : "lost ") + OneLine(note.detail) + "\n";
    bytes.insert(bytes.end(), line.begin(), line.end());
    return WriteFileAtomic(path, bytes, error);
}

std::vector<TakeNote> ReadTakeNotes()
{
    const std::string path = TakeNotePath();
    std::vector<uint8_t> bytes;
    std::string error;
    if (path.empty() || !ReadFileBytes(path, bytes, error)) return {};
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::vector<TakeNote> notes;
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find(' ');
        // Without a first space the search stops here, as npos + 1 would wrap to 0 and search from
        // the start. "SIGTERM saved /a b.mid" gives 7 and 13, so the detail keeps its own space.
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) continue;
        const std::string kind = line.substr(first + 1, second - first - 1);
        // A malformed line is skipped and the records after it are still read.
        if (kind != "saved" && kind != "lost") continue;
        notes.push_back({line.substr(0, first), kind == "saved", line.substr(second + 1)});
    }
    return notes;
}

void ClearTakeNotes()
{
    const std::string path = TakeNotePath();
    if (!path.empty()) ::unlink(path.c_str());
}

std::string TakeNoteText(const TakeNote& note)
{
    if (note.saved)
        return "When the program was ended by " + note.signal + ", the take being recorded was saved as \"" +
               note.detail + "\".";
    return "When the program was ended by " + note.signal +
           ", the take being recorded could not be saved: " + note.detail;
}

std::string TakeNoteTextJa(const TakeNote& note)
{
    if (note.saved)
        return "前回 " + note.signal + " で終了したとき, 録音中の内容を \"" + note.detail + "\" に保存しました.";
    return "前回 " + note.signal +
           " で終了したとき, 録音中の内容を保存できませんでした: " + JapaneseMessage(note.detail);
}

}  // namespace korvanel::app
