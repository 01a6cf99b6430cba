#pragma once
// Memory cache of finished card pictures, bounded by bytes: a hit makes the
// entry the most recent one, and the least recently used go first when the
// bound is passed. A dropped card is simply composed again when next asked.
// GUI thread only (pictures); no widget headers.
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <list>

namespace orvu {

class CardPixmapCache {
public:
    explicit CardPixmapCache(qint64 limit_bytes) : _limit(limit_bytes) {}

    // (cleaned address, width, height, title, rating, kind), exactly as passed.
    static QString make_key(const QString& url, const QSize& size, const QString& title, const QString& rating,
                            const QString& item_type);
    // Bytes a picture holds.
    static qint64 cost_of(const QPixmap& pixmap);

    // The icon of |key| (made the most recent), or null when absent.
    const QIcon* find(const QString& key);
    bool contains(const QString& key) const { return _map.contains(key); }
    // Stores (or replaces) |key|, then drops least recently used entries
    // until the bound holds again.
    QIcon insert(const QString& key, const QPixmap& pixmap);

    void set_limit_bytes(qint64 bytes);
    qint64 limit_bytes() const { return _limit; }
    qint64 bytes() const { return _bytes; }
    int count() const { return _map.size(); }
    // Keys from the most to the least recently used.
    QStringList keys_by_recency() const;

private:
    struct Node {
        QIcon icon;
        qint64 cost = 0;
        std::list<QString>::iterator pos;
    };
    void _evict();

    qint64 _limit;
    qint64 _bytes = 0;
    std::list<QString> _order;  // front: most recent
    QHash<QString, Node> _map;
};

}  // namespace orvu
