#pragma once
// The sidebar's painted icon buttons and its thin divider.
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace orvu {

// The outline of an icon key (24-unit grid, stroke only), or an empty text
// for a key the table does not know.
QString sidebar_icon_svg(const QString& icon_type);

// White mask of an icon, 24 x 24 logical px at |dpr| (rounded to 2 decimals),
// cached for the whole process. A null image for an unknown key.
QImage sidebar_icon_mask(const QString& icon_type, double dpr);
// Number of masks rendered so far (each key and pixel ratio once).
int sidebar_icon_mask_renders();

// |a| blended toward |b| by |t| (clamped to 0..1), channels rounded, opaque.
QColor blend_color(const QColor& a, const QColor& b, double t);

class VectorSidebarButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VectorSidebarButton)

public:
    static constexpr int BTN_W = 71;
    static constexpr int BTN_H = 56;
    static constexpr int ANIM_MS = 200;
    static constexpr int ICON_PX = 24;
    static constexpr double STROKE = 2.0;
    static const QColor C_INACTIVE;  // #6b7280
    static const QColor C_HOVER;     // #e5e7eb
    static const QColor C_ACTIVE;    // #ffffff
    static const QColor ACCENT;      // #3D7BFF
    static const QColor SIDEBAR_BG;  // the application background

    VectorSidebarButton(const QString& icon_type, const QString& tip_text, QWidget* parent = nullptr);

    QString icon_type() const { return _icon_type; }
    // The glass tooltip's text, shown to the right while the pointer is over it.
    QString tip_text() const { return _tip_text; }
    void set_tip_text(const QString& text) { _tip_text = text; }

    double hover_progress() const { return _hover; }
    double check_progress() const { return _check; }
    // Colour of the icon for the given progress values.
    static QColor icon_color(double hover, double check);
    // Alpha of the hover glow for the given progress values.
    static int glow_alpha(double hover, double check);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static void _animate(QVariantAnimation& anim, double from, double to);

    QString _icon_type;
    QString _tip_text;

    double _hover = 0.0;
    double _check = 0.0;
    QVariantAnimation _hover_anim;
    QVariantAnimation _check_anim;
};

class SidebarDivider final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarDivider)

public:
    explicit SidebarDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvu
