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

    const ordered_json& item() const { return _item; }
    HomeHost* host() const { return _host; }
    // One field of the card's record (a cover or picture address found later).
    void set_item_field(const std::string& key, const std::string& value) { _item[key] = value; }
    RailScroller* scroller() const;
    // The rail's scroller a press on the card drags.
    void set_scroller(RailScroller* scroller);
    // The hover growth, 0 (rest) to 1.
    double hover() const { return _hover; }
    void set_hover_for_tests(double hover) { _hover = hover; }
    bool dragging() const { return _dragging; }
    // Fading out of its rail: no clicks, no hover.
    bool removing() const { return _removing; }
    void set_removing(bool removing) { _removing = removing; }

protected:
    ordered_json _item;
    HomeHost* _host;
    QPointer<RailScroller> _scroller;
    double _hover = 0.0;
    std::optional<QPoint> _press;
    bool _dragging = false;
    bool _removing = false;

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

    QString kind() const { return _kind; }
    int pw() const { return _pw; }
    int ph() const { return _ph; }
    const QPixmap& picture() const { return _src; }
    bool image_failed() const { return _img_failed; }
    QString label() const { return _label; }
    QString date_text() const { return _date_text; }
    // A series card waits for its latest episode's label.
    bool meta_loading() const { return _meta_loading; }
    void set_meta_loading(bool loading) { _meta_loading = loading; }
    bool heart_hover() const { return _heart_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _kind;
    int _pw = 0;
    int _ph = 0;
    QPixmap _src;
    QString _label;
    QString _date_text;
    bool _meta_loading = false;
    bool _img_failed = false;
    bool _heart_hover = false;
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
    // |r| where it is drawn under the hover growth.
    QRectF scaled_rect(const QRectF& r) const { return _scaled_rect(r); }
    bool hit_remove(const QPointF& pos) const;

    int cw() const { return _cw; }
    int chh() const { return _chh; }
    const QPixmap& picture() const { return _src; }
    bool image_failed() const { return _img_failed; }
    QString image_url() const { return _url; }
    double fade() const { return _fade; }
    bool remove_hot() const { return _x_hot; }
    bool play_hot() const { return _play_hot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF _scaled_rect(const QRectF& r) const;
    int _cw = 0;
    int _chh = 0;
    QPixmap _src;
    bool _img_failed = false;
    QString _url;
    double _fade = 1.0;
    bool _x_hot = false;
    bool _play_hot = false;
    void _paint_actions(QPainter* p, double t, double f) const;
};

}  // namespace orvu
