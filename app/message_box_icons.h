// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GTK 3 shows no icon in a message box, so an error box would look like any other.
// Once installed, every GTK message box of the error, warning or question type that
// is shown without an image gets the theme's icon for its type. UI thread only.

namespace korvanel::app {

void ShowIconsInMessageBoxes();

}  // namespace korvanel::app
