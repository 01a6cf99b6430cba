#pragma once
// The windows through which the remote status channel speaks: the lock
// window of a refused start, the countdown of a shutdown order, and the
// painted badges and card they share with the announcement flyout. Their
// texts are fixed Turkish texts; every server text passes strip_emojis.
#include "core/json_io.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvu {

// How a forced end reaches playback: the application layer supplies these
// (the status windows cannot see the player). Each may be empty.
struct PlaybackShutdownHooks {
    std::function<void()> pause_all;  // pause every media player
    std::function<void()> stop_all;   // stop playback of every window (_stop_playback, then the player)
};
void set_playback_shutdown_hooks(PlaybackShutdownHooks hooks);
const PlaybackShutdownHooks& playback_shutdown_hooks();

// Ends the process at once with the code (exit_process_now); replaceable for tests.
void set_process_end_function(std::function<void(int)> end);
void end_process_now(int code);

// Forced end of a shutdown order: stops playback and closes every top-level
// window, asks the application to quit and ends the process with code 0.
void force_program_end();

// The SVG of the bell (24 x 24, stroked with |stroke|).
QString create_bell_svg(const QString& stroke);

class AppLogoBadge final : public QWidget {
public:
    explicit AppLogoBadge(int size = 42, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap _icon;
};

class AnnouncementBadge final : public QWidget {
public:
    explicit AnnouncementBadge(int size = 42, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The frameless 440-px card the three windows share.
struct StatusCard {
    QFrame* card = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QPushButton* close_btn = nullptr;
    QVBoxLayout* body = nullptr;        // rows between the divider and the buttons
    QHBoxLayout* buttons = nullptr;     // aligned right
};
StatusCard build_status_card(QWidget* window, const QString& card_name, const QString& border_rgba, QWidget* badge,
                             const QString& title, const QString& subtitle, const QString& subtitle_color);
// The message label of a card body (wrapped, 13 px, "#94a3b8", plain text).
QLabel* make_status_message(const QString& text, QWidget* parent);
// The red action button.
QPushButton* make_red_button(const QString& text, QWidget* parent);

class MaintenanceLockDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaintenanceLockDialog)

public:
    explicit MaintenanceLockDialog(const ordered_json& data, QWidget* parent = nullptr);

    QPushButton* action_btn() const { return _action; }
    QPushButton* close_btn() const { return _card.close_btn; }
    QString title_text() const;
    QString message_text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void _end_program();

    ordered_json _data;
    StatusCard _card;
    QLabel* _message = nullptr;
    QPushButton* _action = nullptr;
    QPoint _drag_pos;
};

class ShutdownCountdownDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShutdownCountdownDialog)

public:
    explicit ShutdownCountdownDialog(const ordered_json& info, QWidget* parent = nullptr);

    // The whole seconds a countdown value gives: a number truncated, a text of
    // digits read; 0 or less, and anything unreadable, give 10.
    static int countdown_seconds(const ordered_json& value);

    // The seconds still to count, and their text in the window.
    int seconds_left() const { return _countdown_remaining; }
    QString seconds_text() const;
    // The countdown's timer runs (one tick a tick_interval_ms()).
    bool ticking() const { return _timer.isActive(); }
    int tick_interval_ms() const { return _timer.interval(); }
    // Test seam: the timer stops, so that a test drives the ticks itself.
    void stop_ticking_for_tests() { _timer.stop(); }
    QPushButton* action_btn() const { return _action; }
    QPushButton* close_btn() const { return _card.close_btn; }
    // One countdown step (the timer's tick).
    void tick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ordered_json _data;
    int _countdown_remaining = 10;
    QTimer _timer;
    QLabel* _t_sec = nullptr;
    StatusCard _card;
    QPushButton* _action = nullptr;
    QPoint _drag_pos;
};

}  // namespace orvu
