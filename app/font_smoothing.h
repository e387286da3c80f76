// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The IPA fonts carry bitmap glyphs for small sizes, which fontconfig uses by default:
// the dialogs' Mincho at 10 points then comes out jagged ("2B" reads as "2K"). The
// program draws them from their outlines, smoothed. UI thread, before the first
// dialog.

namespace korvanel::app {

void DrawIpaFontsSmoothed();

}  // namespace korvanel::app
