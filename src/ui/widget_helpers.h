#pragma once
// Small widget-side helpers shared by the windows: the soft drop shadow of
// cards and dialogs, the magnifier icon of the search boxes, and the label
// half of plot eliding.
#include <QColor>
#include <QIcon>
#include <QFont>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace orvu {

// |text| for a menu entry or a button shown as it is: every "&" doubled, so
// that none is taken as a mnemonic marker (names, panel and translated texts).
QString shown_as_is(const QString& text);

// Puts a drop-shadow effect on |widget| (replacing any earlier effect).
void apply_soft_shadow(QWidget* widget, const QColor& color = QColor(0, 0, 0, 160), qreal blur = 40,
                        qreal y_offset = 14, qreal x_offset = 0);

// A magnifier drawn on a transparent |size| x |size| pixmap.
QIcon make_search_icon(const QColor& color = QColor(QStringLiteral("#8b93a7")), int size = 16);

// The plot's rich text: |lines| HTML-escaped, joined by line breaks, in the
// plot's look (line height 160 %, colour #cbd5e1).
QString plot_rich_text(const QStringList& lines);
// Whether |text| is made by plot_rich_text.
bool is_plot_rich_text(const QString& text);
// The font a plot's lines are drawn in by a label whose font is
// |label_font|: the plot look read the way the label reads it.
QFont plot_drawn_font(const QFont& label_font);
// The width a plot's lines are drawn in by |label|: its text box once it is
// shown (at most its maximum width); before that its maximum width when it
// is positive and below 16000; else 900.
int plot_drawn_width(const QLabel* label);
// The rich text of |text| fitted (ui/text_fit.h) to |max_lines| lines of
// |width| pixels in |font|, a cut last line ending after a whole word in
// "…"; "" when the text has no words.
QString plot_html(const QString& text, const QFont& font, int width, int max_lines = 3);
// Sets |label|'s text to the plot fitted to |max_lines| lines in the font and
// width the label draws it in.
void fit_plot_into(QLabel* label, const QString& text, int max_lines);

// Fits |text| into |max_lines| lines of |label| and sets the result as the
// label's rich text. A label that offers a slot or Q_INVOKABLE
// `set_full_plot(QString)` gets the whole text first (every call, also an
// empty one), so it can show it on hover.
void elide_multiline(QLabel* label, const QString& text, int max_lines = 3);

}  // namespace orvu
