// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tomvalek: the on-screen keyboard window.
#if defined(TOMVALEK_BUILD)
#define TOMVALEK_API __attribute__((visibility("default")))
#else
#define TOMVALEK_API
#endif

class wxWindow;

// Initialises the library once (at view construction).
TOMVALEK_API void InitTomvalek();
// Shows (show = true) or hides the keyboard window; view is the song view's window,
// which the keyboard window is placed beside. Closing the window only hides it.
TOMVALEK_API void DispKeyBoard(bool show, wxWindow* view);
