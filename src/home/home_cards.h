#pragma once
// The painted cards of the home rails: a 2:3 poster for films and series and
// a 16:9 still with a progress bar for continue watching. A card grows a
// little under the pointer, tells a click from a drag (a drag scrolls its
// rail) and calls its host on a click. Cards have no child widgets.
#include "core/json_io.h"
#include "home/home_host.h"
#include "home/paint_kit.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace orvu {

class RailScroller;

class CardBase : public QWidget, public ImageRequester {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardBase)

public:
    static constexpr int PAD_X = 8;
    static constexpr int PAD_TOP = 10;
    static constexpr int PAD_BOTTOM = 24;

    CardBase(const ordered_json& item, HomeHost* host, QWidget* parent = nullptr);
    ~CardBase() override;

    // Pointer position inside the card, or none to clear hover states.
    virtual void on_hover_pos(std::optional<QPoint> pos) {}
    // A click (no drag) released inside the card.
    virtual void activate(const QPoint& pos) {}
    void on_image(const QString& cleaned_url, const QPixmap& picture) override = 0;
    virtual QRectF image_rect() const = 0;
    // Picture size; the widget becomes (w + 16) x (h + 34).
    virtual void apply_metrics(int picture_w, int picture_h) = 0;
    // Ready for the first view: the picture arrived, failed or has no address.
    virtual bool settled() const = 0;
    // Removal fade (continue cards only).
    virtual void set_fade(double fade) {}

    ordered_json item;
    HomeHost* host;
    QPointer<RailScroller> scroller;
    double _hover = 0.0;
    std::optional<QPoint> _press;
    bool _dragging = false;
    bool _removing = false;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Tab reaches the card (it shows lifted, with the focus ring); Return or
    // Space opens it as a click on its picture does.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void _animate_hover(double target);
    // Asks the host's image service; a picture in memory comes back at once.
    QPixmap _request_image(const QString& url);
    // The cover scaled for painting, kept while size, pixel ratio and picture stay.
    const QPixmap& _scaled_cover(const QPixmap& src, double anchor_y);
    void _drop_scaled() { _scaled = QPixmap(); _scaled_key.clear(); }
    // Draws |cover| through a brush into |shape| at the picture rectangle.
    void _draw_cover(QPainter* p, const QPainterPath& shape, const QPixmap& cover) const;

    QPixmap _scaled;
    QString _scaled_key;

private:
    QVariantAnimation* _hover_anim;
};

class PosterCard final : public CardBase {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterCard)

public:
    // |kind|: "movie" or "series".
    PosterCard(const ordered_json& item, const QString& kind, HomeHost* host, const Metrics& metrics,
               QWidget* parent = nullptr);

    void apply_metrics(int picture_w, int picture_h) override;
    bool settled() const override;
    void set_meta(const QString& label, const QString& date_text);
    void set_artwork_url(const QString& url);
    void on_image(const QString& cleaned_url, const QPixmap& picture) override;
    QRectF image_rect() const override;
    void on_hover_pos(std::optional<QPoint> pos) override;
    void activate(const QPoint& pos) override;

    // The heart's 28 x 28 square, 8 px inside the picture's top-right corner.
    QRectF heart_rect() const;
    bool heart_hit(const QPointF& pos) const;

    QString kind;
    int pw = 0;
    int ph = 0;
    QPixmap _src;
    QString label;
    QString date_text;
    bool meta_loading = false;
    bool _img_failed = false;
    bool _heart_hover = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _sync_pill_tooltip();
    void _paint_episode_pill(QPainter* p, const QRectF& slot) const;
    void _paint_heart(QPainter* p) const;
    QString _url;
    QStringList _title_lines;     // the title as painted at _title_lines_width
    int _title_lines_width = -1;
};

class ContinueCard final : public CardBase {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContinueCard)

public:
    static constexpr double X_SIZE = 26.0;
    static constexpr double X_INSET = 10.0;
    static const QString REMOVE_TIP;  // "Devam listesinden kaldır"
    static const QString PLAY_TEXT;   // "Oynat"

    ContinueCard(const ordered_json& item, HomeHost* host, const Metrics& metrics, QWidget* parent = nullptr);

    void apply_metrics(int picture_w, int picture_h) override;
    bool settled() const override;
    void set_image_url(const QString& url);
    void set_fade(double fade) override;
    void on_image(const QString& cleaned_url, const QPixmap& picture) override;
    QRectF image_rect() const override;
    void on_hover_pos(std::optional<QPoint> pos) override;
    void activate(const QPoint& pos) override;

    // Unscaled hit rectangles and their place under the hover growth.
    QRectF remove_rect() const;
    QRectF play_pill_rect() const;
    QRectF _scaled_rect(const QRectF& r) const;
    bool hit_remove(const QPointF& pos) const;

    int cw = 0;
    int chh = 0;
    QPixmap _src;
    bool _img_failed = false;
    QString _url;
    double _fade = 1.0;
    bool _x_hot = false;
    bool _play_hot = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _paint_actions(QPainter* p, double t, double f) const;
};

}  // namespace orvu
