#pragma once
// The opaque form of translucent windows, for displays without a compositing
// manager (platform/compositor.h), where whatever a window leaves
// see-through shows as black.
//
// follow_compositor() gives a translucent window whose outer layout keeps a
// shadow margin around one card (the frameless dialogs, the connection
// popover, a combo box's pop-up) that form while no compositor runs, and
// its usual form again when one starts:
//  - the outer layout's margins go to 0 and the card's drop shadow is off;
//  - the card and the window get the dynamic property opaque_form=true, which
//    OPAQUE_FORM_RULE turns into a square outer edge;
//  - the window paints |background| (the card's own colour) over its whole
//    area in place of its shadow, so no pixel is left see-through.
#include <QColor>
#include <QString>

class QWidget;

namespace orvu {

// Style rule that squares the card's outer edge in the opaque form; part of
// transparent_window_rule() for the dialogs.
extern const char* const OPAQUE_FORM_RULE;

// True while a compositing manager runs (see-through parts show as such).
bool translucent_windows_composited();

// |card| may be null (a pop-up without one): then only the window is filled.
void follow_compositor(QWidget* window, QWidget* card, const QColor& background);

}  // namespace orvu
