// XtreamAPI: sign-in, connection test, fallback user_info and the profile
// update after an online sign-in.
#include "core/api.h"

#include "core/api_util.h"
#include "core/json_limits.h"
#include "core/profiles.h"

namespace orvu {

using namespace api_detail;

namespace {

const QString kRetryHint = QStringLiteral("Lütfen modeminizi kapatıp açın veya VPN deneyin.");

// auth equals the number 1 (true counts as 1; the text "1" does not).
bool auth_is_one(const ordered_json& user_info) {
    if (!user_info.is_object()) return false;
    auto it = user_info.find("auth");
    if (it == user_info.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() == 1.0;
    return false;
}

}  // namespace

ordered_json XtreamAPI::_get_fallback_user_info(const QString& status) const {
    try {
        const ordered_json profiles = load_profiles();
        const QString account = panel_account_key(base_url, username);
        if (profiles.is_object()) {
            // Only this panel's account: the same user name on another panel
            // is another account, with its own dates and limits.
            for (const auto& p : profiles) {
                if (!p.is_object() || profile_account_key(p) != account) continue;
                auto ui = p.find("user_info");
                if (ui == p.end() || !ui->is_object() || ui->empty()) continue;
                ordered_json out = *ui;
                out["status"] = status.toStdString();
                return out;
            }
        }
    } catch (...) {
    }
    ordered_json out = ordered_json::object();
    out["username"] = username.toStdString();
    out["status"] = status.toStdString();
    out["exp_date"] = "2026-12-31";
    out["auth"] = 1;
    out["is_trial"] = "0";
    out["active_cons"] = "0";
    out["max_connections"] = "1";
    return out;
}

void XtreamAPI::_update_profiles(const ordered_json& user_info) const {
    try {
        const QString account = panel_account_key(base_url, username);
        update_profiles_file([&](ordered_json& profiles) {
            bool changed = false;
            if (!profiles.is_object()) return false;
            for (auto& p : profiles) {
                // Profiles of this panel account only (see _get_fallback_user_info).
                if (!p.is_object() || profile_account_key(p) != account) continue;
                if (p.contains("user_info") && p["user_info"] == user_info) continue;
                p["user_info"] = user_info;
                changed = true;
            }
            return changed;
        });
    } catch (...) {
        // The sign-in result does not depend on this step.
    }
}

AuthResult XtreamAPI::authenticate() {
    const int idle_ms = timeouts().sign_in_ms;
    HttpResponse r = _request({}, idle_ms, 2 * idle_ms);
    if (r.status > 0) _set_status_code(r.status);
    const bool cache = _cache->present();
    const bool no = false, yes = true;

    auto cache_success = [&](const QString& status, const bool* banned, const QString& detail, const QString& ui_status) {
        _set_state(&status, banned, &yes, &detail);
        const ordered_json info = _get_fallback_user_info(ui_status);
        _set_user_info(info);
        AuthResult out;
        out.ok = true;
        out.user_info = info;
        return out;
    };
    auto failure = [](const QString& message) {
        AuthResult out;
        out.message = message;
        return out;
    };
    // Failures other than a time-out or connection failure.
    auto other_failure = [&](const QString& text) {
        if (cache)
            return cache_success(QStringLiteral("offline_cache"), nullptr, text, QStringLiteral("Active (Önbellek)"));
        return failure(text);
    };

    if (r.answered()) {
        const int code = r.status;
        const bool body_banned = contains_banned(r.body);
        if (code != 200) {
            const QString banned_status = QStringLiteral("ip_banned");
            if ((code == 403 || body_banned) && cache)
                return cache_success(banned_status, &yes,
                                     QStringLiteral("IP Adresiniz engellendi (HTTP %1 / IP Banned)").arg(code),
                                     QStringLiteral("Active (IP Engelli / Yerel Önbellek)"));
            if (body_banned) {
                _set_state(&banned_status, &yes, nullptr, nullptr);
                return failure(QStringLiteral("IP adresiniz geçici olarak engellendi (IP Banned).\n") + kRetryHint);
            }
            if (code == 403) {
                _set_state(&banned_status, &yes, nullptr, nullptr);
                return failure(QStringLiteral("Erişim engellendi (HTTP 403).\n") + kRetryHint);
            }
            const QString status = QStringLiteral("server_error");
            _set_state(&status, nullptr, nullptr, nullptr);
            return failure(QStringLiteral("Sunucu hatası (HTTP %1)").arg(code));
        }
        ordered_json value;
        try {
            value = parse_json_limited(r.body);
            clip_panel_json_texts(value);
        } catch (const std::exception&) {
            if (body_banned && cache)
                return cache_success(QStringLiteral("ip_banned"), &yes,
                                     QStringLiteral("IP Adresiniz engellendi (IP Banned / Geçersiz yanıt)"),
                                     QStringLiteral("Active (IP Engelli / Yerel Önbellek)"));
            const QString head = QString::fromUtf8(r.body.data(), static_cast<int>(r.body.size())).left(120);
            return failure(QStringLiteral("Geçersiz sunucu yanıtı: ") + _redact(head));
        }
        if (!value.is_object()) return other_failure(QStringLiteral("Beklenmeyen sunucu yanıtı (JSON nesnesi değil)"));
        ordered_json ui = ordered_json::object();
        auto it = value.find("user_info");
        if (it != value.end()) {
            if (!it->is_object()) return other_failure(QStringLiteral("Beklenmeyen sunucu yanıtı (user_info nesne değil)"));
            ui = *it;
        }
        if (!auth_is_one(ui)) return failure(QStringLiteral("Kullanıcı adı veya şifre hatalı (veya hesap süresi dolmuş)."));
        const QString status = QStringLiteral("online");
        const QString empty;
        _set_state(&status, &no, &no, &empty);
        _set_user_info(ui);
        _update_profiles(ui);
        AuthResult out;
        out.ok = true;
        out.user_info = ui;
        return out;
    }
    if (r.error == HttpError::Timeout || r.error == HttpError::Connect) {
        if (cache)
            return cache_success(QStringLiteral("offline_cache"), nullptr,
                                 QStringLiteral("Sunucuya bağlanılamadı (Zaman aşımı / Çevrimdışı mod)"),
                                 QStringLiteral("Active (Çevrimdışı Önbellek)"));
        return failure(QStringLiteral("Sunucuya bağlanılamadı: ") + _redact(r.error_text));
    }
    return other_failure(_redact(r.error_text));
}

ConnectionTestResult XtreamAPI::test_connection() {
    const int idle_ms = timeouts().test_ms;
    HttpResponse r = _request({}, idle_ms, 2 * idle_ms);
    if (r.status > 0) _set_status_code(r.status);
    const bool no = false, yes = true;
    ConnectionTestResult out;
    if (r.answered()) {
        const int code = r.status;
        if (code == 200) {
            ordered_json value;
            try {
                value = parse_json_limited(r.body);
                clip_panel_json_texts(value);
            } catch (const std::exception&) {
            }
            if (value.is_object()) {
                auto it = value.find("user_info");
                if (it != value.end() && auth_is_one(*it)) {
                    out.status = QStringLiteral("online");
                    const QString empty;
                    _set_state(&out.status, &no, &no, &empty);
                    _set_user_info(*it);
                    out.ok = true;
                    out.message = QStringLiteral("Sunucuya başarıyla bağlanıldı (Çevrimiçi).");
                    return out;
                }
            }
        }
        if (code == 403 || contains_banned(r.body)) {
            out.status = QStringLiteral("ip_banned");
            out.message = QStringLiteral("IP Adresiniz engellenmiş durumda (HTTP %1 / IP Banned).").arg(code);
            _set_state(&out.status, &yes, &yes, &out.message);
            return out;
        }
        out.status = QStringLiteral("server_error");
        out.message = QStringLiteral("Sunucu yanıt vermedi (HTTP %1).").arg(code);
        _set_state(&out.status, nullptr, nullptr, &out.message);
        return out;
    }
    if (r.error == HttpError::Timeout || r.error == HttpError::Connect) {
        out.status = QStringLiteral("offline_cache");
        out.message = QStringLiteral("Sunucuya erişilemiyor (Zaman aşımı / Bağlantı hatası).");
        _set_state(&out.status, nullptr, nullptr, &out.message);
        return out;
    }
    out.status = QStringLiteral("error");
    out.message = _redact(r.error_text);
    _set_state(&out.status, nullptr, nullptr, &out.message);
    return out;
}

}  // namespace orvu
