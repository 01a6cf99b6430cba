#pragma once
// The maker account on this device: the sign-in state kept in
// orvu_account.json (token sealed with the user's data protection, e-mail,
// device id, entitlement) and the account service's login, register and
// logout operations. Fields are guarded, so the sync worker may read them
// while the GUI thread signs in or out.
#include "core/http_client.h"
#include "core/json_io.h"

#include <QString>
#include <mutex>
#include <optional>
#include <utility>

namespace orvu {

// The mark before the Base64 of a sealed token in orvu_account.json. A value
// without it is a token written by an older version (plain, or sealed before
// the seal was marked); a marked one that cannot be opened leaves the account
// signed out.
inline constexpr char SEALED_TOKEN_PREFIX[] = "sealed:";

// Error codes and their messages, as the account dialog shows them.
QString account_message_for(const QString& code);

// One request to the account service: built from the account's state on the
// calling thread, then run on any thread (running it touches no account state).
struct AccountCall {
    HttpClient* http = nullptr;  // null: no HTTP client (the "no_requests" failure)
    HttpRequest request;
    std::string body;
};

class OrvuAccount {
public:
    static constexpr int REQUEST_TIMEOUT_MS = 15000;

    // Reads "orvu_account.json" in |data_dir| (making and saving a device id
    // when there is none). |api_base| is the service's base address ending in
    // "/api" (default: the built-in one or its development override); |http|
    // null uses the process-wide client.
    explicit OrvuAccount(const QString& data_dir, HttpClient* http = nullptr, QString api_base = QString());
    virtual ~OrvuAccount() = default;
    OrvuAccount(const OrvuAccount&) = delete;
    OrvuAccount& operator=(const OrvuAccount&) = delete;

    bool is_logged_in() const;
    QString token() const;
    QString email() const;
    QString device_id() const;
    ordered_json entitlement() const;
    QString file_path() const { return _file_path; }
    QString api_base() const { return _api_base; }
    HttpClient* http() const { return _http; }

    // (ok, error code): the code is "" on success.
    std::pair<bool, QString> login(const QString& email, const QString& password);
    std::pair<bool, QString> register_account(const QString& email, const QString& password);
    // Ends the sign-in on the service (outcome ignored) and here; the device id stays.
    void logout();

    // The same in three steps, so that the request may run off the GUI
    // thread: the call of a sign-in (login / register), running any call,
    // and taking a sign-in reply into the account.
    AccountCall sign_in_call(const QString& operation, const QString& email, const QString& password) const;
    AccountCall post_call(const QString& operation, const ordered_json& body, bool with_token) const;
    static std::pair<bool, ordered_json> run_call(const AccountCall& call);
    std::pair<bool, QString> finish_sign_in(bool ok, const ordered_json& reply);
    // Sign-out in two steps: the logout call (empty when no token is held:
    // nothing to send), then the local part, whatever the service answered.
    std::optional<AccountCall> logout_call() const;
    void clear_sign_in();

    // The address of an operation: base + "/" + name.
    QString operation_url(const QString& operation) const;
    // A request to |operation| as every call to the service goes out: the
    // whole exchange within |timeout_ms|, https only (plain http only to a
    // loopback address in a development run), redirects only within the
    // service's origin and never for a body, and the Bearer token when asked
    // and held (masked in error texts).
    HttpRequest service_request(const QString& operation, int timeout_ms, bool with_token) const;
    // Test seam: the time limit of login, register and logout.
    void set_request_timeout_ms(int ms) { _timeout_ms = ms; }

    // The label this device reports at sign-in.
    static QString device_label();

private:
    // POST |operation| with a JSON body (and the Bearer token when asked and
    // held): (reply ok, reply object). Failures give {"error": "network", ...}.
    std::pair<bool, ordered_json> _post(const QString& operation, const ordered_json& body, bool with_token);
    std::pair<bool, QString> _sign_in(const QString& operation, const QString& email, const QString& password);
    void _load();
    void _save_locked() const;

    QString _file_path;
    QString _api_base;
    HttpClient* _http;
    int _timeout_ms = REQUEST_TIMEOUT_MS;
    mutable std::mutex _mutex;
    QString _token;
    QString _email;
    QString _device_id;
    ordered_json _entitlement = ordered_json::object();
};

}  // namespace orvu
