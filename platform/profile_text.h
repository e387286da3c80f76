// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The profile's text as the program reads it: every line that makes sense as a group
// header, a setting (KEY=VALUE), a comment or a blank line is kept; every other line
// is left out and named, so that a damaged or hand-edited file is read as far as it
// makes sense and the settings library (wxFileConfig) only ever sees lines it takes
// without a complaint or an internal check.
//
// What is kept: a group "[NAME]" (ASCII, no '/', not "." or "..", backslash escapes
// as the library writes them), optionally followed by blanks and a comment; a setting
// whose key is ASCII (no '/', not starting with '!') with any UTF-8 value the library
// reads whole. A group that appears twice is one group (its lines in order); a key
// that appears twice in a group keeps its last line, as the library did.
// Plain C++: no toolkit.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvanel {

enum class ProfileLineFault {
    kNotText,       // not UTF-8, or a NUL byte
    kNoEquals,      // neither a group, a comment nor KEY=VALUE
    kEmptyKey,      // "=5"
    kBadKey,        // a key of characters no setting has
    kBadValue,      // an unclosed quote or a trailing backslash in the value
    kBadGroup,      // "[" without its "]", an empty or unusable name, text after it
    kInBadGroup,    // a line under a group header that was left out
    kDuplicateKey,  // the same key again further down the same group
};

struct ProfileBadLine {
    size_t line = 0;  // 1-based, as an editor counts
    ProfileLineFault fault = ProfileLineFault::kNoEquals;
    friend bool operator==(const ProfileBadLine&, const ProfileBadLine&) = default;
};

// A kept setting as the library reads it: group without brackets ("" before any
// group), key and value unescaped.
struct ProfileSetting {
    std::string group;
    std::string key;
    std::string value;
};

struct CleanProfile {
    std::string text;                      // the kept lines, each followed by '\n' (UTF-8, no byte order mark)
    std::vector<ProfileBadLine> bad;       // in line order
    std::vector<ProfileSetting> settings;  // one per kept setting line, in the text's order
};

// bytes: the file as read (any bytes; a UTF-8 byte order mark is dropped; lines end at
// LF, CR LF or CR, as the library splits them).
CleanProfile CleanProfileText(std::string_view bytes);

// What the user is told, once, about left-out lines of the profile at path (UTF-8,
// Japanese): the line numbers with their reasons, at most a few of them.
std::string BadProfileLinesText(const std::string& path, const std::vector<ProfileBadLine>& bad);

}  // namespace korvanel
