#pragma once
// The brand mark: the logo file found beside the program, loaded once,
// trimmed of its transparent margins and scaled sharply for any box; and the
// widget that shows it as the sidebar wordmark or as an icon badge, with
// painted stand-ins when the files are missing.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace orvu {

// Sidebar wordmark box, logical pixels.
inline constexpr int SIDEBAR_LOGO_W = 56;
inline constexpr int SIDEBAR_LOGO_H = 34;

// The first existing of assets/logo.png and logo.png in the install
// directory, or "" when neither exists.
QString brand_logo_path();

// The icon file: assets/icon.png in the install directory, else icon.png there
// (which may not exist either).
QString brand_icon_path();

// The loaded, trimmed logo (premultiplied ARGB32), or a null image. Loading is
// attempted once per run.
QImage load_brand_image();

// The logo fitted into a box of |width| x |height| logical pixels at |ratio|
// device pixels per logical pixel (cached per size and ratio), or a null
// pixmap when there is no logo.
QPixmap brand_logo_pixmap(double width, double height, double ratio = 1.0);

// Test seam: forgets the loaded logo, the scaled pixmaps and the badge icon.
void reset_brand_logo_for_tests();
// Number of scaled logo pixmaps held (for tests).
int brand_logo_cache_size();

class UltraSidebarLogo : public QWidget {
    Q_OBJECT

public:
    // Fixed size |width| (or |size|) x |height| (or |size|); values below 0 mean "not given".
    explicit UltraSidebarLogo(QWidget* parent = nullptr, int size = 60, bool wordmark = false, int width = -1,
                              int height = -1);

    bool wordmark() const { return _wordmark; }
    // The badge icon (null in the wordmark form or without an icon file).
    QPixmap icon_pixmap() const { return _icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _paint_wordmark(QPainter& painter);
    void _paint_wordmark_fallback(QPainter& painter);
    void _paint_badge(QPainter& painter);
    void _paint_badge_fallback(QPainter& painter);

    bool _wordmark = false;
    QPixmap _icon;
};

}  // namespace orvu
