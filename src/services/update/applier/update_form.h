#pragma once
// The applier's progress window: a small frameless, always-on-top window it
// paints itself (logo tile with a spinner, title, subtitle, status line with
// a pulsing dot, percentage, a smoothed bar, size text and hint) in three
// colour sets: running (blue), done (green), failed (red).
#include "services/update/applier/update_progress.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

class QPainter;

namespace orvu {

// Why no progress window can be shown here ("" when one can): no display, or
// a display that does not answer. Asked before any QApplication exists, so
// Qt never aborts for want of one; may set QT_QPA_PLATFORM for Wayland.
QString update_gui_unavailable_reason();

class OrvuUpdateForm final : public QWidget, public UpdateProgressView {
public:
    static constexpr int WIDTH = 460;
    static constexpr int HEIGHT = 196;
    static constexpr int TICK_MS = 16;

    explicit OrvuUpdateForm(QWidget* parent = nullptr);

    // The window icon and the logo in the tile (the image nearest 64 x 64);
    // a missing or unreadable file leaves no logo.
    void SetLogo(const QString& path);
    void SetTitle(const QString& text) override;
    void SetSub(const QString& text) override;
    void SetStatus(const QString& text) override;
    void SetSizeText(const QString& text) override;
    void SetProgress(double percent) override;
    void SetState(int state) override;
    void Pump() override;
    void PumpFor(int ms) override;

    QString title() const { return _title; }
    QString sub() const { return _sub; }
    QString status() const { return _status; }
    QString size_text() const { return _size_text; }
    double target() const { return _target; }
    double shown() const { return _shown; }
    bool indeterminate() const { return _indeterminate; }
    int state() const { return _state; }
    bool has_logo() const { return !_logo.isNull(); }
    QPixmap logo() const { return _logo; }
    bool translucent() const { return _translucent; }

    // One tick of the smoothing timer: the shown percentage moves, the window repaints.
    void tick();
    // Seconds since the window was made, which drive the spinner, the pulse
    // and the shimmer; tests give a fixed time.
    void set_clock(std::function<double()> seconds);
    // Draws the whole window at time |t| (seconds).
    void paint_frame(QPainter& p, double t) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString _title = QStringLiteral("Güncelleme yükleniyor…");
    QString _sub = QStringLiteral("orvu Player güncelleniyor");
    QString _status = QStringLiteral("Hazırlanıyor…");
    QString _size_text;
    QString _hint = QStringLiteral("Lütfen bu pencereyi kapatmayın");
    double _target = 0;
    double _shown = 0;
    bool _indeterminate = true;
    int _state = UPDATE_STATE_RUNNING;
    QPixmap _logo;
    bool _translucent = false;
    QElapsedTimer _created;
    std::function<double()> _clock;
    QTimer _timer;
    bool _dragging = false;
    QPoint _drag_offset;
};

}  // namespace orvu
