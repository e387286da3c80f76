// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/report.h"

#include <cstdio>
#include <utility>

namespace {
// Holds the process's one error reporter in a function-local static, built on first use, so
// SetErrorReporter can swap it and ShowError can call it even during static initialisation.
korvanel::ErrorReporter& Reporter()
{
    static korvanel::ErrorReporter reporter;
    return reporter;
}
}  // namespace

namespace korvanel {
ErrorReporter SetErrorReporter(ErrorReporter reporter)
{
    return std::exchange(Reporter(), std::move(reporter));
}
}  // namespace korvanel

int ShowError(const std::string& text)
{
    if (auto& reporter = Reporter()) {
        reporter(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    return 1;  // OK
}
