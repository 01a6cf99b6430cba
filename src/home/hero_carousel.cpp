/*
 * Runs the showcase's slides: their films, pictures, movement and input. _index is the slide aimed
 * at and changes at once, while _pos is the fractional place on screen that _anim carries towards
 * it through _on_pos. Arrows, keys, wheel, drags and the rotation timer all end in go_to, which
 * also restarts the timer. Pictures collect in _imgs under their cleaned addresses, and details
 * are kept by slide index, so a new film list clears the details but not the pictures. Hiding the
 * widget stops every timer and animation and lands a move in progress.
 */
#include "home/hero_carousel.h"

#include "core/id_form.h"
#include "core/item_text.h"
#include "core/monotonic_clock.h"
#include "home/hero_logic.h"
#include "home/page_scroll.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

// The button Tab (|next|) or Shift+Tab moves to from |from|, or empty when
// the focus leaves the showcase.
QString hero_focus_step(const QString& from, bool next) {
    // Forward goes from no button to play, to list, then out; backward from list to play, then
    // out. Entering backward is not handled here: focusInEvent puts that focus on the list button.
    if (next) {
        if (from.isEmpty()) return QStringLiteral("play");
        if (from == QLatin1String("play")) return QStringLiteral("list");
        return QString();
    }
    if (from == QLatin1String("list")) return QStringLiteral("play");
    return QString();
}

// Lets set_details drop a summary with nothing in it, so it cannot overwrite details a slide
// already has.
bool summary_is_empty(const home::VodInfoSummary& s) {
    return s.plot.isEmpty() && s.genre.isEmpty() && s.backdrop.isEmpty() && s.poster.isEmpty() && s.rating.isEmpty() &&
           s.year.isEmpty() && s.duration.isEmpty();
}

}  // namespace

const QString HeroCarousel::CTA_PLAY_TEXT = QStringLiteral("Hemen İzle");
const QString HeroCarousel::CTA_LIST_TEXT = QStringLiteral("Listeme Ekle");
const QString HeroCarousel::CTA_LISTED_TEXT = QStringLiteral("Listemde");

HeroCarousel::HeroCarousel(HomeHost* host, QWidget* parent)
    : QWidget(parent),
      _host(host),
      _anim(new QVariantAnimation(this)),
      _arrow_anim(new QVariantAnimation(this)),
      _timer(new QTimer(this)),
      _cta_timer(new QTimer(this)) {
    // Without tracking, moves arrive only while a button is held, and the hover states would not
    // follow the pointer.
    setMouseTracking(true);
    // A click or Tab; Tab lands on the play button, then the list button.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, true);
    // Both are replaceable functions. The clock counts in seconds, the unit wheelEvent passes on
    // to decide_wheel.
    _clock = [] { return monotonic_ms() / 1000.0; };
    _window_active = [this] { return window() && window()->isActiveWindow(); };

    _anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _on_pos(v.toDouble()); });
    _arrow_anim->setDuration(180);
    _arrow_anim->setEasingCurve(QEasingCurve::Linear);
    connect(_arrow_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _arrow_t = v.toDouble();
        update();
    });
    _timer->setInterval(HERO_ROTATE_MS);
    connect(_timer, &QTimer::timeout, this, &HeroCarousel::_auto_next);
    _cta_timer->setInterval(16);
    connect(_cta_timer, &QTimer::timeout, this, &HeroCarousel::_cta_tick);
}

HeroCarousel::~HeroCarousel() {
    // Stopped while the members still exist, because the value handlers write to them; the child
    // objects themselves go later, with the QWidget base.
    _anim->stop();
    _arrow_anim->stop();
    if (_watched_window) _watched_window->removeEventFilter(this);
}

QSize HeroCarousel::geometry_for_width(int width) { return hero::geometry_for_width(width); }
int HeroCarousel::natural_height(int width) { return hero::natural_height(width); }
QRectF HeroCarousel::_frame() const { return hero::frame_rect(width(), height()); }

void HeroCarousel::_glow_update() {
    if (_host) _host->glow_update();
}

// An address already held is not asked for again. A picture the source has ready is stored here; a
// null answer stores nothing, so a later call may ask again.
void HeroCarousel::_ask_image(const QString& url) {
    const QString clean = _clean_img_url(url);
    if (clean.isEmpty() || _imgs.contains(clean)) return;
    HomeImageSource* images = _host ? _host->images() : nullptr;
    if (!images) return;
    const QPixmap pm = images->request(clean, this);
    if (!pm.isNull()) _imgs.insert(clean, pm);
}

void HeroCarousel::set_items(const QVector<ordered_json>& films) {
    _items = films;
    // These are keyed by slide index and would describe the wrong films after the change. _imgs is
    // keyed by address and stays, so a film that remains in the list needs no new request.
    _details.clear();
    _details_done.clear();
    _cards.clear();
    ++_gen_set;
    ++_gen;
    // A move still running would go on writing _pos after the reset below.
    _anim->stop();
    _index = 0;
    _pos = 0.0;
    for (const ordered_json& f : _items) {
        _ask_image(record_field_text(f, "backdrop_url"));
        _ask_image(record_field_text(f, "artwork_url"));
    }
    // Reported by hand, since _pos was set directly and not through _on_pos.
    if (_on_pos_changed) _on_pos_changed(0.0);
    _sync_timer();
    update();
    _glow_update();
}

void HeroCarousel::set_details(int index, const home::VodInfoSummary& summary) {
    // The index may come from a longer list that has since been replaced, so it is checked against
    // the present one.
    if (index < 0 || index >= _items.size() || summary_is_empty(summary)) return;
    _details.insert(index, summary);
    _ask_image(summary.backdrop);
    _ask_image(summary.poster);
    ++_gen;
    update();
    _glow_update();
}

void HeroCarousel::mark_details_done(int index) { _details_done.insert(index); }

// Tells whether a slide has nothing left to wait for. An index outside the list counts as settled,
// so a waiting caller is not held up by a slide that does not exist.
bool HeroCarousel::slide_settled(int index) const {
    if (index < 0 || index >= _items.size()) return true;
    // Details come first because they can add two more addresses to the check below.
    if (!_details_done.contains(index)) return false;
    HomeImageSource* images = _host ? _host->images() : nullptr;
    if (!images) return true;
    const ordered_json& f = _items.at(index);
    QStringList urls{record_field_text(f, "backdrop_url"), record_field_text(f, "artwork_url")};
    if (_details.contains(index)) urls << _details.value(index).backdrop << _details.value(index).poster;
    for (const QString& u : urls) {
        const QString clean = _clean_img_url(u);
        // Asks the source and not _imgs, because on_image drops null pictures and a failed one
        // never appears there.
        if (!clean.isEmpty() && !images->is_settled(clean)) return false;
    }
    return true;
}

// Both ids go through id_normal_form, so differences in form do not hide a match. The first of
// several equal ids wins, and -1 means none.
int HeroCarousel::index_of(const QString& film_id) const {
    const QString wanted = id_normal_form(film_id);
    for (int i = 0; i < _items.size(); ++i) {
        const ordered_json& film = _items.at(i);
        // value() throws on JSON that is not an object, so the type is tested before it.
        if (film.is_object() && id_normal_form(film.value("id", ordered_json())) == wanted) return i;
    }
    return -1;
}

void HeroCarousel::on_image(const QString& cleaned_url, const QPixmap& picture) {
    // A failed load leaves whatever picture is already held for that address.
    if (picture.isNull()) return;
    _imgs.insert(_clean_img_url(cleaned_url), picture);
    ++_gen;
    update();
    _glow_update();
}

// The order of the list is the order of preference, but an address whose picture is not loaded is
// passed over. The result can therefore change as pictures come in.
QPixmap HeroCarousel::_first_img(std::initializer_list<QString> urls) const {
    for (const QString& u : urls) {
        const QString clean = _clean_img_url(u);
        if (clean.isEmpty()) continue;
        const auto it = _imgs.constFind(clean);
        if (it != _imgs.constEnd()) return it.value();
    }
    return QPixmap();
}

QPixmap HeroCarousel::glow_source(int index) const {
    if (index < 0 || index >= _items.size()) return QPixmap();
    const ordered_json& f = _items.at(index);
    const home::VodInfoSummary d = _details.value(index);
    // Wide pictures come before posters, and within each kind the one from the details comes
    // first. Without details d holds empty texts, which _first_img skips.
    return _first_img({d.backdrop, record_field_text(f, "backdrop_url"), d.poster, record_field_text(f, "artwork_url")});
}

// ---- motion ----------------------------------------------------------------

void HeroCarousel::_on_pos(double pos) {
    _pos = pos;
    if (_on_pos_changed) _on_pos_changed(pos);
    update();
    _glow_update();
}

void HeroCarousel::go_to(int index, bool animate) {
    const int n = _items.size();
    if (n == 0) return;
    // With five films a request for 9 ends at 4 and one for -2 at 0. The input handlers use the
    // new _index at once, even while the slides are still moving.
    _index = std::clamp(index, 0, n - 1);
    // A fresh 7 s count after every move; a hidden showcase keeps its timer stopped.
    _sync_timer();
    if (!animate) {
        _anim->stop();
        _on_pos(_index);
        return;
    }
    // Measured from the place on screen, not from the previous index: leaving 1.4 for slide 3 is a
    // move of 1.6, and it starts at 1.4 without a jump.
    const double d = std::abs(_index - _pos);
    if (d < 0.001) return;
    _anim->stop();
    _anim->setDuration(hero::move_duration_ms(d));
    _anim->setStartValue(_pos);
    _anim->setEndValue(double(_index));
    _anim->start();
}

// Stops at the last slide without wrapping. For an empty list the bound is -1, so nothing happens.
void HeroCarousel::next() {
    if (_index < _items.size() - 1) go_to(_index + 1);
}

void HeroCarousel::prev() {
    if (_index > 0) go_to(_index - 1);
}

void HeroCarousel::_auto_next() {
    const bool visible = isVisible() && !(window() && window()->isMinimized());
    // Held still under the pointer, and while the keyboard is on one of its buttons.
    const bool held = _hover || !_cta_focus.isEmpty();
    // A refused tick is simply skipped; the timer keeps running and the question comes up again
    // one interval later.
    if (!hero::may_auto_advance(_items.size(), held, visible, _window_active ? _window_active() : true)) return;
    go_to(hero::auto_next_index(_index, _items.size()));
}

void HeroCarousel::_sync_timer() {
    const bool minimised = window() && window()->isMinimized();
    // start() on a running timer begins its interval anew, which is how a call from go_to or
    // leaveEvent gives the slide its full time.
    if (_items.size() > 1 && isVisible() && !minimised)
        _timer->start();
    else
        _timer->stop();
}

void HeroCarousel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    // The widget may have moved to another top-level window since it was last shown, so the filter
    // moves with it. It is needed because minimising is reported to the window, not to its
    // children.
    if (top && top != _watched_window) {
        if (_watched_window) _watched_window->removeEventFilter(this);
        _watched_window = top;
        if (top != this) top->installEventFilter(this);
    }
    _sync_timer();
}

void HeroCarousel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _timer->stop();
    _cta_timer->stop();
    _arrow_anim->stop();
    // Must come before the landing at the end, or the animation could write an in-between position
    // after it.
    _anim->stop();
    // A hidden showcase is under no pointer.
    _hover = false;
    _hover_pos.reset();
    _arrow_t = 0.0;
    _cta_hover.clear();
    _cta_down.clear();
    _cta_t_play = _cta_t_list = _cta_target_play = _cta_target_list = 0.0;
    // An empty list has no slide to land on. Going through _on_pos also tells the position
    // callback and the glow where the slides ended.
    if (!_items.isEmpty() && std::abs(_pos - _index) > 0.0) _on_pos(_index);  // land where the move was going
}

// Watches without consuming: the event still goes on to the window. _sync_timer runs on each state
// change, so rotation stops on minimising and resumes on restoring.
bool HeroCarousel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _watched_window && event->type() == QEvent::WindowStateChange) {
        _sync_timer();
        if (window() && window()->isMinimized()) {
            _cta_timer->stop();
            _arrow_anim->stop();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HeroCarousel::_animate_arrows(double target) {
    _arrow_anim->stop();
    // Starting from the current value lets a quick leave and return reverse the fade without a
    // flash.
    _arrow_anim->setStartValue(_arrow_t);
    _arrow_anim->setEndValue(target);
    _arrow_anim->start();
}

// ---- input -------------------------------------------------------------------

bool HeroCarousel::_arrows_live() const { return _arrow_t > 0.2 && _items.size() > 1; }

// Arrows that are hidden or barely faded in take no hits, so a click at their place reaches the
// slide.
bool HeroCarousel::_on_arrow(const QPoint& pos) const {
    if (!_arrows_live()) return false;
    const QRectF f = _frame();
    return hero::left_arrow_rect(f).contains(pos) || hero::right_arrow_rect(f).contains(pos);
}

void HeroCarousel::enterEvent(QEvent*) {
    _hover = true;
    _animate_arrows(1.0);
}

void HeroCarousel::leaveEvent(QEvent*) {
    _hover = false;
    _hover_pos.reset();
    _set_cta_hover(QString());
    _animate_arrows(0.0);
    // Begins a new interval, so the slide does not change just after the pointer has gone.
    _sync_timer();
}

void HeroCarousel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    // The old states must be read before _hover_pos is overwritten, as the repaint test at the end
    // compares them with the new ones.
    const bool was_on = _hover_pos && _on_arrow(*_hover_pos);
    const QRectF f = _frame();
    const bool was_left = _hover_pos && hero::left_arrow_rect(f).contains(*_hover_pos);
    const bool was_right = _hover_pos && hero::right_arrow_rect(f).contains(*_hover_pos);
    _hover_pos = pos;
    const bool on = _on_arrow(pos);
    const bool over_slide = hero::index_at(f, _items.size(), _pos, pos) >= 0;
    setCursor(on || over_slide ? Qt::PointingHandCursor : Qt::ArrowCursor);
    _set_cta_hover(_cta_at(pos));
    const bool now_left = hero::left_arrow_rect(f).contains(pos);
    const bool now_right = hero::right_arrow_rect(f).contains(pos);
    if (on != was_on || now_left != was_left || now_right != was_right) update();
}

void HeroCarousel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // When this brings the focus in, focusInEvent sees a mouse reason and marks no button, so
    // Enter then opens the film.
    setFocus(Qt::MouseFocusReason);
    _press = event->pos();
    // Remembered so that the release can tell whether it ends on the button where the press began.
    _cta_down = _cta_at(event->pos());
    if (!_cta_down.isEmpty()) update();
    event->accept();
}

void HeroCarousel::mouseReleaseEvent(QMouseEvent* event) {
    // Taken and cleared before the early return, so no release can leave a button drawn as
    // pressed.
    const QString pressed = _cta_down;
    _cta_down.clear();
    if (!pressed.isEmpty()) update();
    // A release without a remembered press, or after the films were emptied, has nothing to act
    // on.
    if (event->button() != Qt::LeftButton || !_press || _items.isEmpty()) return;
    const QPoint press = *_press;
    _press.reset();

    const QRectF f = _frame();
    hero::ReleaseInput in;
    in.count = _items.size();
    // Negative when the pointer was dragged to the left.
    in.dx = event->pos().x() - press.x();
    in.arrows_shown = _arrows_live();  // painted only with two or more films
    in.on_left_arrow = hero::left_arrow_rect(f).contains(event->pos());
    in.on_right_arrow = hero::right_arrow_rect(f).contains(event->pos());
    in.button_pressed = !pressed.isEmpty();
    in.slide_under = hero::index_at(f, _items.size(), _pos, event->pos());
    in.current = _index;
    switch (hero::decide_release(in)) {
        case hero::Release::Next: next(); break;
        case hero::Release::Prev: prev(); break;
        case hero::Release::Button:
            // Sliding off a button before letting go cancels it, and so does ending on the other
            // one.
            if (_cta_at(event->pos()) == pressed) _cta_trigger(_index, pressed);
            break;
        case hero::Release::OpenCurrent:
            if (_host) _host->open_item(_items.at(_index));
            break;
        case hero::Release::GoToSlide: go_to(in.slide_under); break;
        case hero::Release::Nothing: break;
    }
}

void HeroCarousel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Left and Right are consumed even at either end of the row, so they do not pass to the
        // parent there.
        case Qt::Key_Right: next(); return;
        case Qt::Key_Left: prev(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!_items.isEmpty()) {
                // The button Tab went to, else the film itself as a click on the slide.
                if (!_cta_focus.isEmpty())
                    _cta_trigger(_index, _cta_focus);
                else if (_host)
                    _host->open_item(_items.at(_index));
                return;
            }
            // With no films Enter and Space go to the base class like any other unused key.
            break;
        default: break;
    }
    QWidget::keyPressEvent(event);
}

void HeroCarousel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Tab enters at the first button and Shift+Tab at the last, so both directions pass through
    // the two. Focus gained in another way, such as a click, marks neither.
    if (event->reason() == Qt::TabFocusReason)
        _cta_focus = QStringLiteral("play");
    else if (event->reason() == Qt::BacktabFocusReason)
        _cta_focus = QStringLiteral("list");
    else
        _cta_focus.clear();
    if (_items.isEmpty()) _cta_focus.clear();
    update();
}

void HeroCarousel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    _cta_focus.clear();
    update();
}

bool HeroCarousel::focusNextPrevChild(bool next) {
    // Tab steps through the two buttons before it leaves the showcase.
    if (hasFocus() && !_items.isEmpty()) {
        const QString to = hero_focus_step(_cta_focus, next);
        if (!to.isEmpty()) {
            _cta_focus = to;
            update();
            // True tells Qt the step was handled, so the focus stays on this widget while the mark
            // moves between its buttons.
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void HeroCarousel::wheelEvent(QWheelEvent* event) {
    const QPoint a = event->angleDelta();
    const double now = _clock ? _clock() : monotonic_ms() / 1000.0;
    const hero::WheelDecision d = hero::decide_wheel(a.x(), a.y(), now, _last_wheel);
    if (!d.consumed) {
        // Scrolling not meant for the slides goes straight to the surrounding page, so the
        // showcase does not block it; without such a page the event is left to the parent.
        if (PageScroll* page = enclosing_page_scroll(this))
            page->handle_wheel(event);
        else
            event->ignore();
        return;
    }
    event->accept();
    // Swallowed without a move. _last_wheel keeps the time of the last step, so these events do
    // not push it forward.
    if (d.step == 0) return;
    _last_wheel = now;
    if (d.step < 0)
        prev();
    else
        next();
}

}  // namespace orvu
