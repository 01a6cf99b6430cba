#pragma once
// Small widget-side helpers shared by the windows: the soft drop shadow of
// cards and dialogs, the magnifier icon of the search boxes, and the label
// half of plot eliding.
#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace orvu {

// |text| for a menu entry or a button shown as it is: every "&" doubled, so
// that none is taken as a mnemonic marker (names, panel and translated texts).
QString shown_as_is(const QString& text);

// Puts a drop-shadow effect on |widget| (replacing any earlier effect).
void _apply_soft_shadow(QWidget* widget, const QColor& color = QColor(0, 0, 0, 160), qreal blur = 40,
                        qreal y_offset = 14, qreal x_offset = 0);

// A magnifier drawn on a transparent |size| x |size| pixmap.
QIcon _make_search_icon(const QColor& color = QColor(QStringLiteral("#8b93a7")), int size = 16);

// Fits |text| into |max_lines| lines of |label| and sets the result as the
// label's rich text. A label that offers a slot or Q_INVOKABLE
// `set_full_plot(QString)` gets the whole text first (every call, also an
// empty one), so it can show it on hover.
void _elide_multiline(QLabel* label, const QString& text, int max_lines = 3);

}  // namespace orvu
