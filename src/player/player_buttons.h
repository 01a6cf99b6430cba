#pragma once
// The player's painted buttons: fixed-size push buttons that draw their own
// disc and line glyph (antialiased paths) and show their tip above them in
// the shared glass tooltip. The header's back button and every button of
// the control bar are one of these six.
#include <QPushButton>
#include <QString>

class QPainter;

namespace orvu {

// What the six buttons share: fixed size, pointing hand, no focus of Qt's
// own (the bars are windows that never take it), a hover flag that repaints
// on enter and leave, the tip text that the host may rewrite at any time, and
// the keyboard's ring that the bars' own keyboard (control_bar.h) puts on
// one of them.
class PlayerPaintedButton : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayerPaintedButton)

public:
    PlayerPaintedButton(int size, const QString& tip, QWidget* parent);

    // The glass tooltip's text, shown above the button while the pointer is over it.
    QString tip_text() const { return _tip_text; }
    void set_tip_text(const QString& text) { _tip_text = text; }
    bool is_hovered() const { return _hovered; }

    // The keyboard is on this button: the blue focus ring round its disc and
    // its tip above it, as a pointer over it shows the tip.
    void set_keyboard_ring(bool on);
    bool has_keyboard_ring() const { return _ring; }
    // Takes the tip away now (the button opens a menu over it).
    void hide_tip();

protected:
    // Each button's paintEvent ends with this: the ring while it is set.
    void paint_keyboard_ring(QPainter& p) const;
    // Whether entering the button shows the tip (default: a tip is set).
    virtual bool tip_allowed() const { return !_tip_text.isEmpty(); }
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _show_tip();  // its tip, where it has one to show
    QString _tip_text;
    bool _hovered = false;
    bool _tip_shown = false;
    bool _ring = false;
};

// 40 x 40 line-icon button: "subtitle", "audio", "fullscreen",
// "exit_fullscreen", "restart", "aspect_ratio", "speed". The speed button
// shows the rate instead of its gauge once a rate other than 1 is set.
class PremiumIconButton final : public PlayerPaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PremiumIconButton)

public:
    explicit PremiumIconButton(const QString& icon_type = QStringLiteral("subtitle"), const QString& tooltip = QString(),
                               QWidget* parent = nullptr);

    QString icon_type() const { return _icon_type; }
    // Stores the kind of glyph and repaints.
    void set_icon_type(const QString& icon_type);
    double playback_rate() const { return _playback_rate; }
    // Stores the rate, sets the tip ("Oynatma Hızı (1.5x)") and repaints.
    void set_playback_rate(double rate);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _icon_type;
    double _playback_rate = 1.0;
};

// 42 x 42 circular arrow with the seconds in its middle.
class PremiumSkipButton final : public PlayerPaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PremiumSkipButton)

public:
    explicit PremiumSkipButton(int seconds = 10, bool is_forward = true, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _seconds;
    bool _is_forward;
};

// 40 x 40 previous/next episode button; a disabled one shows no tip and no
// hover look.
class PremiumEpisodeNavButton final : public PlayerPaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PremiumEpisodeNavButton)

public:
    explicit PremiumEpisodeNavButton(bool is_next = true, QWidget* parent = nullptr);

    void set_tooltip_text(const QString& text) { set_tip_text(text); }

protected:
    bool tip_allowed() const override { return isEnabled() && !tip_text().isEmpty(); }
    void paintEvent(QPaintEvent* event) override;

private:
    bool _is_next;
};

// 50 x 50 play/pause disc.
class VectorPlayButton final : public PlayerPaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VectorPlayButton)

public:
    explicit VectorPlayButton(QWidget* parent = nullptr);

    bool is_playing() const { return _is_playing; }
    void set_playing(bool playing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _is_playing = true;
};

// 38 x 38 back arrow of the header bar.
class VectorBackButton final : public PlayerPaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VectorBackButton)

public:
    explicit VectorBackButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// 40 x 40 speaker with its waves, or a red cross when muted.
class VectorVolumeButton final : public PlayerPaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VectorVolumeButton)

public:
    explicit VectorVolumeButton(QWidget* parent = nullptr);

    bool is_muted() const { return _is_muted; }
    double volume_level() const { return _volume_level; }
    void set_muted(bool muted);
    // Also sets the muted flag to (level <= 0.001).
    void set_volume_level(double level);
    // The glyph drawn: 0 waves, 1, 2, or -1 for the muted cross.
    int wave_count() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _is_muted = false;
    double _volume_level = 0.8;
};

}  // namespace orvu
