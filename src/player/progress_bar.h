#pragma once
// The player's painted slider, used twice by the control bar: as the time
// line (a time bar) and as the volume slider (a volume bar), with the small
// floating bubble that shows the time or percentage under the pointer. The
// time bar commits a seek only on release and follows the pointer only after
// a clear drag, so a plain click seeks to the time the bubble showed.
#include <QFont>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QTimer;

namespace orvu {

// The frameless click-through window above the slider with one short text.
class SeekPreviewBubble final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SeekPreviewBubble)

public:
    explicit SeekPreviewBubble(QWidget* parent = nullptr);

    // Shows |text| centred 3 px above the screen point (global_x, global_y),
    // kept 8 px inside the parent window; where it would cover one of the
    // screen rectangles |keep_clear| (a text beside the slider), it stands
    // to the left of it instead.
    void set_text(const QString& text, int global_x, int global_y, const QVector<QRect>& keep_clear = {});
    QString text() const { return _time_str; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _time_str = QStringLiteral("00:00");
    QFont _font;
    int _bw = 52;
    int _bh = 22;
};

class ModernProgressBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModernProgressBar)

public:
    explicit ModernProgressBar(bool is_time_bar = false, bool is_volume_bar = false, QWidget* parent = nullptr);

    bool is_time_bar() const { return _is_time_bar; }
    bool is_volume_bar() const { return _is_volume_bar; }
    qint64 duration_ms() const { return _duration_ms; }
    // A press on the bar holds a drag.
    bool is_dragging() const { return _is_dragging; }
    void set_dragging_for_tests(bool dragging) { _is_dragging = dragging; }
    // The preview bubble (made at first need); null before.
    SeekPreviewBubble* preview_bubble_for_tests() const { return _preview_bubble; }

    double value() const { return _progress; }
    double drawn_value() const { return _anim_progress; }
    // Clamped to 0..1; emits nothing.
    void setValue(double v);
    void set_duration(qint64 ms);
    // The bubble never covers these widgets (the time texts beside the
    // volume slider): it stands beside them.
    void keep_bubble_clear_of(const QVector<QWidget*>& widgets);
    // Volume bar only, while visible: the bubble at the thumb for |ms|.
    void show_transient_bubble(int ms = 1200);
    void hide_bubble();
    bool bubble_visible() const { return _preview_bubble && _preview_bubble->isVisible(); }
    double last_hover_ratio() const { return _last_hover_ratio; }
    bool is_scrubbing() const { return _is_scrubbing; }

Q_SIGNALS:
    // The committed value: on release of a press, and on each wheel step.
    void valueChanged(float value);
    // The live value: on the press and on each move of a drag (the time bar
    // only once scrubbing has started).
    void sliderMoved(float value);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool _is_time_bar;
    bool _is_volume_bar;
    qint64 _duration_ms = 0;
    bool _is_dragging = false;
    // Made at first need with the bar's window (the control bar) as parent.
    QPointer<SeekPreviewBubble> _preview_bubble;
    QVector<QPointer<QWidget>> _keep_clear;
    // Shows the bubble for pointer x (or a fixed ratio) when the bar has one.
    void _update_bubble(double x, double fixed_ratio = -1.0);
    void _start_hide_timer(int ms);
    void _set_both(double v);
    bool _pointer_over() const;

    double _progress = 0.0;
    double _anim_progress = 0.0;
    bool _is_scrubbing = false;
    int _press_x = 0;
    int _hover_x = -1;
    double _last_hover_ratio = 0.0;
    double _click_val = 0.0;
    QTimer* _bubble_hide_timer = nullptr;
};

}  // namespace orvu
