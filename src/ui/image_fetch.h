#pragma once
// Artwork downloads on worker threads: the shared image HTTP client, the
// checked image decoder, the on-disk image cache's file names and the
// download task that reads or fetches one picture and reports it once.
// No widget headers: everything here may run off the GUI thread.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRunnable>
#include <QSet>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvu {

class HttpClient;
}  // namespace orvu
class QThreadPool;
namespace orvu {

// Cache files of this size or less count as absent; so do shorter bodies.
inline constexpr int IMAGE_MIN_BYTES = 300;
// Decoded pictures are at most this wide (scaled smoothly, aspect kept).
inline constexpr int IMAGE_MAX_WIDTH = 1920;
// Longest image body accepted from a peer (a poster is well under 1 MB).
inline constexpr qint64 IMAGE_MAX_BODY_BYTES = 8LL * 1024 * 1024;
// What all picture downloads in flight may hold together: a page of hostile
// "pictures" sent without a length stays within a few tens of MB.
inline constexpr qint64 IMAGE_GROUP_MAX_BYTES = 32LL * 1024 * 1024;
// Pictures announcing more pixels or a longer side than this are refused unread.
inline constexpr qint64 IMAGE_MAX_PIXELS = 64LL * 1000 * 1000;
inline constexpr int IMAGE_MAX_SIDE = 16384;
// Time-out of one image request (connect and read).
inline constexpr int IMAGE_TIMEOUT_MS = 6000;

// The one HTTP client for images, made on first use (safe from any thread).
class FastImageSession {
public:
    static HttpClient& get_session();
    // Bytes the picture downloads in flight hold together (IMAGE_GROUP_MAX_BYTES).
    static std::atomic<std::int64_t>& in_flight_bytes();
    // Headers sent with every image request.
    static const char* user_agent();
    static const char* accept();
};

// The public image-resizing proxy tried once when a direct download fails;
// defaults to IMAGE_PROXY_BASE. The setter is for tests and development runs.
QString fallback_proxy_base();
void set_fallback_proxy_base(const QString& base);
// The proxy address for |url|: base, "?url=" and |url| percent-encoded.
QString fallback_proxy_url(const QString& url);
// True when |url| already goes through the fallback proxy.
bool is_fallback_proxy_url(const QString& url);

// Only http and https addresses are fetched.
bool is_fetchable_image_url(const QString& url);

// "<md5 of the UTF-8 address, 32 lower-case hex digits>.png"
QString image_cache_file_name(const QString& cleaned_url);

// Decodes |bytes| after checking the announced size (format from the
// content). |max_width| > 0 caps the width; a valid |cover_hint| decodes no
// larger than the smallest size that still covers it (the reader scales
// while decoding where the format allows). Null image for anything that
// is not a picture or is too large.
QImage decode_image_checked(const QByteArray& bytes, int max_width = 0, const QSize& cover_hint = QSize());
// Reads |path| and decodes it as above; null when it is missing, not larger
// than IMAGE_MIN_BYTES, or not a picture. |bytes_out| receives the file's bytes.
QImage read_cached_image(const QString& path, int max_width = 0, const QSize& cover_hint = QSize(),
                         QByteArray* bytes_out = nullptr);
// True when |path| exists and is larger than IMAGE_MIN_BYTES.
bool cache_file_present(const QString& path);
// Writes a cache file atomically; writers of one path take turns. A file
// written joins the CacheFileIndex.
bool write_cache_file(const QString& path, const QByteArray& bytes);

// The cache files known to be present (larger than IMAGE_MIN_BYTES), by
// folder, for the GUI thread's question "on disk or to be downloaded?"
// without a look at the disk: a look in a folder that workers are writing
// into waits for them. A folder's listing is read once on a worker; files
// written through write_cache_file join. Until its listing is in, a
// folder's files are looked at. A hint: a file removed since still counts
// (its read then fails and it is downloaded again). Safe on any thread.
class CacheFileIndex {
public:
    static CacheFileIndex& instance();
    // Lists |dir| on |pool| (null: Qt's global pool), once per folder.
    void list_folder(const QString& dir, QThreadPool* pool);
    bool present(const QString& path);
    void add(const QString& path);
    // |path| turned out missing or unreadable.
    void forget(const QString& path);

private:
    CacheFileIndex();
    ~CacheFileIndex();
    struct Folder {
        bool listed = false;
        QSet<quint64> files;  // by name (see entry_of_name in the source)
    };
    std::mutex _mutex;
    QHash<QString, Folder> _folders;
    QSet<QString> _listing;  // folders whose listing was started
};

// One signal: a task's report (disk path, bytes obtained or empty, decoded
// picture or null). Shared by its owner and its tasks through create(); the
// object is released on its own thread after the last holder lets go, and a
// report whose receiver has gone reaches nobody.
class DownloadSignals : public QObject {
    Q_OBJECT

public:
    static std::shared_ptr<DownloadSignals> create();

Q_SIGNALS:
    void download_finished(const QString& disk_path, const QByteArray& bytes, const QImage& image);

private:
    DownloadSignals() = default;
};

// Reads a cache file or downloads one picture (direct, then once through the
// fallback proxy), writes a body that decodes to the cache, and reports once.
// The reported picture is already in the format raster pictures use on a
// 24/32-bit screen, so QPixmap::fromImage on the GUI thread converts nothing.
class PureDownloadTask : public QRunnable {
public:
    struct Options {
        QSize cover_hint;  // decode no larger than needed to cover this size (cards)
        std::shared_ptr<std::atomic<bool>> cancel;  // raised when the owner goes away
        // Only read the cache file and report (disk path, empty, picture or
        // null); nothing is fetched.
        bool disk_only = false;
        // False: the body is released here and reported empty (the picture
        // is decoded already). A body freed on the receiver's thread goes
        // back to this thread's allocator arena, and would wait there for
        // a worker that the machine's load keeps from running.
        bool report_bytes = true;
        // > 0: the reported picture fits max_side x max_side (scaled
        // smoothly on the worker, aspect kept).
        int max_side = 0;
    };

    PureDownloadTask(const QString& url, const QString& disk_path, std::shared_ptr<DownloadSignals> report_to);
    PureDownloadTask(const QString& url, const QString& disk_path, std::shared_ptr<DownloadSignals> report_to,
                     Options options);

    void run() override;

private:
    // GET |address|; the body when it is accepted (status 200, more than
    // IMAGE_MIN_BYTES, decodes), else empty. |image| receives the picture.
    QByteArray _fetch(const QString& address, QImage* image) const;

    QString _url;
    QString _disk_path;
    std::shared_ptr<DownloadSignals> _signals;  // "signals" alone is a Qt keyword
    Options _options;
};

}  // namespace orvu
