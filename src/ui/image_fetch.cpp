/*
 * Fetches pictures over HTTP, decodes them within fixed size limits and keeps their original bytes
 * in a disk cache. A pool task tries the cached file first, then the address itself, then the same
 * address through the fallback proxy, and reports once by signal. A process-wide index remembers
 * which cache files exist, so that asking about a listed folder needs no disk access. The HTTP
 * client, the count of bytes in flight, the proxy base and the index are shared by all tasks; the
 * last two are guarded by mutexes, and cache writers also take a lock chosen by path.
 */
#include "ui/image_fetch.h"

#include "core/http_client.h"
#include "core/item_text.h"
#include "core/json_io.h"
#include "platform/thread_priority.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRunnable>
#include <QSet>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace orvu {

namespace {

std::mutex& proxy_mutex() {
    static std::mutex m;
    return m;
}
// Hands out a bare reference, so callers hold proxy_mutex() for as long as they use it.
QString& proxy_base_storage() {
    static QString base = QString::fromLatin1(IMAGE_PROXY_BASE);
    return base;
}

QString strip_trailing_slash(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

// Writers of one cache file take turns (two tasks may fetch the same address).
std::mutex& path_lock(const QString& path) {
    // Sixty-four locks serve all paths: one path gets the same lock each time, while two different
    // paths may share one and merely wait for each other.
    static std::mutex locks[64];
    return locks[qHash(path) % 64];
}

// A null flag means the task can't be cancelled. Relaxed order is enough, as the flag guards no
// other data.
bool cancelled(const std::shared_ptr<std::atomic<bool>>& flag) {
    return flag && flag->load(std::memory_order_relaxed);
}

// The formats raster pictures are kept in (24/32-bit screens): QPixmap::fromImage then shares the data.
QImage display_ready(QImage image) {
    if (image.isNull()) return image;
    const QImage::Format want = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_RGB32;
    if (image.format() != want) image = image.convertToFormat(want);
    return image;
}

}  // namespace

HttpClient& FastImageSession::get_session() {
    static HttpClient client;  // made once, also when several tasks ask at once
    return client;
}

std::atomic<std::int64_t>& FastImageSession::in_flight_bytes() {
    static std::atomic<std::int64_t> bytes{0};
    return bytes;
}

const char* FastImageSession::user_agent() {
    return "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";
}

const char* FastImageSession::accept() { return "image/avif,image/webp,image/apng,image/*,*/*;q=0.8"; }

QString fallback_proxy_base() {
    std::lock_guard<std::mutex> lock(proxy_mutex());
    return proxy_base_storage();
}

// An empty base restores the built-in one.
void set_fallback_proxy_base(const QString& base) {
    std::lock_guard<std::mutex> lock(proxy_mutex());
    proxy_base_storage() = base.isEmpty() ? QString::fromLatin1(IMAGE_PROXY_BASE) : base;
}

QString fallback_proxy_url(const QString& url) {
    return strip_trailing_slash(fallback_proxy_base()) + QStringLiteral("/?url=") +
           QString::fromLatin1(QUrl::toPercentEncoding(url));
}

bool is_fallback_proxy_url(const QString& url) {
    const QString base = strip_trailing_slash(fallback_proxy_base());
    // The base must be followed by "/" or "?"; a bare prefix test would also accept a longer host
    // name that merely begins with the base.
    return url == base || url.startsWith(base + QLatin1Char('/')) || url.startsWith(base + QLatin1Char('?'));
}

bool is_fetchable_image_url(const QString& url) {
    const QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The name is 32 hexadecimal digits and ".png", whatever the picture's real format.
// entry_of_name() relies on the leading digits.
QString image_cache_file_name(const QString& cleaned_url) {
    return QString::fromLatin1(QCryptographicHash::hash(cleaned_url.toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

// Returns a null image for anything unreadable or over the limits. The target only ever shrinks: a
// 1000x1500 picture with max_width 500 gets 500x750; with a cover_hint of 200x200 as well, the
// scale is max(0.2, 0.133) = 0.2, and the smaller 200x300 wins, which still covers the hint.
QImage decode_image_checked(const QByteArray& bytes, int max_width, const QSize& cover_hint) {
    if (bytes.size() <= 0) return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    // Cached files are all named .png, so the format must come from the bytes.
    reader.setDecideFormatFromContent(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.width() <= 0 || full.height() <= 0) return QImage();
    // Checked on the size the header declares, before read() allocates any pixels. The product is
    // taken in 64 bits, as two int sides could overflow.
    if (full.width() > IMAGE_MAX_SIDE || full.height() > IMAGE_MAX_SIDE ||
        qint64(full.width()) * full.height() > IMAGE_MAX_PIXELS) {
        return QImage();
    }
    QSize target = full;
    if (max_width > 0 && full.width() > max_width) {
        target = QSize(max_width, std::max(1, qRound(full.height() * double(max_width) / full.width())));
    }
    if (cover_hint.isValid() && cover_hint.width() > 0 && cover_hint.height() > 0) {
        const double scale = std::max(cover_hint.width() / double(full.width()),
                                      cover_hint.height() / double(full.height()));
        if (scale < 1.0) {
            // Rounded up, so that the result is never a pixel short of the area it has to cover.
            const QSize cover(std::max(1, int(std::ceil(full.width() * scale))),
                              std::max(1, int(std::ceil(full.height() * scale))));
            if (cover.width() < target.width()) target = cover;
        }
    }
    // Set before read(), so a format that can decode at a reduced size doesn't have to produce the
    // full picture first.
    if (target != full) reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) return QImage();
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

bool cache_file_present(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() > IMAGE_MIN_BYTES;
}

// bytes_out is filled before decoding, so it can hold a body although the returned image is null;
// run() clears it in that case.
QImage read_cached_image(const QString& path, int max_width, const QSize& cover_hint, QByteArray* bytes_out) {
    // The program's one file reader: regular files only, never a wait on a
    // pipe or a device standing in a cache file's place.
    const LocalFile file = read_local_file(path, IMAGE_MAX_BODY_BYTES);
    if (file.outcome != LocalFileOutcome::Ok || file.bytes.size() <= IMAGE_MIN_BYTES) return QImage();
    const QByteArray& bytes = file.bytes;
    if (bytes_out) *bytes_out = bytes;
    return decode_image_checked(bytes, max_width, cover_hint);
}

bool write_cache_file(const QString& path, const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(path_lock(path));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool ok = save_file_atomic(path, bytes).ok;
    // Added only after the save succeeded, so the index doesn't announce a file that isn't there
    // yet. Bodies of IMAGE_MIN_BYTES or less are left out, as cache_file_present() would reject
    // them too.
    if (ok && bytes.size() > IMAGE_MIN_BYTES) CacheFileIndex::instance().add(path);
    return ok;
}

namespace {
QString folder_of(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// A file's entry in its folder's set: the first 16 hexadecimal digits of a
// cache file's name (an MD5 digest), which keeps a large folder's index
// small; any other name by its hash. Two names alike there count as one,
// which at worst sends a download to a read first.
quint64 entry_of_name(const QStringRef& name) {
    // Sixteen hexadecimal digits fill the 64 bits exactly. A name such as "ab.png" fails the parse
    // and gets its hash with the top bit set.
    bool hex = false;
    const quint64 digits = name.left(16).toULongLong(&hex, 16);
    return hex && name.size() >= 16 ? digits : (quint64(qHash(name)) | (quint64(1) << 63));
}

quint64 entry_of(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return entry_of_name(path.midRef(slash + 1));
}
}  // namespace

CacheFileIndex& CacheFileIndex::instance() {
    static CacheFileIndex index;
    return index;
}

CacheFileIndex::CacheFileIndex() = default;
CacheFileIndex::~CacheFileIndex() = default;

// Scans a folder once on a pool thread; later calls for the same dir return at once. The dir
// string is the key and isn't normalised, so it must be spelt as folder_of() spells it: forward
// slashes and no trailing one.
void CacheFileIndex::list_folder(const QString& dir, QThreadPool* pool) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_listing.contains(dir)) return;
        _listing.insert(dir);
    }
    auto* task = QRunnable::create([this, dir] {
        QSet<quint64> found;
        const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : entries) {
            if (info.size() <= IMAGE_MIN_BYTES) continue;
            const QString name = info.fileName();
            found.insert(entry_of_name(QStringRef(&name)));
        }
        std::lock_guard<std::mutex> lock(_mutex);
        Folder& folder = _folders[dir];
        folder.files.unite(found);  // with the files written meanwhile
        // Set under the same lock as the union: from here on present() takes a missing entry as
        // proof that the file is absent.
        folder.listed = true;
    });
    (pool ? pool : QThreadPool::globalInstance())->start(task);
}

// The GUI thread asks while the pool's threads add: the keys are made
// before the lock is taken, so that a holder, which the system may set
// aside for a while on a busy machine, holds it for the set operation only.
bool CacheFileIndex::present(const QString& path) {
    const QString folder = folder_of(path);
    const quint64 entry = entry_of(path);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _folders.constFind(folder);
        if (it != _folders.constEnd()) {
            if (it->files.contains(entry)) return true;
            if (it->listed) return false;
        }
    }
    return cache_file_present(path);
}

void CacheFileIndex::add(const QString& path) {
    const QString folder = folder_of(path);
    const quint64 entry = entry_of(path);
    std::lock_guard<std::mutex> lock(_mutex);
    // This may create the folder's record before any listing. It leaves the listed mark alone, so
    // other files of an unlisted folder are still looked up on disk.
    _folders[folder].files.insert(entry);
}

void CacheFileIndex::forget(const QString& path) {
    const QString folder = folder_of(path);
    const quint64 entry = entry_of(path);
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _folders.find(folder);
    if (it != _folders.end()) it->files.remove(entry);
}

std::shared_ptr<DownloadSignals> DownloadSignals::create() {
    // Released on the object's own thread, whichever holder lets go last.
    return std::shared_ptr<DownloadSignals>(new DownloadSignals, [](DownloadSignals* s) { s->deleteLater(); });
}

PureDownloadTask::PureDownloadTask(const QString& url_, const QString& disk_path_,
                                   std::shared_ptr<DownloadSignals> signals_)
    : PureDownloadTask(url_, disk_path_, std::move(signals_), Options{}) {}

PureDownloadTask::PureDownloadTask(const QString& url_, const QString& disk_path_,
                                   std::shared_ptr<DownloadSignals> signals_, Options options)
    : _url(url_), _disk_path(disk_path_), _signals(std::move(signals_)), _options(std::move(options)) {
    // The pool deletes the task after run(), so whoever starts it must not touch it afterwards.
    setAutoDelete(true);
}

// Gives both a body and an image or neither: *image is written only when the returned bytes are
// non-empty.
QByteArray PureDownloadTask::_fetch(const QString& address, QImage* image) const {
    if (!is_fetchable_image_url(address) || cancelled(_options.cancel)) return QByteArray();
    HttpRequest req;
    req.url = QUrl(address, QUrl::TolerantMode).toEncoded().toStdString();
    req.user_agent = FastImageSession::user_agent();
    req.headers = {{"Accept", FastImageSession::accept()}};
    req.connect_timeout_ms = IMAGE_TIMEOUT_MS;
    req.read_timeout_ms = IMAGE_TIMEOUT_MS;
    req.total_timeout_ms = 5 * IMAGE_TIMEOUT_MS;
    req.max_body_bytes = IMAGE_MAX_BODY_BYTES;
    req.group_bytes = &FastImageSession::in_flight_bytes();
    req.group_cap = IMAGE_GROUP_MAX_BYTES;
    // A raw pointer into the shared flag; _options keeps the flag alive for the length of the
    // call.
    req.cancel = _options.cancel.get();

    HttpClient& client = FastImageSession::get_session();
    HttpResponse resp;
    // Up to two retries of a failed connection, the second after 0.4 s.
    for (int attempt = 0; attempt <= 2; ++attempt) {
        resp = client.get(req);
        // Only a failed connection is tried again; a timeout reported otherwise, a bad status or a
        // cancelled request ends the loop.
        if (resp.error != HttpError::Connect || attempt == 2) break;
        const int wait_ms = attempt == 0 ? 0 : 400;
        // Waits in 20 ms slices, 20 of them for 400 ms, so that a cancel is noticed soon.
        for (int waited = 0; waited < wait_ms && !cancelled(_options.cancel); waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (cancelled(_options.cancel)) break;
    }
    if (!resp.ok() || resp.status != 200 || resp.body.size() <= size_t(IMAGE_MIN_BYTES)) return QByteArray();
    QByteArray body(resp.body.data(), int(resp.body.size()));
    // The decoded image is limited in size, but the body is returned as received, so the cache
    // keeps the full picture for later reads with other sizes.
    QImage decoded = decode_image_checked(body, IMAGE_MAX_WIDTH, _options.cover_hint);
    if (decoded.isNull()) return QByteArray();  // not a picture: never cached
    *image = std::move(decoded);
    return body;
}

// Cancelling only stops _fetch(): a cancelled task still reads an existing cache file and still
// reports.
void PureDownloadTask::run() {
    lower_current_thread_priority();
    const QString address = _clean_img_url(_url);
    QByteArray bytes;
    QImage image;
    QDir().mkpath(QFileInfo(_disk_path).absolutePath());

    if (cache_file_present(_disk_path)) {
        image = read_cached_image(_disk_path, IMAGE_MAX_WIDTH, _options.cover_hint, &bytes);
        if (image.isNull()) bytes.clear();  // a file that is no picture is fetched again
    }
    if (image.isNull() && !address.isEmpty() && !_options.disk_only) {
        bytes = _fetch(address, &image);
        // The proxy is the second try for any failure of the direct one, unless the address
        // already goes through it. After a cancel this second call returns at once.
        if (bytes.isEmpty() && !is_fallback_proxy_url(address)) {
            bytes = _fetch(fallback_proxy_url(address), &image);
        }
        if (!bytes.isEmpty() && !image.isNull()) write_cache_file(_disk_path, bytes);
    }
    // Done after the cache write, so the limit affects only the reported image: with max_side 300,
    // 600x900 becomes 200x300.
    if (_options.max_side > 0 && !image.isNull() && std::max(image.width(), image.height()) > _options.max_side)
        image = image.scaled(_options.max_side, _options.max_side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Converted here, on the pool's thread, to spare the receiver that work.
    image = display_ready(std::move(image));
    // A cache read's caller has the file, and a caller that wants no body
    // gets none: the bytes are released here, not on its thread.
    if (_options.disk_only || !_options.report_bytes) bytes = QByteArray();
    if (_signals) {
        // Emitted on failure too, with a null image, so a listener can tell that the task for this
        // path has ended.
        Q_EMIT _signals->download_finished(_disk_path, bytes, image);
        _signals.reset();
    }
}

}  // namespace orvu
