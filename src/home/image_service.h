#pragma once
// The home page's pictures: a small memory cache of decoded pictures (least
// recently used dropped first), the artwork loader's image_cache folder and
// download pool, one download per cache file however many widgets ask, and a
// call-back to every asking widget that still exists when the picture is
// there or has failed. One per home page; the film pop-up shares it.
// GUI thread only. No widget headers.
#include "home/home_host.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

#include <functional>
#include <list>
#include <memory>
#include <utility>

namespace orvu {

class ArtworkLoader;
class DownloadSignals;

class ImageService final : public QObject, public HomeImageSource {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageService)

public:
    static constexpr int MAX_MEM = 140;    // pictures kept in memory
    static constexpr int MAX_SIDE = 1100;  // longest side of a kept picture

    using Callback = std::function<void(const QString& url, const QPixmap& pixmap)>;

    // Shares |loader|'s pool and folder.
    explicit ImageService(ArtworkLoader* loader, QObject* parent = nullptr);
    // A pool and folder of its own choosing (tests).
    ImageService(QThreadPool* pool, QString cache_dir, QObject* parent = nullptr);
    ~ImageService() override;

    // The picture at once when it is in memory (it becomes the most recently
    // used); else null, and |requester|'s on_image is called later on the GUI
    // thread (skipped when it has been destroyed by then). An empty address
    // gives null and no call.
    QPixmap request(const QString& address, QObject* requester) override;
    // Same with an explicit call-back bound to |context|.
    QPixmap request(const QString& address, QObject* context, Callback callback);

    // True when the cleaned address is empty, in memory or has failed.
    bool is_settled(const QString& address) const override;

    // The cache file of a cleaned address.
    QString disk_path_for(const QString& cleaned_url) const;

    int memory_count() const { return int(_mem_order.size()); }
    bool in_memory(const QString& address) const;
    QStringList memory_order() const;  // least recently used first
    int pending_count() const { return _pending.size(); }
    bool has_failed(const QString& address) const;

private:
    struct Waiter {
        QPointer<QObject> context;
        Callback callback;
    };
    struct Pending {
        QString url;
        QVector<Waiter> waiters;
    };

    void _on_done(const QString& disk_path, const QByteArray& bytes, const QImage& image);
    void _store(const QString& url, const QPixmap& pixmap);
    void _touch(const QString& url);

    QThreadPool* _pool;
    QString _dir;
    std::shared_ptr<DownloadSignals> _signals;
    std::list<QString> _mem_order;  // least recently used first
    QHash<QString, std::pair<QPixmap, std::list<QString>::iterator>> _mem;
    QHash<QString, Pending> _pending;  // disk path -> waiting requests
    QSet<QString> _failed;
};

}  // namespace orvu
