// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/message_box_icons.h"

#include <gtk/gtk.h>

namespace korvanel::app {
namespace {

// Hooks the "show" signal of all GTK widgets so that a message box gets its icon as it is being
// shown. OnShow lets other widgets pass, asks IconOf for the theme icon of the box's type, and
// leaves the box alone when that is null or an image is already set.
const char* IconOf(GtkMessageType type)
{
    switch (type) {
    case GTK_MESSAGE_ERROR: return "dialog-error";
    case GTK_MESSAGE_WARNING: return "dialog-warning";
    case GTK_MESSAGE_QUESTION: return "dialog-question";
    default: return nullptr;
    }
}

// Runs before every widget's "show": only message boxes without an image change.
gboolean OnShow(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 1) return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!GTK_IS_MESSAGE_DIALOG(object)) return TRUE;
    GtkMessageDialog* box = GTK_MESSAGE_DIALOG(object);
    GtkMessageType type = GTK_MESSAGE_OTHER;
    g_object_get(object, "message-type", &type, nullptr);
    const char* icon = IconOf(type);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (icon && !gtk_message_dialog_get_image(box)) {
        GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
        // A new GTK 3 widget starts hidden. Showing the image runs this hook again, which returns
        // at the message dialog test.
        gtk_widget_show(image);
        gtk_message_dialog_set_image(box, image);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return TRUE;  // stay installed
}

}  // namespace

void ShowIconsInMessageBoxes()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, OnShow, nullptr, nullptr);
}

}  // namespace korvanel::app
