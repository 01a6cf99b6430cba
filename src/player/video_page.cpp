/*
 * Keeps a video picture, its overlay bars and its mouse input in step on one page. Mouse events on
 * the native video frame are passed to the page, which feeds them with a clock reading into the
 * click rules and carries out the actions they return, through a host or else by signals. Geometry
 * flows from the page's size and the control bar's visibility to the picture area, then to the
 * frames and the engine's aspect ratio. The bars and the toast are placed in screen coordinates,
 * so they are realigned when the page moves, resizes or shows. Spare frames share the video
 * frame's place, and one of them can be raised to the front in its stead.
 */
#include "player/video_page.h"

#include "platform/platform.h"
#include "player/engine.h"
#include "player/overlay_windows.h"

#include <QApplication>
#include <QMouseEvent>
#include <chrono>

namespace orvu {

namespace {

// A monotonic clock, so a change of the system time cannot distort the intervals between clicks.
double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void make_black(QWidget* w) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
}

}  // namespace

// ---- VideoClickFrame ----------------------------------------------------------------

VideoClickFrame::VideoClickFrame(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("VideoFrame"));
    setAttribute(Qt::WA_NativeWindow);
    // Without this, asking for a native window would make Qt turn the frame's ancestors into
    // native windows too.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Moves without a pressed button are delivered as well, so plain hovering reaches the click
    // rules.
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("background-color: black;"));
    make_black(this);
}

// The id also changes when the window is destroyed, hence the zero test. internalWinId() only
// reads the id, whereas winId() would create a window as a side effect.
bool VideoClickFrame::event(QEvent* event) {
    // Qt makes its X windows without a background (it paints them itself,
    // later, on the GUI thread); a video window needs one at once.
    if (event->type() == QEvent::WinIdChange && internalWinId() != 0 &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        set_window_background_black(static_cast<NativeWindowId>(internalWinId()));
    return QFrame::event(event);
}

// Forwarded to the page, or handled as a plain frame when the parent is no page.
#define ORVU_FORWARD(handler, base)                                                   \
    if (auto* page = qobject_cast<VideoPlayerContainer*>(parentWidget())) {           \
        page->handler(event);                                                         \
    } else {                                                                          \
        QFrame::base(event);                                                          \
    }

void VideoClickFrame::mousePressEvent(QMouseEvent* event) { ORVU_FORWARD(handle_mouse_press, mousePressEvent) }
void VideoClickFrame::mouseMoveEvent(QMouseEvent* event) { ORVU_FORWARD(handle_mouse_move, mouseMoveEvent) }
void VideoClickFrame::mouseReleaseEvent(QMouseEvent* event) { ORVU_FORWARD(handle_mouse_release, mouseReleaseEvent) }
void VideoClickFrame::mouseDoubleClickEvent(QMouseEvent* event) {
    ORVU_FORWARD(handle_mouse_double_click, mouseDoubleClickEvent)
}

#undef ORVU_FORWARD

// ---- VideoPlayerContainer --------------------------------------------------------------

VideoPlayerContainer::VideoPlayerContainer(QWidget* parent) : QWidget(parent), _clock(&steady_seconds) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setStyleSheet(QStringLiteral("background-color: black;"));
    make_black(this);
    _video_frame = new VideoClickFrame(this);
    _video_frame->setGeometry(0, 0, width(), height());
    _click_timer.setSingleShot(true);
    connect(&_click_timer, &QTimer::timeout, this, &VideoPlayerContainer::_handle_single_click);
}

VideoPlayerContainer::~VideoPlayerContainer() = default;

// Only the control bar is watched: its visibility alone decides in picture_area() whether room is
// kept for both bars.
void VideoPlayerContainer::setup_overlays(QWidget* header, QWidget* controls) {
    _header_bar = header;
    _controls_widget = controls;
    // The picture makes room for the bars while they show.
    if (_controls_widget) _controls_widget->installEventFilter(this);
}

// Only reacts to the event and lets it go on to the bar, since the base class result is returned.
bool VideoPlayerContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _controls_widget && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update_video_frame_geometry();
    return QWidget::eventFilter(watched, event);
}

QRect VideoPlayerContainer::picture_area() const {
    const int w = width();
    const int h = height();
    const bool bars = _controls_widget && _controls_widget->isVisible();
    const int room = HUD_HEADER_H + HUD_CONTROL_OFFSET;
    // A page too small to leave a picture between the bars keeps it whole.
    if (!bars || h - room < h / 3) return QRect(0, 0, w, h);
    return QRect(0, HUD_HEADER_H, w, h - room);
}

// Looked up anew on each call, so a page moved to another parent finds its new host. An explicit
// host comes first, then the top-level window, then the nearest matching ancestor. The pointer is
// not owned.
VideoPageHost* VideoPlayerContainer::_host() const {
    if (_explicit_host) return _explicit_host;
    if (auto* h = dynamic_cast<VideoPageHost*>(window())) return h;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* h = dynamic_cast<VideoPageHost*>(w)) return h;
    return nullptr;
}

PlayerOsdToast* VideoPlayerContainer::_the_toast() const {
    if (_toast) return _toast;
    VideoPageHost* host = _host();
    return host ? host->video_osd_toast() : nullptr;
}

quintptr VideoPlayerContainer::video_window_id() const { return static_cast<quintptr>(_video_frame->winId()); }

// Tops the spares up to the count and never removes any, so a repeated call reuses the frames and
// a smaller count still hands over all that exist. The frames are children of the page, which
// deletes them.
void VideoPlayerContainer::lend_spare_windows(PlaybackEngine& engine, int count) {
    while (static_cast<int>(_spare_frames.size()) < count) {
        auto* frame = new VideoClickFrame(this);
        frame->setObjectName(QStringLiteral("SpareVideoFrame"));
        frame->setGeometry(_video_frame->geometry());
        // New spares go below the window now in front, so lending more of them does not cover a
        // running picture.
        frame->stackUnder(_front_frame ? _front_frame.data() : _video_frame);
        frame->show();
        _spare_frames.push_back(frame);
    }
    QList<quintptr> ids;
    for (VideoClickFrame* frame : _spare_frames) ids.push_back(static_cast<quintptr>(frame->winId()));
    // The engine may keep the callback longer than the page lives; the guarded pointer turns a
    // late call into nothing.
    QPointer<VideoPlayerContainer> self(this);
    engine.set_spare_windows(ids, [self](quintptr id) {
        if (self) self->show_video_window(id);
    });
}

// An id that matches no frame leaves the front window as it was, and that one is simply raised
// again.
void VideoPlayerContainer::show_video_window(quintptr id) {
    if (video_window_id() == id) {
        _front_frame = _video_frame;
    } else {
        for (VideoClickFrame* frame : _spare_frames)
            if (static_cast<quintptr>(frame->winId()) == id) _front_frame = frame;
    }
    if (_front_frame) _front_frame->raise();
}

quintptr VideoPlayerContainer::front_video_window() const {
    return static_cast<quintptr>((_front_frame ? _front_frame.data() : _video_frame)->winId());
}

// ---- geometry and aspect -------------------------------------------------------------------

void VideoPlayerContainer::set_aspect_ratio_mode(const QString& mode, const std::shared_ptr<PlaybackEngine>& engine) {
    _aspect_ratio_mode = mode.isEmpty() ? QStringLiteral("default") : mode;
    // Held weakly, so the page does not keep the engine alive; a call without an engine keeps the
    // one set before.
    if (engine) _engine = engine;
    update_video_frame_geometry();
}

QString VideoPlayerContainer::engine_aspect_ratio() const {
    // Giving the area's own size as the ratio makes the picture fill it: an area of 1280 by 600
    // yields "1280:600". The lower bound of 1 keeps a zero out of the text.
    if (_aspect_ratio_mode == QLatin1String("fill")) {
        const QRect area = picture_area();
        return QStringLiteral("%1:%2").arg(std::max(1, area.width())).arg(std::max(1, area.height()));
    }
    if (_aspect_ratio_mode == QLatin1String("default")) return {};
    return _aspect_ratio_mode;
}

void VideoPlayerContainer::update_video_frame_geometry() {
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0) return;
    // The frame is a native child: Qt moves and sizes its X window with it.
    const QRect area = picture_area();
    if (_video_frame->geometry() != area) {
        _video_frame->setGeometry(area);
        // Comparing the video frame alone is enough, because spares are created with its geometry
        // and changed only together with it.
        for (VideoClickFrame* frame : _spare_frames) frame->setGeometry(area);
    }
    // Sent even when the geometry is unchanged, since the mode may be what changed.
    if (const std::shared_ptr<PlaybackEngine> engine = _engine.lock()) engine->set_aspect_ratio(engine_aspect_ratio());
}

void VideoPlayerContainer::sync_overlay_geometry() {
    VideoPageHost* host = _host();
    PlayerOsdToast* toast = _the_toast();
    // Bars placed in screen coordinates do not follow a hidden or empty page by themselves, so
    // they are hidden here along with the preview and toast.
    if (!isVisible() || width() <= 0 || height() <= 0) {
        if (_header_bar) _header_bar->hide();
        if (_controls_widget) _controls_widget->hide();
        if (host) host->video_hide_seek_preview();
        if (toast) toast->hide();
        return;
    }
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QWidget* top = window();
    const bool active = top && top->isActiveWindow();
    // An open track menu stays above the bars (X11 stacks a raised window
    // over a pop-up).
    const bool may_raise = !QApplication::activePopupWidget();
    if (_header_bar) {
        _header_bar->setGeometry(header_bar_geometry(origin, size()));
        // A bar faded to an opacity of 0.02 or less is positioned but not shown again. An inactive
        // window does not hide the bar here; it only keeps it from being shown or raised.
        if (active && _header_bar->windowOpacity() > 0.02) {
            _header_bar->show();
            if (may_raise) _header_bar->raise();
        }
    }
    if (_controls_widget) {
        _controls_widget->setGeometry(control_bar_geometry(origin, size(), _controls_widget->height()));
        if (active && _controls_widget->windowOpacity() > 0.02) {
            // If this makes the bar visible, the event filter shrinks the picture area in the same
            // pass.
            _controls_widget->show();
            if (may_raise) _controls_widget->raise();
        } else if (host) {
            host->video_hide_seek_preview();
        }
    }
    if (toast) toast->restore_notice();  // a notice hidden with the page comes back with it
    // Tested after the restore, which may have just made the toast visible.
    if (toast && toast->isVisible()) {
        toast->move(toast_position(origin, size(), toast->width()));
        if (may_raise) toast->raise();
    }
}

// ---- mouse rules -------------------------------------------------------------------------------

void VideoPlayerContainer::_carry_out(const VideoClickRules::Actions& a, QMouseEvent* event) {
    VideoPageHost* host = _host();
    if (a.wake && host) host->video_wake_controls();
    if (a.stop_timer) _click_timer.stop();
    if (a.start_timer) _click_timer.start(_click_delay_ms);
    for (int i = 0; i < a.toggle_play; ++i) {
        if (host)
            host->video_toggle_play();
        else
            Q_EMIT toggle_play_requested();
    }
    if (a.toggle_fullscreen) {
        if (host)
            host->video_toggle_fullscreen();
        else
            Q_EMIT toggle_fullscreen_requested();
    }
    if (event && a.accept) event->accept();
}

void VideoPlayerContainer::handle_mouse_press(QMouseEvent* event) {
    // The event may carry coordinates of the video frame, which starts below the header while the
    // bars show. Going through global coordinates gives the rules page positions whichever widget
    // got the event.
    _carry_out(_rules.press(event->button(), mapFromGlobal(event->globalPos()), _clock()), event);
}

void VideoPlayerContainer::handle_mouse_move(QMouseEvent* event) {
    _carry_out(_rules.move(mapFromGlobal(event->globalPos()), _clock()), event);
}

void VideoPlayerContainer::handle_mouse_release(QMouseEvent* event) {
    _carry_out(_rules.release(event->button(), _clock()), event);
}

void VideoPlayerContainer::handle_mouse_double_click(QMouseEvent* event) {
    _carry_out(_rules.double_click(event->button(), _clock()), event);
}

// The delay ran out; the rules decide what the pending click now means, and there is no mouse
// event left to accept.
void VideoPlayerContainer::_handle_single_click() { _carry_out(_rules.timer_fired(_clock()), nullptr); }

void VideoPlayerContainer::mousePressEvent(QMouseEvent* event) { handle_mouse_press(event); }
void VideoPlayerContainer::mouseMoveEvent(QMouseEvent* event) { handle_mouse_move(event); }
void VideoPlayerContainer::mouseReleaseEvent(QMouseEvent* event) { handle_mouse_release(event); }
void VideoPlayerContainer::mouseDoubleClickEvent(QMouseEvent* event) { handle_mouse_double_click(event); }

// ---- events ---------------------------------------------------------------------------------------

void VideoPlayerContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture is fitted first; the overlays then follow, and showing or hiding the control bar
    // there fits it once more through the event filter.
    update_video_frame_geometry();
    sync_overlay_geometry();
}

void VideoPlayerContainer::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    sync_overlay_geometry();
}

void VideoPlayerContainer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sync_overlay_geometry();
}

void VideoPlayerContainer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (_header_bar) _header_bar->hide();
    // Hiding the control bar also triggers the event filter, which gives the frames the whole page
    // again.
    if (_controls_widget) _controls_widget->hide();
}

}  // namespace orvu
