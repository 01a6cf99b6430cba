#pragma once
// The painted widgets of the details pane that belong to its fill: the
// rating badge (`HeroRatingBadge`) and the live guide card's progress bar
// (`EpgProgressWidget`), plus the helper that puts a rating on the badge or
// on a plain label.
#include "ui/card_art.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace orvu {

class HeroRatingBadge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeroRatingBadge)

public:
    static constexpr int BADGE_H = 24;
    static constexpr int MIN_W = 56;

    explicit HeroRatingBadge(QWidget* parent = nullptr);

    // Stores the value's text without "★" (trimmed) and its tier; hidden
    // without one, else sized to the rating text and shown.
    void set_rating(const QString& value);
    void setText(const QString& value) { set_rating(value); }
    QString text() const { return _text; }
    const std::optional<RatingBadgeSpec>& spec() const { return _spec; }
    QSize sizeHint() const override;
    static QFont badge_font();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    std::optional<RatingBadgeSpec> _spec;
};

// Puts |rating| on a HeroRatingBadge, or on a plain label as "★ " and the
// rating (hidden without a rating).
void format_hero_rating_badge(QWidget* badge_or_label, const QString& rating);

class EpgProgressWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EpgProgressWidget)

public:
    static constexpr int BAR_H = 8;

    explicit EpgProgressWidget(QWidget* parent = nullptr);

    // Clamped to 0..1.
    void setProgress(double value);
    double progress() const { return _progress; }
    // Width of the painted fill for a bar |width| pixels wide.
    static double fill_width(double width, double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _progress = 0.5;
};

}  // namespace orvu
