// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --in and --out: a device number, a port name, or the unique start of one (as the
// device lists name them; see korvanel-cli devices).
#include <string>

namespace korvanel::cli {

// The device that value names among the inputs or outputs now; -1 with a plain
// message (the candidates listed) in error.
int ResolveDeviceOption(const std::string& option, const std::string& value, bool output, std::string& error);

}  // namespace korvanel::cli
