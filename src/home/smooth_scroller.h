#pragma once
// Eased scrolling of one scroll bar: quick successive steps add up to one
// OutCubic move towards their sum.
#include <QPointer>
#include <QScrollBar>
#include <QVariantAnimation>

class QObject;
class QVariantAnimation;

namespace orvu {

class SmoothScroller final {
    Q_DISABLE_COPY_MOVE(SmoothScroller)

public:
    // The animation is owned by |parent|.
    SmoothScroller(QScrollBar* bar, QObject* parent, int duration_ms = 260);
    ~SmoothScroller();

    // Eased by |delta| from the pending target, or from the bar's value at rest.
    void scroll_by(double delta);
    // Eased to |target| (rounded, clamped to the bar's range).
    void scroll_to(double target);
    // At once by |delta| (truncated); the bar clamps.
    void jump_by(double delta);
    // Stops the animation and forgets the target.
    void stop();

    bool active() const;
    bool has_target() const { return _has_target; }
    int target() const { return _target; }
    QScrollBar* bar() const { return _bar; }
    QVariantAnimation* animation() const { return _anim; }

private:
    QPointer<QScrollBar> _bar;
    QPointer<QVariantAnimation> _anim;
    bool _has_target = false;
    int _target = 0;
};

}  // namespace orvu
