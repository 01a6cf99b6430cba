#pragma once
// The tab row of the favourites and history pages: one painted tab per kind
// (films, series, live channels) with its label, a count pill and the accent
// underline of the current tab. Mouse release or the arrow keys pick a tab.
#include <QMap>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>

namespace orvu {

class LibraryTabBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryTabBar)

public:
    static constexpr int LABEL_PILL_GAP = 9;
    static constexpr int TAB_GAP = 30;
    static constexpr int PILL_H = 20;
    static constexpr int HIT_WIDEN = 15;
    // Room before the first tab and after the last for the keyboard's ring,
    // which stands 8 px outside the current tab (and 1 px for its stroke).
    static constexpr int RING_ROOM = 9;

    explicit LibraryTabBar(QWidget* parent = nullptr);

    // Both merge into the bar's own maps, re-lay out and repaint.
    void set_labels(const QMap<QString, QString>& labels);
    void set_counts(const QMap<QString, int>& counts);
    // A key outside the tabs is ignored; |emit_changed| emits `changed` only
    // when the tab really changed.
    void set_current(const QString& key, bool emit_changed = false);

    QString current() const { return _current; }
    QString label(const QString& key) const { return _labels.value(key); }
    int count(const QString& key) const { return _counts.value(key, 0); }
    // The tab's rectangle (label and pill) and its wider hit zone.
    QRectF tab_rect(const QString& key) const;
    QRectF hit_rect(const QString& key) const;
    // The tab under |pos| (hit zones), "" for none.
    QString tab_at(const QPointF& pos) const;
    QString hovered() const { return _hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void changed(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TabGeom {
        QString key;
        QRectF rect;       // label + gap + pill
        double label_w = 0;
        double pill_w = 0;
    };

    void _relayout();
    QFont _label_font() const;
    QFont _count_font() const;

    QMap<QString, QString> _labels;
    QMap<QString, int> _counts;
    QString _current;
    QString _hover;
    QVector<TabGeom> _tabs;
};

}  // namespace orvu
