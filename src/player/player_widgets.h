#pragma once
// The player's widgets: the page and its overlay windows (video_page.h,
// overlay_windows.h), the header's back button and the small painted
// controls of the control bar.
#include "player/overlay_windows.h"
#include "player/video_page.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace orvu {

// A painted icon button of the overlay bars with its glass tip (shown above).
class PlayerIconButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayerIconButton)

public:
    PlayerIconButton(const QString& glyph, const QString& tip_text, int size, QWidget* parent = nullptr);

    QString glyph;
    QString tip_text;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hover = false;
};

// 38 x 38 back button of the player's header bar.
class VectorBackButton final : public PlayerIconButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VectorBackButton)

public:
    explicit VectorBackButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A horizontal bar holding a value from 0 to 1 (volume, seek position).
class PlayerValueBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayerValueBar)

public:
    explicit PlayerValueBar(QWidget* parent = nullptr);

    double value() const { return _value; }
    void set_value(double v);
    // The seek bar's duration in ms; 0 means none.
    qint64 duration_ms() const { return _duration_ms; }
    void set_duration(qint64 ms) { _duration_ms = ms; }

Q_SIGNALS:
    void value_changed(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void _set_from_x(int x);

    double _value = 0.0;
    qint64 _duration_ms = 0;
};

}  // namespace orvu
