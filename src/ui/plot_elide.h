#pragma once
// Plot eliding, measuring part: the font and width to measure with and the
// rich text cut to a number of lines (the label part, _elide_multiline, is in
// widget_helpers.h).
#include <QFont>
#include <QString>

namespace orvu {

// The font to measure with: |label_font|, or the substitute (the style sheet's
// family list at 15 px) when it has no pixel size and a point size of 8 or less.
QFont _elide_measure_font(const QFont& label_font);
// The width to measure against: |maximum_width| when 0 < it < 16000, else
// |current_width|, else 900.
int _elide_measure_width(int maximum_width, int current_width);
// The rich text of |text| cut greedily to |max_lines| lines of |width| pixels
// in |font|, with "..." on a cut last line; "" when the text has no words.
QString _elide_plot_html(const QString& text, const QFont& font, int width, int max_lines = 3);

}  // namespace orvu
