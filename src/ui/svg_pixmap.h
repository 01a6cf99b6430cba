#pragma once
// Pixmaps drawn from inline SVG text: the live guide card's icons and the
// hero's stopwatch.
#include <QPixmap>
#include <QString>

namespace orvu {

// A transparent |size| x |size| pixmap with |svg| rendered into all of it.
QPixmap make_svg_icon_pixmap(const char* svg, int size = 16);
QPixmap make_svg_icon_pixmap(const QString& svg, int size = 16);
// The stopwatch of the hero's progress pill in |color| (timer_svg_text).
QPixmap make_timer_pixmap(const QString& color = QStringLiteral("#f1f5f9"), int size = 16);

}  // namespace orvu
