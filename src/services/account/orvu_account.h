#pragma once
// The maker account on this device: the sign-in state kept in
// orvu_account.json (token sealed with the user's data protection, e-mail,
// device id, entitlement) and the account service's login, register and
// logout operations. Fields are guarded, so the sync worker may read them
// while the GUI thread signs in or out.
#include "core/json_io.h"

#include <QString>
#include <mutex>
#include <utility>

namespace orvu {

class HttpClient;

// Error codes and their messages, as the account dialog shows them.
QString _message_for(const QString& code);

class OrvuAccount {
public:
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

    // POST |operation| with a JSON body (and the Bearer token when asked and
    // held): (reply ok, reply object). Failures give {"error": "network", ...}.
    std::pair<bool, ordered_json> _post(const QString& operation, const ordered_json& body, bool with_token);

    // The address of an operation: base + "/" + name.
    QString operation_url(const QString& operation) const;

    // The label this device reports at sign-in.
    static QString device_label();

private:
    std::pair<bool, QString> _sign_in(const QString& operation, const QString& email, const QString& password);
    void _load();
    void _save_locked() const;

    QString _file_path;
    QString _api_base;
    HttpClient* _http;
    mutable std::mutex _mutex;
    QString _token;
    QString _email;
    QString _device_id;
    ordered_json _entitlement = ordered_json::object();
};

}  // namespace orvu
