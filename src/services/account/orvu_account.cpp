/*
 * Keeps the sign-in state (token, e-mail, device id and entitlement) in memory and in a JSON file,
 * and talks to the account service. A network action has three steps: build an AccountCall from
 * the state, run it, then store the result. Running the call uses nothing but the call itself, so
 * no lock is held while waiting for the network. One mutex guards the state; it is not recursive,
 * so code that holds it must use the fields directly and not the public getters.
 */
#include "services/account/orvu_account.h"

#include "core/crash_log.h"
#include "core/http_client.h"
#include "core/item_text.h"
#include "core/store_file.h"
#include "core/version.h"
#include "platform/data_protection.h"
#include "services/account/sync_codecs.h"

#include <QDir>
#include <QSet>
#include <QUuid>
#include <cstdio>

namespace orvu {
namespace {

constexpr std::int64_t ACCOUNT_REPLY_CAP = 4LL * 1024 * 1024;

// Missing keys, null and values of another type all read as empty text. The saved file relies on
// this, as it holds null for an absent token or e-mail.
QString _text_of(const ordered_json& obj, const char* key) {
    if (!obj.is_object())
        return QString();
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

// Has the same "error" field as a refusal from the service, so finish_sign_in() reads both in the
// same way.
ordered_json _network_error(const QString& detail) {
    return ordered_json{{"error", "network"}, {"detail", detail.toStdString()}};
}

}  // namespace

// Knows the codes of the service as well as "network" and "no_requests", which are made in this
// code. Any other code, including "unknown" from finish_sign_in(), gets the general text at the
// end.
QString account_message_for(const QString& code) {
    static const std::pair<const char*, const char*> errors[] = {
        {"invalid_email", "Geçerli bir e-posta adresi girin."},
        {"weak_password", "Şifre en az 8 karakter olmalı."},
        {"email_taken", "Bu e-posta ile zaten bir hesap var. Giriş yapmayı deneyin."},
        {"invalid_credentials", "E-posta veya şifre hatalı."},
        {"account_blocked", "Bu hesap engellenmiş. Bizimle iletişime geçin."},
        {"rate_limited", "Çok fazla deneme yapıldı. Biraz bekleyip tekrar deneyin."},
        {"network", "Sunucuya ulaşılamadı. İnternet bağlantınızı kontrol edin."},
        {"no_requests", "Ağ bileşeni yüklenemedi."},
    };
    for (const auto& [name, message] : errors)
        if (code == QLatin1String(name))
            return QString::fromUtf8(message);
    return QString::fromUtf8("Bir sorun oluştu. Lütfen tekrar deneyin.");
}

// A null |http| selects the shared client and an empty |api_base| the configured address. The
// constructor also reads the file, and may write it when a device id has to be made.
OrvuAccount::OrvuAccount(const QString& data_dir, HttpClient* http, QString api_base)
    : _file_path(QDir(data_dir).filePath(QStringLiteral("orvu_account.json"))),
      _api_base(api_base.isEmpty() ? get_account_api_url() : std::move(api_base)),
      _http(http ? http : &HttpClient::shared()) {
    // operation_url() adds its own slash, so trailing ones would double it.
    while (_api_base.endsWith(QLatin1Char('/')))
        _api_base.chop(1);
    _load();
}

QString OrvuAccount::device_label() { return QStringLiteral("Linux"); }

bool OrvuAccount::is_logged_in() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return !_token.isEmpty();
}

QString OrvuAccount::token() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _token;
}

QString OrvuAccount::email() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _email;
}

QString OrvuAccount::device_id() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _device_id;
}

ordered_json OrvuAccount::entitlement() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _entitlement;
}

namespace {

// A sealed token, as written by a version that did not mark it yet: opened
// when it is one (the seal proves it), nothing otherwise.
std::optional<QString> _open_unmarked_seal(const QString& stored) {
    // Decoding gives an empty result on any character outside the base64 alphabet, so a plain
    // token containing a dot, for example, is ruled out before unsealing is tried.
    const QByteArray raw = QByteArray::fromBase64(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const std::optional<QByteArray> opened = raw.isEmpty() ? std::nullopt : unprotect_data(raw);
    if (!opened)
        return std::nullopt;
    return QString::fromUtf8(*opened);
}

// Logs a sealed token that cannot be opened, once per file and run.
void _log_unopened_token(const QString& path) {
    // Shared by all accounts in the process, hence a lock of its own: the caller holds only the
    // mutex of its own object.
    static std::mutex lock;
    static QSet<QString> logged;
    {
        // The inner block ends before the message is written, so the lock covers the set alone.
        std::lock_guard<std::mutex> guard(lock);
        if (logged.contains(path))
            return;
        logged.insert(path);
    }
    const QString line = QStringLiteral("[Account] the sealed token in %1 cannot be opened (its key is gone); "
                                        "signed out")
                             .arg(path);
    std::fprintf(stderr, "%s\n", qPrintable(line));
    log_debug(line);
}

}  // namespace

// Fills the state from the file and notes in |rewrite| whether the file must be brought up to
// date. A token that cannot be opened does not set it, so the sealed text stays in the file unless
// a missing device id forces a save.
void OrvuAccount::_load() {
    std::lock_guard<std::mutex> guard(_mutex);
    bool rewrite = false;
    const StoreRead read = read_store_json(_file_path);
    if (read.outcome == StoreReadOutcome::Ok) {
        const ordered_json& doc = read.doc;
        const QString stored = _text_of(doc, "token");
        if (stored.startsWith(QLatin1String(SEALED_TOKEN_PREFIX))) {
            const QByteArray raw = QByteArray::fromBase64(stored.mid(int(qstrlen(SEALED_TOKEN_PREFIX))).toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            const std::optional<QByteArray> opened = raw.isEmpty() ? std::nullopt : unprotect_data(raw);
            if (opened)
                _token = QString::fromUtf8(*opened);
            else
                _log_unopened_token(_file_path);  // signed out; the file keeps it until the next save
        } else if (!stored.isEmpty()) {
            // Either sealed by a version that did not mark the seal, or a
            // plain token written by an older version: used as it is. Both
            // are written again at once in the marked form.
            const std::optional<QString> opened = _open_unmarked_seal(stored);
            // Text that does not open as a seal is taken to be the token itself.
            _token = opened ? *opened : stored;
            rewrite = true;
        }
        _email = _text_of(doc, "email");
        _device_id = _text_of(doc, "device_id");
        const auto ent = doc.find("entitlement");
        // Kept as an object in every case, so readers of the entitlement need no null check.
        _entitlement = (ent != doc.end() && ent->is_object()) ? *ent : ordered_json::object();
    } else if (read.outcome == StoreReadOutcome::Unreadable) {
        // Signed out with a new device id; the damaged file is kept beside
        // before that is written over it.
        log_unreadable_store("[Account] ", _file_path, read.error);
        keep_broken_copy_logged(_file_path, "[Account] ");
    }
    // Reached with no file, a damaged file or a file without an id. Saving at once keeps the new
    // id the same on the next start.
    if (_device_id.isEmpty()) {
        _device_id = QUuid::createUuid().toString(QUuid::Id128);
        rewrite = true;
    }
    if (rewrite)
        _save_locked();
}

// The caller must hold _mutex; taking it here would deadlock. A failed save is only printed, and
// the state in memory stays as it is.
void OrvuAccount::_save_locked() const {
    ordered_json doc = ordered_json::object();
    // Null stands for signed out, and also for a token that could not be sealed below.
    doc["token"] = nullptr;
    if (!_token.isEmpty()) {
        // Never written in the clear: a token that cannot be sealed is kept in
        // memory only, and the next start is signed out.
        const std::optional<QByteArray> sealed = protect_data(_token.toUtf8());
        if (sealed)
            doc["token"] = (QLatin1String(SEALED_TOKEN_PREFIX) + QString::fromLatin1(sealed->toBase64())).toStdString();
    }
    doc["email"] = _email.isEmpty() ? ordered_json() : ordered_json(_email.toStdString());
    doc["device_id"] = _device_id.toStdString();
    doc["entitlement"] = _entitlement;
    const SaveResult saved = save_json_atomic(_file_path, doc, 2, true);
    if (!saved.ok)
        std::fprintf(stderr, "[Account] orvu_account.json not saved: %s\n", qPrintable(saved.error));
}

QString OrvuAccount::operation_url(const QString& operation) const { return _api_base + QLatin1Char('/') + operation; }

// Calls token(), which takes the mutex, so this must not be called with the lock held. The same
// applies to post_call() and sign_in_call(), which come through here.
HttpRequest OrvuAccount::service_request(const QString& operation, int timeout_ms, bool with_token) const {
    HttpRequest req;
    req.url = operation_url(operation).toStdString();
    req.connect_timeout_ms = timeout_ms;
    req.read_timeout_ms = timeout_ms;
    // A peer that drips its answer holds no request past its time-out.
    req.total_timeout_ms = timeout_ms;
    req.max_body_bytes = ACCOUNT_REPLY_CAP;
    // E-mail, password and token go over https only; the demo's loopback
    // service is the one plain-http peer, and only in a development run.
    req.https_only = !(is_development_run() && HttpClient::is_loopback_address(req.url));
    // The request can carry a password or a token, which must not follow a redirect to another
    // host.
    req.same_origin_redirects = true;
    const QString tok = token();
    // Sign-in passes false here, so a token left from an earlier sign-in is not sent along with
    // new credentials.
    if (with_token && !tok.isEmpty()) {
        req.headers.emplace_back("Authorization", "Bearer " + tok.toStdString());
        req.secrets << tok;
    }
    return req;
}

// The call is a snapshot: the token is copied into its headers, so a later sign-out or sign-in
// does not change a call already built.
AccountCall OrvuAccount::post_call(const QString& operation, const ordered_json& body, bool with_token) const {
    AccountCall call;
    call.http = _http;
    call.request = service_request(operation, _timeout_ms, with_token);
    call.body = dump_json(body, -1).toStdString();
    return call;
}

// The flag is the reply's own "ok"; the object is the reply, or a local error when there was none
// to read. Exceptions derived from std::exception become a "network" error.
std::pair<bool, ordered_json> OrvuAccount::run_call(const AccountCall& call) {
    if (!call.http)
        return {false, ordered_json{{"error", "no_requests"}}};
    try {
        const HttpResponse resp = call.http->post_json(call.request, call.body);
        // The HTTP status is not examined here. An answer with an error status and a JSON body
        // goes on to the parser, so the service's own error code reaches the caller.
        if (!resp.answered())
            return {false, _network_error(resp.error_text)};
        const std::optional<ordered_json> reply = parse_json(QByteArray::fromStdString(resp.body));
        if (!reply || !reply->is_object())
            return {false, _network_error(QStringLiteral("reply is not a JSON object"))};
        // A reply without "ok" counts as refused, but is still handed back so that its "error" can
        // be read.
        const auto ok = reply->find("ok");
        return {ok != reply->end() && json_truthy(*ok), *reply};
    } catch (const std::exception& e) {
        return {false, _network_error(QString::fromUtf8(e.what()))};
    }
}

std::pair<bool, ordered_json> OrvuAccount::_post(const QString& operation, const ordered_json& body, bool with_token) {
    if (!_http)
        return {false, ordered_json{{"error", "no_requests"}}};
    // Building the call happens outside the handler in run_call(), so exceptions from that step
    // are caught here.
    try {
        return run_call(post_call(operation, body, with_token));
    } catch (const std::exception& e) {
        return {false, _network_error(QString::fromUtf8(e.what()))};
    }
}

AccountCall OrvuAccount::sign_in_call(const QString& operation, const QString& email, const QString& password) const {
    // The e-mail is trimmed and lower-cased, so " User@Mail " and "user@mail" name the same
    // account. The password goes out exactly as typed, since blanks and case are part of it.
    const ordered_json body{{"email", email.trimmed().toLower().toStdString()},
                            {"password", password.toStdString()},
                            {"device_id", device_id().toStdString()},
                            {"device_label", device_label().toStdString()}};
    AccountCall call = post_call(operation, body, false);
    call.request.secrets << password;
    return call;
}

// Takes the two results of run_call(). A refusal returns its error code and leaves the state and
// the file untouched; a missing or blank code becomes "unknown".
std::pair<bool, QString> OrvuAccount::finish_sign_in(bool ok, const ordered_json& reply) {
    if (!ok) {
        const auto err = reply.is_object() ? reply.find("error") : reply.end();
        QString code = err == reply.end() ? QString() : _value_text(*err).trimmed();
        return {false, code.isEmpty() ? QStringLiteral("unknown") : code};
    }
    {
        // Held across the three fields and the save, so no reader sees the new token with the old
        // e-mail, and the file matches one complete sign-in.
        std::lock_guard<std::mutex> guard(_mutex);
        _token = _text_of(reply, "token");
        _email = _text_of(reply, "email");
        const auto ent = reply.find("entitlement");
        _entitlement = (ent != reply.end() && ent->is_object()) ? *ent : ordered_json::object();
        _save_locked();
    }
    return {true, QString()};
}

// Blocks until the service answers or the time-out passes. The lock is taken briefly to read the
// device id and again to store the reply, not during the wait.
std::pair<bool, QString> OrvuAccount::_sign_in(const QString& operation, const QString& email, const QString& password) {
    const auto [ok, reply] = run_call(sign_in_call(operation, email, password));
    return finish_sign_in(ok, reply);
}

std::pair<bool, QString> OrvuAccount::login(const QString& email, const QString& password) {
    return _sign_in(QStringLiteral("login"), email, password);
}

std::pair<bool, QString> OrvuAccount::register_account(const QString& email, const QString& password) {
    return _sign_in(QStringLiteral("register"), email, password);
}

// Must be built before clear_sign_in(), because it needs the token that clear_sign_in() erases.
// Empty when signed out, as there is no session to end.
std::optional<AccountCall> OrvuAccount::logout_call() const {
    if (!is_logged_in())
        return std::nullopt;
    return post_call(QStringLiteral("logout"), ordered_json::object(), true);
}

// The device id is left in place, so the next sign-in comes from the same device.
void OrvuAccount::clear_sign_in() {
    std::lock_guard<std::mutex> guard(_mutex);
    _token.clear();
    _email.clear();
    _entitlement = ordered_json::object();
    _save_locked();
}

// The result of the call is ignored on purpose: with no connection the user is still signed out on
// this device.
void OrvuAccount::logout() {
    if (const std::optional<AccountCall> call = logout_call())
        (void)run_call(*call);
    clear_sign_in();
}

}  // namespace orvu
