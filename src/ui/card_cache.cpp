/*
 * A list of keys in recency order and a hash of nodes are kept in step: each node holds an
 * iterator to its own key in the list, so a hit or a replacement reaches it without a search. The
 * byte total follows insertions and removals, and eviction takes keys from the list's back until
 * the total fits the limit.
 */
#include "ui/card_cache.h"

#include <QStringList>

namespace orvu {

QString CardPixmapCache::make_key(const QString& url, const QSize& size, const QString& title,
                                  const QString& rating, const QString& item_type) {
    const QChar sep(0x1f);
    return url + sep + QString::number(size.width()) + sep + QString::number(size.height()) + sep + title + sep +
           rating + sep + item_type;
}

qint64 CardPixmapCache::cost_of(const QPixmap& pixmap) {
    // Widened to 64 bits before multiplying; 200 x 300 at depth 32 costs 240000 bytes.
    return qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth()) / 8;
}

// The pointer leads into the hash, so don't keep it across an insert or a limit change.
const QIcon* CardPixmapCache::find(const QString& key) {
    auto it = _map.find(key);
    if (it == _map.end()) return nullptr;
    _order.splice(_order.begin(), _order, it->pos);
    return &it->icon;
}

QIcon CardPixmapCache::insert(const QString& key, const QPixmap& pixmap) {
    auto it = _map.find(key);
    if (it != _map.end()) {
        _bytes -= it->cost;
        _order.erase(it->pos);
        _map.erase(it);
    }
    _order.push_front(key);
    Node node;
    node.icon = QIcon(pixmap);
    node.cost = cost_of(pixmap);
    node.pos = _order.begin();
    _bytes += node.cost;
    const QIcon icon = node.icon;
    _map.insert(key, node);
    _evict();  // may drop the new entry itself when it alone passes the bound
    return icon;
}

void CardPixmapCache::set_limit_bytes(qint64 bytes) {
    _limit = bytes;
    _evict();
}

void CardPixmapCache::_evict() {
    while (_bytes > _limit && !_order.empty()) {
        const QString key = _order.back();
        _order.pop_back();
        auto it = _map.find(key);
        if (it != _map.end()) {
            _bytes -= it->cost;
            _map.erase(it);
        }
    }
}

QStringList CardPixmapCache::keys_by_recency() const {
    QStringList keys;
    for (const QString& k : _order) keys << k;
    return keys;
}

}  // namespace orvu
