#pragma once
// Brings every picture of the catalogue to the screen: the card pictures of
// the grids and the hero backdrop. Keeps the image_cache folder, downloads
// what is missing on a pool of 16 threads (one merged download per file),
// keeps finished cards (bounded by bytes, least recently used dropped first)
// and backdrops (first in, first out) in memory, and drops results for cards
// and backdrops that have moved on.
//
// GUI thread only. Files are read and decoded on the pool, never here, and
// the cards are composed there too, at the screen's pixel ratio: the GUI
// thread answers from memory, looks at the cache file's size, and turns
// finished cards into pictures, a few milliseconds' worth per turn of the
// event loop. A card whose file is on disk arrives a
// moment later without a provisional card; a card that must be downloaded
// gets the provisional card at once. A cache file that does not decode is
// downloaded again.
//
// A card request remembers its list (QPointer) and a token written into the
// item (CARD_TOKEN_ROLE); a late result is delivered only when an item of
// that list still carries the token, so a removed or deleted item is never
// touched. The item must be in its list when asked for.
#include "ui/card_cache.h"
#include "ui/card_compose.h"
#include "ui/image_fetch.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <deque>
#include <memory>

class QListWidget;
class QListWidgetItem;

namespace orvu {

class HeroBackdrop;

class ArtworkLoader : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArtworkLoader)

public:
    static constexpr int POOL_THREADS = 16;
    static constexpr int BACKDROP_CACHE_KEEP = 40;  // more than this: the earliest goes before an insertion
    static constexpr qint64 DEFAULT_CARD_CACHE_BYTES = 192LL * 1024 * 1024;
    // Item data role holding the token of the item's latest card request.
    static constexpr int CARD_TOKEN_ROLE = Qt::UserRole + 0x0A57;

    // |cache_dir| empty: "image_cache" in the data directory.
    explicit ArtworkLoader(QObject* parent = nullptr, const QString& cache_dir = QString());
    ~ArtworkLoader() override;

    // Runs every download task of the loader (and of the home page's image service).
    QThreadPool* img_pool() const { return _img_pool; }
    // The image_cache folder.
    const QString& disk_cache_dir() const { return _disk_cache_dir; }

    // Emits card_ready for |item|: once at once from memory or for an empty
    // address; once later when its cache file decodes; at once (provisional)
    // and again later when a download is needed.
    void load_item_card(QListWidgetItem* item, const QString& url, const QSize& size, const QString& title = QString(),
                        const QString& rating = QString(), const QString& item_type = QStringLiteral("vod"));

    // Calls widget->set_artwork now (memory, no address) or later (disk and
    // network, decoded on the pool and capped at IMAGE_MAX_WIDTH), the later
    // call only while the widget still expects the address (its
    // expected_backdrop_url()).
    void load_backdrop(HeroBackdrop* widget, const QString& url, bool is_live = false,
                       const QString& fallback_url = QString());

    // The cache file of a cleaned address.
    QString disk_path_for(const QString& cleaned_url) const;

    // Card memory cache.
    void set_card_cache_limit_bytes(qint64 bytes) { _cards.set_limit_bytes(bytes); }
    const CardPixmapCache& pixmap_cache() const { return _cards; }
    // Backdrop memory cache (address -> picture, insertion order).
    int backdrop_cache_count() const { return _backdrop_order.size(); }
    bool backdrop_cache_contains(const QString& url) const { return _backdrop_mem_cache.contains(url); }
    QStringList backdrop_cache_order() const { return _backdrop_order; }
    // Cache reads, downloads and compositions waiting for their report, and
    // cards not yet handed over: 0 once every asked card has arrived.
    int pending_card_downloads() const {
        return pending_items.size() + _composing.size() + int(_handover.size());
    }
    int pending_backdrop_downloads() const { return _backdrop_pending.size(); }

Q_SIGNALS:
    // A card picture for a list item that is still in its list.
    void card_ready(QListWidgetItem* item, const QIcon& icon);

private:
    struct CardRequest {
        QPointer<QListWidget> list;
        quint64 token = 0;
        int row_hint = -1;
        QString key;
        QSize size;
        QString title;
        QString rating;
        QString item_type;
        bool provisional_shown = false;
    };
    // The card requests waiting for one cache read or download of a file.
    struct PendingCards {
        QString url;
        QSize hint;                 // the card size the picture is decoded to cover
        bool reading_disk = false;  // a cache read, not a download, is under way
        QVector<CardRequest> requests;
    };
    // The requests waiting for the cards of one composition; |face| is the
    // index of the request's card in its report.
    struct ComposeJob {
        struct Waiting {
            CardRequest request;
            int face = -1;
        };
        QVector<Waiting> waiting;
        bool store = false;  // cards of a picture are kept in memory; no-artwork cards are not
    };
    // A composed card on its way to its item.
    struct Handover {
        CardRequest request;
        QImage card;
        bool store = false;
    };
    // Compositions go before the downloads waiting for a thread.
    static constexpr int COMPOSE_PRIORITY = 1;
    // At most this long handing cards over in one turn of the event loop.
    static constexpr qint64 HANDOVER_SLICE_NS = 3 * 1000 * 1000;

    struct BackdropRequest {
        QPointer<HeroBackdrop> widget;
        bool is_live = false;
        QString url;
        QString fallback;
    };

    void _on_disk_read(const QString& disk_path, const QByteArray& bytes, const QImage& image);
    void _on_download_complete(const QString& disk_path, const QByteArray& bytes, const QImage& image);
    // Adds |req| to the waiting list of |disk_path|; a new list starts a cache
    // read (file present) or a download, decoding to cover |hint|. True when
    // the request now waits for a download and has not had its provisional card.
    bool _enqueue_card(CardRequest req, const QString& url, const QString& disk_path, const QSize& hint);
    // Has the cards of |done| composed from |picture| (null: the no-artwork
    // cards) on the pool; cards larger than the picture was decoded for are
    // asked for again.
    void _deliver_cards(const QString& disk_path, const PendingCards& done, const QImage& picture);
    void _on_cards_composed(quint64 job, const QVector<QImage>& cards);
    // Turns composed cards into pictures and delivers them, a slice at a time.
    void _hand_over_cards();
    QPixmap _provisional_card(const CardRequest& req) const;
    void _on_backdrop_download(const QString& disk_path, const QByteArray& bytes, const QImage& image);
    void _store_backdrop(const QString& url, const QPixmap& pixmap);
    // The item of |req| when it is still in its list with the request's token.
    QListWidgetItem* _find_item(const CardRequest& req) const;
    void _emit_card(const CardRequest& req, const QPixmap& card);
    void _start_task(const QString& url, const QString& disk_path, const std::shared_ptr<DownloadSignals>& report_to,
                     const QSize& cover_hint, bool disk_only = false);

    QThreadPool* const _img_pool;
    const QString _disk_cache_dir;
    CardPixmapCache _cards;
    QHash<QString, PendingCards> pending_items;
    QHash<QString, QPixmap> _backdrop_mem_cache;
    QStringList _backdrop_order;
    QHash<QString, QVector<BackdropRequest>> _backdrop_pending;
    std::shared_ptr<DownloadSignals> _disk_signals;
    std::shared_ptr<DownloadSignals> _card_signals;
    std::shared_ptr<DownloadSignals> _backdrop_signals;
    std::shared_ptr<CardComposeSignals> _compose_signals;
    QHash<quint64, ComposeJob> _composing;
    quint64 _next_job = 0;
    std::deque<Handover> _handover;
    QTimer _handover_timer;
    std::shared_ptr<std::atomic<bool>> _cancel;
    // Shared by every loader: one item never holds two loaders' equal tokens.
    static quint64 _next_token;
};

}  // namespace orvu
