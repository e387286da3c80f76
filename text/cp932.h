// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversions between UTF-8 and code page 932 (CP932, as glibc iconv has it) for the listing.
//
// Error policy: nothing fails. Encoding to CP932 puts "?" for every character the
// code page lacks (and for each byte of invalid UTF-8); decoding puts U+FFFD for
// every byte that does not start a valid CP932 character and for control bytes other
// than tab, CR and LF, which become a blank: a decoded line always shows as one line.
#include <string>
#include <string_view>

namespace korvanel {

// UTF-8 text as CP932 bytes.
std::string Utf8ToCp932(std::string_view utf8);

// CP932 bytes as UTF-8, for the screen and the UTF-8 command-line listing.
std::string Cp932ToUtf8(std::string_view cp932);
void AppendCp932AsUtf8(std::string_view cp932, std::string& out);
// The same into a buffer with room for 3 * cp932.size() + 1 bytes; returns the end.
char* PutCp932AsUtf8(std::string_view cp932, char* out);

// CP932 bytes as wide characters (UTF-32 on Linux), for the toolkit's strings.
std::wstring Cp932ToWide(std::string_view cp932);

}  // namespace korvanel
