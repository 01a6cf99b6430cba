#pragma once
// The settings window's painted controls: the header gear badge, the
// navigation entry, the account avatar and status badge, the tile icon, the
// on/off switch and the segmented option row. They read and write no
// settings; the window connects their signals to the store.
#include "settings/settings_logic.h"

#include <QPushButton>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <map>
#include <utility>

namespace orvu {

// The font family list of the painted labels; the first installed one is used.
QFont settings_ui_font(double point_size, int weight = -1);

class SettingsHeaderBadge final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsHeaderBadge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SettingsNavButton final : public QPushButton {
    Q_OBJECT
public:
    // |icon_type|: "general", "subtitles", "audio", "player", "playback",
    // "parental", "account", "cache", "about" or "logout".
    explicit SettingsNavButton(const QString& icon_type = QStringLiteral("general"), const QString& text = QString(),
                               QWidget* parent = nullptr);
    void set_active(bool active);
    void set_text(const QString& text);
    bool is_active() const { return _is_active; }
    QString btn_text() const { return _btn_text; }
    QString icon_type() const { return _icon_type; }
    // The label as painted: whole when it fits its box, else ended in "…".
    QString shown_text() const;
    // Width of the label's box, right of the icon.
    int text_room() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont label_font(bool hovered) const;

    QString _icon_type;
    QString _btn_text;
    bool _is_active = false;
};

class ModernProfileAvatar final : public QWidget {
    Q_OBJECT
public:
    explicit ModernProfileAvatar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ModernStatusBadge final : public QWidget {
    Q_OBJECT
public:
    explicit ModernStatusBadge(bool is_active = true, const QString& text = QStringLiteral("Aktif / Geçerli"),
                               QWidget* parent = nullptr);
    // Green when active, else red.
    void set_status(bool is_active, const QString& text);
    // The account page's look: green, amber or red.
    void set_look(const AccountStatusLook& look);
    bool is_active() const { return _tone == AccountTone::Good; }
    AccountTone tone() const { return _tone; }
    QString text() const { return _text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AccountTone _tone;
    QString _text;
};

class ModernSpecIcon final : public QWidget {
    Q_OBJECT
public:
    // "engine", "protocol", "latency", "rocket", "calendar", "devices",
    // "server", "shield", "storage"; another type paints the frame alone.
    explicit ModernSpecIcon(const QString& icon_type = QStringLiteral("engine"), QWidget* parent = nullptr);
    QString icon_type() const { return _icon_type; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _icon_type;
};

class ModernSwitchButton final : public QWidget {
    Q_OBJECT
public:
    explicit ModernSwitchButton(bool state = false, QWidget* parent = nullptr);
    bool isChecked() const { return _checked; }
    // Stores, repaints and emits toggled only when |value| differs.
    void setChecked(bool value);

Q_SIGNALS:
    void toggled(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Tab reaches the switch; Space or Return flips it.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool _checked;
};

class ModernSegmentedControl final : public QWidget {
    Q_OBJECT
public:
    // |current_val| invalid: the first option's value.
    explicit ModernSegmentedControl(const SettingOptions& options, const QVariant& current_val = QVariant(),
                                    QWidget* parent = nullptr);
    QVariant current_val() const { return _current_val; }
    const SettingOptions& options() const { return _options; }
    // The segment buttons in option order.
    const QVector<QPushButton*>& buttons() const { return _buttons; }
    // Index of the highlighted segment; -1 when none matches.
    int selected_index() const { return matching_option(_options, _current_val); }

    static const QString& selected_style();
    static const QString& unselected_style();

Q_SIGNALS:
    // The chosen value, typed as in the options (whole number or text).
    void selection_changed(const QVariant& value);

protected:
    // Return or Enter on a segment chooses it (Space does as on any button).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _on_clicked(int index);
    void _restyle();

    SettingOptions _options;
    QVariant _current_val;
    QVector<QPushButton*> _buttons;
};

// Paints the navigation glyph of |icon_type| around |centre| with |pen_color|.
void paint_nav_icon(QPainter& p, const QString& icon_type, const QPointF& centre, const QColor& pen_color);

}  // namespace orvu
