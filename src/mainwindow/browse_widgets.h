#pragma once
// Small widgets of the browse page that the layout places: the category row
// painter, the connection status badge, the details pane's rating badge and
// the live guide's progress bar. They carry their look and entry points; the
// behaviour around them (categories, details, guide, connection popover) is
// driven by the main window.
#include <QLabel>
#include <QStyledItemDelegate>
#include <QWidget>

namespace orvu {

// Paints the rows of the category list (48 px rows, count badge on the right).
class CategoryItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryItemDelegate)

public:
    static constexpr int ROW_H = 48;
    explicit CategoryItemDelegate(QObject* parent = nullptr);

    // The display text without the marks "🎬", "📺", "📡", "♥", trimmed.
    static QString clean_name(const QString& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The amber capsule that shows an offline-cache or banned state; hidden online.
class CacheStatusBadge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CacheStatusBadge)

public:
    explicit CacheStatusBadge(QWidget* parent = nullptr);

    // "online", "ip_banned" or anything else (offline cache).
    void set_status(const QString& mode);
    QString mode() const { return _mode; }
    QString text() const { return _text; }

Q_SIGNALS:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString _mode;
    QString _text;
};

// The details pane's rating chip; hidden until a rating is set.
class HeroRatingBadge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeroRatingBadge)

public:
    explicit HeroRatingBadge(QWidget* parent = nullptr);

    void set_rating(const QString& text);
    void setText(const QString& text) { set_rating(text); }
    QString text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

// The live guide's 8 px progress bar (progress 0..1, 0.5 at start).
class EpgProgressWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EpgProgressWidget)

public:
    explicit EpgProgressWidget(QWidget* parent = nullptr);

    void setProgress(double value);
    double progress() const { return _progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _progress = 0.5;
};

}  // namespace orvu
