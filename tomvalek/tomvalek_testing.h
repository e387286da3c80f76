// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For tests only: exported from libtomvalek.so beside InitTomvalek and DispKeyBoard, and
// declared nowhere else. The keys window inside is named KeyboardPanel::kName, and its
// layout is KeyboardGeometry::Fit(kDefaultLowest, kDefaultHighest, client width, height).
#include "interfaces/tomvalek.h"

class KeyboardHandler;
class wxFrame;

// The keyboard window, or nullptr before the first show and after it was destroyed.
TOMVALEK_API wxFrame* TomvalekTestWindow();
// Reports notes to handler (not owned) instead of quilmo; nullptr goes back to quilmo.
TOMVALEK_API void TomvalekTestSetHandler(KeyboardHandler* handler);
