#pragma once
// The one way a text is fitted into lines of a given width, for painted
// titles and plots and for rich-text labels alike: QTextLayout breaks the
// lines in the font the text is drawn in (at blanks, or inside a word too
// long for a line, never inside a grapheme cluster: a letter with its marks
// or an emoji with its modifiers stays whole), and QFontMetricsF::elidedText
// ends a cut last line in "…". GUI thread (it measures with fonts).
#include <QFont>
#include <QString>
#include <QStringList>

namespace orvu {

// The ellipsis that ends a cut line.
inline constexpr char16_t ELLIPSIS = 0x2026;

// Where the last line of a cut text may end before its ellipsis.
enum class TextCut {
    Anywhere,   // after any grapheme cluster: "Yüzüklerin Efe…"
    AtWordEnd,  // after a whole word, when the line keeps one: "Yüzüklerin…"
};

// The lines of a fitted text; |cut| when some of the text is left out (the
// last line then ends in the ellipsis).
struct FittedText {
    QStringList lines;
    bool cut = false;
};

// At most |line_limit| lines of |text| in |font|, each at most |width| wide.
// Runs of white space (line breaks included) count as one blank; lines are
// filled greedily and broken at blanks, a word wider than a line is broken
// where the line ends. When text is left over after the last line, that line
// takes the rest and is elided at the right, blanks before the ellipsis
// dropped. A line that is not cut never ends in "…" unless the text does.
// Empty text, a width below 8 px or a limit below 1 give no lines; a line too
// narrow for even the ellipsis gives none either. The cost is bounded by what
// the lines can show, however long |text| is.
FittedText fit_text(const QString& text, const QFont& font, double width, int line_limit,
                    TextCut cut = TextCut::Anywhere);

// The lines alone (fit_text's).
QStringList fit_lines(const QString& text, const QFont& font, double width, int line_limit,
                      TextCut cut = TextCut::Anywhere);

// One line: |text| when it fits |width|, else its longest start of whole
// grapheme clusters followed by "…" that fits (blanks before the "…"
// dropped); "" when not even "…" fits.
QString elide_line(const QString& text, const QFont& font, double width);

// How many lines of |line_height| fit a box |box_height| high, at most
// |line_limit| and at least 1 (one line is always tried: a box too low for
// it still shows the text's middle band rather than nothing).
int lines_that_fit(double box_height, double line_height, int line_limit);

}  // namespace orvu
