/*
 * Runs a titled strip of cards and the two arrows that page through it. set_cards puts the cards
 * into the scroller's row, and _relayout sizes them, asks rail_layout for their positions and then
 * places the scroller and arrows. The scroll bar's value and range signals lead back to
 * _update_arrows, so the arrows follow every kind of scrolling. A removal lives in _removal_anim
 * and _removal_card, which set_cards, remove_card, _finish_removal and the destructor share; at
 * most one runs at a time.
 */
#include "home/rail.h"

#include "home/home_cards.h"
#include "home/page_scroll.h"
#include "home/paint_icons.h"
#include "home/rail_logic.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

namespace orvu {

// ---- ArrowButton -------------------------------------------------------------

ArrowButton::ArrowButton(const QString& direction, int size, QWidget* parent)
    : QWidget(parent), _dir(direction), _anim(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    _anim->setDuration(140);
    _anim->setEasingCurve(QEasingCurve::Linear);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _hover = v.toDouble();
        update();
    });
}

// Starts from the current _hover instead of 0 or 1: a pointer that leaves at 0.4 fades from 0.4 to
// 0 without a jump.
void ArrowButton::_animate_to(double target) {
    _anim->stop();
    _anim->setStartValue(_hover);
    _anim->setEndValue(target);
    _anim->start();
}

void ArrowButton::enterEvent(QEvent*) { _animate_to(1.0); }
void ArrowButton::leaveEvent(QEvent*) { _animate_to(0.0); }

void ArrowButton::set_active(bool active) {
    // _update_arrows calls this on every scroll bar change, so an unchanged state must not cost a
    // repaint.
    if (active == _active) return;
    _active = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ArrowButton::mouseReleaseEvent(QMouseEvent* event) {
    // The release has to land inside the button, so dragging off it cancels the click. An empty
    // std::function would throw when called, hence the last test.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && _active && _callback) _callback();
}

void ArrowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double k = _active ? 1.0 : 0.45;
    const double h = _hover;
    // Alpha grows with the hover and shrinks when inactive: 22 at rest, 48 under the pointer, 9 at
    // rest on an inactive arrow.
    p.setPen(make_pen(QColor(255, 255, 255, int((22 + 26 * h) * k)), 1.0));
    p.setBrush(QColor(255, 255, 255, int((14 + 22 * h) * k)));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    const QPointF c = QRectF(rect()).center();
    paint_chevron(&p, c.x(), c.y(), 12, QColor(241, 245, 249, int(235 * k)), _dir, 2.0);
}

// ---- Rail --------------------------------------------------------------------

Rail::Rail(const QString& title, const QString& kind, HomeHost* host, QWidget* parent)
    : QWidget(parent),
      _title(title),
      _kind(kind),
      _host(host),
      _scroller(new RailScroller(this)),
      _btn_prev(new ArrowButton(QStringLiteral("left"), ARROW, this)),
      _btn_next(new ArrowButton(QStringLiteral("right"), ARROW, this)) {
    _btn_prev->set_callback([this] { _scroller->scroll_page(-1); });
    _btn_next->set_callback([this] { _scroller->scroll_page(+1); });
    QScrollBar* bar = _scroller->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { _update_arrows(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { _update_arrows(); });
    _btn_prev->hide();
    _btn_next->hide();
    _relayout();
    // An explicit hide keeps the empty rail from appearing along with its parent; set_cards shows
    // it once it holds a card.
    hide();
}

Rail::~Rail() {
    if (_removal_anim) {
        // The animation is a child of the rail and is deleted only by the QObject base, so its
        // lambdas are cut off while the rail is still whole.
        _removal_anim->disconnect(this);
        _removal_anim->stop();
    }
}

// Picture size only, without the card's padding; every kind other than "continue" gets the poster
// size.
QSize Rail::_card_size() const {
    if (_kind == QLatin1String("continue")) return QSize(_metrics.cont_w, _metrics.cont_h);
    return QSize(_metrics.poster_w, _metrics.poster_h);
}

int Rail::card_height() const { return _card_size().height() + CardBase::PAD_TOP + CardBase::PAD_BOTTOM; }

void Rail::set_title(const QString& text) {
    _title = text;
    update();
}

void Rail::apply_metrics(const Metrics& metrics) {
    _metrics = metrics;
    _relayout();
}

void Rail::_relayout() {
    const QSize pic = _card_size();
    QVector<int> widths;
    for (CardBase* c : _cards) {
        // Cards take their size first, because rail_layout works from the widths that result.
        c->apply_metrics(pic.width(), pic.height());
        widths << c->width();
    }
    const RailLayout lay = rail_layout(widths, _metrics.margin, width());
    for (int i = 0; i < _cards.size(); ++i) _cards[i]->move(lay.xs[i], 0);
    const int ch = card_height();
    _scroller->row()->resize(lay.row_width, ch);
    setFixedHeight(HEADER_H + ch);
    // A resize event comes only when the size really changes, so children and arrows are also
    // brought up to date directly.
    _layout_children();
    _update_arrows();
    update();
}

void Rail::_layout_children() {
    const int ch = card_height();
    _scroller->setGeometry(0, HEADER_H, width(), ch);
    const int y = (HEADER_H - ARROW) / 2 + 2;
    // With a width of 1200 and a margin of 48, the next arrow starts at 1126 and the previous one
    // at 1084, which leaves 8 px between them.
    const int next_x = width() - _metrics.margin - ARROW + 8;
    _btn_next->move(next_x, y);
    _btn_prev->move(next_x - ARROW - 8, y);
    // Keeps the row at least as wide as the rail when the rail widens between two _relayout calls.
    if (_scroller->row()->width() < width()) _scroller->row()->resize(width(), _scroller->row()->height());
}

void Rail::_update_arrows() {
    QScrollBar* bar = _scroller->horizontalScrollBar();
    const ArrowState s = rail_arrow_state(bar->value(), bar->maximum());
    _btn_prev->setVisible(s.shown);
    _btn_next->setVisible(s.shown);
    _btn_prev->set_active(s.prev_active);
    _btn_next->set_active(s.next_active);
    // The title's room depends on whether the arrows show, so the header is repainted too.
    update();
}

void Rail::resizeEvent(QResizeEvent*) {
    _layout_children();
    _update_arrows();
}

void Rail::paintEvent(QPaintEvent*) {
    if (_title.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont& font = font_cached(_metrics.title_px, QFont::Bold);
    p.setFont(font);
    p.setPen(Theme::TEXT);
    const int x = _metrics.margin;
    // The title ends 16 px before the previous arrow, or at the right margin when the arrows are
    // hidden.
    const int right = _btn_prev->isVisible() ? _btn_prev->x() - 16 : width() - _metrics.margin;
    const int w = std::max(40, right - x);
    const QString text = QFontMetrics(font).elidedText(_title, Qt::ElideRight, w);
    p.drawText(QRect(x, 0, w, 44), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void Rail::set_cards(const QVector<CardBase*>& cards) {
    // A running removal is dropped, not finished: its card is still in _cards, so the loop below
    // deals with it like the others.
    if (_removal_anim) {
        _removal_anim->disconnect(this);
        _removal_anim->stop();
        _removal_anim->deleteLater();
        _removal_anim = nullptr;
        _removal_card = nullptr;
    }
    for (CardBase* old : _cards) {
        // A card in both lists is kept: going from A, B to B, C deletes only A.
        if (cards.contains(old)) continue;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    _cards.clear();
    for (CardBase* c : cards) {
        if (!c) continue;
        c->setParent(_scroller->row());
        c->set_scroller(_scroller);
        c->show();
        _cards << c;
    }
    _scroller->scroll_to_start();
    _relayout();
    // Must follow the reparenting above, since setTabOrder needs both widgets in the same window.
    _order_card_focus();
    setVisible(!_cards.isEmpty());
}

void Rail::_order_card_focus() {
    // The cards joined the window's focus chain at its end when they were
    // made; Tab takes them left to right, where the rail stands in the chain
    // (after the showcase, or after the cards of the rail above). The chain
    // is ordered from a widget Tab can reach, so the rail stands in as one
    // for the moment it takes.
    const Qt::FocusPolicy policy = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget* before = this;
    for (CardBase* c : _cards) {
        QWidget::setTabOrder(before, c);
        before = c;
    }
    setFocusPolicy(policy);
}

void Rail::_drop_card(CardBase* card) {
    // Leaves the list before _relayout, which then closes the gap without touching the dropped
    // card.
    _cards.removeAll(card);
    card->hide();
    card->setParent(nullptr);
    card->deleteLater();
    _relayout();
    if (_cards.isEmpty()) hide();
}

// Ends a removal both when the animation finishes and when another one cuts it short. The fields
// are cleared first, so a nested call returns at once.
void Rail::_finish_removal() {
    if (!_removal_anim) return;
    QVariantAnimation* anim = _removal_anim;
    CardBase* card = _removal_card;
    _removal_anim = nullptr;
    _removal_card = nullptr;
    anim->disconnect(this);
    anim->stop();
    // This may run inside the animation's own finished signal, where a direct delete would destroy
    // the sender.
    anim->deleteLater();
    if (card && _cards.contains(card)) _drop_card(card);
}

bool Rail::remove_card(CardBase* card, bool animated) {
    if (!card || !_cards.contains(card)) return false;
    // Settles an earlier removal first, so the positions read below are final ones. If it was for
    // this same card, the card is gone now and the call counts as a success.
    _finish_removal();
    if (!_cards.contains(card)) return true;
    if (!animated || !card->isVisible()) {
        _drop_card(card);
        return true;
    }
    card->set_removing(true);
    card->setToolTip(QString());
    card->on_hover_pos(std::nullopt);
    const int idx = _cards.indexOf(card);
    QVector<QPair<QPointer<CardBase>, int>> right;
    // Start positions are kept so that each frame is computed from them and rounding never adds
    // up; QPointer covers cards deleted meanwhile.
    for (int i = idx + 1; i < _cards.size(); ++i) right.append({QPointer<CardBase>(_cards[i]), _cards[i]->x()});
    // rail_layout packs cards by width alone, so a shift by this width ends exactly where
    // _relayout will put them.
    const int step = card->width();
    QPointer<CardBase> target(card);

    // The card stays in _cards until _finish_removal drops it.
    _removal_card = card;
    _removal_anim = new QVariantAnimation(this);
    _removal_anim->setDuration(CONTINUE_REMOVE_MS);
    _removal_anim->setEasingCurve(QEasingCurve::OutCubic);
    _removal_anim->setStartValue(0.0);
    _removal_anim->setEndValue(1.0);
    connect(_removal_anim, &QVariantAnimation::valueChanged, this, [target, right, step](const QVariant& v) {
        const double t = v.toDouble();
        if (target) target->set_fade(removal_fade(t));
        for (const auto& [c, x0] : right)
            if (c) c->move(removal_shift_x(x0, step, t), c->y());
    });
    connect(_removal_anim, &QVariantAnimation::finished, this, [this] { _finish_removal(); });
    _removal_anim->start();
    return true;
}

}  // namespace orvu
