// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listing made the plain way, for the benchmark's check: one snprintf per line
// with the line formats themselves (CP932 bytes), each line then copied into the
// output. Slow, obviously right; the fast listing must give the same bytes.
#include <string>

#include "document/song.h"

std::string PrintfListing(const std::string& path, const CSong& song);
