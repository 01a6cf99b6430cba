#pragma once
// The connection state on screen: the status badge of the category panel
// (`CacheStatusBadge`), the popover it opens (`OfflineWarningFlyout`) with
// its state icon (`AlertShieldVectorIcon`) and connection-test button
// (`VectorRetryButton`). The texts and looks per state come from
// connection_looks.h; the main window runs the test itself.
#include "mainwindow/connection_looks.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

class QBoxLayout;
class QFrame;
class QLabel;
class QParallelAnimationGroup;

namespace orvu {

class XtreamAPI;

class CacheStatusBadge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CacheStatusBadge)

public:
    static constexpr int BADGE_H = 26;
    static constexpr int MIN_W = 95;

    explicit CacheStatusBadge(QWidget* parent = nullptr);

    // "online" (hidden), "ip_banned", anything else: offline cache.
    void set_status(const QString& mode);
    QString mode() const { return _mode; }
    QString text() const { return _text; }
    bool hovered() const { return _hover; }
    static QFont badge_font();

Q_SIGNALS:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString _mode;
    QString _text;
    bool _hover = false;
};

class AlertShieldVectorIcon final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertShieldVectorIcon)

public:
    static constexpr int ICON_SIDE = 42;

    explicit AlertShieldVectorIcon(QWidget* parent = nullptr);

    // "online", "ip_banned"; any other text is painted as offline.
    void set_mode(const QString& mode);
    QString mode() const { return _mode; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _mode = QStringLiteral("ip_banned");
};

class VectorRetryButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VectorRetryButton)

public:
    static constexpr int BTN_H = 38;
    static constexpr int MIN_W = 160;
    static constexpr int SPIN_MS = 16;

    explicit VectorRetryButton(const QString& text, QWidget* parent = nullptr);

    // Sets the text and recomputes the width.
    void setText(const QString& text);
    // Loading: disabled, spinning icon; the text changes when one is given.
    void set_loading(bool loading, const QString& text = QString());
    bool is_loading() const { return _timer.isActive(); }
    int angle() const { return _angle; }
    static QFont button_font();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTimer _timer;
    int _angle = 0;
    bool _hover = false;
    bool _pressed = false;
};

class OfflineWarningFlyout final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineWarningFlyout)

public:
    static constexpr int FLYOUT_W = 520;
    static constexpr int OPEN_MS = 220;
    static constexpr int CLOSE_MS = 160;
    static constexpr int SUCCESS_CLOSE_MS = 1800;

    OfflineWarningFlyout(XtreamAPI* api, QWidget* anchor_widget, QWidget* parent = nullptr);
    ~OfflineWarningFlyout() override;

    // The look of the client's state of this moment.
    void update_info();
    void set_test_result(bool is_online, const QString& message);
    bool is_closing() const { return _closing; }
    FlyoutLook look() const { return _look; }
    // Test seam: the delay of the close after a successful test.
    void set_success_close_ms_for_tests(int ms) { _success_close_ms = ms; }
    // Test seams: the widgets whose texts and looks follow the state.
    AlertShieldVectorIcon* icon_for_tests() const { return icon_widget; }
    QLabel* badge_label_for_tests() const { return badge_lbl; }
    QLabel* status_detail_label_for_tests() const { return status_detail_lbl; }
    QLabel* tip_label_for_tests() const { return tip_lbl; }
    VectorRetryButton* retry_button_for_tests() const { return retry_btn; }
    QFrame* card_for_tests() const { return card; }

public Q_SLOTS:
    void show_animated();
    void smooth_close();

Q_SIGNALS:
    void retry_requested();
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _build();
    void _set_rich(QLabel* label, const QString& text, double line_height);
    // The target position under the badge (screen coordinates); also stored.
    QPoint _calculate_position();
    void _show_success();
    // Puts the detail pill under the title pill when the two do not fit side
    // by side (fonts wider than the design's).
    void _fit_pills();
    // Resizes to the content's height at the fixed width; the height.
    int _resize_to_content();

    XtreamAPI* api = nullptr;
    QPointer<QWidget> anchor_widget;

    AlertShieldVectorIcon* icon_widget = nullptr;
    QLabel* badge_lbl = nullptr;
    QLabel* status_detail_lbl = nullptr;
    QLabel* sub_title_lbl = nullptr;
    QLabel* desc_lbl = nullptr;
    QLabel* cache_meta_lbl = nullptr;
    QFrame* tip_frame = nullptr;
    QLabel* tip_badge = nullptr;
    QLabel* tip_lbl = nullptr;
    VectorRetryButton* retry_btn = nullptr;
    QPushButton* ok_btn = nullptr;
    QPushButton* close_btn = nullptr;
    QFrame* card = nullptr;

    bool _closing = false;
    bool _filter_installed = false;
    bool _showing_success = false;  // a successful test's texts stay until the close
    int _target_x = 0;
    int _target_y = 0;
    int _success_close_ms = SUCCESS_CLOSE_MS;
    FlyoutLook _look = FlyoutLook::Offline;
    QPointer<QParallelAnimationGroup> _anim;
    QBoxLayout* _pills = nullptr;
};

}  // namespace orvu
