#pragma once
// What the applier shows while it works, without widgets: the view the
// progress window implements, the rules of its bar (smoothing, the share of a
// stage) and its texts. Qt Core only, so the applier's work links no widgets.
#include <QString>

namespace orvu {

// The progress window's states.
inline constexpr int UPDATE_STATE_RUNNING = 0;
inline constexpr int UPDATE_STATE_DONE = 1;
inline constexpr int UPDATE_STATE_FAILED = 2;

// The operations of the progress window the applier's steps use.
class UpdateProgressView {
public:
    virtual ~UpdateProgressView() = default;
    virtual void SetTitle(const QString& text) = 0;
    virtual void SetSub(const QString& text) = 0;
    virtual void SetStatus(const QString& text) = 0;
    virtual void SetSizeText(const QString& text) = 0;
    // Ends the indeterminate look; |percent| is clamped to 0..100.
    virtual void SetProgress(double percent) = 0;
    // UPDATE_STATE_*; the done state also fills the bar.
    virtual void SetState(int state) = 0;
    // Handles the window's pending events once.
    virtual void Pump() = 0;
    // Keeps handling events, every 10 ms, for |ms| milliseconds.
    virtual void PumpFor(int ms) = 0;
};

// One tick (16 ms) of the shown percentage toward the target: a gap under
// 0.04 closes at once, otherwise 14 % of it closes.
double smooth_progress_step(double shown, double target);

// The bar's position when |done| of |total| bytes of a stage that spans
// |p0|..|p1| are through (total taken as at least 1, done as at most total).
double stage_progress(double p0, double p1, qint64 done, qint64 total);

// "3.4 MB": bytes / 1,048,576, no decimals from 10 up, else one, a point as the mark.
QString update_size_mb(qint64 bytes);
// "<done> / <total>", as "3.4 MB / 24 MB".
QString update_size_text(qint64 done, qint64 total);

// The icon the progress window shows for the install folder |install_dir|:
// "assets/icon.ico", "assets/icon.png", then the same names in the folder
// itself; "" when none exists.
QString update_icon_path(const QString& install_dir);

}  // namespace orvu
