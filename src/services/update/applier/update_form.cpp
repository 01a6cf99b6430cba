/*
 * Paints a fixed 460 x 196 progress window by hand and keeps it moving while the same thread does
 * the update work. The setters store state and ask for a repaint. A timer moves the shown
 * percentage towards the target, and paintEvent hands a time in seconds to paint_frame, which
 * computes spinner, pulse and shimmer from it. Timer and repaints run only while events are
 * processed, so the caller has to call Pump or PumpFor between steps.
 * update_gui_unavailable_reason comes before all this, because the QT_QPA_PLATFORM it sets is read
 * when the application object is made.
 */
#include "services/update/applier/update_form.h"

#include "platform/compositor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvu {

namespace {

// The first colour tints the corner glow, the ring and the start of the bar; the second, lighter
// one draws the glyph, the spinner, the dot and the end of the bar.
struct Accents {
    QColor one;
    QColor two;
};

// A state value other than done or failed gets the blue set, so an unknown number still paints.
Accents accents_for(int state) {
    switch (state) {
    case UPDATE_STATE_DONE:
        return {QColor(34, 197, 94), QColor(74, 222, 128)};
    case UPDATE_STATE_FAILED:
        return {QColor(239, 68, 68), QColor(248, 113, 113)};
    default:
        return {QColor(59, 130, 246), QColor(56, 189, 248)};
    }
}

// Takes computed alphas as they come: 150 + 105 * 0.5 = 202.5 is rounded to 203, and a result
// outside 0..255, which QColor would reject, is clamped.
QColor with_alpha(QColor c, double alpha) {
    c.setAlpha(std::clamp(static_cast<int>(std::lround(alpha)), 0, 255));
    return c;
}

// These stay the same in all three states; only the status line switches to a colour of its own on
// failure.
const QColor BACKGROUND(15, 18, 26);
const QColor TEXT_BRIGHT(248, 250, 252);
const QColor TEXT_SUB(148, 163, 184);
const QColor TEXT_STATUS(203, 213, 225);
const QColor TEXT_STATUS_FAILED(252, 165, 165);
const QColor TEXT_SMALL(100, 116, 139);

// "Segoe UI" where it is installed, else the usual sans faces of Linux desktops.
QFont form_font(double points, bool semibold) {
    // Qt tries the families in this order. The semibold cut is a family of its own under the first
    // name, while the fallback faces get their weight from setWeight below.
    QStringList families;
    if (semibold)
        families << QStringLiteral("Segoe UI Semibold");
    families << QStringLiteral("Segoe UI") << QStringLiteral("Noto Sans") << QStringLiteral("Cantarell")
             << QStringLiteral("DejaVu Sans") << QStringLiteral("sans-serif");
    QFont f(families.first());
    f.setFamilies(families);
    f.setPointSizeF(points);
    if (semibold)
        f.setWeight(QFont::DemiBold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// One line in |box|, cut with an ellipsis when it does not fit.
void draw_line(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
               Qt::Alignment align) {
    if (text.isEmpty())
        return;
    p.setFont(font);
    if (p.fontMetrics().horizontalAdvance(text) > box.width()) {
        // A wider face than the one the window was drawn for: a condensed cut first, then the ellipsis.
        QFont narrow = font;
        narrow.setStretch(QFont::Condensed);
        p.setFont(narrow);
    }
    p.setPen(colour);
    // The metrics are those of the font set last, so a text that fits once condensed is shown
    // whole, and only a longer one gets the ellipsis.
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(box.width()));
    p.drawText(box, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Picks one image from a file that may hold several sizes, such as an ICO. The score is the
// distance of width and height from 64: 48 x 48 scores 32 and 128 x 128 scores 128, so the 48
// wins. On a tie the earlier image stays. The result is a null pixmap when nothing could be
// decoded.
QPixmap logo_near_64(const QString& path) {
    QImageReader reader(path);
    // imageCount gives 0 for formats without several images and -1 on error; one read is still
    // tried then.
    const int count = std::max(reader.imageCount(), 1);
    QImage best;
    int best_score = INT_MAX;
    for (int i = 0; i < count && i < 64; ++i) {
        // The first image is read without a jump, since a format with a single image may not
        // support jumping.
        if (i > 0 && !reader.jumpToImage(i))
            break;
        // The size comes from the header, so an oversized image is skipped before it is decoded.
        // Where the reader can't tell the size, the image is decoded anyway.
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > 1024 || size.height() > 1024))
            continue;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        const int score = std::abs(image.width() - 64) + std::abs(image.height() - 64);
        if (score < best_score) {
            best_score = score;
            best = image;
        }
    }
    return best.isNull() ? QPixmap() : QPixmap::fromImage(best);
}

}  // namespace

// A set DISPLAY decides the answer alone; Wayland is looked at only when DISPLAY is empty.
QString update_gui_unavailable_reason() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        // xcb_connect reports failure through an error state on the connection it returns, not
        // through null, and that connection has to be released too.
        const bool ok = c && !xcb_connection_has_error(c);
        if (c)
            xcb_disconnect(c);
        if (!ok)
            return QStringLiteral("X ekranına bağlanılamadı (%1)").arg(qEnvironmentVariable("DISPLAY"));
        // The display that answered is the one Qt opens, whatever else the environment asks for.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return QString();
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
        // The variable holds either a full path or a name inside the runtime folder: "wayland-0"
        // with /run/user/1000 gives /run/user/1000/wayland-0. Only the existence of the socket is
        // checked, no connection is made.
        const QString socket =
            QDir::isAbsolutePath(name) ? name : QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(name);
        if (!QFileInfo::exists(socket))
            return QStringLiteral("Wayland ekranı bulunamadı (%1)").arg(socket);
        // Without this plugin Qt would abort when the application object is made with the platform
        // set to "wayland".
        const QDir platforms(QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
        if (platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
            return QStringLiteral("Qt'nin Wayland eklentisi yok");
        qputenv("QT_QPA_PLATFORM", "wayland");
        return QString();
    }
    return QStringLiteral("ekran yok (DISPLAY ve WAYLAND_DISPLAY boş)");
}

OrvuUpdateForm::OrvuUpdateForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Started first because paintEvent reads its elapsed time, which is undefined for a timer that
    // was never started.
    _created.start();
    setWindowTitle(QStringLiteral("orvu Player"));
    setFixedSize(WIDTH, HEIGHT);
    // Round corners: see-through ones where a compositor blends them, else a
    // rounded clip of the window itself.
    _translucent = CompositorWatch::instance().active();
    // Decided once, for the window's lifetime. paint_frame reads the same flag to choose its
    // background, so attribute, mask and flag have to agree. The attribute also has to be set
    // before the window is first shown.
    if (_translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        setMask(QRegion(rounded(QRectF(0, 0, WIDTH, HEIGHT), 10).toFillPolygon().toPolygon()));
    }
    // The available area leaves out panels and docks. Without a primary screen the placement is
    // left to the window system.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(WIDTH / 2, HEIGHT / 2));
    _timer.setInterval(TICK_MS);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
    _timer.start();
}

// The old logo is dropped first, so an empty path or an undecodable file falls back to the glyph
// in paint_frame. A window icon set earlier stays.
void OrvuUpdateForm::SetLogo(const QString& path) {
    _logo = QPixmap();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const QIcon icon(path);
        if (!icon.isNull())
            setWindowIcon(icon);
        _logo = logo_near_64(path);
    }
    update();
}

void OrvuUpdateForm::SetTitle(const QString& text) {
    _title = text;
    update();
}

void OrvuUpdateForm::SetSub(const QString& text) {
    _sub = text;
    update();
}

void OrvuUpdateForm::SetStatus(const QString& text) {
    _status = text;
    update();
}

void OrvuUpdateForm::SetSizeText(const QString& text) {
    _size_text = text;
    update();
}

void OrvuUpdateForm::SetProgress(double percent) {
    _indeterminate = false;
    // std::clamp would let a NaN through, and it would then reach the bar width and the rounding
    // of the percentage; a non-finite value therefore counts as 0. Only the target changes here,
    // and tick brings the shown value after it.
    _target = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
    update();
}

void OrvuUpdateForm::SetState(int state) {
    _state = state;
    // Done fills the bar even if the last reported progress was lower. Failed leaves target and
    // mode alone, so the bar keeps showing how far the work got.
    if (state == UPDATE_STATE_DONE) {
        _indeterminate = false;
        _target = 100;
    }
    update();
}

// Timer, paint and mouse handlers run inside this call, on the caller's stack.
void OrvuUpdateForm::Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Pumps at least once, even for zero or negative |ms|. A slow event handler can make the wait
// longer than asked.
void OrvuUpdateForm::PumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        Pump();
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return;
        // Naps of at most 10 ms keep the 16 ms timer served, and the last one is cut to the time
        // left: with 4 ms to go it sleeps 4.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, left)));
    }
}

// Repaints even when the shown value has reached the target, because the animations depend on time
// alone.
void OrvuUpdateForm::tick() {
    _shown = smooth_progress_step(_shown, _target);
    update();
}

// An empty function returns the window to its own elapsed time.
void OrvuUpdateForm::set_clock(std::function<double()> seconds) {
    _clock = std::move(seconds);
    update();
}

void OrvuUpdateForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_frame(p, _clock ? _clock() : _created.elapsed() / 1000.0);
}

// Draws from back to front and changes no member, so the same state and the same |t| give the same
// picture. Coordinates are fixed for the window size; the title, percentage, track and hint all
// end at x = 432, 28 pixels from the right edge.
void OrvuUpdateForm::paint_frame(QPainter& p, double t) const {
    const Accents accent = accents_for(_state);
    const bool running = _state == UPDATE_STATE_RUNNING;
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);

    // Background, in the window's rounded shape.
    const QPainterPath shape = rounded(QRectF(0, 0, WIDTH, HEIGHT), 10);
    if (_translucent) {
        // Source mode replaces pixels instead of blending. Drawing transparent with the normal
        // mode would change nothing and leave old contents in the corners. The normal mode has to
        // be back before the shape is filled, so that its smooth edge blends.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRectF(0, 0, WIDTH, HEIGHT), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillPath(shape, BACKGROUND);
    } else {
        // Here the window mask cuts the corners, so the full rectangle can be filled.
        p.fillRect(QRectF(0, 0, WIDTH, HEIGHT), BACKGROUND);
    }

    // Corner glow: the ellipse (-150, -170, 470 x 340), fading to its rim.
    p.save();
    p.setClipPath(shape);
    // The origin moves to the ellipse's centre, (85, 0), and the scale turns a unit circle into
    // radii 235 and 170, so the round gradient becomes elliptical with it.
    p.translate(-150 + 235, -170 + 170);
    p.scale(235, 170);
    QRadialGradient glow(QPointF(0, 0), 1.0);
    glow.setColorAt(0, with_alpha(accent.one, 46));
    glow.setColorAt(1, with_alpha(accent.one, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p.restore();

    // Border.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 34), 1.0));
    // The half-pixel inset puts the 1-pixel pen exactly on the outermost pixels, and the radius
    // shrinks with it from 10 to 9.5.
    p.drawRoundedRect(QRectF(0.5, 0.5, WIDTH - 1, HEIGHT - 1), 9.5, 9.5);

    // Logo tile, with the logo or a download glyph.
    QLinearGradient tile(0, 28, 0, 28 + 46);
    tile.setColorAt(0, QColor(30, 36, 52));
    tile.setColorAt(1, QColor(19, 22, 32));
    p.setPen(QPen(QColor(255, 255, 255, 46), 1.0));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(28, 28, 46, 46), 13, 13);
    if (!_logo.isNull()) {
        // The 28-pixel square is centred in the 46-pixel tile: 28 + (46 - 28) / 2 = 37. A logo of
        // another size or shape is scaled to fill it.
        p.drawPixmap(QRectF(37, 37, 28, 28), _logo, QRectF(_logo.rect()));
    } else {
        p.setPen(QPen(accent.two, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(51, 42), QPointF(51, 54));
        const QPointF chevron[] = {{45, 48}, {51, 54}, {57, 48}};
        p.drawPolyline(chevron, 3);
        p.drawLine(QPointF(43, 60), QPointF(59, 60));
    }

    // Ring, and the spinner on it while running.
    p.setBrush(Qt::NoBrush);
    // Faint under the spinner while running, strong afterwards, when it stands alone.
    p.setPen(QPen(with_alpha(accent.one, running ? 26 : 150), 2.0));
    p.drawRoundedRect(QRectF(23, 23, 56, 56), 17, 17);
    if (running) {
        // 300 degrees a second, a full turn in 1.2 s. drawArc counts sixteenths of a degree and
        // goes counter-clockwise for positive values, hence the minus signs: 90 degrees becomes
        // -1440, and the arc is 70 degrees long.
        const double start = std::fmod(300.0 * t, 360.0);
        p.setPen(QPen(accent.two, 2.6, Qt::SolidLine, Qt::RoundCap));
        // Clockwise, as the angle grows.
        p.drawArc(QRectF(27, 27, 48, 48), -static_cast<int>(std::lround(start * 16)), -70 * 16);
    }

    draw_line(p, QRectF(92, 30, 340, 24), _title, form_font(11.5, true), TEXT_BRIGHT, Qt::AlignLeft);
    draw_line(p, QRectF(92, 54, 340, 20), _sub, form_font(9, false), TEXT_SUB, Qt::AlignLeft);

    // Status dot, with a pulsing halo while running.
    const double pulse = 0.5 + 0.5 * std::sin(4.2 * t);
    const QPointF dot(32, 119);
    p.setPen(Qt::NoPen);
    if (running) {
        // The halo fades as it grows: radius 4 with alpha 70 at pulse 0, radius 9 with alpha 0 at
        // pulse 1. One beat takes about 1.5 s.
        const double halo = 4 + 5 * pulse;
        p.setBrush(with_alpha(accent.two, 70 * (1 - pulse)));
        p.drawEllipse(dot, halo, halo);
    }
    p.setBrush(with_alpha(accent.two, running ? 150 + 105 * pulse : 255));
    p.drawEllipse(dot, 3.5, 3.5);

    // The box ends at x = 372, where the percentage begins, so a long status is shortened instead
    // of running under the number.
    draw_line(p, QRectF(46, 108, 326, 22), _status, form_font(9.5, false),
              _state == UPDATE_STATE_FAILED ? TEXT_STATUS_FAILED : TEXT_STATUS, Qt::AlignLeft);
    if (!_indeterminate)
        draw_line(p, QRectF(372, 108, 60, 22), QStringLiteral("%") + QString::number(std::lround(_shown)),
                  form_font(10.5, true), TEXT_BRIGHT, Qt::AlignRight);

    // Track and fill.
    const QRectF track(28, 142, 404, 8);
    p.setPen(Qt::NoPen);
    p.fillPath(rounded(track, 4), QColor(255, 255, 255, 24));
    QRectF fill;
    if (!_indeterminate) {
        double width = track.width() * _shown / 100.0;
        // Rounded ends of radius 4 need 8 pixels: 1 % would be 4.04 wide and is drawn as 8.
        // Exactly 0 stays empty.
        if (_shown > 0)
            width = std::max(width, 8.0);
        fill = QRectF(track.left(), track.top(), width, track.height());
    } else {
        const double segment = track.width() * 0.32;
        // The segment, 129.28 wide, starts wholly left of the track and leaves wholly on the
        // right, once in about 1.18 s; the intersection with the track cuts off what sticks out.
        const double pos = std::fmod(0.85 * t, 1.0);
        const double left = track.left() - segment + (track.width() + segment) * pos;
        fill = QRectF(left, track.top(), segment, track.height()) & track;
    }
    // Skips a fill of no visible width, such as 0 % or the moment the sliding segment enters.
    if (fill.width() > 0.5) {
        p.setBrush(with_alpha(accent.one, 38));
        p.drawRoundedRect(fill.adjusted(-2, -3, 2, 3), 7, 7);
        const QPainterPath bar = rounded(fill, 4);
        // The gradient spans the fill and not the track, so the lighter colour is at the tip at
        // any percentage.
        QLinearGradient gradient(fill.left(), 0, fill.right(), 0);
        gradient.setColorAt(0, accent.one);
        gradient.setColorAt(1, accent.two);
        p.fillPath(bar, gradient);
        if (running) {
            constexpr double BAND = 46;
            const double pos = std::fmod(0.7 * t, 1.0);
            // The light band travels from just left of the fill to its right end in about 1.43 s.
            // It starts outside the bar, so it needs the clip below, which restore() removes
            // again.
            const double left = fill.left() - BAND + (fill.width() + BAND) * pos;
            QLinearGradient shimmer(left, 0, left + BAND, 0);
            shimmer.setColorAt(0, QColor(255, 255, 255, 0));
            shimmer.setColorAt(0.5, QColor(255, 255, 255, 90));
            shimmer.setColorAt(1, QColor(255, 255, 255, 0));
            p.save();
            p.setClipPath(bar);
            p.fillRect(QRectF(left, fill.top(), BAND, fill.height()), shimmer);
            p.restore();
        }
    }

    const QFont small = form_font(8.5, false);
    draw_line(p, QRectF(28, 160, 170, 20), _size_text, small, TEXT_SMALL, Qt::AlignLeft);
    if (running)
        draw_line(p, QRectF(190, 160, 242, 20), _hint, small, TEXT_SMALL, Qt::AlignRight);
}

void OrvuUpdateForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The window manager moves it where it can; otherwise it follows the mouse.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // Fallback drag: the offset from the window's corner to the press point is kept, so the window
    // stays under the same spot of the cursor.
    _dragging = true;
    _drag_offset = event->globalPos() - frameGeometry().topLeft();
}

void OrvuUpdateForm::mouseMoveEvent(QMouseEvent* event) {
    // The button is checked as well as the flag, so a release that never arrived does not leave
    // the window stuck to the mouse.
    if (_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPos() - _drag_offset);
    else
        QWidget::mouseMoveEvent(event);
}

void OrvuUpdateForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        _dragging = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace orvu
