#pragma once
// The announcement flyout beside the main window's bell button: the active
// announcement with an optional link and "Anladım". Acknowledging (the close
// button, "Anladım", Esc, Return, Enter) records its id; a press anywhere
// else in the application closes it without acknowledging.
#include "services/status/remote_status.h"

#include <QPointer>
#include <QWidget>

class QParallelAnimationGroup;
class QPushButton;
class QLabel;

namespace orvu {

class AnnouncementFlyout final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnouncementFlyout)

public:
    static constexpr int WIDTH = 440;

    AnnouncementFlyout(const AnnouncementInfo& data, QWidget* anchor, QWidget* parent = nullptr);
    ~AnnouncementFlyout() override;

    // Places, fades and slides the flyout in, and starts watching presses.
    void show_animated();
    // Fades and slides it out and closes it, once; no acknowledgement.
    void smooth_close();
    // Records the id, then closes.
    void acknowledge();

    bool is_closing() const { return _is_closing; }
    // The resting position for the current geometry of anchor and parent.
    QPoint compute_target_pos();
    // The position rule with every input given (screen coordinates).
    static QPoint target_pos_for(int h, const QRect* anchor, const QRect* parent, const QRect& screen_area);
    // True when |link| is a text with the http or https scheme (any case).
    static bool is_web_link(const ordered_json& link);

    QPushButton* link_btn() const { return _link_btn; }
    QPushButton* ok_btn() const { return _ok_btn; }
    QPushButton* close_btn() const { return _close_btn; }
    QString title_text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AnnouncementInfo _data;
    QString _ann_id;
    QPointer<QWidget> _anchor_widget;
    bool _is_closing = false;
    int _target_x = 0;
    int _target_y = 0;
    bool _filter_installed = false;
    QPushButton* _link_btn = nullptr;
    QPushButton* _ok_btn = nullptr;
    QPushButton* _close_btn = nullptr;
    QLabel* _title = nullptr;
    QPointer<QParallelAnimationGroup> _anim;
};

}  // namespace orvu
