/*
 * Builds, paints and closes the start-up splash. The constructor fixes the scale first, then loads
 * the logo, chooses the font and renders the shadow; a layout step turns these and the measured
 * status text into rectangles which the paint code only reads. A timer invalidates the bar's
 * rectangle, and the beam's place is derived from elapsed time, not from a frame count, so a late
 * repaint shifts nothing. Fading in and out both drive the window opacity, so closing stops the
 * first before it starts the second. Callbacks given to the close are queued on the application
 * object.
 */
#include "services/startup/update_splash.h"

#include "core/crash_log.h"
#include "core/i18n.h"
#include "core/version.h"
#include "services/startup/window_branding.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRadialGradient>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvu {

namespace {

constexpr const char* SPLASH_BG = "#0c0e14";
// Sizes here are for scale 1.0 and are multiplied by the scale where they are used. The shadow
// margin must hold the blur plus the downward offset: 36 + 10 = 46 fits in 48. A larger blur or
// offset needs a larger margin, or the shadow is cut at the window's edge.
constexpr int SPLASH_W = 540, SPLASH_H = 400, SPLASH_RADIUS = 24, SPLASH_SHADOW_MARGIN = 48;
constexpr int SPLASH_SHADOW_BLUR = 36, SPLASH_SHADOW_DY = 10;
constexpr int SPLASH_GLOW_ALPHA = 92, SPLASH_GLOW_RADIUS = 250;
constexpr int SPLASH_FADE_IN_MS = 300, SPLASH_FADE_OUT_MS = 250;
constexpr int SPLASH_LOGO_W = 300, SPLASH_BAR_W = 200, SPLASH_BAR_H = 6;
constexpr int SPLASH_LOGO_BAR_GAP = 25, SPLASH_BAR_TEXT_GAP = 14, SPLASH_TEXT_PX = 18;
constexpr const char* SPLASH_TEXT_COLOR = "#94a3b8";
constexpr const char* SPLASH_BLUE = "#3D7BFF";
constexpr const char* SPLASH_CYAN = "#22d3ee";
constexpr int SPLASH_BEAM_LEN = 64;
constexpr double SPLASH_BEAM_PERIOD_S = 1.7;
constexpr int SPLASH_TRACK_ALPHA = 46, SPLASH_BEAM_TAIL_ALPHA = 90, SPLASH_HEAD_GLOW_ALPHA = 60;

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// Layout and pixmap sizes share this helper so that they agree to the pixel.
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// The pixel ratio is held in hundredths (1.25 becomes 125), so the ordering QMap needs compares
// integers and not doubles that differ in their last bits.
struct LogoKey {
    int width;
    int dpr100;
    bool operator<(const LogoKey& o) const { return width != o.width ? width < o.width : dpr100 < o.dpr100; }
};
// An empty optional is a valid entry: it records that no logo could be made for that key. The map
// is not freed, so its pixmaps are not destroyed after the application object has gone.
QMap<LogoKey, std::optional<QPixmap>>& logo_cache() {
    static auto* cache = new QMap<LogoKey, std::optional<QPixmap>>;  // lives until the process ends
    return *cache;
}

// The smallest rectangle that holds every pixel of the 32-bit |image| whose
// alpha is at least |min_alpha|; a null rectangle when there is none.
QRect alpha_bounds(const QImage& image, int min_alpha) {
    // The bounds start inside out, so the first matching pixel sets all four. If none matches,
    // right stays at -1, which is the test for an empty result below.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) < min_alpha)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return QRect();
    // This QRect constructor takes both corners as inclusive: left 3 and right 7 give a width of
    // 5.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Any pixel that is not fully transparent counts as content. A wholly transparent image comes back
// unchanged, and so does one whose content is 8 pixels or less in either direction, so the caller
// does not enlarge a speck to the full logo size.
QImage trim_transparent_margins(const QImage& image) {
    const QRect box = alpha_bounds(image, 1);
    if (box.isNull())
        return image;
    if (box.width() <= 8 || box.height() <= 8)
        return image;
    return image.copy(box);
}

// The clamp matters because QColor accepts alpha only from 0 to 255.
QColor with_alpha(const char* name, int alpha) {
    QColor c(QString::fromLatin1(name));
    c.setAlpha(std::clamp(alpha, 0, 255));
    return c;
}

}  // namespace

void run_after_the_tick(std::function<void()> action) {
    if (!action)
        return;
    // A queued call on the application object: it outlives the splash, which
    // deletes itself once closed.
    QObject* context = QCoreApplication::instance();
    if (!context) {
        action();
        return;
    }
    QMetaObject::invokeMethod(context, [action = std::move(action)] { action(); }, Qt::QueuedConnection);
}

double splash_scale_for(double logical_dpi, double device_pixel_ratio) {
    // Written as !(x > 0) so that a NaN is refused along with zero and negative values.
    if (device_pixel_ratio >= 1.05 || !(logical_dpi > 0))
        return 1.0;
    // 120 DPI gives 5 quarters, so 1.25. 108 DPI gives 4.5 quarters, which rounds to the even 4,
    // so 1.0; 132 DPI gives 5.5, which rounds to 6, so 1.5.
    const double k = std::nearbyint(logical_dpi / 96.0 * 4.0) / 4.0;
    return std::clamp(k, 1.0, 3.0);
}

double splash_scale() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    return splash_scale_for(screen->logicalDotsPerInch(), screen->devicePixelRatio());
}

QString splash_logo_path() {
    const QDir dir(get_app_dir());
    for (const char* name : {"assets/logo.png", "logo.png"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

// Reads, trims and scales the logo on the first request for a key and answers later ones from the
// cache. A failure is cached too, so a file that appears later is not picked up for that key in
// the same process.
std::optional<QPixmap> splash_logo_pixmap(int width, double dpr) {
    const LogoKey key{width, static_cast<int>(std::lround(dpr * 100))};
    auto& cache = logo_cache();
    const auto hit = cache.constFind(key);
    if (hit != cache.constEnd())
        return *hit;
    std::optional<QPixmap> result;
    const QString path = splash_logo_path();
    if (!path.isEmpty()) {
        QImageReader reader(path);
        // The size is asked for before the pixels are decoded, so an image over 8192 pixels in
        // either direction is turned down without allocating its bitmap. A reader that cannot tell
        // the size also ends up with no logo.
        const QSize size = reader.size();
        if (size.isValid() && size.width() <= 8192 && size.height() <= 8192) {
            QImage image = reader.read();
            if (!image.isNull()) {
                // alpha_bounds reads rows as 32-bit pixels, so the conversion has to come before
                // the trim.
                image = trim_transparent_margins(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
                // The target is in device pixels: width 300 at a ratio of 1.5 gives 450. The
                // height follows from the trimmed image, so the margins cut off do not affect the
                // proportions, and both are kept at 1 or more.
                const int tw = std::max(1, round_even(width * dpr));
                const int th = std::max(1, round_even(double(image.height()) * tw / image.width()));
                // Large sources are halved step by step, since one big reduction loses fine
                // detail. With a 300x180 target, 2000x1200 goes to 1000x600 and then 500x300,
                // where the loop stops and the last scaling reaches the exact size.
                while (image.width() > 2 * tw && image.height() > 2 * th)
                    image = image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
                image = image.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                QPixmap pm = QPixmap::fromImage(image);
                // Marks the device pixels as belonging to the logical width, so drawing the pixmap
                // at a point covers |width| logical pixels.
                pm.setDevicePixelRatio(dpr);
                result = pm;
            }
        }
    }
    cache.insert(key, result);
    return result;
}

// Exceptions end here because logging is called from the constructor and from an exception
// handler, where a log failure must not stop the splash.
void splash_log(const QString& message) {
    try {
        append_local_file(QDir(get_user_data_dir()).filePath(QString::fromLatin1(CRASH_LOG_FILE_NAME)),
                          (QStringLiteral("SPLASH: ") + message + QLatin1Char('\n')).toUtf8());
    } catch (...) {
    }
}

QFont splash_status_font(double k) {
    QFont font;
    font.setFamilies({QStringLiteral("SF Pro Text"), QStringLiteral("Segoe UI"), QStringLiteral("Roboto"),
                      QStringLiteral("Helvetica Neue"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    // Set in pixels, not points, so that Qt does not apply the screen DPI a second time on top of
    // |k|.
    font.setPixelSize(std::max(1, round_even(SPLASH_TEXT_PX * k)));
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3 * k);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// Draws the text into a scratch image and looks for the pixels it touched, because font metrics
// describe the line box and not the visible glyphs. Empty text, or text that leaves no visible
// ink, gets a box made from the metrics instead.
InkBox splash_ink_box(const QString& text, const QFont& font) {
    const QFontMetrics fm(font);
    const int ascent = fm.ascent(), descent = fm.descent(), advance = fm.horizontalAdvance(text);
    if (text.isEmpty())
        return {0, -ascent, advance, descent};
    // Room around the text for glyphs that reach beyond their advance or ascent; without it their
    // ink would be cut off and measured too small.
    constexpr int pad = 6;
    const int baseline = pad + ascent;
    QImage img(advance + 2 * pad + 8, baseline + descent + pad, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pad, baseline, text);
    }
    // The threshold of 16 leaves out the faintest antialiased edge pixels, which would otherwise
    // widen the box.
    const QRect box = alpha_bounds(img, 16);
    if (box.isNull())
        return {0, -ascent, advance, descent};
    // Removes the padding again and makes right and bottom exclusive. With the baseline at row 23,
    // ink starting at row 10 gives top -13, and ink ending at row 22 gives bottom 0.
    return {box.left() - pad, box.top() - baseline, box.right() + 1 - pad, box.bottom() + 1 - baseline};
}

// Places the parts from the top down, each depending on the one before: logo, bar under the logo,
// text under the bar. At scale 1.0 the card is 540x400 with a margin of 48, so the window is
// 636x496.
SplashLayout compute_splash_layout(double k, QSize logo_size, const InkBox& ink) {
    SplashLayout l;
    l.card_w = round_even(SPLASH_W * k);
    l.card_h = round_even(SPLASH_H * k);
    l.margin = round_even(SPLASH_SHADOW_MARGIN * k);
    const int m = l.margin;
    int lw = logo_size.width(), lh = logo_size.height();
    // Without a logo a box of the same width is reserved, 300x177 at scale 1.0, for the program
    // name that paintEvent draws there.
    if (logo_size.isEmpty()) {
        lw = round_even(SPLASH_LOGO_W * k);
        lh = round_even(SPLASH_LOGO_W * k * 0.59);
    }
    // Only the logo is centred vertically; the bar and text hang below it. For 300x177 at scale
    // 1.0, x is 48 + 120 = 168 and y is 48 + 112 = 160, as 111.5 rounds to the even 112.
    l.logo_rect = QRect(m + round_even((l.card_w - lw) / 2.0), m + round_even((l.card_h - lh) / 2.0), lw, lh);
    const int bar_h = std::max(1, round_even(SPLASH_BAR_H * k));
    // The bar is not allowed to be wider than the logo above it.
    const int bar_w = std::min(round_even(SPLASH_BAR_W * k), lw);
    const int logo_bottom = l.logo_rect.top() + l.logo_rect.height();
    // Continuing the example, the logo ends at 337, so the bar starts at y 362 and, 200 wide, at x
    // 218.
    l.bar_rect = QRect(m + round_even((l.card_w - bar_w) / 2.0), round_even(logo_bottom + SPLASH_LOGO_BAR_GAP * k),
                       bar_w, bar_h);
    l.beam_len = SPLASH_BEAM_LEN * k;
    const double ink_top = l.bar_rect.top() + l.bar_rect.height() + SPLASH_BAR_TEXT_GAP * k;
    // Subtracting the ink top puts the visible glyphs, not the line box, at the wanted gap. With
    // the bar ending at 368, ink should start at 382; an ink top of -13 gives a baseline of 395.
    l.text_baseline = round_even(ink_top - ink.top);
    // Centres the middle of the ink on the card, so uneven side bearings do not push the text off
    // centre.
    l.text_x = round_even(m + l.card_w / 2.0 - (ink.left + ink.right) / 2.0);
    // The repaint area must cover what _paint_bar draws beyond the bar. Vertically the head glow
    // has a radius of 6k and the widest halo adds 3.4k, both within 12k; sideways the fade mask
    // ends 3k outside the bar. A bigger glow needs a bigger area here, or it is clipped.
    const int gx = round_even(3 * k), gy = round_even(12 * k);
    l.bar_dirty = l.bar_rect.adjusted(-gx, -gy, gx, gy);
    return l;
}

double splash_beam_x(const QRect& bar, double beam_len, double t) {
    double p = std::fmod(t / SPLASH_BEAM_PERIOD_S, 1.0);
    // fmod keeps the sign of |t|, so a negative time is moved into the 0 to 1 range.
    if (p < 0)
        p += 1.0;
    const double e = 0.5 * p + 0.5 * (p * p * (3 - 2 * p));
    // Runs from just left of the bar to just right of it, so the wrap to a new sweep happens while
    // the beam is outside. For a bar at 218, 200 wide, and a beam of 64, t = 0.85 s is half a
    // period and gives 218 - 64 + 0.5 * 264 = 286.
    return bar.left() - beam_len + e * (bar.width() + beam_len);
}

// ---- UpdateSplash -------------------------------------------------------------------------

UpdateSplash::UpdateSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // The scale comes first because the logo, font, shadow and layout below multiply by it. If
    // reading it throws, the splash still appears at its base size.
    try {
        _k = splash_scale();
    } catch (...) {
        _k = 1.0;
    }
    // The window is larger than the card; these attributes let the desktop show through the margin
    // and the rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowTitle(QString::fromUtf8(APP_NAME));
    for (const char* name : {"assets/icon.png", "icon.png"}) {
        const QString icon = QDir(get_app_dir()).filePath(QString::fromLatin1(name));
        if (QFileInfo(icon).isFile()) {
            setWindowIcon(QIcon(icon));
            break;
        }
    }
    // The window stays invisible, even when shown, until start_fade_in raises the opacity.
    setWindowOpacity(0.0);
    _status_text = t(QStringLiteral("startup_preparing"));
    _t0.start();

    QScreen* screen = QGuiApplication::primaryScreen();
    const double dpr = screen ? std::max(1.0, screen->devicePixelRatio()) : 1.0;
    // Logo, font and status text must be set before _compute_layout, which measures them.
    _logo = splash_logo_pixmap(round_even(SPLASH_LOGO_W * _k), dpr);
    _font = splash_status_font(_k);
    _build_shadow_pixmap(dpr);

    _compute_layout();
    // The size has to be fixed before centring, as center_widget works from the window's current
    // width and height.
    setFixedSize(_layout.window_size());
    center_widget(this);

    anim_in = new QPropertyAnimation(this, "windowOpacity", this);
    anim_in->setDuration(SPLASH_FADE_IN_MS);
    anim_in->setStartValue(0.0);
    anim_in->setEndValue(1.0);
    anim_in->setEasingCurve(QEasingCurve::OutCubic);

    anim_timer.setInterval(16);
    connect(&anim_timer, &QTimer::timeout, this, [this] { update(_layout.bar_dirty); });
    anim_timer.start();

    QString exe = QCoreApplication::applicationFilePath();
    splash_log(QStringLiteral("dosya=%1 | yazi=%2px (taban 18 x olcek %3) | cizgi=%4px | pencere=%5x%6 | ekran "
                               "dpr=%7 dpi=%8")
                    .arg(exe)
                    .arg(_font.pixelSize())
                    .arg(_k, 0, 'f', 2)
                    .arg(_layout.bar_rect.height())
                    .arg(width())
                    .arg(height())
                    .arg(screen ? screen->devicePixelRatio() : 0.0, 0, 'f', 2)
                    .arg(screen ? screen->logicalDotsPerInch() : 0.0, 0, 'f', 0));
}

UpdateSplash::~UpdateSplash() { anim_timer.stop(); }

void UpdateSplash::_compute_layout() {
    // QPixmap::size() is in device pixels, so it is divided by the ratio: 450 pixels at 1.5 are
    // 300 logical ones. An empty size tells the layout that there is no logo.
    const QSize logo_size = _logo ? (_logo->size() / _logo->devicePixelRatio()) : QSize();
    _layout = compute_splash_layout(_k, logo_size, splash_ink_box(_status_text, _font));
}

// Draws the card's outline in device pixels, lets a graphics effect blur its shadow and keeps the
// result as one pixmap. It runs before the layout exists, so it repeats the size formula of
// SplashLayout::window_size; the two must stay equal, or shadow and card drift apart.
void UpdateSplash::_build_shadow_pixmap(double dpr) {
    try {
        const int cw = round_even(SPLASH_W * _k), ch = round_even(SPLASH_H * _k), m = round_even(SPLASH_SHADOW_MARGIN * _k);
        const QSize win(cw + 2 * m, ch + 2 * m);
        const QSize device(std::lround(win.width() * dpr), std::lround(win.height() * dpr));
        QImage silhouette(device, QImage::Format_ARGB32_Premultiplied);
        silhouette.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is copied into a pixmap.
            QPainter p(&silhouette);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(QString::fromLatin1(SPLASH_BG)));
            const double r = SPLASH_RADIUS * _k * dpr;
            p.drawRoundedRect(QRectF(m * dpr, m * dpr, cw * dpr, ch * dpr), r, r);
        }
        // Graphics effects apply to scene items, hence a temporary scene. The scene owns the item
        // and the item owns the effect, so both go when the scene does.
        QGraphicsScene scene;
        auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(silhouette));
        auto* effect = new QGraphicsDropShadowEffect;
        effect->setBlurRadius(SPLASH_SHADOW_BLUR * _k * dpr);
        effect->setOffset(0, SPLASH_SHADOW_DY * _k * dpr);
        effect->setColor(QColor(2, 8, 28, 175));
        item->setGraphicsEffect(effect);
        scene.addItem(item);
        QImage out(device, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        {
            QPainter p(&out);
            // Source and target are the same rectangle, so the scene is drawn one to one, without
            // scaling or shift.
            scene.render(&p, QRectF(0, 0, device.width(), device.height()),
                         QRectF(0, 0, device.width(), device.height()));
        }
        QPixmap pm = QPixmap::fromImage(out);
        pm.setDevicePixelRatio(dpr);
        _shadow_pm = pm;
    } catch (const std::exception& e) {
        // The shadow is optional: paintEvent skips it when the pixmap is empty and still draws the
        // card.
        _shadow_pm.reset();
        splash_log(QStringLiteral("golge uretilemedi: ") + QString::fromUtf8(e.what()));
    }
}

void UpdateSplash::start_fade_in() {
    // Once closing has begun, a late call must not raise the opacity again.
    if (anim_in && !_closing)
        anim_in->start();
}

void UpdateSplash::set_status(const QString& text) {
    _status_text = text;
    // New text has a different ink box, so its position is worked out again. The window size
    // depends only on the scale and stays as it is.
    _compute_layout();
    // Repaints the whole window, because the text lies outside the rectangle the timer refreshes.
    update();
}

void UpdateSplash::smooth_close(std::function<void()> on_closed) {
    if (_closing) {
        // Already fading: the callback runs once the splash has gone.
        if (on_closed && anim_out)
            connect(anim_out.data(), &QPropertyAnimation::finished, this,
                    [cb = std::move(on_closed)] { run_after_the_tick(cb); });
        else if (on_closed)
            on_closed();
        return;
    }
    // Set before the fade starts, so a further call takes the branch above and does not start a
    // second fade.
    _closing = true;
    if (anim_in)
        anim_in->stop();
    anim_out = new QPropertyAnimation(this, "windowOpacity", this);
    anim_out->setDuration(SPLASH_FADE_OUT_MS);
    // Starts at the present opacity, so closing halfway through the fade-in does not make the
    // window flash to full strength first.
    anim_out->setStartValue(windowOpacity());
    anim_out->setEndValue(0.0);
    anim_out->setEasingCurve(QEasingCurve::InCubic);
    // The window is closed before the callback is queued, so the next step does not find the
    // splash still open.
    connect(anim_out.data(), &QPropertyAnimation::finished, this, [this, cb = std::move(on_closed)] {
        anim_timer.stop();
        close();
        if (cb)
            run_after_the_tick(cb);
    });
    anim_out->start();
}

void UpdateSplash::closeEvent(QCloseEvent* event) {
    // Covers a close that does not come through smooth_close, which would otherwise leave the
    // timer requesting repaints.
    anim_timer.stop();
    QWidget::closeEvent(event);
}

// Paints from back to front: shadow, card, glow, logo or name, bar, text. A timer tick runs
// through the same steps, but Qt clips the output to the bar's rectangle, so the background under
// the moving beam is restored each time.
void UpdateSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (_shadow_pm)
        p.drawPixmap(0, 0, *_shadow_pm);
    const QRectF card(_layout.margin, _layout.margin, _layout.card_w, _layout.card_h);
    const double radius = SPLASH_RADIUS * _k;
    QPainterPath card_path;
    card_path.addRoundedRect(card, radius, radius);
    p.fillPath(card_path, QColor(QString::fromLatin1(SPLASH_BG)));

    p.save();
    // The glow fills a plain rectangle, so without the clip it would show in the rounded corners.
    // The restore lifts the clip again for what follows.
    p.setClipPath(card_path);
    _paint_glow(p);
    p.restore();

    if (_logo) {
        p.drawPixmap(_layout.logo_rect.topLeft(), *_logo);
    } else {
        QFont name_font(QStringLiteral("Segoe UI"));
        name_font.setPixelSize(std::max(1, static_cast<int>(std::lround(34 * _k))));
        name_font.setWeight(QFont::DemiBold);
        p.setFont(name_font);
        p.setPen(QColor(QStringLiteral("#cbd5e1")));
        p.drawText(_layout.logo_rect, Qt::AlignCenter, QString::fromUtf8(APP_NAME));
    }
    _paint_bar(p);

    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(_font);
    p.setPen(QColor(QString::fromLatin1(SPLASH_TEXT_COLOR)));
    p.drawText(_layout.text_x, _layout.text_baseline, _status_text);
}

// A radial gradient centred on the logo that falls from alpha 92 through 57 and 18 to 0. The last
// stop must be fully transparent, since the gradient's end colour continues beyond its radius.
void UpdateSplash::_paint_glow(QPainter& p) {
    const QPointF centre = QRectF(_layout.logo_rect).center();
    QRadialGradient g(centre, SPLASH_GLOW_RADIUS * _k);
    QColor c(QStringLiteral("#1e3a8a"));
    c.setAlpha(SPLASH_GLOW_ALPHA);
    g.setColorAt(0.0, c);
    c.setAlpha(57);
    g.setColorAt(0.35, c);
    c.setAlpha(18);
    g.setColorAt(0.7, c);
    c.setAlpha(0);
    g.setColorAt(1.0, c);
    p.fillRect(QRectF(_layout.margin, _layout.margin, _layout.card_w, _layout.card_h), g);
}

void UpdateSplash::_paint_bar(QPainter& p) {
    const QRect& bar = _layout.bar_rect;
    const double half = bar.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, SPLASH_TRACK_ALPHA));
    p.drawRoundedRect(QRectF(bar), half, half);

    const QRect& dirty = _layout.bar_dirty;
    const double dpr = std::max(1.0, devicePixelRatioF());
    // The beam gets its own transparent layer because the mask below erases by alpha; applied
    // straight to the window, it would also erase the card and the track.
    QImage layer(QSize(std::lround(dirty.width() * dpr), std::lround(dirty.height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        // Lets the code below use window coordinates although the layer starts at the corner of
        // the repaint area.
        lp.translate(-dirty.left(), -dirty.top());
        lp.setPen(Qt::NoPen);
        const double len = _layout.beam_len;
        const double x = splash_beam_x(bar, len, _t0.nsecsElapsed() / 1e9);
        // Builds the tail-to-head gradient with its alphas multiplied by |f|: at 0.2 the head's
        // 255 becomes 51. The halos and the core thus keep the same colour run.
        auto beam = [&](double f) {
            QLinearGradient g(x, 0, x + len, 0);
            g.setColorAt(0.0, with_alpha(SPLASH_BLUE, static_cast<int>(SPLASH_BEAM_TAIL_ALPHA * f)));
            g.setColorAt(0.55, with_alpha(SPLASH_BLUE, static_cast<int>(200 * f)));
            g.setColorAt(1.0, with_alpha(SPLASH_CYAN, static_cast<int>(255 * f)));
            return g;
        };
        // Three faint, ever smaller halos are stacked into a soft glow, and the solid core is
        // drawn last, over them.
        for (const auto& [grow, f] : {std::pair{3.4, 0.07}, std::pair{2.2, 0.12}, std::pair{1.1, 0.2}}) {
            const double e = grow * _k;
            const QRectF r(x, bar.top() - e, len, bar.height() + 2 * e);
            lp.setBrush(beam(f));
            lp.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        lp.setBrush(beam(1.0));
        lp.drawRoundedRect(QRectF(x, bar.top(), len, bar.height()), half, half);

        const QPointF head(x + len, bar.top() + half);
        QRadialGradient hg(head, 6 * _k);
        hg.setColorAt(0.0, with_alpha(SPLASH_CYAN, SPLASH_HEAD_GLOW_ALPHA));
        hg.setColorAt(1.0, with_alpha(SPLASH_CYAN, 0));
        lp.setBrush(hg);
        lp.drawEllipse(head, 6 * _k, 6 * _k);

        const double x0 = bar.left() - 3 * _k, x1 = bar.left() + bar.width() + 3 * _k;
        // The fade covers 18k at each end, about 0.087 of the width for a 200-wide bar at scale
        // 1.0 (18 / 206). The cap of 0.5 keeps the two inner stops from crossing on a very narrow
        // bar.
        const double frac = std::clamp(18 * _k / (bar.width() + 6 * _k), 0.0, 0.5);
        QLinearGradient mask(x0, 0, x1, 0);
        mask.setColorAt(0.0, QColor(0, 0, 0, 0));
        mask.setColorAt(frac, QColor(0, 0, 0, 255));
        mask.setColorAt(1.0 - frac, QColor(0, 0, 0, 255));
        mask.setColorAt(1.0, QColor(0, 0, 0, 0));
        // DestinationIn keeps the layer's colours and multiplies their alpha by the mask's, so the
        // beam fades in and out at the bar's ends. It has to come after the drawing it masks.
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.fillRect(QRectF(dirty), mask);
    }
    p.drawImage(dirty.topLeft(), layer);
}

}  // namespace orvu
