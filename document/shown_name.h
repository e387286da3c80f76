// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names as messages show them. A name may hold any byte but '/' and NUL: a newline
// or an escape sequence in it must not reach a terminal or a message box as it is.
// Plain C++, no toolkit.
#include <string>
#include <string_view>

namespace korvanel {

// text with every control character and every byte that is not part of valid UTF-8
// written as a backslash escape, as `ls -b` writes them: \a \b \t \n \v \f \r, \\ for the
// backslash itself, and three octal digits for the rest (ESC is \033, DEL \177, the C1
// controls U+0080 to U+009F their two UTF-8 bytes, \302\233 for U+009B). Printable UTF-8,
// Japanese included, passes unchanged; so does a name that needs no escape.
std::string ShownName(std::string_view text);

}  // namespace korvanel
