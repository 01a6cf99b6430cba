#pragma once
// The windows that float over the player page: the frosted header and control
// bars (frameless translucent tool windows owned by the main window) and the
// on-screen toast (owned by the page), plus the pure placement rules.
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QFrame>
#include <utility>
#include <vector>

namespace orvu {

// ---- placement (pure) ------------------------------------------------------------

constexpr int HUD_HEADER_H = 76;
constexpr int HUD_CONTROL_OFFSET = 104;  // the control bar's top edge above the page's bottom
constexpr int TOAST_H = 42;
constexpr int TOAST_TOP_OFFSET = 65;

// Screen rectangles of the two bars for a page at |origin| (global) of |size|.
QRect header_bar_geometry(const QPoint& origin, const QSize& page);
QRect control_bar_geometry(const QPoint& origin, const QSize& page, int bar_height);
// Top-left of a toast of |toast_width| centred on the page (half difference
// truncated toward zero), 65 px below its top.
QPoint toast_position(const QPoint& origin, const QSize& page, int toast_width);
// The toast's width for a text of |text_advance| px.
int toast_width_for(int text_advance);

// Alpha stops of a bar's vertical black shade, top (0.0) to bottom (1.0).
std::vector<std::pair<double, int>> hud_gradient_stops(bool is_bottom);

// Makes |window|, a tool window over the video, see-through and passive: a
// translucent background without the system's, shown without activation,
// never taking the focus; with |click_through| the mouse passes through too.
void make_overlay_window(QWidget* window, bool click_through);

// ---- FrostedHUDBar ---------------------------------------------------------------------

// A frameless, translucent top-level tool window over the video that never
// takes the focus; darkest at the outer edge of the video.
class FrostedHUDBar final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrostedHUDBar)

public:
    explicit FrostedHUDBar(bool is_bottom = true, QWidget* parent = nullptr);
    bool is_bottom() const { return _is_bottom; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _is_bottom;
};

// ---- PlayerOsdToast ---------------------------------------------------------------------

// The click-through capsule that shows a short message over the player page
// for 2000 ms; a new message replaces the shown one and restarts the time.
// A notice (show_notice) stays until it is cleared: a short message shows
// over it for its time, and the notice comes back after it. A waiting notice
// (show_waiting) is a notice with a turning spinner before its text.
class PlayerOsdToast final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayerOsdToast)

public:
    static constexpr int SHOW_MS = 2000;
    static constexpr int TOP_OFFSET = TOAST_TOP_OFFSET;

    // |page| is the widget the toast centres itself on (its owner).
    explicit PlayerOsdToast(QWidget* page);

    void show_message(const QString& text);
    void show_toast(const QString& text) { show_message(text); }
    QString text() const { return _text; }
    void show_notice(const QString& text);
    void clear_notice();
    QString notice() const { return _notice; }
    // The waiting state: a notice with a spinner; cleared by clear_waiting
    // (or replaced by another notice).
    void show_waiting(const QString& text);
    void clear_waiting();
    bool waiting() const { return _waiting; }
    // Places a visible toast again over its page.
    void reposition();
    // Test seam: the display time.
    void set_show_ms_for_tests(int ms) { _hide_timer.setInterval(ms); }
    bool hide_pending() const { return _hide_timer.isActive(); }
    // The notice again after a page that was hidden is shown.
    void restore_notice();

    static QFont toast_font();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _show_text(const QString& text, bool spinner = false);
    void _on_hide_time();

    // The spinner's room before the text: 16 px of spokes and a 10 px gap.
    static constexpr int SPIN_ROOM = 16 + 10;

    QString _text;
    int _text_w = 0;  // |_text|'s advance in |_font|, measured when it is shown
    QString _notice;
    bool _waiting = false;   // the notice is the waiting state
    bool _spinner = false;   // the text shown now has the spinner
    int _spin_step = 0;
    QFont _font;
    QTimer _hide_timer;
    QTimer _spin_timer;
};

}  // namespace orvu
