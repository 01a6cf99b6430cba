/*
 * Paints a row of tabs and turns mouse and arrow-key input into the choice of one, without child
 * widgets. Labels and counts feed _relayout(), which measures them and stores one geometry per
 * tab; painting, the size hints and hit testing then read that list, so it must be rebuilt
 * whenever a text changes. Mouse release and the arrow keys both go through set_current(), which
 * emits `changed` only for a real change. The set and order of the tabs come from
 * library::tab_keys().
 */
#include "library/library_tab_bar.h"

#include "ui/focus_ring.h"

#include "library/library_logic.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvu {

LibraryTabBar::LibraryTabBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LibraryTabBar"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(library::TAB_BAR_H);
    _labels = {{QStringLiteral("vod"), QStringLiteral("Filmler")},
               {QStringLiteral("series"), QStringLiteral("Diziler")},
               {QStringLiteral("live"), QString::fromUtf8("Canlı TV")}};
    for (const QString& key : library::tab_keys()) _counts.insert(key, 0);
    _current = QStringLiteral("vod");
    _relayout();
}

// Used for both measuring and painting, so the widths kept in _tabs fit the drawn text.
QFont LibraryTabBar::_label_font() const {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont LibraryTabBar::_count_font() const {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

void LibraryTabBar::set_labels(const QMap<QString, QString>& labels) {
    // Keys missing from |labels| keep their old text; a key outside tab_keys() is stored but gets
    // no tab.
    for (auto it = labels.begin(); it != labels.end(); ++it) _labels.insert(it.key(), it.value());
    _relayout();
    update();
}

void LibraryTabBar::set_counts(const QMap<QString, int>& counts) {
    for (auto it = counts.begin(); it != counts.end(); ++it) _counts.insert(it.key(), it.value());
    // More digits can widen a pill and push the later tabs right, so a repaint alone is not
    // enough.
    _relayout();
    update();
}

void LibraryTabBar::set_current(const QString& key, bool emit_changed) {
    if (!library::tab_keys().contains(key)) return;
    const bool changed_now = key != _current;
    // Set before the signal, so a slot that reads current() already gets the new key.
    _current = key;
    update();
    if (emit_changed && changed_now) Q_EMIT changed(key);
}

void LibraryTabBar::_relayout() {
    const QFontMetricsF lfm(_label_font());
    const QFontMetricsF cfm(_count_font());
    _tabs.clear();
    double x = RING_ROOM;
    for (const QString& key : library::tab_keys()) {
        TabGeom g;
        g.key = key;
        g.label_w = lfm.horizontalAdvance(_labels.value(key));
        // The number plus 14 px of padding, at least 24 px: a number 6 px wide gives 20 and is
        // raised to 24, one 18 px wide gives 32.
        g.pill_w = std::max(24.0, cfm.horizontalAdvance(QString::number(_counts.value(key, 0))) + 14);
        g.rect = QRectF(x, 0, g.label_w + LABEL_PILL_GAP + g.pill_w, library::TAB_BAR_H);
        _tabs.push_back(g);
        // QRectF::right() is x + width, without the off-by-one of QRect. A tab at x 9 with a 40 px
        // label and a 24 px pill is 73 wide and ends at 82; the next starts at 112.
        x = g.rect.right() + TAB_GAP;
    }
    updateGeometry();
}

QRectF LibraryTabBar::tab_rect(const QString& key) const {
    // Takes the widget's present height, since a layout may make the bar taller than the TAB_BAR_H
    // used for _tabs.
    for (const TabGeom& g : _tabs)
        if (g.key == key) return QRectF(g.rect.x(), 0, g.rect.width(), height());
    return {};
}

QRectF LibraryTabBar::hit_rect(const QString& key) const {
    const QRectF r = tab_rect(key);
    // A null rectangle stays null; widened, an unknown key would get a zone 30 px wide.
    // Neighbouring zones meet halfway, as 15 + 15 fills the gap of 30.
    return r.isNull() ? r : r.adjusted(-HIT_WIDEN, 0, HIT_WIDEN, 0);
}

QString LibraryTabBar::tab_at(const QPointF& pos) const {
    for (const TabGeom& g : _tabs)
        if (hit_rect(g.key).contains(pos)) return g.key;
    return QString();
}

QSize LibraryTabBar::sizeHint() const {
    const double right = _tabs.isEmpty() ? 0 : _tabs.back().rect.right();
    return QSize(int(std::ceil(right)) + RING_ROOM + 1, library::TAB_BAR_H);
}

QSize LibraryTabBar::minimumSizeHint() const { return QSize(sizeHint().width(), library::TAB_BAR_H); }

void LibraryTabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double band_h = height() - 3;  // labels and pills centre above the underline
    const QFont lf = _label_font();
    const QFont cf = _count_font();
    for (const TabGeom& g : _tabs) {
        const bool active = g.key == _current;
        const bool hover = !active && g.key == _hover;
        // Label.
        p.setFont(lf);
        p.setPen(QColor(active ? "#ffffff" : hover ? "#e2e8f0" : "#94a3b8"));
        p.drawText(QRectF(g.rect.x(), 0, g.label_w + 1, band_h), Qt::AlignLeft | Qt::AlignVCenter,
                   _labels.value(g.key));
        // Count pill.
        const QRectF pill(g.rect.x() + g.label_w + LABEL_PILL_GAP, (band_h - PILL_H) / 2.0, g.pill_w, PILL_H);
        p.setPen(Qt::NoPen);
        p.setBrush(active ? QColor(61, 123, 255, 46) : QColor(255, 255, 255, 15));
        p.drawRoundedRect(pill, 6, 6);
        p.setFont(cf);
        p.setPen(QColor(active ? "#9ec0ff" : "#9ca3af"));
        p.drawText(pill, Qt::AlignCenter, QString::number(_counts.value(g.key, 0)));
        // Underline: a 6 px rounded bar whose lower half lies below the bar,
        // so only its upper corners show rounded.
        if (active) {
            const QRectF line(g.rect.x(), height() - 3, g.rect.width(), 6);
            QPainterPath path;
            path.addRoundedRect(line, 1.5, 1.5);
            p.setBrush(QColor(library::ACCENT));
            p.drawPath(path);
            // The arrows move the current tab while the bar has the keyboard.
            if (hasFocus()) paint_focus_ring(p, QRectF(g.rect.x() - 8, 1, g.rect.width() + 16, band_h - 2), 8);
        }
    }
}

void LibraryTabBar::mouseMoveEvent(QMouseEvent* event) {
    const QString key = tab_at(event->localPos());
    // Repaints only when the pointer enters another tab or leaves one, not on each move.
    if (key != _hover) {
        _hover = key;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void LibraryTabBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QString key = tab_at(event->localPos());
        if (!key.isEmpty()) set_current(key, true);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LibraryTabBar::leaveEvent(QEvent* event) {
    if (!_hover.isEmpty()) {
        _hover.clear();
        update();
    }
    QWidget::leaveEvent(event);
}

void LibraryTabBar::keyPressEvent(QKeyEvent* event) {
    const QStringList& keys = library::tab_keys();
    const int at = std::max(0, int(keys.indexOf(_current)));
    if (event->key() == Qt::Key_Left) {
        // At either end the clamp yields the current key, so nothing is emitted, yet the event is
        // still consumed and does not reach the parent.
        set_current(keys.at(std::max(0, at - 1)), true);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Right) {
        set_current(keys.at(std::min(int(keys.size()) - 1, at + 1)), true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace orvu
