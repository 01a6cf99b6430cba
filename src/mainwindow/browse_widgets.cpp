#include "mainwindow/browse_widgets.h"

#include "core/i18n.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvu {

// ---- CategoryItemDelegate ------------------------------------------------------------

CategoryItemDelegate::CategoryItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString CategoryItemDelegate::clean_name(const QString& text) {
    QString s = text;
    for (const char* mark : {"🎬", "📺", "📡", "♥"}) s.remove(QString::fromUtf8(mark));
    return s.trimmed();
}

QSize CategoryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), ROW_H};
}

void CategoryItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(option.rect).adjusted(0, 3, 0, -3);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p->fillPath(path, QColor(59, 130, 246, 36));
        p->setClipPath(path);
        p->fillRect(QRectF(r.left(), r.top(), 3, r.height()), QColor(QStringLiteral("#3b82f6")));
        p->setClipping(false);
    } else if (hovered) {
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p->fillPath(path, QColor(255, 255, 255, 14));
    }

    const QVariant count = index.data(Qt::UserRole + 1);
    const QString count_text = count.isValid() ? count.toString() : QString();
    int badge_w = 0;
    if (!count_text.isEmpty()) {
        QFont bf(QStringLiteral("Segoe UI"));
        bf.setPointSizeF(9);
        bf.setWeight(QFont::DemiBold);
        const QFontMetrics bfm(bf);
        badge_w = std::max(28, bfm.horizontalAdvance(count_text) + 14);
        const QRectF badge(r.right() - 10 - badge_w, r.center().y() - 10, badge_w, 20);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(255, 255, 255, 15));
        p->drawRoundedRect(badge, 6, 6);
        p->setFont(bf);
        p->setPen(QColor(QStringLiteral("#9ca3af")));
        p->drawText(badge, Qt::AlignCenter, count_text);
    }

    QFont nf(QStringLiteral("Segoe UI"));
    nf.setPointSizeF(11.5);
    nf.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    p->setFont(nf);
    p->setPen(QColor(selected ? QStringLiteral("#ffffff") : hovered ? QStringLiteral("#f8fafc")
                                                                    : QStringLiteral("#cbd5e1")));
    const int room = std::max(0, static_cast<int>(r.width()) - 16 - (badge_w > 0 ? badge_w + 20 : 12));
    const QString name = QFontMetrics(nf).elidedText(clean_name(index.data(Qt::DisplayRole).toString()),
                                                     Qt::ElideRight, room);
    p->drawText(QRectF(r.left() + 16, r.top(), room, r.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    p->restore();
}

// ---- CacheStatusBadge ----------------------------------------------------------------------

CacheStatusBadge::CacheStatusBadge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(24);
    set_status(QStringLiteral("online"));
}

void CacheStatusBadge::set_status(const QString& mode) {
    _mode = mode;
    if (mode == QLatin1String("online")) {
        _text = t(QStringLiteral("status_online"));
        hide();
    } else {
        _text = t(mode == QLatin1String("ip_banned") ? QStringLiteral("status_ip_banned")
                                                     : QStringLiteral("status_offline_cache"));
        show();
    }
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(11);
    f.setBold(true);
    setFixedWidth(QFontMetrics(f).horizontalAdvance(_text) + 26);
    update();
}

bool CacheStatusBadge::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) return true;
    return QWidget::event(event);
}

void CacheStatusBadge::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CacheStatusBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(245, 158, 11, 110), 1));
    p.setBrush(QColor(245, 158, 11, 30));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(QStringLiteral("#f59e0b")));
    p.drawText(rect(), Qt::AlignCenter, _text);
}

// ---- HeroRatingBadge -----------------------------------------------------------------------

HeroRatingBadge::HeroRatingBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HeroRatingBadge"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(24);
    setFixedWidth(56);
    hide();
}

void HeroRatingBadge::set_rating(const QString& text) {
    _text = text;
    update();
}

QSize HeroRatingBadge::sizeHint() const { return {width(), 24}; }

void HeroRatingBadge::paintEvent(QPaintEvent*) {
    if (_text.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 20));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(QColor(QStringLiteral("#f8fafc")));
    p.drawText(rect(), Qt::AlignCenter, _text);
}

// ---- EpgProgressWidget ---------------------------------------------------------------------

EpgProgressWidget::EpgProgressWidget(QWidget* parent) : QWidget(parent) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EpgProgressWidget::setProgress(double value) {
    _progress = std::max(0.0, std::min(1.0, value));
    update();
}

void EpgProgressWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 30));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setBrush(QColor(QStringLiteral("#e2e8f0")));
    p.drawRoundedRect(QRectF(0, 0, width() * _progress, height()), 4, 4);
}

}  // namespace orvu
