#pragma once
// Paints each card of a grid: the finished card picture, a hover lift with a
// glowing outline, the watch-progress bar, the favourite heart with its pop,
// the history page's remove badge and the removal animation.
#include <QHash>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>

namespace orvu {

class SmoothListWidget;

class SmoothCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmoothCardDelegate)

public:
    static constexpr int TICK_MS = 16;
    static constexpr int HEART_ANIM_MS = 400;
    static constexpr int HEART_ANIM_LIFE_MS = 420;
    static constexpr int REMOVE_ANIM_MS = 320;
    static constexpr double CARD_CLIP_RADIUS = 18.0;

    // Monotonic milliseconds; the global cursor position.
    using Clock = std::function<qint64()>;
    using CursorSource = std::function<QPoint()>;

    explicit SmoothCardDelegate(SmoothListWidget* list);

    // Heart pop of the card of |item_id| (becomes a favourite or stops being one).
    void trigger_fav_anim(const QString& item_id, bool becomes_favorite);
    // Removal animation (swell, then shrink and fade) of the card of |item_id|.
    void trigger_remove_anim(const QString& item_id);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // One animation step (the 16 ms timer calls it).
    void tick();

    // Scale and opacity of a removal at progress r (0..1).
    static std::pair<double, double> removal_transform(double r);
    // Scale and glow alpha of a heart pop at progress t (0..1).
    static std::pair<double, int> heart_pop(double t, bool becomes_favorite);

    // State for tests and the owner.
    double lift_of(int row) const { return _lifts.value(row, 0.0); }
    bool has_lift(int row) const { return _lifts.contains(row); }
    bool timer_active() const { return _timer.isActive(); }
    int heart_anim_count() const { return _heart_anims.size(); }
    int remove_anim_count() const { return _remove_anims.size(); }
    bool has_remove_anim(const QString& item_id) const { return _remove_anims.contains(item_id); }

    // Test seams.
    void set_clock_for_tests(Clock clock) { _clock = std::move(clock); }
    void set_cursor_source_for_tests(CursorSource source) { _cursor = std::move(source); }

private:
    struct HeartAnim {
        qint64 start = 0;
        bool becomes_favorite = false;
    };

    qint64 _now() const;
    // Row under the cursor in the list's viewport, -1 for none.
    int _hovered_row() const;
    QPoint _cursor_in_viewport() const;

    SmoothListWidget* _parent_list = nullptr;
    QHash<int, double> _lifts;
    QHash<QString, HeartAnim> _heart_anims;
    QHash<QString, qint64> _remove_anims;
    mutable QTimer _timer;
    Clock _clock;
    CursorSource _cursor;
};

}  // namespace orvu
