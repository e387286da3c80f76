// SPDX-License-Identifier: GPL-3.0-or-later
// Set-up of the MIDI module as it is opened: the settings and devices it reads go
// through wx's base library, whose internal checks must never reach a user of the
// command line (standard error is theirs).
#include "platform/wx_checks.h"

namespace {

const bool kWxChecksRouted = (korvanel::RouteWxChecksToLog("korvanel-cli", true), true);

}  // namespace
