#pragma once
// Shared set-up of the program's small frameless dialogs: a translucent
// top-level window that shows one rounded card inside an outer margin.
#include <QString>

class QDialog;

namespace orvu {

// Frameless, translucent, modal; kept above other windows when |on_top|.
void setup_frameless_dialog(QDialog* dialog, bool on_top);

// Style rule that keeps the dialog window itself see-through under a style
// sheet whose QWidget rule paints every widget (|object_name| is the dialog's).
QString transparent_window_rule(const QString& object_name);

// Grows |dialog| (never shrinks it) to the height its layout needs at its
// width, so that every wrapped text shows whole, within the available area
// of its screen: a text too long for the screen's height first widens the
// dialog (up to the screen's width). A dialog already shown stays on the
// screen. Run after the texts are set, and again when one changes.
void grow_dialog_to_contents(QDialog* dialog);

// Moves the frameless |dialog| over the window it belongs to (its parent's
// window) as dialog_place (window_fit.h) puts it, inside the work area of
// that window's screen; nothing without a parent. Run from its showEvent:
// Qt's own placement is not centred for a translucent frameless dialog.
void place_over_owner(QDialog* dialog);

// The current language's choice between a Turkish and an English text.
QString tr_or_en(const char* turkish, const char* english);

}  // namespace orvu
