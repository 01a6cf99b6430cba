#pragma once
// The list widget of every card grid and of the category list: eased wheel
// scrolling, the clicks on a card's heart button and remove badge, and the
// keys that move the current row or open it.
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QTimeLine>

#include "ui/card_host.h"

namespace orvu {

class SmoothListWidget : public QListWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmoothListWidget)

public:
    static constexpr int SCROLL_MS = 220;
    static constexpr int SCROLL_FRAME_MS = 15;
    static constexpr double WHEEL_FACTOR = 0.9;  // pixels per wheel unit (eighths of a degree)

    explicit SmoothListWidget(QWidget* parent = nullptr);

    // Set by the owner; both hosts must outlive the list (they are its ancestors).
    // |main_window|: watch progress, favourite state, heart fallback.
    void set_main_window(CardHost* host) { _main_window = host; }
    CardHost* main_window() const { return _main_window; }
    // |card_host|: receives heart and remove clicks first.
    void set_card_host(CardHost* host) { _card_host = host; }
    CardHost* card_host() const { return _card_host; }
    // The cards show and hit-test the remove badge.
    void set_history_badges(bool on) { _history_badges = on; }
    bool history_badges() const { return _history_badges; }

    // Where the running (or last) eased scroll ends.
    int scroll_target() const { return _scroll_target; }
    bool is_scrolling() const { return _timeline.state() == QTimeLine::Running; }
    QTimeLine* scroll_timeline() { return &_timeline; }
    // The row whose heart was last under the mouse, -1 for none.
    int heart_hover_row() const { return _heart_hover.isValid() ? _heart_hover.row() : -1; }

    // The record of |item| (its Qt::UserRole data) read through the hosts'
    // readers, else the default reader.
    CardRecordInfo record_info(const QVariant& record) const;

Q_SIGNALS:
    // The arrows, Page Up/Down, Home or End made |item| the current row.
    void current_moved_by_key(QListWidgetItem* item);
    // Return or Enter on the current row |item|.
    void return_pressed(QListWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CardHost* _main_window = nullptr;
    CardHost* _card_host = nullptr;
    bool _history_badges = false;
    QTimeLine _timeline;
    int _scroll_target = 0;
    QPersistentModelIndex _heart_hover;
    bool _swallow_release = false;

    // Heart and remove clicks; true when the press was consumed.
    bool _handle_badge_press(QMouseEvent* event);
};

}  // namespace orvu
