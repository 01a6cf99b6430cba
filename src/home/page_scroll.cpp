/*
 * Turns wheel events, page steps and card drags into vertical movement of the page and horizontal
 * movement of a rail. A wheel event becomes a WheelStep, which apply_step feeds to the area's
 * SmoothScroller; a turn the rail has no use for goes to handle_wheel of the enclosing PageScroll
 * instead. The scroll bars are hidden but still hold the range and position that all movement
 * works on.
 */
#include "home/page_scroll.h"

#include "home/ambient_glow.h"
#include "home/paint_kit.h"
#include "home/rail_logic.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace orvu {

const char* const TRANSPARENT_SCROLL_QSS =
    "QScrollArea { background: transparent; border: none; }QScrollArea > QWidget > QWidget { background: "
    "transparent; }";

namespace {

void make_transparent(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QString::fromLatin1(TRANSPARENT_SCROLL_QSS));
    area->viewport()->setAutoFillBackground(false);
}

// Ignore and HandToPage fall through without effect, so callers deal with those kinds before they
// get here.
void apply_step(SmoothScroller& s, const WheelStep& step) {
    if (step.kind == WheelStep::Jump)
        s.jump_by(step.delta);
    else if (step.kind == WheelStep::Ease)
        s.scroll_by(step.delta);
}

}  // namespace

PageScroll::PageScroll(QWidget* parent) : QScrollArea(parent), _smooth(verticalScrollBar(), this, 240) {
    setWidgetResizable(true);
    make_transparent(this);
    // The keyboard goes to the showcase and the cards; Tab scrolls the page to them.
    setFocusPolicy(Qt::NoFocus);
}

void PageScroll::handle_wheel(QWheelEvent* event) {
    const WheelStep step =
        page_wheel_step(event->modifiers() & Qt::ControlModifier, event->pixelDelta(), event->angleDelta());
    if (step.kind == WheelStep::Ignore) {
        event->ignore();
        return;
    }
    apply_step(_smooth, step);
    event->accept();
}

void PageScroll::wheelEvent(QWheelEvent* event) { handle_wheel(event); }

// The search starts at the parent, so a PageScroll passed in does not find itself. A null widget
// gives null.
PageScroll* enclosing_page_scroll(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* ps = qobject_cast<PageScroll*>(p)) return ps;
    return nullptr;
}

CardRow::CardRow(QWidget* parent) : QWidget(parent) {}

RailScroller::RailScroller(QWidget* parent)
    : QScrollArea(parent), _row(new CardRow), _smooth(horizontalScrollBar(), this, 320) {
    // The row keeps its own size instead of being fitted to the viewport; a row wider than the
    // viewport is what gives the bar a range.
    setWidgetResizable(false);
    make_transparent(this);
    setFocusPolicy(Qt::NoFocus);  // its cards take the keyboard
    setWidget(_row);
    _row->setAutoFillBackground(false);
}

void RailScroller::scroll_page(int direction) {
    _smooth.scroll_by(double(direction) * rail_page_step(viewport()->width()));
}

void RailScroller::scroll_to_start() {
    _smooth.stop();
    horizontalScrollBar()->setValue(0);
}

void RailScroller::begin_drag(const QPoint& global_pos) {
    _smooth.stop();
    _drag_x = global_pos.x();
    _drag_val = horizontalScrollBar()->value();
}

// Counts from the point and value stored by begin_drag, which must come first, and not from the
// last move, so no error builds up: pressed at x 500 with value 300, a pointer at 440 gives 360.
void RailScroller::drag_to(const QPoint& global_pos) {
    horizontalScrollBar()->setValue(_drag_val - (global_pos.x() - _drag_x));
}

void RailScroller::wheelEvent(QWheelEvent* event) {
    const WheelStep step = rail_wheel_step(event->modifiers() & Qt::ControlModifier,
                                           event->modifiers() & Qt::ShiftModifier, event->pixelDelta(),
                                           event->angleDelta());
    if (step.kind == WheelStep::Ignore) {
        event->ignore();
        return;
    }
    if (step.kind == WheelStep::HandToPage) {
        if (PageScroll* page = enclosing_page_scroll(this))
            page->handle_wheel(event);
        else
            event->ignore();
        return;
    }
    apply_step(_smooth, step);
    event->accept();
}

PageCanvas::PageCanvas(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

// Defined here, where AmbientGlow is a complete type, because unique_ptr needs that to delete the
// glow.
PageCanvas::~PageCanvas() = default;

void PageCanvas::set_glow(std::unique_ptr<AmbientGlow> glow) { _glow = std::move(glow); }

void PageCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), Theme::BG);
    if (_glow) _glow->paint(&p, event->rect());
}

}  // namespace orvu
