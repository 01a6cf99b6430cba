#pragma once
// The showcase at the top of the home page: one rounded frame showing up to
// five films one at a time as pre-rendered slides that slide sideways. It
// advances by itself every 7 s while visible, in an active window and not
// under the pointer; it answers to swipes, clicks, arrow keys, Return, Space
// and horizontal wheel turns; each slide carries a play and a list button,
// which Tab reaches one after the other (Return or Space presses the one
// with the focus ring).
// The ambient glow reads its frame, position and pictures.
#include "core/json_io.h"
#include "catalogue/home_parsers.h"
#include "home/home_host.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QTimer;
class QVariantAnimation;

namespace orvu {

// Where a rendered slide put its button row (slide coordinates).
struct CtaLayout {
    double x = 0;
    double y = 0;
    double h = 0;
    double k = 1;
    double tw = 0;
};

class HeroCarousel final : public QWidget, public ImageRequester {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeroCarousel)

public:
    static constexpr int V_PAD = 24;
    static constexpr int SLIDE_GAP = 18;
    static constexpr int HERO_ROTATE_MS = 7000;
    static constexpr int CTA_RADIUS = 12;
    static const QString CTA_PLAY_TEXT;    // "Hemen İzle"
    static const QString CTA_LIST_TEXT;    // "Listeme Ekle"
    static const QString CTA_LISTED_TEXT;  // "Listemde"

    explicit HeroCarousel(HomeHost* host, QWidget* parent = nullptr);
    ~HeroCarousel() override;

    // ---- model ----
    void set_items(const QVector<ordered_json>& films);
    void set_details(int index, const home::VodInfoSummary& summary);
    void mark_details_done(int index);
    bool slide_settled(int index) const;
    int index_of(const QString& film_id) const;
    void go_to(int index, bool animate = true);
    void next();
    void prev();
    static QSize geometry_for_width(int width);
    static int natural_height(int width);
    // The picture the slide's background uses, or null.
    QPixmap glow_source(int index) const;
    void on_image(const QString& cleaned_url, const QPixmap& picture) override;
    // The rounded frame the slides show in (widget coordinates).
    QRectF frame_rect() const { return _frame(); }

    // The films, their details by index, and the indexes whose details
    // request has ended (answered or not).
    const QVector<ordered_json>& items() const { return _items; }
    const QMap<int, home::VodInfoSummary>& details() const { return _details; }
    const QSet<int>& details_done() const { return _details_done; }
    // Rises with every set_items: a late answer of an earlier set is stale.
    int items_generation() const { return _gen_set; }
    // Rises with every change a rendered slide shows (details, pictures, favourites).
    quint64 content_generation() const { return _gen; }
    // The slide at rest (or the move's goal), and the position that moves (slides, fractional).
    int current_index() const { return _index; }
    double position() const { return _pos; }
    // How far the arrows have faded in (0..1); whether the pointer is over the showcase.
    double arrow_progress() const { return _arrow_t; }
    bool hovered() const { return _hover; }
    // Told of every change of the position (the dots follow it).
    void set_on_pos_changed(std::function<void(double)> callback) { _on_pos_changed = std::move(callback); }

    // ---- slides and buttons ----
    struct SlideEntry {
        QString key;
        QImage sharp;
        CtaLayout cta;
    };
    // The button row of slide |index| (slide coordinates), or none.
    std::optional<CtaLayout> cta_layout(int index) { return _cta_layout(index); }
    // The play and list rectangles of a layout (slide coordinates).
    QPair<QRectF, QRectF> cta_rects(const CtaLayout& lay, int index) const { return _cta_rects(lay, index); }
    // The button under |widget_pos|: "play", "list" or empty (also while the slides move).
    QString button_at(const QPoint& widget_pos) { return _cta_at(widget_pos); }
    // The button pressed and not yet released: "play", "list" or empty.
    QString pressed_button() const { return _cta_down; }
    // How far the play button's hover look has come (0..1).
    double play_hover_progress() const { return _cta_t_play; }
    // The button with the focus ring: "play", "list" or empty.
    QString focused_button() const { return _cta_focus; }

    // ---- motion and timers ----
    QTimer* timer() const { return _timer; }
    QTimer* cta_timer() const { return _cta_timer; }
    QVariantAnimation* animation() const { return _anim; }
    int slide_cache_size() const { return _cards.size(); }

    // ---- test seams ----
    // Monotonic seconds, and whether the top-level window is active.
    void set_clock_for_tests(std::function<double()> clock) { _clock = std::move(clock); }
    void set_window_active_for_tests(std::function<bool()> active) { _window_active = std::move(active); }
    void set_position_for_tests(double pos) { _pos = pos; }
    void set_arrow_progress_for_tests(double t) { _arrow_t = t; }
    void set_hover_for_tests(bool hover) { _hover = hover; }
    void set_pressed_button_for_tests(const QString& which) { _cta_down = which; }
    void set_button_hover_for_tests(const QString& which) { _set_cta_hover(which); }
    void cta_tick_for_tests() { _cta_tick(); }
    // The timer's step, as its time-out runs it.
    void auto_next_for_tests() { _auto_next(); }
    const SlideEntry& slide_for_tests(int index, int cw, int ch, double ratio) { return _card_for(index, cw, ch, ratio); }
    QImage render_slide_for_tests(int index, int cw, int ch, double ratio, CtaLayout* layout_out) {
        return _render_card(index, cw, ch, ratio, layout_out);
    }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF _frame() const;
    const SlideEntry& _card_for(int index, int cw, int ch, double ratio);
    std::optional<CtaLayout> _cta_layout(int index);
    QPair<QRectF, QRectF> _cta_rects(const CtaLayout& lay, int index) const;
    QString _cta_at(const QPoint& widget_pos);
    void _set_cta_hover(const QString& which);
    void _cta_trigger(int index, const QString& which);
    void _cta_tick();
    void _paint_cta(QPainter* p, const QPointF& origin, int index, const CtaLayout& lay, bool live);
    QImage _render_card(int index, int cw, int ch, double ratio, CtaLayout* layout_out);
    bool _is_favorite(int index) const;
    void _auto_next();
    void _sync_timer();
    void _on_pos(double pos);
    void _animate_arrows(double target);
    void _ask_image(const QString& url);
    QPixmap _first_img(std::initializer_list<QString> urls) const;
    // The arrows take clicks only while painted: visible enough and two or more films.
    bool _arrows_live() const;
    bool _on_arrow(const QPoint& pos) const;
    void _glow_update();
    QString _slide_key(int cw, int ch, double ratio) const;

    HomeHost* _host;
    QVector<ordered_json> _items;
    QMap<int, home::VodInfoSummary> _details;
    QSet<int> _details_done;
    int _gen_set = 0;
    double _pos = 0.0;
    int _index = 0;
    double _arrow_t = 0.0;
    bool _hover = false;
    quint64 _gen = 0;
    std::function<void(double)> _on_pos_changed;
    std::function<double()> _clock;
    std::function<bool()> _window_active;
    QString _cta_hover;
    QString _cta_down;
    double _cta_t_play = 0, _cta_t_list = 0;
    double _cta_target_play = 0, _cta_target_list = 0;
    QHash<QString, QPixmap> _imgs;
    QHash<int, SlideEntry> _cards;
    std::optional<QPoint> _hover_pos;
    std::optional<QPoint> _press;
    double _last_wheel = -1e9;
    QVariantAnimation* _anim;
    QVariantAnimation* _arrow_anim;
    QTimer* _timer;
    QTimer* _cta_timer;
    QPointer<QWidget> _watched_window;
    // The button the keyboard is on: "play", "list", or none (focus by a click).
    QString _cta_focus;
};

// Pagination dots under the showcase; the dot of the slide at rest is wide.
class DotIndicator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DotIndicator)

public:
    explicit DotIndicator(QWidget* parent = nullptr);

    void set_count(int n);
    void set_pos(double pos);
    int count() const { return _count; }
    double pos() const { return _pos; }
    // Run with the index of a dot clicked.
    void set_callback(std::function<void(int)> callback) { _callback = std::move(callback); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(int)> _callback;
    int _count = 0;
    double _pos = 0.0;
};

}  // namespace orvu
