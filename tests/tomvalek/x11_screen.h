// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads what the X server shows, as another client would (a screenshot tool does the
// same). The toolkit's own screen DC returns stale pixels under GTK 3, so tests that
// check what was drawn read the screen here. Kept apart from wx: Xlib's macros clash.
#include <cstdint>
#include <vector>

// RGB bytes of the screen rectangle, row by row; empty when the display cannot be read.
std::vector<uint8_t> ReadScreen(int x, int y, int width, int height);
