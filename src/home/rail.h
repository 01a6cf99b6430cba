#pragma once
// A titled horizontal strip of home cards: the title at the left of its
// header, two round arrows at the right while the cards overflow, and the
// cards in a RailScroller below. Hidden while it holds no cards.
#include "home/paint_kit.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <utility>

class QVariantAnimation;

namespace orvu {

class CardBase;
class HomeHost;
class RailScroller;

// Round chevron button of a rail.
class ArrowButton final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArrowButton)

public:
    ArrowButton(const QString& direction, int size, QWidget* parent = nullptr);

    void set_active(bool active);
    bool is_active() const { return _active; }
    double hover() const { return _hover; }
    // Run by a left click while the arrow is active.
    void set_callback(std::function<void()> callback) { _callback = std::move(callback); }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _animate_to(double target);

    std::function<void()> _callback;
    QString _dir;
    bool _active = true;
    double _hover = 0.0;
    QVariantAnimation* _anim;
};

class Rail final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Rail)

public:
    static constexpr int HEADER_H = 48;
    static constexpr int ARROW = 34;
    static constexpr int CONTINUE_REMOVE_MS = 280;

    // |kind|: "continue", "movie" or "series".
    Rail(const QString& title, const QString& kind, HomeHost* host, QWidget* parent = nullptr);
    ~Rail() override;

    void set_title(const QString& text);
    // Replaces every card (the rail takes ownership); back to the start.
    void set_cards(const QVector<CardBase*>& cards);
    // Removes one card, fading it out while the cards to its right slide in.
    // False when the card is not in the rail.
    bool remove_card(CardBase* card, bool animated = true);
    void apply_metrics(const Metrics& metrics);

    QString title() const { return _title; }
    QString kind() const { return _kind; }
    const QVector<CardBase*>& cards() const { return _cards; }
    const Metrics& metrics() const { return _metrics; }
    RailScroller* scroller() const { return _scroller; }
    ArrowButton* btn_prev() const { return _btn_prev; }
    ArrowButton* btn_next() const { return _btn_next; }
    bool removal_running() const { return _removal_anim != nullptr; }
    // Card height: picture height plus the card margins (10 above, 24 below).
    int card_height() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize _card_size() const;
    void _relayout();
    void _layout_children();
    void _update_arrows();
    void _drop_card(CardBase* card);
    void _finish_removal();
    void _order_card_focus();

    QString _title;
    QString _kind;
    HomeHost* _host;
    QVector<CardBase*> _cards;
    Metrics _metrics{1200};
    RailScroller* _scroller;
    ArrowButton* _btn_prev;
    ArrowButton* _btn_next;
    CardBase* _removal_card = nullptr;
    QVariantAnimation* _removal_anim = nullptr;
};

}  // namespace orvu
