// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// wx's internal checks (assertions) in a release build: never a developer's box, a
// question or a trap in front of a user. Base wx only.

namespace korvanel {

// From here on, in a build with NDEBUG, a failed wx check is one line on standard
// error ("PROGRAM: internal check failed ..."), the log of the window program; with
// quiet (korvanel-cli, whose standard error is the user's), nothing unless the
// environment sets KORVANEL_DEBUG. Without NDEBUG wx's own handling stays, for
// developers.
void RouteWxChecksToLog(const char* program, bool quiet);

}  // namespace korvanel
