#pragma once
// The coloured light under the showcase frame, painted by the page canvas:
// per film a gradient of its picture's thirds, rendered at half size and
// cached (at most 8 films), drawn stretched over the glow region with weights
// that follow the showcase's position.
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QVector>

class QPainter;
class QWidget;

namespace orvu {

class HeroCarousel;

inline constexpr bool HERO_GLOW_ENABLED = true;
inline constexpr double HERO_GLOW_PEAK = 0.62;
inline constexpr int HERO_GLOW_SPREAD_X = 32;
inline constexpr int HERO_GLOW_SPREAD_UP = 24;
inline constexpr int HERO_GLOW_SPREAD_DOWN = 130;

class AmbientGlow final {
    Q_DISABLE_COPY_MOVE(AmbientGlow)

public:
    static constexpr int RINGS = 30;
    static constexpr double SCALE = 0.5;
    static constexpr int CACHE_MAX = 8;

    AmbientGlow(QWidget* canvas, HeroCarousel* hero);

    void request_update();
    void paint(QPainter* p, const QRect& exposed);
    QRectF frame_rect() const;
    QRectF region() const;
    QVector<QPair<int, double>> layers() const;
    QPixmap pixmap_for(int index, const QRectF& region);
    QPixmap pixmap_for(int index) { return pixmap_for(index, region()); }

    // Slide indices in the cache, least recently used first.
    QList<int> cached_indices() const;

private:
    struct Entry {
        int index = 0;
        QString key;
        QPixmap glow;
        QPixmap source;
    };
    QPixmap _build(const QRectF& region, const QPixmap& source) const;

    QPointer<QWidget> _canvas;
    QPointer<HeroCarousel> _hero;
    QList<Entry> _cache;  // least recently used first
};

}  // namespace orvu
