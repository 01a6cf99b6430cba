/*
 * Gets pictures from the disk cache or the network on a thread pool and turns them into list cards
 * and hero backdrops. A card request is answered from memory if possible; otherwise it joins the
 * pending entry of its cache file, whose decoded picture goes to a compose task and then, in short
 * slices, to the list through card_ready. Backdrops take a shorter path, straight from the decoded
 * picture to the widget. Workers report through queued signals, so the pending maps, the caches
 * and the handover queue are touched on the loader's own thread alone and need no locks. Tokens on
 * list items and the expected URL on a backdrop tell late results from wanted ones.
 */
#include "ui/artwork_loader.h"

#include "core/background_run.h"
#include "core/item_text.h"
#include "core/version.h"
#include "ui/card_art.h"
#include "ui/card_compose.h"
#include "ui/hero_backdrop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QListWidgetItem>
#include <QSemaphore>

namespace orvu {

// Shared by all loaders, so two of them never give out the same token. It is raised before use and
// the first token is 1; an item that was never asked for reads as 0 and matches no request.
quint64 ArtworkLoader::_next_token = 0;

// Prepares the pool, the cache folder and the signal connections. An empty |cache_dir| selects
// "image_cache" in the user data directory.
ArtworkLoader::ArtworkLoader(QObject* parent, const QString& cache_dir)
    : QObject(parent),
      _img_pool(new QThreadPool(this)),
      _disk_cache_dir(cache_dir.isEmpty() ? QDir(get_user_data_dir()).filePath(QStringLiteral("image_cache"))
                                         : cache_dir),
      _cards(DEFAULT_CARD_CACHE_BYTES),
      _disk_signals(DownloadSignals::create()),
      _card_signals(DownloadSignals::create()),
      _backdrop_signals(DownloadSignals::create()),
      _compose_signals(CardComposeSignals::create()),
      _cancel(std::make_shared<std::atomic<bool>>(false)) {
    _img_pool->setMaxThreadCount(POOL_THREADS);
    register_quit_pool(_img_pool);  // the quit drops its queued fetches
    // The pool's threads are made now and kept: made on a grid's first
    // batch, they would hold that batch's requests up by a frame.
    _img_pool->setExpiryTimeout(-1);
    // Each of these waits (a second at most) until all have started, so that
    // none runs on a thread another has left.
    struct Latch {
        std::atomic<int> arrived{0};
        QSemaphore open;
    };
    // Held by shared pointer because the constructor doesn't wait for these tasks: the latch has
    // to live until the last of them is done with it.
    auto latch = std::make_shared<Latch>();
    for (int i = 0; i < POOL_THREADS; ++i) {
        _img_pool->start(QRunnable::create([latch] {
            // The last task to arrive lets the others go and doesn't wait itself, so one permit
            // fewer than there are threads is enough: with 4 threads, three wait and the fourth
            // releases 3. If some never start, the timeout frees the waiting ones.
            if (latch->arrived.fetch_add(1) + 1 == POOL_THREADS) {
                latch->open.release(POOL_THREADS - 1);
            } else {
                latch->open.tryAcquire(1, 1000);
            }
        }));
    }
    QDir().mkpath(_disk_cache_dir);  // a failure shows later as cache misses
    // Must follow mkpath(), so that there is a folder to list. _enqueue_card() later asks this
    // index whether a file is present.
    CacheFileIndex::instance().list_folder(_disk_cache_dir, _img_pool);
    connect(_disk_signals.get(), &DownloadSignals::download_finished, this, &ArtworkLoader::_on_disk_read,
            Qt::QueuedConnection);
    connect(_card_signals.get(), &DownloadSignals::download_finished, this, &ArtworkLoader::_on_download_complete,
            Qt::QueuedConnection);
    connect(_backdrop_signals.get(), &DownloadSignals::download_finished, this,
            &ArtworkLoader::_on_backdrop_download, Qt::QueuedConnection);
    connect(_compose_signals.get(), &CardComposeSignals::cards_composed, this, &ArtworkLoader::_on_cards_composed,
            Qt::QueuedConnection);
    // A single shot of 0 ms runs once the event loop comes round again. It is started anew for
    // each slice, so events get their turn in between.
    _handover_timer.setSingleShot(true);
    _handover_timer.setInterval(0);
    connect(&_handover_timer, &QTimer::timeout, this, &ArtworkLoader::_hand_over_cards);
}

ArtworkLoader::~ArtworkLoader() {
    // Running downloads stop at their next look at the flag; nothing of
    // theirs reaches this object any more.
    _cancel->store(true);
    _disk_signals->disconnect(this);
    _card_signals->disconnect(this);
    _backdrop_signals->disconnect(this);
    _compose_signals->disconnect(this);
    unregister_quit_pool(_img_pool);
    // clear() drops tasks that haven't started and waitForDone() waits for the running ones.
    // Raising the flag before this keeps the wait short, as a download would otherwise run to its
    // end.
    _img_pool->clear();
    _img_pool->waitForDone();
}

// The path also serves as the key of both pending maps, so requests for the same cleaned URL meet
// in one entry.
QString ArtworkLoader::disk_path_for(const QString& cleaned_url) const {
    return _disk_cache_dir + QLatin1Char('/') + image_cache_file_name(cleaned_url);
}

void ArtworkLoader::_start_task(const QString& url, const QString& disk_path,
                                const std::shared_ptr<DownloadSignals>& report_to, const QSize& cover_hint,
                                bool disk_only) {
    // |report_to| decides which slot gets the result, and so whether it counts as a disk read, a
    // card download or a backdrop. The pool deletes the task after it has run.
    PureDownloadTask::Options options;
    options.cover_hint = cover_hint;
    options.cancel = _cancel;
    options.disk_only = disk_only;
    options.report_bytes = false;  // every picture arrives decoded
    _img_pool->start(new PureDownloadTask(url, disk_path, report_to, options));
}

QListWidgetItem* ArtworkLoader::_find_item(const CardRequest& req) const {
    // A request holds no item pointer, since items can be deleted while a picture is on its way.
    // The item is found again by token, first at its old row and then by a full scan in case rows
    // have moved. Null means that the list or item is gone, or that a newer request has replaced
    // the token.
    QListWidget* list = req.list.data();
    if (!list) return nullptr;
    const int count = list->count();
    if (req.row_hint >= 0 && req.row_hint < count) {
        QListWidgetItem* it = list->item(req.row_hint);
        if (it && it->data(CARD_TOKEN_ROLE).toULongLong() == req.token) return it;
    }
    for (int row = 0; row < count; ++row) {
        QListWidgetItem* it = list->item(row);
        if (it && it->data(CARD_TOKEN_ROLE).toULongLong() == req.token) return it;
    }
    return nullptr;
}

void ArtworkLoader::_emit_card(const CardRequest& req, const QPixmap& card) {
    if (QListWidgetItem* item = _find_item(req)) Q_EMIT card_ready(item, QIcon(card));
}

void ArtworkLoader::load_item_card(QListWidgetItem* item, const QString& url, const QSize& size, const QString& title,
                                   const QString& rating, const QString& item_type) {
    if (!item) return;
    const QString clean = _clean_img_url(url);
    // The key covers everything drawn on the card, so the same picture with another title or size
    // is a card of its own.
    const QString key = CardPixmapCache::make_key(clean, size, title, rating, item_type);
    // Every request supersedes the item's earlier ones still waiting.
    const quint64 token = ++_next_token;
    // Set before the cache lookup: even a request answered at once must make older ones for this
    // item stale, or their late cards would replace the right one.
    item->setData(CARD_TOKEN_ROLE, token);

    if (const QIcon* hit = _cards.find(key)) {
        Q_EMIT card_ready(item, *hit);
        return;
    }
    if (clean.isEmpty()) {
        const QIcon icon = _cards.insert(key, compose_card_over_placeholder(size, title, rating, item_type));
        Q_EMIT card_ready(item, icon);
        return;
    }
    if (!is_fetchable_image_url(clean)) {
        // Only http and https are fetched: the kind's no-artwork card, not kept.
        Q_EMIT card_ready(item, QIcon(compose_card_without_artwork(size, title, rating, item_type)));
        return;
    }
    const QString disk_path = disk_path_for(clean);
    CardRequest req;
    req.list = item->listWidget();
    req.token = token;
    // An item outside a list gets row -1 and a null list. _find_item() then finds nothing, so such
    // an item can receive the placeholder below but no finished card.
    req.row_hint = req.list ? req.list->row(item) : -1;
    req.key = key;
    req.size = size;
    req.title = title;
    req.rating = rating;
    req.item_type = item_type;

    // Last: a receiver may ask for more cards from inside the emission.
    if (_enqueue_card(req, clean, disk_path, size)) {
        Q_EMIT card_ready(item, QIcon(compose_card_over_placeholder(size, title, rating, item_type)));
    }
}

bool ArtworkLoader::_enqueue_card(CardRequest req, const QString& url, const QString& disk_path,
                                  const QSize& hint) {
    // Joins the request to the entry of its file and starts a task only for a new entry, so ten
    // cards with one picture cause one fetch. The return value tells the caller to show the
    // placeholder card; emitting is left to the caller because a receiver may change the map.
    auto it = pending_items.find(disk_path);
    if (it == pending_items.end()) {
        PendingCards pending;
        pending.url = url;
        pending.hint = hint;
        pending.reading_disk = CacheFileIndex::instance().present(disk_path);  // no look at the disk once listed
        it = pending_items.insert(disk_path, pending);
        _start_task(url, disk_path, pending.reading_disk ? _disk_signals : _card_signals, hint, pending.reading_disk);
    }
    // No placeholder is shown while the file is being read from disk, since the real card should
    // follow shortly. The flag must be set before the request is copied into the entry, or a later
    // miss would show the placeholder twice.
    const bool show_provisional = !it->reading_disk && !req.provisional_shown;
    if (show_provisional) req.provisional_shown = true;
    it->requests.append(req);
    return show_provisional;
}

QPixmap ArtworkLoader::_provisional_card(const CardRequest& req) const {
    return compose_card_over_placeholder(req.size, req.title, req.rating, req.item_type);
}

void ArtworkLoader::_on_disk_read(const QString& disk_path, const QByteArray&, const QImage& image) {
    auto it = pending_items.find(disk_path);
    if (it == pending_items.end() || !it->reading_disk) return;
    if (!image.isNull()) {
        // The entry is taken out before delivery, because _deliver_cards() may open a new one
        // under the same path for larger cards.
        const PendingCards done = std::move(it.value());
        pending_items.erase(it);
        _deliver_cards(disk_path, done, image);
        return;
    }
    // Gone or not a picture: a miss after all. The download replaces the file.
    CacheFileIndex::instance().forget(disk_path);
    // Changed before the download starts: _on_download_complete() ignores entries that are still
    // marked as reading the disk.
    it->reading_disk = false;
    // Copies are collected first and the signals sent last. A receiver may request more cards,
    // which can change the map and make |it| invalid.
    QVector<CardRequest> waiting;
    for (CardRequest& req : it->requests) {
        if (req.provisional_shown) continue;
        req.provisional_shown = true;
        waiting.append(req);
    }
    _start_task(it->url, disk_path, _card_signals, it->hint);
    for (const CardRequest& req : waiting) {
        if (QListWidgetItem* item = _find_item(req)) Q_EMIT card_ready(item, QIcon(_provisional_card(req)));
    }
}

void ArtworkLoader::_on_download_complete(const QString& disk_path, const QByteArray&, const QImage& image) {
    auto it = pending_items.find(disk_path);
    if (it == pending_items.end() || it->reading_disk) return;
    const PendingCards done = std::move(it.value());
    pending_items.erase(it);
    _deliver_cards(disk_path, done, image);
}

void ArtworkLoader::_deliver_cards(const QString& disk_path, const PendingCards& done, const QImage& picture) {
    // The cards are composed on the pool, one face per card key; the
    // requests wait for them in the job.
    ComposeJob job;
    // Cards made without a picture aren't kept in memory, so the next request for them tries the
    // fetch again.
    job.store = !picture.isNull();
    QVector<CardFace> faces;
    QHash<QString, int> face_of_key;
    QVector<CardRequest> again;
    QSize again_hint;
    for (const CardRequest& req : done.requests) {
        // With a picture decoded for 200x300, a request for 240x360 goes round again rather than
        // being enlarged. Without a picture this is skipped, as a second read would bring nothing
        // better.
        if (job.store && (req.size.width() > done.hint.width() || req.size.height() > done.hint.height())) {
            // Decoded for a smaller card: read again at this card's size.
            again.append(req);
            again_hint = again_hint.expandedTo(req.size);
            continue;
        }
        if (!_find_item(req)) continue;  // gone or superseded meanwhile
        // Requests with equal keys share one face: three items with the same card are composed
        // once and each waits for the same index.
        int face = face_of_key.value(req.key, -1);
        if (face < 0) {
            face = faces.size();
            faces.append(CardFace{req.size, req.title, req.rating, req.item_type});
            face_of_key.insert(req.key, face);
        }
        job.waiting.append({req, face});
    }
    if (!faces.isEmpty()) {
        const quint64 id = ++_next_job;
        _composing.insert(id, std::move(job));
        _img_pool->start(new CardComposeTask(id, picture, std::move(faces), card_pixel_ratio(), _compose_signals,
                                            _cancel),
                        COMPOSE_PRIORITY);
    }
    for (const CardRequest& req : again) {
        if (!_find_item(req)) continue;  // gone or superseded meanwhile
        // The new hint covers the largest width and height asked for: 240x200 and 200x400 give at
        // least 240x400. All repeated requests then fit the next picture and don't come back a
        // third time.
        const bool provisional = _enqueue_card(req, done.url, disk_path, again_hint.expandedTo(done.hint));
        if (provisional) _emit_card(req, _provisional_card(req));
    }
}

void ArtworkLoader::_on_cards_composed(quint64 job_id, const QVector<QImage>& cards) {
    auto it = _composing.find(job_id);
    if (it == _composing.end()) return;
    const ComposeJob job = std::move(it.value());
    _composing.erase(it);
    for (const auto& waiting : job.waiting) {
        // A result with fewer cards than faces is tolerated: requests without a card are dropped
        // instead of reading past the end.
        if (waiting.face < 0 || waiting.face >= cards.size()) continue;
        _handover.push_back(Handover{waiting.request, cards.at(waiting.face), job.store});
    }
    if (!_handover.empty() && !_handover_timer.isActive()) _handover_timer.start();
}

void ArtworkLoader::_hand_over_cards() {
    // A slice per turn of the event loop: the window goes on painting and
    // answering while a grid's worth of cards comes in.
    QElapsedTimer slice;
    slice.start();
    while (!_handover.empty()) {
        // Taken off the queue before card_ready is emitted, so the entry is already gone if a
        // receiver causes more work.
        Handover next = std::move(_handover.front());
        _handover.pop_front();
        QIcon icon;
        // The card is cached even when its item has gone, so scrolling back to it is a memory hit.
        if (next.store) {
            const QIcon* made = _cards.find(next.request.key);  // an equal card handed over just before
            icon = made ? *made : _cards.insert(next.request.key, QPixmap::fromImage(std::move(next.card)));
        }
        if (QListWidgetItem* item = _find_item(next.request)) {
            if (icon.isNull()) icon = QIcon(QPixmap::fromImage(std::move(next.card)));
            Q_EMIT card_ready(item, icon);
        }
        // Checked after the work, so each turn hands over at least one card even if that card
        // alone uses up the slice.
        if (slice.nsecsElapsed() >= HANDOVER_SLICE_NS) break;
    }
    if (!_handover.empty()) _handover_timer.start();
}

void ArtworkLoader::_store_backdrop(const QString& url, const QPixmap& pixmap) {
    // The oldest inserted picture goes first, regardless of how recently it was shown. The check
    // comes before the insert, so up to BACKDROP_CACHE_KEEP + 1 pictures are held. The map and the
    // order list must name the same URLs.
    if (_backdrop_order.size() > BACKDROP_CACHE_KEEP) {
        _backdrop_mem_cache.remove(_backdrop_order.takeFirst());
    }
    if (_backdrop_mem_cache.contains(url)) {
        _backdrop_mem_cache[url] = pixmap;  // in place: its position stays
        return;
    }
    _backdrop_mem_cache.insert(url, pixmap);
    _backdrop_order.append(url);
}

void ArtworkLoader::load_backdrop(HeroBackdrop* widget, const QString& url, bool is_live,
                                  const QString& fallback_url) {
    if (!widget) return;
    const QString clean = _clean_img_url(url);
    const QString fallback = _clean_img_url(fallback_url);
    if (clean.isEmpty()) {
        if (!fallback.isEmpty()) {
            // The fallback is passed on without a fallback of its own, so the recursion ends after
            // one step.
            load_backdrop(widget, fallback, is_live, QString());
            return;
        }
        widget->set_expected_backdrop_url(QString());
        widget->set_artwork(QPixmap(), is_live);
        return;
    }
    // Recorded before anything is fetched. If the widget is given another URL meanwhile, the older
    // result no longer matches and is not shown.
    widget->set_expected_backdrop_url(clean);

    auto hit = _backdrop_mem_cache.constFind(clean);
    if (hit != _backdrop_mem_cache.constEnd() && !hit.value().isNull()) {
        widget->set_artwork(hit.value(), is_live);
        return;
    }
    if (!is_fetchable_image_url(clean)) {
        if (fallback.startsWith(QLatin1String("http"))) {
            load_backdrop(widget, fallback, is_live, QString());
        } else {
            widget->set_artwork(QPixmap(), is_live);
        }
        return;
    }
    // The task reads the cache file first and downloads only when it is
    // missing or does not decode.
    const QString disk_path = disk_path_for(clean);
    auto it = _backdrop_pending.find(disk_path);
    if (it == _backdrop_pending.end()) {
        it = _backdrop_pending.insert(disk_path, {});
        _start_task(clean, disk_path, _backdrop_signals, QSize());
    }
    // Widgets that want the same picture wait in one entry. Each request keeps its own fallback
    // and a guarded pointer, which turns null if the widget is deleted.
    it->append(BackdropRequest{QPointer<HeroBackdrop>(widget), is_live, clean, fallback});
}

void ArtworkLoader::_on_backdrop_download(const QString& disk_path, const QByteArray&, const QImage& image) {
    auto it = _backdrop_pending.find(disk_path);
    if (it == _backdrop_pending.end()) return;
    // Moved out and erased first, since load_backdrop() below can add entries to this map while
    // the requests are being worked through.
    const QVector<BackdropRequest> requests = std::move(it.value());
    _backdrop_pending.erase(it);

    if (!image.isNull()) {
        const QPixmap pm = QPixmap::fromImage(image);
        for (const BackdropRequest& req : requests) {
            _store_backdrop(req.url, pm);  // also for a stale request
            HeroBackdrop* w = req.widget.data();
            if (w && w->expected_backdrop_url() == req.url) w->set_artwork(pm, req.is_live);
        }
        return;
    }
    // The picture could not be had. Nothing is cached, so a later call tries again; widgets still
    // expecting this URL go on to their fallback or are given an empty picture.
    for (const BackdropRequest& req : requests) {
        HeroBackdrop* w = req.widget.data();
        if (!w || w->expected_backdrop_url() != req.url) continue;
        if (req.fallback.startsWith(QLatin1String("http"))) {
            load_backdrop(w, req.fallback, req.is_live, QString());
        } else {
            w->set_artwork(QPixmap(), req.is_live);
        }
    }
}

}  // namespace orvu
