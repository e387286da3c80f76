// SPDX-License-Identifier: GPL-3.0-or-later
// libtomvalek.so: the two calls the song view makes, and the test hooks.
// Error policy: nothing here fails towards the caller. A window that cannot be made is
// simply not shown; an output that cannot be opened is told in the keyboard window.
// Everything runs on the UI thread.
#include <memory>

#include <wx/app.h>
#include <wx/weakref.h>

#include "interfaces/tomvalek.h"
#include "tomvalek/keyboard_frame.h"
#include "tomvalek/keyboard_panel.h"
#include "tomvalek/quilmo_keyboard_handler.h"
#include "tomvalek/tomvalek_testing.h"

namespace {
struct Library {
    // The window is owned by its parent frame; the weak reference clears when it goes.
    wxWeakRef<KeyboardFrame> window;
    std::unique_ptr<QuilmoKeyboardHandler> quilmo;
    KeyboardHandler* testHandler = nullptr;

    KeyboardHandler* Handler() const { return testHandler ? testHandler : static_cast<KeyboardHandler*>(quilmo.get()); }
};

Library& Lib()
{
    static Library library;
    return library;
}

KeyboardFrame* CreateWindow(wxWindow* view)
{
    wxWindow* owner = view ? wxGetTopLevelParent(view) : nullptr;
    if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
    if (owner && owner->IsBeingDeleted()) return nullptr;

    Library& lib = Lib();
    auto* frame = new KeyboardFrame(owner, nullptr);  // owned by owner (or by wx itself)
    wxWeakRef<KeyboardFrame> weak(frame);
    lib.quilmo = std::make_unique<QuilmoKeyboardHandler>(frame, [weak](const std::string& text) {
        if (weak) weak->SetStatus(wxString::FromUTF8(text));
    });
    frame->SetHandler(lib.Handler());
    lib.window = frame;
    return frame;
}
}  // namespace

void InitTomvalek()
{
    Lib();
}

void DispKeyBoard(bool show, wxWindow* view)
{
    Library& lib = Lib();
    if (!show) {
        if (lib.window) lib.window->Hide();
        return;
    }
    if (!wxTheApp) return;  // no toolkit running: nothing can be shown
    KeyboardFrame* frame = lib.window ? lib.window.get() : CreateWindow(view);
    if (frame) frame->ShowBeside();
}

wxFrame* TomvalekTestWindow()
{
    return Lib().window.get();
}

void TomvalekTestSetHandler(KeyboardHandler* handler)
{
    Library& lib = Lib();
    lib.testHandler = handler;
    if (lib.window) lib.window->SetHandler(lib.Handler());
}
