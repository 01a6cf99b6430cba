/*
 * Shows one movie in a card over a dimmed parent window, to be played, marked as a favourite or
 * closed. open_movie resets the state, and both it and set_details run _apply_content, which
 * composes the fields, fills the widgets, asks for banners and has _relayout work out the card's
 * resting place, _target. The progress _t, from 0 closed to 1 open, drives the card's offset and
 * opacity, the dimming and the shadow. Animated and immediate closing both end in _finish_close,
 * which undoes what opening set up.
 */
#include "home/popup/movie_detail_modal.h"

#include "core/item_text.h"
#include "home/paint_kit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvu {

const QString MovieDetailModal::PLOT_LOADING = QString::fromUtf8("Özet yükleniyor…");
const QString MovieDetailModal::PLOT_MISSING = QString::fromUtf8("Konu bilgisi bulunmuyor.");

namespace {

// Seconds since the first call, so only the difference between two readings means anything.
double monotonic_seconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed() / 1e9;
}

// Plain integer division rounds towards zero; this rounds down, so a card 3 px wider than the
// window starts at -2 and not at -1.
int floor_div(int a, int b) { return int(std::floor(double(a) / double(b))); }

const char* const SCROLL_QSS =
    "QScrollArea#MMScroll { background: transparent; border: none; }"
    "QScrollArea#MMScroll > QWidget > QWidget { background: transparent; }"
    "QScrollArea#MMScroll QScrollBar:vertical { background: transparent; width: 8px; margin: 6px 3px 16px 0px; }"
    "QScrollArea#MMScroll QScrollBar::handle:vertical { background: rgba(255, 255, 255, 0.18); border-radius: 4px;"
    " min-height: 30px; }"
    "QScrollArea#MMScroll QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 0.30); }"
    "QScrollArea#MMScroll QScrollBar::add-line:vertical, QScrollArea#MMScroll QScrollBar::sub-line:vertical"
    " { height: 0px; border: none; background: transparent; }"
    "QScrollArea#MMScroll QScrollBar::add-page:vertical, QScrollArea#MMScroll QScrollBar::sub-page:vertical"
    " { background: transparent; }";

}  // namespace

MovieDetailModal::MovieDetailModal(QWidget* parent_window, HomeImageSource* images, FavoriteTest is_favorite)
    : QWidget(parent_window), _images(images), _is_favorite(std::move(is_favorite)) {
    setObjectName(QStringLiteral("MovieDetailModal"));
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    _build();
    if (parent_window) {
        // This filter reports the parent's resizes for as long as the pop-up exists. The one on
        // qApp is separate and in place just while the pop-up is open.
        parent_window->installEventFilter(this);
        setGeometry(parent_window->rect());
    }
    // An explicit hide keeps Qt from showing this child along with its parent. From here on
    // isHidden() is the test for "not open".
    hide();
}

MovieDetailModal::~MovieDetailModal() {
    // True only if the pop-up is destroyed while open, before _finish_close could take the filter
    // off.
    if (_app_filter) qApp->removeEventFilter(this);
}

// open_movie and accepting_clicks compare two readings, so both must come from the same source;
// _clock, when set, replaces the built-in timer for both.
double MovieDetailModal::_now() const { return _clock ? _clock() : monotonic_seconds(); }

// Runs once, from the constructor. The card stacks the hero above the scrolling body; their sizes
// depend on the window and are left to _relayout.
void MovieDetailModal::_build() {
    _card = new modal::ModalCard(this);
    auto* card_layout = new QVBoxLayout(_card);
    card_layout->setContentsMargins(0, 0, 0, 0);
    card_layout->setSpacing(0);

    _hero = new QWidget(_card);
    _hero->setAttribute(Qt::WA_TranslucentBackground);
    auto* hl = new QVBoxLayout(_hero);
    hl->setContentsMargins(PAD_X, 0, PAD_X, 28);
    hl->setSpacing(0);
    // The stretch takes the spare height of the hero, so title, badges and buttons gather at its
    // lower edge.
    hl->addStretch(1);
    _title_block = new modal::TitleBlock(_hero);
    hl->addWidget(_title_block, 0, Qt::AlignLeft);
    _badge_row = new modal::BadgeRow(_hero);
    hl->addWidget(_badge_row, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    _play_btn = new modal::ActionButton(QStringLiteral("play"), QString::fromUtf8("Hemen İzle"), this, _hero);
    _fav_btn = new modal::ActionButton(QStringLiteral("fav"), QStringLiteral("Favorilere Ekle"), this, _hero);
    buttons->addWidget(_play_btn);
    buttons->addWidget(_fav_btn);
    buttons->addStretch(1);
    hl->addLayout(buttons);
    card_layout->addWidget(_hero);

    _scroll = new QScrollArea(_card);
    _scroll->setObjectName(QStringLiteral("MMScroll"));
    // _relayout gives the body its size, because the text has to be wrapped to a chosen width
    // before its height is known.
    _scroll->setWidgetResizable(false);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setStyleSheet(QString::fromLatin1(SCROLL_QSS));
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setAutoFillBackground(false);

    _body = new QWidget();
    _body->setAttribute(Qt::WA_TranslucentBackground);
    auto* bl = new QVBoxLayout(_body);
    bl->setContentsMargins(PAD_X, 6, PAD_X, 30);
    bl->setSpacing(0);
    _plot_heading = new modal::Heading(QString::fromUtf8("Konu Özeti"), _body);
    bl->addWidget(_plot_heading);
    bl->addSpacing(10);
    _plot_text = new modal::TextBlock(15, modal::TEXT_PLOT, QFont::Normal, 165, _body);
    bl->addWidget(_plot_text);
    _director_row = new modal::CreditRow(QString::fromUtf8("Yönetmen"), _body);
    bl->addWidget(_director_row);
    _cast_row = new modal::CreditRow(QStringLiteral("Oyuncular"), _body);
    bl->addWidget(_cast_row);
    bl->addStretch(1);
    _scroll->setWidget(_body);
    card_layout->addWidget(_scroll, 1);

    // Belongs to the card but to no layout: _relayout moves it to the upper right corner and
    // raises it above the hero.
    _close_btn = new modal::CloseButton(this, _card);
    _card->set_top_child(_close_btn);

    connect(_play_btn, &modal::RoundButtonBase::clicked, this, &MovieDetailModal::_on_play);
    connect(_fav_btn, &modal::RoundButtonBase::clicked, this, &MovieDetailModal::_on_favorite);
    connect(_close_btn, &modal::RoundButtonBase::clicked, this, [this] { close_modal(true); });
    QScrollBar* sb = _scroll->verticalScrollBar();
    // New content can change the range without moving the value, so the fade listens to both
    // signals.
    connect(sb, &QScrollBar::rangeChanged, this, [this](int, int) { _update_fade(); });
    connect(sb, &QScrollBar::valueChanged, this, [this](int) { _update_fade(); });

    _anim = new QVariantAnimation(this);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _on_anim_value(v.toDouble()); });
    connect(_anim, &QVariantAnimation::finished, this, &MovieDetailModal::_on_anim_finished);
    _resize_anim = new QPropertyAnimation(_card, "geometry", this);
    _resize_anim->setDuration(RESIZE_MS);
    _resize_anim->setEasingCurve(QEasingCurve::OutCubic);
}

// ---- opening and content ----------------------------------------------------------------------

void MovieDetailModal::open_movie(const ordered_json& item, const ordered_json& details) {
    _item = item;
    // Details that are not an object count as still on the way: without a plot the text reads
    // PLOT_LOADING until set_details brings the outcome.
    if (details.is_object()) {
        _details = details;
        _state = QStringLiteral("done");
    } else {
        _details = ordered_json();
        _state = QStringLiteral("pending");
    }
    _closing = false;
    // Stopping midway does not emit finished(), so a closing animation cut short by a new movie
    // does not go on to hide the pop-up.
    _anim->stop();
    _resize_anim->stop();
    _opened_at = _now();
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside the pop-up is not recorded, so opening a second movie over the first
    // keeps the page widget remembered earlier.
    if (focus && focus != this && !isAncestorOf(focus)) _restore_focus = focus;
    // Any number above the real ranks 0 and 1 will do: whichever banner arrives first is shown.
    _banner_rank = 99;
    _requested.clear();
    _card->reset_banner();
    if (QWidget* p = parentWidget()) setGeometry(p->rect());
    _apply_content(false);
    _fav_btn->set_favorite(_is_favorite ? _is_favorite(_item) : false);
    // Reset once _target is known, so that _place_card puts the card 14 px below it, where the
    // opening movement starts.
    _t = 0.0;
    show();
    raise();
    _place_card();
    if (!_app_filter) {
        qApp->installEventFilter(this);
        _app_filter = true;
    }
    _start_anim(true);
    _play_btn->setFocus(Qt::OtherFocusReason);
}

// Rewrites the widgets from _item and _details, so it can run again when details arrive. The rows'
// visibility must be settled before _relayout, as _layout_body measures only rows that are not
// hidden.
void MovieDetailModal::_apply_content(bool animate) {
    _fields = compose_movie(_item, _details);
    QVector<modal::Badge> badges;
    auto add = [&](const char* kind, const QString& text) {
        // An empty field gets no badge, so the row has no gaps.
        if (!text.isEmpty()) badges.push_back({QString::fromLatin1(kind), text});
    };
    add("rating", _fields.rating);
    add("year", _fields.year);
    add("duration", _fields.duration);
    add("quality", _fields.quality);
    add("genre", _fields.genres.join(QStringLiteral(", ")));
    _badge_row->set_badges(badges);

    if (!_fields.plot.isEmpty())
        _plot_text->set_text(_fields.plot, modal::TEXT_PLOT);
    else
        _plot_text->set_text(_state == QLatin1String("pending") ? PLOT_LOADING : PLOT_MISSING, modal::TEXT_MUTED);

    const bool has_director = !_fields.director.isEmpty();
    _director_row->set_value(_fields.director);
    _director_row->set_top_pad(22);
    _director_row->setVisible(has_director);
    _cast_row->set_value(_fields.cast);
    // The first visible credit row keeps 22 px from the plot; the cast moves up to 10 when it
    // follows a director.
    _cast_row->set_top_pad(has_director ? 10 : 22);
    _cast_row->setVisible(!_fields.cast.isEmpty());

    _fav_btn->set_favorite(_is_favorite ? _is_favorite(_item) : false);
    _request_banners();
    _relayout(animate);
    _card->update();
}

void MovieDetailModal::set_details(const ordered_json& details, bool ok) {
    // An answer that arrives after closing is dropped. Otherwise the details are taken to belong
    // to the movie opened last, since nothing here compares them with _item.
    if (isHidden()) return;
    _details = ok && details.is_object() ? details : ordered_json();
    _state = ok ? QStringLiteral("done") : QStringLiteral("failed");
    _apply_content(true);
}

void MovieDetailModal::set_favorite(bool fav) { _fav_btn->set_favorite(fav); }

// ---- banner -------------------------------------------------------------------------------------

void MovieDetailModal::_request_banners() {
    // A lower rank is the better picture: the backdrop replaces the poster, not the other way
    // round.
    const std::pair<int, QString> wanted[] = {{0, _fields.backdrop_url}, {1, _fields.poster_url}};
    for (const auto& [rank, url] : wanted) {
        const QString clean = _clean_img_url(url);
        if (clean.isEmpty() || _requested.contains(clean)) continue;
        // Entered before the request, so on_image can match the answer however soon it comes. If
        // both addresses are the same, the first entry stands and the picture keeps rank 0.
        _requested.insert(clean, rank);
        // With a backdrop on show the poster is not fetched at all.
        if (rank >= _banner_rank || !_images) continue;
        const QPixmap now = _images->request(clean, this);
        if (!now.isNull()) _show_picture(rank, now);
    }
}

void MovieDetailModal::on_image(const QString& address, const QPixmap& picture) {
    // Looked up in the same cleaned form used as key when requesting. Pictures asked for by an
    // earlier movie find no entry, because open_movie empties the table.
    const auto it = _requested.constFind(_clean_img_url(address));
    if (it == _requested.constEnd() || picture.isNull()) return;
    _show_picture(it.value(), picture);
}

void MovieDetailModal::_show_picture(int rank, const QPixmap& picture) {
    // A poster (1) arriving after the backdrop (0) is dropped; an equal rank may replace what is
    // shown.
    if (rank > _banner_rank) return;
    _banner_rank = rank;
    _card->set_banner(picture, _card->has_banner() && !isHidden());
}

// ---- geometry -----------------------------------------------------------------------------------

int MovieDetailModal::_layout_body(int width) {
    _plot_text->fit_width(width);
    // Tests isHidden() and not isVisible(), because the first layout happens before show(), when
    // no child is visible yet.
    if (!_director_row->isHidden()) _director_row->fit_width(width);
    if (!_cast_row->isHidden()) _cast_row->fit_width(width);
    QLayout* layout = _body->layout();
    // Discards cached size hints, so the height below reflects the widths just fitted.
    layout->invalidate();
    layout->activate();
    return layout->sizeHint().height();
}

// Sizes the card from the outside in: window, card width, banner height, then the body's text,
// whose height settles the rest. It ends with _target set and the card either placed there or on
// its way.
void MovieDetailModal::_relayout(bool animate) {
    const int W = std::max(1, width());
    const int H = std::max(1, height());
    const int cw = modal_card_width(W);
    // Low windows shrink the banner: 382 px at a height of 600, and the minimum of 260 at 400.
    const int bh = H >= 640 ? BANNER_H : std::max(260, H - 218);
    const int max_h = std::max(bh + 120, H - 2 * WINDOW_MARGIN_V);
    _card->set_banner_h(bh);
    _hero->setFixedHeight(bh);
    const int inner = cw - 2 * PAD_X;
    _title_block->set_title(_fields.title, inner);
    _badge_row->relayout(inner);
    _hero->layout()->activate();

    int body_h = _layout_body(inner);
    int body_w = cw;
    // Wrapping depends on the width and the scroll bar takes some of it, so a body that overflows
    // is measured a second time, SB_W narrower.
    _body_scrolls = body_h > max_h - bh;
    if (_body_scrolls) {
        body_h = _layout_body(inner - SB_W);
        body_w = cw - SB_W;
    }
    _body->setFixedSize(body_w, body_h);
    // A short body still gets MIN_BODY_H; a long one stops at max_h and scrolls.
    const int card_h = std::min(max_h, bh + std::max(body_h, MIN_BODY_H));
    _target = QRect(floor_div(W - cw, 2), floor_div(H - card_h, 2), cw, card_h);
    _close_btn->move(cw - 52, 16);
    _close_btn->raise();

    const QRect now = _card->geometry();
    // Only a card at rest glides to its new size. While opening or closing, _on_anim_value places
    // the card from _target at each step, and a second animation would fight over its geometry.
    if (animate && !isHidden() && _t >= 1.0 && !_closing && now != _target) {
        _resize_anim->stop();
        _resize_anim->setStartValue(now);
        _resize_anim->setEndValue(_target);
        _resize_anim->start();
    } else {
        _resize_anim->stop();
        _place_card();
    }
}

void MovieDetailModal::_place_card() {
    // The offset shrinks as _t grows: 14 px at 0, 7 at 0.5 and none at 1.
    const int dy = int(std::lround((1.0 - _t) * 14.0));
    _card->setGeometry(_target.translated(0, dy));
}

void MovieDetailModal::_update_fade() {
    const QScrollBar* sb = _scroll->verticalScrollBar();
    // The last 2 px count as the end: with a maximum of 100 the fade is on at 97 and off from 98.
    _card->fade()->set_active(sb->maximum() > 0 && sb->value() < sb->maximum() - 2);
    _close_btn->raise();
}

// ---- open / close animation -------------------------------------------------------------------

void MovieDetailModal::_start_anim(bool opening) {
    _anim->stop();
    if (!_effect) {
        _effect = new QGraphicsOpacityEffect(_card);
        _effect->setOpacity(std::clamp(_t, 0.0, 1.0));
        _card->setGraphicsEffect(_effect);
    }
    _anim_opening = opening;
    _anim->setStartValue(_t);
    _anim->setEndValue(opening ? 1.0 : 0.0);
    _anim->setDuration(opening ? OPEN_MS : CLOSE_MS);
    _anim->setEasingCurve(opening ? QEasingCurve::OutCubic : QEasingCurve::InQuad);
    _anim->start();
}

void MovieDetailModal::_on_anim_value(double value) {
    _t = value;
    if (_effect) _effect->setOpacity(std::clamp(_t, 0.0, 1.0));
    _place_card();
    // The dimming and the shadow are painted by this widget and not by the card, so it needs its
    // own repaint.
    update();
}

void MovieDetailModal::_drop_effect() {
    if (!_effect) return;
    _card->setGraphicsEffect(nullptr);  // deletes it
    _effect = nullptr;
}

void MovieDetailModal::_on_anim_finished() {
    if (_anim_opening) {
        _t = 1.0;
        // A graphics effect makes Qt render the card off screen for each repaint, so it is kept
        // only while the card fades.
        _drop_effect();
        _place_card();
        update();
    } else {
        _finish_close();
    }
}

void MovieDetailModal::close_modal(bool animated) {
    if (isHidden()) return;
    // A second animated close is ignored, while an immediate one still ends a running fade at
    // once.
    if (animated && _closing) return;
    if (!animated) {
        _finish_close();
        return;
    }
    _closing = true;
    _start_anim(false);
}

// Stopping an animation that has already ended does no harm, so this serves the end of the fade as
// well as an immediate close.
void MovieDetailModal::_finish_close() {
    _anim->stop();
    _resize_anim->stop();
    _closing = false;
    _t = 0.0;
    _drop_effect();
    if (_app_filter) {
        // Must precede the focus change below, or eventFilter would send the focus straight back
        // to the play button.
        qApp->removeEventFilter(this);
        _app_filter = false;
    }
    const bool was_shown = !isHidden();
    hide();
    // Cleared before use, so the next opening starts with nothing remembered. The QPointer is null
    // if the widget was deleted in the meantime.
    QPointer<QWidget> back = _restore_focus;
    _restore_focus = nullptr;
    if (back && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
    // Emitted last, when the state is already reset, so a receiver may open another movie right
    // away.
    if (was_shown) Q_EMIT closed();
}

// ---- input --------------------------------------------------------------------------------------

bool MovieDetailModal::accepting_clicks() const {
    // False during the closing fade and for the first CLICK_GUARD_S seconds, so the click that
    // opened the pop-up, or its double, does not count inside it.
    return !isHidden() && !_closing && _now() - _opened_at >= CLICK_GUARD_S;
}

// Keeps Tab and Backtab inside the pop-up; returning true tells Qt the move is done, so the page
// behind is not reached.
bool MovieDetailModal::focusNextPrevChild(bool next) {
    if (isHidden()) return QWidget::focusNextPrevChild(next);
    QWidget* focus = QApplication::focusWidget();
    if (focus == _play_btn || focus == _fav_btn || focus == _close_btn) return cycle_focus(focus, next);
    // From the pop-up itself or its body: into the cycle at its near end.
    (next ? static_cast<QWidget*>(_play_btn) : static_cast<QWidget*>(_close_btn))
        ->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool MovieDetailModal::cycle_focus(QWidget* button, bool forward) {
    QWidget* order[] = {_play_btn, _fav_btn, _close_btn};
    int at = 0;
    for (int i = 0; i < 3; ++i)
        if (order[i] == button) at = i;
    // Adding 2 modulo 3 is one step back without going negative: from play (0) backwards leads to
    // close (2). A widget not in the list counts as play.
    QWidget* next = order[(at + (forward ? 1 : 2)) % 3];
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MovieDetailModal::_on_play() {
    if (!_item.is_object()) return;
    // Copied because closing emits closed(), and a receiver that opens another movie would
    // overwrite _item before the signal below.
    const ordered_json item = _item;
    close_modal(false);
    Q_EMIT play_requested(item);
}

void MovieDetailModal::_on_favorite() {
    if (!_item.is_object()) return;
    Q_EMIT favorite_toggled(_item);
}

bool MovieDetailModal::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Resizing is handled while hidden too, but the layout can wait, as open_movie works it out
    // again.
    if (watched == parentWidget() && type == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (!isHidden()) _relayout(false);
        return false;
    }
    if (_app_filter && !_closing && type == QEvent::FocusIn) {
        // Whatever moves the focus to the page behind (a shortcut, a widget
        // taking it), it comes back to the pop-up while the pop-up is open.
        auto* w = qobject_cast<QWidget*>(watched);
        // Widgets in other windows, such as a dialog, may keep the focus. It is also left alone
        // during closing, when it is about to return to the page.
        if (w && w != this && !isAncestorOf(w) && w->window() == window()) {
            _play_btn->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    if (_app_filter && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (type == QEvent::ShortcutOverride) {
                event->accept();  // no shortcut takes it: the key press comes here
                return true;
            }
            // Escape is swallowed during the fade as well, so a second press does not act on the
            // page behind.
            if (!_closing) close_modal(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MovieDetailModal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double t = std::clamp(_t, 0.0, 1.0);
    // The widget covers the whole parent, so this fill is the dimming; it deepens with _t.
    p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(OVERLAY_ALPHA * t))));
    if (_card->width() > 0 && t > 0.02) {
        const QPixmap shadow = soft_shadow(_card->width(), _card->height(), 16, 28);
        p.setOpacity(0.55 * t);
        // The shadow pixmap extends 28 px beyond the card on each side. Drawing it 28 to the left
        // but only 18 above drops the shadow by 10 px.
        p.drawPixmap(_card->x() - 28, _card->y() - 18, shadow);
    }
}

void MovieDetailModal::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Remembers where the press began: a drag from inside the card that ends on the dimmed area
    // must not close the pop-up.
    if (event->button() == Qt::LeftButton) _press_outside = !_card->geometry().contains(event->pos());
}

void MovieDetailModal::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const bool outside = _press_outside && !_card->geometry().contains(event->pos());
    // Cleared at each left release, so a later release without its own press outside cannot close
    // anything.
    _press_outside = false;
    if (outside && accepting_clicks()) close_modal(true);
}

void MovieDetailModal::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// Accepted without effect, so that turning the wheel over the pop-up does not scroll the page
// behind it.
void MovieDetailModal::wheelEvent(QWheelEvent* event) { event->accept(); }

void MovieDetailModal::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) close_modal(true);
}

// ---- opener helper ------------------------------------------------------------------------------

MovieDetailModal* make_movie_modal(QWidget* window, HomeImageSource* images, MovieModalHost* host, QObject* context) {
    MovieModalHost* h = host;
    // The test holds a plain pointer to the host, so the host must outlive the pop-up. Without a
    // host no movie counts as a favourite.
    auto* modal = new MovieDetailModal(window, images, [h](const ordered_json& item) {
        return h ? h->movie_modal_is_favorite(item) : false;
    });
    if (!host) return modal;
    // The connections end when the context is destroyed; without one they last as long as the
    // pop-up.
    QObject* ctx = context ? context : modal;
    QObject::connect(modal, &MovieDetailModal::play_requested, ctx,
                     [host](const ordered_json& item) { host->movie_modal_play(item); });
    // Toggling runs host code that might delete the pop-up, so it is checked before use. The
    // button then shows what the host reports and not an assumed flip, so a toggle that failed
    // leaves it as it was.
    QPointer<MovieDetailModal> guard(modal);
    QObject::connect(modal, &MovieDetailModal::favorite_toggled, ctx, [host, guard](const ordered_json& item) {
        host->movie_modal_toggle_favorite(item);
        if (guard) guard->set_favorite(host->movie_modal_is_favorite(item));
    });
    return modal;
}

}  // namespace orvu
