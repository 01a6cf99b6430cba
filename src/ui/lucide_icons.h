#pragma once
// Crisp line icons from short SVG bodies (the open Lucide set and the
// sidebar's icons), and the pill buttons of the empty search page.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QString>

namespace orvu {

// The SVG body of |name|: the module's own icons first, then the sidebar's;
// empty for a name found in neither.
QString lucide_icon_body(const QString& name);
// The whole SVG document for a body in |color| with |stroke| width.
QString lucide_svg_document(const QString& body, const QString& color, double stroke);

// Square transparent picture of round(size x ratio) pixels at that ratio.
QPixmap make_lucide_pixmap(const QString& name, const QString& color = QStringLiteral("#cbd5e1"), int size = 16,
                           double stroke = 2.0, double device_pixel_ratio = 2.0);
QIcon make_lucide_icon(const QString& name, const QString& color = QStringLiteral("#cbd5e1"), int size = 16,
                       double stroke = 2.0, double device_pixel_ratio = 2.0);

// A pill button of the empty search page, optionally with a line icon.
class SuggestChip : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestChip)

public:
    static constexpr int CHIP_H = 36;
    static constexpr int ICON_PX = 15;

    explicit SuggestChip(const QString& text, const QString& icon_name = QString(),
                         const QString& icon_color = QStringLiteral("#93c5fd"), QWidget* parent = nullptr);

    QString chip_text() const { return _chip_text; }

private:
    const QString _chip_text;
};

}  // namespace orvu
