#pragma once
// The start-up splash: a dark rounded card with a soft shadow, the brand logo
// in its exact centre, a thin track under it along which a blue-to-cyan beam
// sweeps, and a grey status line. It does its own DPI scaling (Qt's is off in
// this program), renders its shadow once, caches the scaled logo for the
// process and repaints only the track's rectangle every 16 ms.
#include "ui/reveal_gate.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QPropertyAnimation;

namespace orvu {

// Scale factor from the primary screen: 1.0 when Qt already scales (device
// pixel ratio >= 1.05) or without a screen; else logical DPI / 96 in quarter
// steps (halves to even), between 1.0 and 3.0.
double splash_scale();
double splash_scale_for(double logical_dpi, double device_pixel_ratio);

// "logo.png" in assets/ of the install directory, else beside the program; empty when none.
QString splash_logo_path();
// The trimmed, scaled logo |width| logical pixels wide, cached per (width, dpr); none without a file.
std::optional<QPixmap> splash_logo_pixmap(int width, double dpr = 1.0);
// Appends "SPLASH: " + |message| to debug_crash.log; failures ignored.
void splash_log(const QString& message);

// The pixels a text really covers: (left, top, right, bottom) relative to the
// drawing origin and the baseline (top negative above the baseline).
struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};
InkBox splash_ink_box(const QString& text, const QFont& font);
// The status font at |pixel_size| (18k rounded, halves to even) for scale |k|.
QFont splash_status_font(double k);

// Everything the splash lays out, in window coordinates.
struct SplashLayout {
    int card_w = 0, card_h = 0, margin = 0;
    QRect logo_rect, bar_rect, bar_dirty;
    double beam_len = 0;
    int text_x = 0, text_baseline = 0;
    QSize window_size() const { return {card_w + 2 * margin, card_h + 2 * margin}; }
};
// |logo_size| the logo's logical size, or empty without a logo; |ink| from splash_ink_box.
SplashLayout compute_splash_layout(double k, QSize logo_size, const InkBox& ink);
// Beam left x for elapsed seconds |t| (half linear, half smoothstep, period 1.7 s).
double splash_beam_x(const QRect& bar, double beam_len, double t);

// Runs |action| from the event loop once the current handler has returned.
// The fade-out's finished handler runs inside Qt's animation tick: a step
// run from there (the account dialog's own event loop, the login window)
// leaves Qt's 16 ms animation timer ticking for as long as the program
// stays, with nothing animating. Without an application object it runs at
// once.
void run_after_the_tick(std::function<void()> action);

class UpdateSplash final : public QWidget, public RevealSplash {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateSplash)

public:
    explicit UpdateSplash(QWidget* parent = nullptr);
    ~UpdateSplash() override;

    void start_fade_in();
    void set_status(const QString& text);
    QString status_text() const { return _status_text; }
    // Fades out from the current opacity, closes, then calls |on_closed|
    // from the event loop, after the fade's finished handler has returned
    // (run_after_the_tick).
    void smooth_close(std::function<void()> on_closed) override;
    void smooth_close() { smooth_close(std::function<void()>()); }
    bool is_closing() const { return _closing; }

    double scale() const { return _k; }
    const SplashLayout& layout_info() const { return _layout; }
    bool has_logo() const { return _logo.has_value(); }
    QFont status_font() const { return _font; }
    bool repaint_timer_active() const { return anim_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _compute_layout();
    void _build_shadow_pixmap(double dpr);
    void _paint_glow(class QPainter& p);
    void _paint_bar(class QPainter& p);

    double _k = 1.0;
    QString _status_text;
    QElapsedTimer _t0;
    std::optional<QPixmap> _logo;
    QFont _font;
    std::optional<QPixmap> _shadow_pm;
    SplashLayout _layout;
    QPointer<QPropertyAnimation> anim_in;
    QPointer<QPropertyAnimation> anim_out;
    QTimer anim_timer;
    bool _closing = false;
};

}  // namespace orvu
