#pragma once
// The player page: a black page holding one native child window, the video
// frame, into which the engine draws (bound by its X11 window id), with the
// overlay bars kept aligned over it in screen coordinates and the mouse rules
// on the video (click toggles play, double click toggles full screen).
#include "player/click_rules.h"
#include "player/overlay_windows.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace orvu {

class PlaybackEngine;

// What the page asks of the window that hosts it. A host that lacks an
// operation keeps the default (nothing happens).
class VideoPageHost {
public:
    virtual ~VideoPageHost() = default;
    virtual void video_toggle_play() {}
    virtual void video_toggle_fullscreen() {}
    virtual void video_wake_controls() {}
    virtual void video_hide_seek_preview() {}
    virtual PlayerOsdToast* video_osd_toast() const { return nullptr; }
};

// The native video window; forwards its mouse input to the page. On X11 its
// window has a black background of the server's own, so a part of it that
// shows before anything is drawn there (brought to the front before its
// stream's first picture, or after the stream in it stopped) is black at
// once, not the picture that was on the screen or in the window before.
class VideoClickFrame final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoClickFrame)

public:
    explicit VideoClickFrame(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class VideoPlayerContainer final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoPlayerContainer)

public:
    using Clock = std::function<double()>;  // seconds with sub-second resolution

    explicit VideoPlayerContainer(QWidget* parent = nullptr);
    ~VideoPlayerContainer() override;

    // The native window the engine draws into.
    VideoClickFrame* video_frame() const { return _video_frame; }

    // The two overlay bars; called once by the window after building them.
    void setup_overlays(QWidget* header, QWidget* controls);
    // The host the page calls; without one, the nearest ancestor window that
    // is a VideoPageHost.
    void set_host(VideoPageHost* host) { _explicit_host = host; }
    // The toast hidden and re-centred with the page (else the host's).
    void set_toast(PlayerOsdToast* toast) { _toast = toast; }

    // "default" (source ratio), "fill" (stretch to the page) or a ratio such
    // as "16:9"; an empty mode counts as "default". A given engine is kept.
    void set_aspect_ratio_mode(const QString& mode, const std::shared_ptr<PlaybackEngine>& engine = nullptr);
    QString aspect_ratio_mode() const { return _aspect_ratio_mode; }
    // The engine ratio text for the mode at the page's size ("" = the source's).
    QString engine_aspect_ratio() const;
    void update_video_frame_geometry();
    // Where the picture is drawn: the whole page while the bars are hidden;
    // while they show, the part between the header and the control bar, so
    // a subtitle line is never under a bar and the bars' labels stand on the
    // page's black, not on the picture (with or without a compositor).
    QRect picture_area() const;
    void sync_overlay_geometry();

    // The native window id the engine draws into (makes the frame native).
    quintptr video_window_id() const;
    // Hands |engine| |count| spare native windows at the video frame's place
    // (made once, behind the frame), so a new stream can start in one while
    // the stream before it still stops; the engine brings a window to the
    // front with show_video_window.
    void lend_spare_windows(PlaybackEngine& engine, int count = kSpareVideoWindows);
    // Enough for switches a few hundred milliseconds apart while libVLC takes
    // up to about a second to stop a stream.
    static constexpr int kSpareVideoWindows = 3;
    // Brings the video frame or the spare window |id| in front of the others.
    void show_video_window(quintptr id);
    // The native window in front (the video frame until a spare is shown).
    quintptr front_video_window() const;

    void handle_mouse_press(QMouseEvent* event);
    void handle_mouse_move(QMouseEvent* event);
    void handle_mouse_release(QMouseEvent* event);
    void handle_mouse_double_click(QMouseEvent* event);

    // Test seams: the clock and the single-click delay.
    void set_clock(Clock clock) { _clock = std::move(clock); }
    void set_click_delay_ms(int ms) { _click_delay_ms = ms; }
    const VideoClickRules& click_rules() const { return _rules; }
    bool click_pending() const { return _click_timer.isActive(); }

Q_SIGNALS:
    // Emitted instead of the host calls when no host is found.
    void toggle_play_requested();
    void toggle_fullscreen_requested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    VideoPageHost* _host() const;
    PlayerOsdToast* _the_toast() const;
    void _carry_out(const VideoClickRules::Actions& actions, QMouseEvent* event);
    void _handle_single_click();

    VideoClickFrame* _video_frame = nullptr;
    QPointer<QWidget> _header_bar;
    QPointer<QWidget> _controls_widget;
    // The video frame's stand-ins, behind it until shown; same geometry.
    std::vector<VideoClickFrame*> _spare_frames;
    QPointer<QWidget> _front_frame;
    QString _aspect_ratio_mode = QStringLiteral("default");
    std::weak_ptr<PlaybackEngine> _engine;
    VideoPageHost* _explicit_host = nullptr;
    QPointer<PlayerOsdToast> _toast;
    VideoClickRules _rules;
    QTimer _click_timer;
    int _click_delay_ms = VideoClickRules::CLICK_DELAY_MS;
    Clock _clock;
};

}  // namespace orvu
