#pragma once
// Fitting a painted text into lines of a given width: greedy word wrap and
// eliding with "…" at the end, on any measure of a text's width (the font's
// in the painters, a fixed one in tests). Qt Core only; no fonts, no widgets.
#include <QString>
#include <QStringList>

#include <functional>

namespace orvu {

// The width of a text in pixels.
using TextMeasure = std::function<double(const QString&)>;

// The ellipsis that ends a cut line.
inline constexpr char16_t ELLIPSIS = 0x2026;

// |text| when it fits |width|; else its longest start of whole characters
// (grapheme clusters: an emoji or a letter with its marks is never split),
// blanks at its end dropped, followed by "…", that fits; "…" alone when no
// character fits beside it, and the empty text when not even "…" fits.
QString elide_right(const QString& text, double width, const TextMeasure& measure);

// At most |line_limit| lines, each at most |width| wide. Words (split at
// runs of white space, line breaks included) fill the lines greedily; a word
// wider than a whole line stands on a line of its own, cut with "…"; when
// words are left over after the last line, that line ends cut with "…" (the
// last line and the rest, elided). A line that is not cut never ends in
// "…" unless the text itself does. Empty text, a width below 1 or a limit
// below 1 give no lines.
QStringList wrap_and_elide(const QString& text, double width, int line_limit, const TextMeasure& measure);

// How many lines of |line_height| fit a box |box_height| high, at most
// |line_limit| and at least 1 (one line is always tried: a box too low for
// it still shows the text's middle band rather than nothing).
int lines_that_fit(double box_height, double line_height, int line_limit);

}  // namespace orvu
