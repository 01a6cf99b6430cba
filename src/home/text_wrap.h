#pragma once
// Word wrap for painted text: at most |max_lines| lines of |width| pixels,
// the last one ending in an ellipsis when words are left over. GUI thread
// (it measures with the given font metrics). Its cost is bounded by what
// |max_lines| lines of |width| can show, however long |text| is.
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

namespace orvu {

QStringList wrap_text(const QString& text, const QFontMetricsF& metrics, double width, int max_lines);

}  // namespace orvu
