#pragma once
// The painted pieces of the film detail pop-up: section heading, text block,
// credit row, title block, badge row, the round-cornered buttons (play,
// favourite, close), the bottom fade of the scrolling body and the card with
// its banner and the banner's cross-fade.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QTextDocument>
#include <QVector>
#include <QWidget>

class QVariantAnimation;

namespace orvu {

namespace modal {

inline const QColor CARD_BG{0x12, 0x16, 0x1f};
inline const QColor CARD_BORDER{255, 255, 255, 20};
inline constexpr int CARD_RADIUS = 16;
inline constexpr int BADGE_H = 28;
inline constexpr int BTN_H = 46;
inline const QColor TEXT_PLOT{0xcb, 0xd5, 0xe1};
inline const QColor TEXT_HEAD{0xf1, 0xf5, 0xf9};
inline const QColor TEXT_MUTED{0x94, 0xa3, 0xb8};
inline const QColor TEXT_CREDIT{0xe2, 0xe8, 0xf0};
inline const QColor GOLD{0xfa, 0xcc, 0x15};
inline const QColor HEART_ON{0xfb, 0x71, 0x85};
inline constexpr int XFADE_MS = 240;

// What the pop-up's buttons ask of their owner.
class ButtonOwner {
public:
    virtual ~ButtonOwner() = default;
    // Clicks count only while this is true.
    virtual bool accepting_clicks() const = 0;
    // Moves the focus from |button| to the next (or previous) button; true.
    virtual bool cycle_focus(QWidget* button, bool forward) = 0;
};

class Heading final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Heading)

public:
    explicit Heading(QString text, QWidget* parent = nullptr);
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

class TextBlock final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextBlock)

public:
    TextBlock(double px, QColor color, int weight, int line_height_pct, QWidget* parent = nullptr);

    // |color| invalid: keep the current colour.
    void set_text(const QString& text, const QColor& color = QColor());
    QString text() const { return _text; }
    QColor color() const { return _color; }
    // Pixels from the top to the first line's baseline (0 without a line).
    double first_baseline() const;
    // Lays the text out at max(20, w) and fixes the widget to that; the height.
    int fit_width(int w);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _apply_format();

    QTextDocument _doc;
    QString _text;
    QColor _color;
    int _line_height;
    int _last_width = -1;
};

class CreditRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreditRow)

public:
    static constexpr int LABEL_W = 104;

    explicit CreditRow(QString label, QWidget* parent = nullptr);

    void set_value(const QString& text);
    QString value_text() const;
    void set_top_pad(int px) { _top = px; }
    int top_pad() const { return _top; }
    int fit_width(int w);
    TextBlock* value() const { return _value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    TextBlock* _value;
    int _top = 0;
};

class TitleBlock final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TitleBlock)

public:
    explicit TitleBlock(QWidget* parent = nullptr);

    // 32 px up to 30 characters, 28 up to 48, else 24.
    static int font_px(const QString& title);
    void set_title(const QString& title, int width);
    QStringList lines() const { return _lines; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont _font;
    QStringList _lines;
    int _line_h = 0;
};

struct Badge {
    QString kind;  // "rating", "year", "duration", "quality", "genre"
    QString text;
};

class BadgeRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BadgeRow)

public:
    static constexpr int GAP = 8;
    static constexpr int PAD_BOTTOM = 20;

    explicit BadgeRow(QWidget* parent = nullptr);

    void set_badges(const QVector<Badge>& badges);
    void relayout(int width);

    struct Box {
        Badge badge;
        QRectF rect;
        QString shown;  // the text as drawn (elided when cut)
    };
    const QVector<Box>& boxes() const { return _boxes; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<Badge> _badges;
    QVector<Box> _boxes;
};

class RoundButtonBase : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundButtonBase)

public:
    RoundButtonBase(ButtonOwner* owner, double radius, QWidget* parent = nullptr);

    bool hovered() const { return _hover; }
    bool pressed() const { return _pressed; }
    bool focus_ring() const { return _ring; }
    // Emits clicked when the owner accepts clicks.
    void fire();

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paint_focus_ring(QPainter& p) const;

    ButtonOwner* _owner;
    double _radius;
    bool _hover = false;
    bool _pressed = false;
    bool _ring = false;
};

class ActionButton final : public RoundButtonBase {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionButton)

public:
    ActionButton(QString kind, const QString& text, ButtonOwner* owner, QWidget* parent = nullptr);

    void set_text(const QString& text);
    QString text() const { return _text; }
    void set_favorite(bool fav);
    bool is_favorite() const { return _fav; }
    QString kind() const { return _kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _kind;
    QString _text;
    bool _fav = false;
};

class CloseButton final : public RoundButtonBase {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseButton)

public:
    explicit CloseButton(ButtonOwner* owner, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ScrollFade final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollFade)

public:
    static constexpr int FADE_H = 44;

    explicit ScrollFade(QWidget* parent = nullptr);
    void set_active(bool on);
    bool active() const { return _active; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _active = false;
};

class ModalCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalCard)

public:
    explicit ModalCard(QWidget* parent = nullptr);

    bool has_banner() const { return !_current.isNull(); }
    void reset_banner();
    void set_banner(const QPixmap& picture, bool animate = true);
    bool cross_fading() const;
    double cross_fade_value() const { return _xfade_value; }
    QPixmap current_banner() const { return _current; }

    ScrollFade* fade() const { return _fade; }
    int banner_h() const { return _banner_h; }
    void set_banner_h(int height) { _banner_h = height; }
    // Kept above the bottom fade (the close button).
    QWidget* top_child() const { return _top_child; }
    void set_top_child(QWidget* child) { _top_child = child; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ScrollFade* _fade = nullptr;
    int _banner_h = 360;
    QWidget* _top_child = nullptr;
    QPixmap _current;
    QPixmap _previous;
    double _xfade_value = 1.0;
    QVariantAnimation* _xfade = nullptr;
    QPixmap _cover;
    QString _cover_key;
};

}  // namespace modal

}  // namespace orvu
