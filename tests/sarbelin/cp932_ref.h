// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' own UTF-8 -> CP932 conversion (glibc iconv, strict), so expected lines
// can be written as readable UTF-8 and compared with the listing's bytes.
#include <iconv.h>

#include <stdexcept>
#include <string>
#include <vector>

inline std::string Cp932(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    std::vector<char> out(utf8.size() * 2 + 4);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1)) throw std::runtime_error("not convertible to CP932: " + utf8);
    return std::string(out.data(), out.size() - outLeft);
}
