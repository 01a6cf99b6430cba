/*
 * Downloads an update package over HTTPS and reports how that ended. run_package_download does the
 * work on the calling thread: it turns a share link into a direct address, fetches into a part
 * file, submits one confirmation form if a web page comes back, and renames the part to its final
 * name. UpdateDownloadThread runs that function on a background worker and turns its result into
 * signals. The object and its worker share a mutex-guarded state, which tells waiting, detaching
 * and destruction whether the work is still running.
 */
#include "services/update/update_download.h"

#include "core/background_run.h"

#include "core/http_client.h"
#include "core/version.h"
#include "services/update/applier/update_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>


namespace orvu {

namespace {

constexpr const char* SHARE_HOST = "drive.google.com";
constexpr const char* DIRECT_DOWNLOAD = "https://drive.usercontent.google.com/download";
constexpr const char* BROWSER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36";
// The LL suffix matters: 2 * 1024 * 1024 * 1024 is 2147483648, one more than a 32-bit int holds.
constexpr std::int64_t MAX_PACKAGE_BYTES = 2LL * 1024 * 1024 * 1024;
// Bounds what is read into memory when the answer is a page; a package goes to disk and has the
// larger limit.
constexpr std::int64_t MAX_PAGE_BYTES = 4LL * 1024 * 1024;
constexpr int MAX_NAME_CHARS = 120;

QString decode_entities(QString s) {
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return s;
}

// Replaces everything outside a small ASCII set, path separators and spaces included, with an
// underscore, then drops leading dots: "..\my app.zip" becomes "_my_app.zip". A name made of dots
// alone comes out empty, which package_file_name takes as no name.
QString safe_base_name(const QString& name) {
    QString out;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                          u == '_' || u == '-' || u == '+' || u == '%';
        out.append(keep ? c : QChar(u'_'));
    }
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    if (out.size() > MAX_NAME_CHARS) {
        // Keep the extension: it decides how the package is applied.
        const int dot = out.lastIndexOf(u'.');
        // The extension counts as one if it has at most 10 characters with its dot and is not the
        // whole name. A 150-character name ending in ".zip" keeps its first 116 characters plus
        // ".zip", 120 in all; without an extension the name is just cut at 120.
        const QString ext = (dot > 0 && out.size() - dot <= 10) ? out.mid(dot) : QString();
        out = out.left(MAX_NAME_CHARS - ext.size()) + ext;
    }
    return out;
}

// Expects a response already judged bad. NotHttps has to be tested first, because the general
// error branch would catch it too.
QString http_failure(const HttpResponse& res) {
    if (res.error == HttpError::NotHttps)
        return QStringLiteral("Yalnızca HTTPS adreslerinden indirme yapılır (%1).").arg(res.error_text);
    if (res.error != HttpError::None)
        return res.error_text;
    return QStringLiteral("Sunucu HTTP %1 yanıtı verdi.").arg(res.status);
}

// Searches within the value, since the type is often followed by a charset, as in "text/html;
// charset=utf-8".
bool is_html(const HttpResponse& res) {
    return QString::fromStdString(res.header("Content-Type")).toLower().contains(QStringLiteral("text/html"));
}

}  // namespace

// Takes the file id from the path form ("/d/AbC_1/view" gives "AbC_1") or, failing that, from an
// "id=" parameter. An address on another host, or one with no id, comes back unchanged.
QString share_link_direct_address(const QString& address) {
    if (!address.contains(QLatin1String(SHARE_HOST), Qt::CaseInsensitive))
        return address;
    static const QRegularExpression by_path(QStringLiteral("/d/([A-Za-z0-9_-]+)"));
    static const QRegularExpression by_query(QStringLiteral("id=([A-Za-z0-9_-]+)"));
    QRegularExpressionMatch m = by_path.match(address);
    if (!m.hasMatch())
        m = by_query.match(address);
    if (!m.hasMatch())
        return address;
    return QStringLiteral("%1?id=%2&export=download&authuser=0&confirm=t").arg(QLatin1String(DIRECT_DOWNLOAD), m.captured(1));
}

// Accepts both filename= and filename*=UTF-8''; the first match in the header wins. Percent
// escapes are left undecoded. Empty means that the header gave no usable name.
QString content_disposition_name(const QString& header) {
    static const QRegularExpression re(QStringLiteral("filename\\*?\\s*=\\s*(?:UTF-8'')?[\"']?([^\"';]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(header);
    if (!m.hasMatch())
        return QString();
    QString name = m.captured(1).trimmed();
    while (name.endsWith(u';'))
        name.chop(1);
    // Both separators count, whatever the platform: "a/b\c.zip" gives "c.zip". With neither
    // present the index is -1 and the name stays whole.
    const int slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    name = name.trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

// The server's name wins. Otherwise the stem comes from APP_NAME and the address supplies just the
// extension: ".exe" if its path ends so, ".zip" in all other cases.
QString package_file_name(const QString& content_disposition, const QString& manifest_address) {
    const QString named = safe_base_name(content_disposition_name(content_disposition));
    if (!named.isEmpty())
        return named;
    QString path = manifest_address.trimmed();
    // Query and fragment go first, or "setup.exe?v=2" would fail the ".exe" test and be named as a
    // zip.
    const int q = path.indexOf(u'?');
    if (q >= 0)
        path = path.left(q);
    const int hash = path.indexOf(u'#');
    if (hash >= 0)
        path = path.left(hash);
    const QString lower = path.toLower();
    const QString ext = lower.endsWith(QLatin1String(".exe")) ? QStringLiteral(".exe") : QStringLiteral(".zip");
    return QString::fromUtf8(APP_NAME).replace(u' ', u'_') + QStringLiteral("_update") + ext;
}

// Reads the first action attribute and the name/value pairs; without an action, found stays false.
// A pair is recognised when value directly follows name, with nothing but white space between
// them.
ConfirmationForm parse_confirmation_form(const QString& html) {
    ConfirmationForm form;
    static const QRegularExpression action(QStringLiteral("action=\"([^\"]*)\""));
    const QRegularExpressionMatch a = action.match(html);
    if (!a.hasMatch())
        return form;
    form.found = true;
    form.action = decode_entities(a.captured(1));
    static const QRegularExpression pair(QStringLiteral("name=\"([^\"]*)\"\\s+value=\"([^\"]*)\""));
    auto it = pair.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = decode_entities(m.captured(1));
        const QString value = decode_entities(m.captured(2));
        bool replaced = false;
        // A repeated name overwrites the earlier value in place, so the fields stay unique and
        // keep their first order.
        for (auto& f : form.fields) {
            if (f.first == name) {
                f.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            form.fields.push_back({name, value});
    }
    return form;
}

// Blocks until the download ends in one of three ways: ok with a path, cancelled without an error
// text, or an error. A destination path takes precedence over a destination folder; with neither,
// a new folder is made.
PackageDownloadResult run_package_download(const QString& address_in, const PackageDownloadOptions& o) {
    PackageDownloadResult out;
    const QString manifest_address = address_in.trimmed();
    if (manifest_address.isEmpty()) {
        out.error = QStringLiteral("İndirme bağlantısı bulunamadı.");
        return out;
    }
    HttpClient& client = o.client ? *o.client : HttpClient::shared();
    QString dir = o.destination_path.isEmpty() ? o.destination_dir : QFileInfo(o.destination_path).absolutePath();
    // Marks a folder created here, so that the clean-up below spares one that the caller supplied.
    bool made_dir = false;
    if (dir.isEmpty()) {
        dir = make_private_update_dir();
        made_dir = !dir.isEmpty();
    }
    if (dir.isEmpty()) {
        out.error = QStringLiteral("Geçici indirme klasörü oluşturulamadı.");
        return out;
    }
    // A download that did not end with a package leaves no folder of ours behind.
    struct DropFolder {
        // References, so the destructor sees the result as it stands on leaving the function, not
        // as it was when the guard was built. Every early return therefore counts as a failure.
        const QString& dir;
        const bool& made;
        const PackageDownloadResult& result;
        ~DropFolder() {
            if (made && !result.ok)
                QDir(dir).removeRecursively();
        }
    } drop_folder{dir, made_dir, out};
    // Lies in the target's own folder, so the final rename stays within one directory. A
    // confirmation page and the package that follows it use this same path in turn.
    const QString part = QDir(dir).filePath(QStringLiteral("download.part"));
    // Must outlive both requests: the second is a copy of the first and carries the same pointer.
    HttpCookies cookies;

    HttpRequest first;
    first.url = share_link_direct_address(manifest_address).toStdString();
    first.user_agent = BROWSER_AGENT;
    first.headers = {{"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                     {"Accept-Language", "tr,en-US;q=0.7,en;q=0.3"}};
    first.connect_timeout_ms = 10000;
    first.read_timeout_ms = 35000;
    first.https_only = true;
    first.max_redirects = 10;
    first.accept_compressed = false;  // the length is the package's size
    first.max_body_bytes = MAX_PACKAGE_BYTES;
    first.ca_file = o.ca_file;
    first.cookies = &cookies;
    first.cancel = o.cancel;
    // A web page (a confirmation form) is no progress of the package.
    bool page = false;
    first.on_headers = [&page](int, const HttpParams& headers) {
        // Reset for each set of headers, because the second request copies this handler; otherwise
        // a page in the first answer would silence the package's progress too.
        page = false;
        for (const auto& [k, v] : headers)
            if (QString::fromStdString(k).compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
                page = QString::fromStdString(v).toLower().contains(QLatin1String("text/html"));
        return true;
    };
    first.on_progress = [&o, &page](std::int64_t received, std::int64_t total) {
        if (o.cancel && o.cancel->load())
            return false;
        if (o.progress && !page) {
            // An unknown length is reported as total 0 and 0 percent, which avoids a division by
            // zero. With 50 of 200 bytes received, the percentage is 25.0.
            const qint64 t = total > 0 ? total : 0;
            o.progress(received, t, t > 0 ? received * 100.0 / t : 0.0);
        }
        return true;
    };

    HttpResponse res = client.download(first, part);
    // Cancellation is tested before failure, so a transfer the user stopped is not reported as an
    // error. The flag alone is enough, even if the transfer itself succeeded. Any status outside
    // 200 to 299 is a failure.
    auto finished_badly = [&](const HttpResponse& r) -> bool {
        if (r.error == HttpError::Cancelled || (o.cancel && o.cancel->load())) {
            out.cancelled = true;
            return true;
        }
        if (!r.ok() || r.status >= 300 || r.status < 200) {
            out.error = http_failure(r);
            QFile::remove(part);
            return true;
        }
        return false;
    };
    if (finished_badly(res))
        return out;

    if (is_html(res)) {
        QFile page(part);
        // The size is checked before opening, so an oversized page is never loaded.
        if (page.size() > MAX_PAGE_BYTES || !page.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("İndirme sayfası okunamadı.");
            QFile::remove(part);
            return out;
        }
        const ConfirmationForm form = parse_confirmation_form(QString::fromUtf8(page.readAll()));
        // The second download writes to this same path, and Windows can refuse that while the file
        // is open.
        page.close();
        if (!form.found) {
            out.error = QStringLiteral("Sunucu dosya yerine bir web sayfası gönderdi.");
            QFile::remove(part);
            return out;
        }
        // The action may be relative, so it is resolved against the address reached after
        // redirects, not the one first requested.
        const QUrl action = QUrl(QString::fromStdString(res.final_url)).resolved(QUrl(form.action));
        // Copying keeps the HTTPS rule, size limit, trust root, cancel flag and callbacks; what
        // differs is set below.
        HttpRequest second = first;
        second.url = action.toString(QUrl::FullyEncoded).toStdString();
        second.query.clear();
        for (const auto& [k, v] : form.fields)
            second.query.emplace_back(k.toStdString(), v.toStdString());
        second.headers = {{"Referer", res.final_url}, {"Accept", "*/*"}};
        second.read_timeout_ms = 45000;
        res = client.download(second, part);
        if (finished_badly(res))
            return out;
        // A second page ends the attempt, so a server that keeps answering with forms cannot cause
        // a loop.
        if (is_html(res)) {
            out.error = QStringLiteral("Sunucu dosya yerine bir web sayfası gönderdi.");
            QFile::remove(part);
            return out;
        }
    }

    // By now res is the answer that carried the package, the second one if a form was submitted,
    // so its header names the file.
    const QString target = o.destination_path.isEmpty()
                               ? QDir(dir).filePath(package_file_name(
                                     QString::fromStdString(res.header("Content-Disposition")), manifest_address))
                               : o.destination_path;
    // QFile::rename does not overwrite, so an older file of that name has to go first; if there is
    // none, the failed removal is harmless.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        out.error = QStringLiteral("İndirilen dosya kaydedilemedi: %1").arg(target);
        QFile::remove(part);
        return out;
    }
    // Set last, after the rename: this is what makes the guard keep a folder created here.
    out.ok = true;
    out.path = target;
    return out;
}

// Whether the work has begun and ended; shared with the worker.
struct UpdateDownloadThread::Progress {
    mutable std::mutex mutex;
    mutable std::condition_variable ended_cv;
    // Stays true after the work has ended, so one object performs one download.
    bool started = false;
    bool ended = false;
};

UpdateDownloadThread::UpdateDownloadThread(const QString& url, const QString& destination, QObject* parent)
    : QObject(parent), _download_url(url.trimmed()), _destination_path(destination),
      _state(std::make_shared<Progress>()) {
    // Its work done, the download goes (a holder's QPointer turns null).
    connect(&_watcher, &QFutureWatcherBase::finished, this, &QObject::deleteLater);
}

UpdateDownloadThread::~UpdateDownloadThread() {
    // Never while the work runs (the owner waits or detaches first); should
    // it, the object stays until the work no longer uses it.
    std::unique_lock<std::mutex> lock(_state->mutex);
    // Returns at once if the work was never started.
    _state->ended_cv.wait(lock, [&] { return !_state->started || _state->ended; });
}

// A repeated call does nothing. The flag is set before the worker is launched, so is_running() is
// true even while the work is still queued.
void UpdateDownloadThread::start() {
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        if (_state->started) return;
        _state->started = true;
    }
    _watcher.setFuture(start_background([this, state = _state] {
        _run();
        // Once ended is set, the waiting destructor may finish and the object may be gone. From
        // here on the worker uses its own shared copy of the state, not this object.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ended = true;
        state->ended_cv.notify_all();
    }));
}

bool UpdateDownloadThread::is_running() const {
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->started && !_state->ended;
}

// True if the work has ended or was never started, false on timeout. Waiting does not cancel the
// download.
bool UpdateDownloadThread::wait(int wait_ms) const {
    std::unique_lock<std::mutex> lock(_state->mutex);
    if (!_state->started) return true;
    return _state->ended_cv.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return _state->ended; });
}

// Lets the owner go away without blocking on the destructor's wait; the work itself is not
// cancelled. disconnect() drops connections from this object's signals, while the watcher's
// connection to deleteLater has the watcher as sender and survives.
void UpdateDownloadThread::detach() {
    disconnect();  // its results go nowhere now
    setParent(nullptr);
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        started = _state->started;
    }
    if (!started) deleteLater();  // else the watcher's end deletes it
}

// Runs on the worker, so receivers living in another thread get these signals queued under the
// default connection type. A cancelled download emits neither completed nor failed.
void UpdateDownloadThread::_run() {
    PackageDownloadOptions options;
    options.destination_path = _destination_path;
    options.ca_file = _ca_file;
    // The worker can hold pointers into this object because the destructor waits for the work to
    // end.
    options.cancel = &_is_cancelled;
    options.progress = [this](qint64 done, qint64 total, double pct) { Q_EMIT progress(done, total, pct); };
    const PackageDownloadResult r = run_package_download(_download_url, options);
    if (r.cancelled || _is_cancelled.load())
        return;
    if (r.ok)
        Q_EMIT completed(r.path);
    else
        Q_EMIT failed(r.error);
}

}  // namespace orvu
