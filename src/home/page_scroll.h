#pragma once
// The home page's scrolling surfaces: the page's vertical scroll area with
// its painted canvas, and the horizontal scroll area of one rail. Both hide
// their scroll bars, stay transparent and move through a SmoothScroller.
#include "home/smooth_scroller.h"

#include <QScrollArea>
#include <QWidget>
#include <memory>

class QWheelEvent;

namespace orvu {

class AmbientGlow;

// Style sheet of both scroll areas.
extern const char* const TRANSPARENT_SCROLL_QSS;

class PageScroll final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageScroll)

public:
    explicit PageScroll(QWidget* parent = nullptr);

    // The page's wheel rule; rails and the showcase hand vertical turns here.
    void handle_wheel(QWheelEvent* event);
    SmoothScroller& smooth() { return _smooth; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    SmoothScroller _smooth;
};

// The nearest PageScroll enclosing |w|, or null.
PageScroll* enclosing_page_scroll(QWidget* w);

// The card row of a rail: transparent, paints nothing.
class CardRow final : public QWidget {
    Q_OBJECT

public:
    explicit CardRow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override {}
};

class RailScroller final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RailScroller)

public:
    explicit RailScroller(QWidget* parent = nullptr);

    // Eased by one page in direction d (-1 or +1).
    void scroll_page(int direction);
    void scroll_to_start();
    // Card drags: the rail follows the pointer's horizontal travel.
    void begin_drag(const QPoint& global_pos);
    void drag_to(const QPoint& global_pos);

    CardRow* row() const { return _row; }
    SmoothScroller& smooth() { return _smooth; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    CardRow* _row;
    SmoothScroller _smooth;
    int _drag_x = 0;
    int _drag_val = 0;
};

// The scrolled surface of the page: the background and the ambient glow,
// under every child.
class PageCanvas final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageCanvas)

public:
    explicit PageCanvas(QWidget* parent = nullptr);
    ~PageCanvas() override;

    // Owned by the canvas; null until the page sets one.
    AmbientGlow* glow() const { return _glow.get(); }
    void set_glow(std::unique_ptr<AmbientGlow> glow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<AmbientGlow> _glow;
};

}  // namespace orvu
