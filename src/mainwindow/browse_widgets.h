#pragma once
// The labels the browse page's parts build their headers from (icons, the
// search glass, plain-text labels). The category row painter is in
// category_row_delegate.h, the connection badge in connection_status.h, the
// details pane's rating badge and the live guide's progress bar in
// details_widgets.h.
#include <QLabel>
#include <QWidget>

namespace orvu {

// The pause after the last key in the search box or the in-category box
// before what was typed runs.
inline constexpr int TYPING_PAUSE_MS = 180;

// A label drawing the guide's SVG icon |svg| at |px| pixels.
QLabel* icon_label(const char* svg, int px, QWidget* parent);
// A label drawing the search glass of |size| pixels in |color|.
QLabel* search_icon_label(int size, const QColor& color, QWidget* parent);
// A plain-text label with |style|: these labels show panel names and the
// user's own query; the few that are rich set it themselves and escape what
// they show.
QLabel* styled_label(const QString& text, const QString& style, QWidget* parent);

}  // namespace orvu
