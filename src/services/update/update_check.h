#pragma once
// The update check: asks the maker's update endpoint (or reads a local
// manifest) whether a newer version than ours exists. The manifest:
//   version        text or number; the offered version (required)
//   download_url   address of the package
//   release_notes  list, text, or object keyed by language, nested freely
//   mandatory      lenient truth value (see to_bool), true when absent
#include "core/json_io.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvu {

class HttpClient;

struct UpdateCheckResult {
    enum class Kind { UpToDate, Found, Failed };
    Kind kind = Kind::Failed;
    ordered_json manifest;  // the whole document for Found
    QString message;        // for Failed: the reason as printed after "[Updater] Bilgi: "
};

struct UpdateCheckOptions {
    int timeout_ms = 4000;  // the request as a whole: connect, request and the whole answer
    QString current_version;  // empty: the program's version
    HttpClient* client = nullptr;
};

// Blocking; runs on the check's own thread. Never throws.
UpdateCheckResult run_update_check(const QString& address, const UpdateCheckOptions& options = {});

// Any release_notes value as at most 40 clean texts; never fails. |language|
// empty: the current language.
QStringList parse_release_notes(const ordered_json& raw, const QString& language = QString());

// The lenient truth value of `mandatory`.
bool to_bool(const ordered_json* value, bool default_value = true);

// Emits exactly one of its three signals per start(), on the GUI thread (the
// check itself runs on a detached thread that never keeps the process alive).
class UpdateCheckThread final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateCheckThread)

public:
    using CheckFunction = std::function<UpdateCheckResult()>;
    // Without an address: get_update_url().
    explicit UpdateCheckThread(const QString& update_url = QString(), QObject* parent = nullptr);
    // Test seam: what the thread runs instead of run_update_check.
    UpdateCheckThread(CheckFunction check, QObject* parent);

    QString update_url() const { return _url; }
    void start();
    // A check still out this long after start() is reported as failed (a
    // time-out) and its late result dropped; the default is the request's
    // time-out and a second of slack.
    void set_limit_ms(int ms) { _limit_ms = ms; }

Q_SIGNALS:
    void update_found(const orvu::ordered_json& manifest);
    void up_to_date();
    void check_failed(const QString& message);

private:
    QString _url;
    CheckFunction _check;
    int _limit_ms;
};

}  // namespace orvu
