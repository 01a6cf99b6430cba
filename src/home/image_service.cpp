/*
 * Hands out pictures by cleaned address, at once from memory or later through a download task that
 * ends in _on_done. Requests wait in _pending under their cache file path, so callers wanting the
 * same file share one task. _on_done takes the entry out, stores the picture or marks the address
 * as failed, and then calls the waiters. _mem and _mem_order must change together, since each map
 * entry holds an iterator into the list.
 */
#include "home/image_service.h"

#include "catalogue/home_rules.h"
#include "ui/artwork_loader.h"
#include "ui/image_fetch.h"

#include <QDir>
#include <QImage>

namespace orvu {

ImageService::ImageService(ArtworkLoader* loader, QObject* parent)
    : ImageService(loader ? loader->img_pool() : QThreadPool::globalInstance(),
                   loader ? loader->disk_cache_dir() : QString(), parent) {}

ImageService::ImageService(QThreadPool* pool, QString cache_dir, QObject* parent)
    : QObject(parent), _pool(pool), _dir(std::move(cache_dir)), _signals(DownloadSignals::create()) {
    connect(_signals.get(), &DownloadSignals::download_finished, this, &ImageService::_on_done);
}

ImageService::~ImageService() = default;

QString ImageService::disk_path_for(const QString& cleaned_url) const {
    return QDir(_dir).filePath(image_cache_file_name(cleaned_url));
}

QPixmap ImageService::request(const QString& address, QObject* requester) {
    // The requester may be destroyed before the answer, so only a weak pointer is captured. An
    // object that is not an ImageRequester fails the cast and is not called.
    QPointer<QObject> weak(requester);
    return request(address, requester, [weak](const QString& url, const QPixmap& pixmap) {
        if (auto* target = dynamic_cast<ImageRequester*>(weak.data())) target->on_image(url, pixmap);
    });
}

QPixmap ImageService::request(const QString& address, QObject* context, Callback callback) {
    const QString url = home::clean_img_url(address);
    if (url.isEmpty()) return QPixmap();
    const auto hit = _mem.find(url);
    if (hit != _mem.end()) {
        _touch(url);
        return hit->first;
    }
    const QString path = disk_path_for(url);
    auto pending = _pending.find(path);
    // _failed is not consulted, so asking again for a failed address starts a new download; a
    // success then clears the mark in _on_done.
    if (pending == _pending.end()) {
        pending = _pending.insert(path, Pending{url, {}});
        PureDownloadTask::Options options;
        options.max_side = MAX_SIDE;
        _pool->start(new PureDownloadTask(url, path, _signals, options));
    }
    pending->waiters.push_back(Waiter{QPointer<QObject>(context), std::move(callback)});
    return QPixmap();
}

bool ImageService::is_settled(const QString& address) const {
    const QString url = home::clean_img_url(address);
    return url.isEmpty() || _mem.contains(url) || _failed.contains(url);
}

bool ImageService::in_memory(const QString& address) const { return _mem.contains(home::clean_img_url(address)); }

bool ImageService::has_failed(const QString& address) const {
    return _failed.contains(home::clean_img_url(address));
}

QStringList ImageService::memory_order() const {
    QStringList out;
    for (const QString& u : _mem_order) out << u;
    return out;
}

void ImageService::_touch(const QString& url) {
    auto it = _mem.find(url);
    if (it == _mem.end()) return;
    _mem_order.erase(it->second);
    _mem_order.push_back(url);
    // The erased node's iterator is no longer valid, so the map has to be given the new one.
    it->second = std::prev(_mem_order.end());
}

void ImageService::_store(const QString& url, const QPixmap& pixmap) {
    auto it = _mem.find(url);
    if (it != _mem.end()) {
        it->first = pixmap;
        _touch(url);
    } else {
        _mem_order.push_back(url);
        _mem.insert(url, {pixmap, std::prev(_mem_order.end())});
    }
    // New and touched addresses go to the back, so the front is the least recently used: storing
    // picture 141 drops it. A dropped address no longer counts as settled unless it is marked as
    // failed.
    while (int(_mem_order.size()) > MAX_MEM) {
        _mem.remove(_mem_order.front());
        _mem_order.pop_front();
    }
}

void ImageService::_on_done(const QString& disk_path, const QByteArray& bytes, const QImage& image) {
    Q_UNUSED(bytes);  // the worker decoded them already; a body that did not decode comes with no picture
    const auto it = _pending.find(disk_path);
    if (it == _pending.end()) return;
    // Moved out and erased before the callbacks run, because a callback may call request and
    // change _pending, which could invalidate the iterator.
    const Pending done = std::move(*it);
    _pending.erase(it);

    QPixmap pixmap;
    if (!image.isNull()) {
        QImage picture = image;
        // Keeps the proportions: 2200 x 1100 becomes 1100 x 550.
        if (std::max(picture.width(), picture.height()) > MAX_SIDE)
            picture = picture.scaled(MAX_SIDE, MAX_SIDE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap = QPixmap::fromImage(picture);
    }
    if (!pixmap.isNull()) {
        _store(done.url, pixmap);
        _failed.remove(done.url);
    } else {
        _failed.insert(done.url);
    }
    for (const Waiter& w : done.waiters) {
        // Waiters whose context has been destroyed, or was null from the start, are skipped. The
        // others are called on failure too, with a null pixmap they must be ready for.
        if (!w.context || !w.callback) continue;
        w.callback(done.url, pixmap);
    }
}

}  // namespace orvu
