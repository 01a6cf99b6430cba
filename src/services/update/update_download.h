#pragma once
// The package download of the update window: share-link rewrite, https only
// (redirects and the confirmation form included), one cookie store for both
// requests, the file name from Content-Disposition reduced to a safe base
// name, progress and cancel. The package lands in a private 0700 folder.
#include <QString>
#include <QFutureWatcher>
#include <QObject>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace orvu {

class HttpClient;

// A share link of the file-hosting service becomes its direct-download
// address; every other address comes back unchanged.
QString share_link_direct_address(const QString& address);

// The name in a Content-Disposition header ("" when none): the first
// filename / filename* value, trimmed, reduced to its last path component.
QString content_disposition_name(const QString& header);

// The package's file name: the Content-Disposition name, else APP_NAME with
// "_" for spaces + "_update" + the address's ".zip" / ".exe" (".zip" when
// neither). Reduced to a safe base name: no folders, no leading dot, only
// letters, digits and ._-+% (others become "_"), at most 120 characters.
QString package_file_name(const QString& content_disposition, const QString& manifest_address);

// The first form of a confirmation page: its action="…" and every
// name="…" value="…" pair (a later pair replaces an earlier one of that name).
struct ConfirmationForm {
    bool found = false;
    QString action;
    QVector<std::pair<QString, QString>> fields;
};
ConfirmationForm parse_confirmation_form(const QString& html);

struct PackageDownloadOptions {
    HttpClient* client = nullptr;      // null: HttpClient::shared()
    QString destination_dir;           // empty: a new private folder
    QString destination_path;          // set: exactly this file
    std::string ca_file;               // tests: trust a loopback peer's certificate
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(qint64 downloaded, qint64 total, double pct)> progress;
};

struct PackageDownloadResult {
    bool ok = false;
    bool cancelled = false;  // nothing is reported for a cancelled download
    QString path;
    QString error;
};

// Blocking; runs on the download thread.
PackageDownloadResult run_package_download(const QString& address, const PackageDownloadOptions& options);

// The update window's download, once, on the process's background pool
// (core/background_run.h). Its signals come from the worker and reach their
// receivers queued, on the GUI thread. It deletes itself once its work has
// ended; the object never goes while the work runs.
class UpdateDownloadThread final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDownloadThread)

public:
    explicit UpdateDownloadThread(const QString& download_url, const QString& destination_path = QString(),
                                  QObject* parent = nullptr);
    ~UpdateDownloadThread() override;

    void start();
    void cancel() { _is_cancelled.store(true); }
    bool is_cancelled() const { return _is_cancelled.load(); }
    // True from start() until the work itself has ended.
    bool is_running() const;
    // Waits up to |wait_ms| for the work to end; true when it has.
    bool wait(int wait_ms) const;
    // Lets a still running download outlive its owner: it loses its parent
    // and its receivers (it deletes itself at its end either way).
    void detach();
    // Tests: trust the loopback peer's certificate.
    void set_ca_file_for_tests(const QString& path) { _ca_file = path.toStdString(); }

Q_SIGNALS:
    void progress(qint64 downloaded, qint64 total, double pct);
    void completed(const QString& path);
    void failed(const QString& message);

private:
    void _run();

    struct Progress;
    QString _download_url;
    QString _destination_path;
    std::atomic<bool> _is_cancelled{false};
    std::string _ca_file;
    std::shared_ptr<Progress> _state;
    QFutureWatcher<void> _watcher;
};

}  // namespace orvu
