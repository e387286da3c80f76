// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_commands.h"

#include <list>

#include <gtk/gtk.h>
#include <wx/menu.h>

namespace korvanel {
namespace {

// Puts plain commands on a frame's menu bar as native GTK items, and lets callers treat them and
// ordinary wx menu items alike by id. InsertBarCommand records each item in one static list, whose
// elements are also the data of the signal handlers. A click goes from OnButtonRelease through
// OnActivate to a queued wxEVT_MENU on the frame. The text and enable calls try the list first and
// fall back to the wxMenuBar. Entries hold raw frame pointers, so ForgetBarCommands has to run
// before the frame is destroyed.
struct BarCommand {
    wxFrame* frame;
    int id;
    wxString label;
    GtkWidget* item;  // nulled by GTK when the menu bar destroys it
    wxString help;
};

// A list: the weak pointers and signal data point into its elements.
std::list<BarCommand>& Commands()
{
    static std::list<BarCommand> commands;
    return commands;
}

BarCommand* Find(wxFrame* frame, int id)
{
    // An entry whose widget is gone is passed over, so callers treat its id as not on the bar.
    for (auto& command : Commands())
        if (command.frame == frame && command.id == id && command.item) return &command;
    return nullptr;
}

// wx marks a mnemonic with '&' ("&&" is a plain '&'), GTK with '_'.
wxString ToGtkMnemonic(const wxString& label)
{
    // "録音(&R)" becomes "録音(_R)" and "A&&B_C" becomes "A&B__C": a literal '_' is doubled, or GTK
    // would take it for a mnemonic mark.
    wxString out;
    for (size_t i = 0; i < label.length(); ++i) {
        const wxUniChar c = label[i];
        if (c == '&') {
            if (i + 1 < label.length() && label[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

GtkWidget* FindMenuBarWidget(GtkWidget* widget)
{
    if (!widget) return nullptr;
    if (GTK_IS_MENU_BAR(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next)
        found = FindMenuBarWidget(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

void OnActivate(GtkMenuItem*, gpointer data)
{
    auto* command = static_cast<BarCommand*>(data);
    // Queued, like a menu click: the handler may run a modal dialog.
    wxCommandEvent event(wxEVT_MENU, command->id);
    event.SetEventObject(command->frame);
    // AddPendingEvent stores a clone, so the local event may end with this function.
    command->frame->GetEventHandler()->AddPendingEvent(event);
}

// GTK activates a menu-bar item without a submenu only when the button is held longer
// than its menu-shell timeout (about half a second); a quick click merely selects it and
// leaves the bar waiting. A command on the bar must act on an ordinary click.
gboolean OnButtonRelease(GtkWidget* item, GdkEventButton* event, gpointer)
{
    if (event->button != 1) return FALSE;
    // The bar is released first, so it does not stay active after the click. TRUE below keeps the
    // shell from handling the same release again.
    if (GtkWidget* shell = gtk_widget_get_parent(item); GTK_IS_MENU_SHELL(shell))
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(shell));
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    return TRUE;
}

// The prompt in the status bar while the item is selected (the menu bar is active and
// the keyboard or the pointer is on it), the previous text again after.
void OnSelect(GtkMenuItem*, gpointer data)
{
    auto* command = static_cast<BarCommand*>(data);
    // Without a help text the status bar is left alone; OnDeselect makes the same test, so the two
    // calls stay paired.
    if (!command->help.empty()) command->frame->DoGiveHelp(command->help, true);
}

void OnDeselect(GtkMenuItem*, gpointer data)
{
    auto* command = static_cast<BarCommand*>(data);
    if (!command->help.empty()) command->frame->DoGiveHelp(wxString(), false);
}

}  // namespace

void InsertBarCommand(wxFrame* frame, size_t pos, int id, const wxString& label, const wxString& help)
{
    wxMenuBar* bar = frame->GetMenuBar();
    GtkWidget* shell = bar ? FindMenuBarWidget(static_cast<GtkWidget*>(bar->GetHandle())) : nullptr;
    if (!shell) return;
    // Insert before the wx menu that stands at pos: count the native items before it.
    int gtkPos = int(pos);
    // Counts all the frame's live commands, which is right when they are inserted from left to
    // right: with pos 2 and one earlier command, gtkPos is 3.
    for (const auto& command : Commands())
        if (command.frame == frame && command.item) ++gtkPos;
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(ToGtkMnemonic(label).utf8_str());
    gtk_menu_shell_insert(GTK_MENU_SHELL(shell), item, gtkPos);
    gtk_widget_show(item);
    BarCommand& command = Commands().emplace_back(BarCommand{frame, id, label, item, help});
    g_object_add_weak_pointer(G_OBJECT(item), reinterpret_cast<gpointer*>(&command.item));
    g_signal_connect(item, "activate", G_CALLBACK(OnActivate), &command);
    g_signal_connect(item, "button-release-event", G_CALLBACK(OnButtonRelease), &command);
    g_signal_connect(item, "select", G_CALLBACK(OnSelect), &command);
    g_signal_connect(item, "deselect", G_CALLBACK(OnDeselect), &command);
}

void ForgetBarCommands(wxFrame* frame)
{
    auto& commands = Commands();
    for (auto it = commands.begin(); it != commands.end();) {
        if (it->frame == frame) {
            if (it->item) {
                // Both links go before the erase: a handler left connected would get a freed
                // BarCommand, and GTK would write null into freed memory when the item dies. The
                // item itself stays on the bar.
                g_signal_handlers_disconnect_by_data(it->item, &*it);
                g_object_remove_weak_pointer(G_OBJECT(it->item), reinterpret_cast<gpointer*>(&it->item));
            }
            it = commands.erase(it);
        } else {
            ++it;
        }
    }
}

void RemoveBarCommand(wxFrame* frame, int id)
{
    auto& commands = Commands();
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        if (it->frame != frame || it->id != id) continue;
        if (GtkWidget* item = it->item) {
            // Detached before the destroy, so nothing GTK emits while the item goes can reach this
            // entry.
            g_signal_handlers_disconnect_by_data(item, &*it);
            g_object_remove_weak_pointer(G_OBJECT(item), reinterpret_cast<gpointer*>(&it->item));
            gtk_widget_destroy(item);
        }
        commands.erase(it);
        return;
    }
}

wxRect BarCommandScreenRect(wxFrame* frame, int id)
{
    BarCommand* command = Find(frame, id);
    if (!command || !gtk_widget_get_mapped(command->item)) return wxRect();
    GtkAllocation box;
    gtk_widget_get_allocation(command->item, &box);
    GtkWidget* top = gtk_widget_get_toplevel(command->item);
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(command->item, top, 0, 0, &x, &y)) return wxRect();
    int originX = 0, originY = 0;
    // The item's place in the top-level window plus that window's origin: an item at (40, 5) in a
    // window at (100, 50) gives (140, 55).
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    return wxRect(originX + x, originY + y, box.width, box.height);
}

void SetMenuCommandText(wxFrame* frame, int id, const wxString& label)
{
    if (BarCommand* command = Find(frame, id)) {
        // Kept in wx form for MenuCommandText, as the widget gets only the GTK form.
        command->label = label;
        gtk_menu_item_set_use_underline(GTK_MENU_ITEM(command->item), TRUE);
        gtk_menu_item_set_label(GTK_MENU_ITEM(command->item), ToGtkMnemonic(label).utf8_str());
        return;
    }
    if (wxMenuBar* bar = frame->GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(id)) item->SetItemLabel(label);
}

wxString MenuCommandText(wxFrame* frame, int id)
{
    if (BarCommand* command = Find(frame, id)) return command->label;
    if (wxMenuBar* bar = frame->GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(id)) return item->GetItemLabel();
    return wxString();
}

void EnableMenuCommand(wxFrame* frame, int id, bool enable)
{
    if (BarCommand* command = Find(frame, id)) {
        gtk_widget_set_sensitive(command->item, enable);
        return;
    }
    // wx asserts when Enable or IsEnabled is given an unknown id, so FindItem is asked first. An
    // unknown id changes nothing here and reads as disabled in IsMenuCommandEnabled.
    if (wxMenuBar* bar = frame->GetMenuBar())
        if (bar->FindItem(id)) bar->Enable(id, enable);
}

bool IsMenuCommandEnabled(wxFrame* frame, int id)
{
    if (BarCommand* command = Find(frame, id)) return gtk_widget_get_sensitive(command->item);
    if (wxMenuBar* bar = frame->GetMenuBar())
        if (bar->FindItem(id)) return bar->IsEnabled(id);
    return false;
}

bool IsBarCommand(wxFrame* frame, int id)
{
    return Find(frame, id) != nullptr;
}

bool ActivateBarCommand(wxFrame* frame, int id)
{
    BarCommand* command = Find(frame, id);
    if (!command || !gtk_widget_get_sensitive(command->item)) return false;
    // This emits the signal without looking at the sensitivity, hence the test above. OnActivate
    // only queues the event, so true means posted, not yet handled.
    gtk_menu_item_activate(GTK_MENU_ITEM(command->item));
    return true;
}

bool SelectBarCommand(wxFrame* frame, int id, bool select)
{
    BarCommand* command = Find(frame, id);
    GtkWidget* shell = command ? gtk_widget_get_parent(command->item) : nullptr;
    if (!shell || !GTK_IS_MENU_SHELL(shell)) return false;
    if (select) {
        gtk_menu_shell_select_item(GTK_MENU_SHELL(shell), command->item);
    } else {
        // Clears whichever item the bar has selected, even when it is not this command's.
        gtk_menu_shell_deselect(GTK_MENU_SHELL(shell));
    }
    return true;
}

}  // namespace korvanel
