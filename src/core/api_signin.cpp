// XtreamAPI: sign-in, connection test, fallback user_info and the profile
// update after an online sign-in.
#include "core/api.h"

#include "core/api_util.h"
#include "core/i18n.h"
#include "core/json_limits.h"
#include "core/panel_text.h"
#include "core/profiles.h"

namespace orvu {

using namespace api_detail;

namespace {

// Signs in to the panel, tests the connection and turns sign-in faults into translated text.
// authenticate sends one request and sorts the answer by HTTP status, JSON shape and the auth
// field. It ends in an online sign-in that also refreshes the matching profiles, in a sign-in from
// the local cache with user_info taken from a stored profile, or in a failure carrying a
// PanelFault that sign_in_failure_text later words. test_connection sorts the same request more
// simply, without profiles or cache. Both record their outcome through _set_state and the stored
// status code.
const QString kRetryHint = QStringLiteral("Lütfen modeminizi kapatıp açın veya VPN deneyin.");

// auth equals the number 1 (true counts as 1; the text "1" does not).
bool auth_is_one(const ordered_json& user_info) {
    // Guards the find below: user_info may be an array or null in a panel's answer, and such a
    // value counts as not signed in.
    if (!user_info.is_object()) return false;
    auto it = user_info.find("auth");
    if (it == user_info.end()) return false;
    // A JSON boolean is not a number to is_number, so without this branch true would be refused.
    if (it->is_boolean()) return it->get<bool>();
    // Read as double so that 1 and 1.0 both pass, while 0 and 2 do not.
    if (it->is_number()) return it->get<double>() == 1.0;
    return false;
}

// The text of a page's <title>, plain and short ("" when it has none).
QString page_title(const std::string& body) {
    // Only the first 16 KiB are decoded, which bounds the work on a large page and keeps the size
    // within int. A title that starts later is not found.
    const QString head = QString::fromUtf8(body.data(), int(std::min<size_t>(body.size(), 16 * 1024)));
    const int open = head.indexOf(QLatin1String("<title"), 0, Qt::CaseInsensitive);
    if (open < 0) return {};
    // Looks for the end of the opening tag separately, so attributes are skipped: <title
    // lang="en">Blocked</title> gives "Blocked".
    const int from = head.indexOf(QLatin1Char('>'), open);
    const int to = head.indexOf(QLatin1String("</title"), from + 1, Qt::CaseInsensitive);
    // One check covers both searches: with no '>' from is -1, the closing-tag search simply starts
    // at 0, and its result is dropped here.
    if (from < 0 || to < 0) return {};
    QString title = plain_panel_text(head.mid(from + 1, to - from - 1)).simplified();
    // The ellipsis counts towards the limit: a 100-character title becomes 79 characters plus the
    // ellipsis, 80 in all.
    if (title.size() > 80) title = title.left(79) + QChar(0x2026);
    return title;
}

// Recognises the error by the English start of its text, case-sensitively. If that wording changes
// where it is produced, authenticate reports Other instead of BadAddress.
bool is_address_error(const QString& text) {
    return text.startsWith(QLatin1String("Invalid address")) || text.startsWith(QLatin1String("Unsupported address scheme"));
}

}  // namespace

// Works only from the fields authenticate filled in, so it needs no client and can be called
// later. The message field is not shown here; it only helps to choose between the two Banned
// texts.
QString sign_in_failure_text(const AuthResult& r) {
    QVariantMap args;
    switch (r.fault) {
        case PanelFault::Banned:
            // The words "IP Banned" in the message act as a marker. A 403 whose body mentions a
            // ban gets the message with that marker and so signin_err_banned; a plain 403 gets
            // "Erişim engellendi (HTTP 403)" and so signin_err_forbidden.
            return t(r.status_code == 403 && !r.message.contains(QLatin1String("IP Banned"))
                         ? QStringLiteral("signin_err_forbidden")
                         : QStringLiteral("signin_err_banned"));
        case PanelFault::ServerError:
            args.insert(QStringLiteral("code"), r.status_code);
            return t(QStringLiteral("signin_err_server"), args);
        case PanelFault::WebPage: {
            // The page's own title says what it is ("503 Service Unavailable").
            const QString& title = r.detail;
            // The brackets belong to the argument, so a page without a title leaves no empty "()"
            // in the sentence.
            args.insert(QStringLiteral("title"), title.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(title));
            return t(QStringLiteral("signin_err_page"), args);
        }
        case PanelFault::NotPanelData:
            // detail is empty when the body was valid JSON of the wrong shape, since other_failure
            // sets none; there is then no text to quote.
            if (r.detail.isEmpty()) return t(QStringLiteral("signin_err_unexpected"));
            args.insert(QStringLiteral("text"), r.detail);
            return t(QStringLiteral("signin_err_not_panel"), args);
        case PanelFault::BadCredentials:
            return t(QStringLiteral("signin_err_credentials"));
        case PanelFault::Unreachable:
            return t(r.http_error == HttpError::Timeout ? QStringLiteral("signin_err_timeout")
                                                        : QStringLiteral("signin_err_unreachable"));
        case PanelFault::BadAddress:
            return t(QStringLiteral("signin_err_address"));
        case PanelFault::Other:
        case PanelFault::None:
            break;
    }
    return t(QStringLiteral("signin_err_other"));
}

// Takes the first stored profile of this account with a non-empty user_info and replaces only its
// status. Never throws for an unreadable profile store: it then builds a minimal record instead.
ordered_json XtreamAPI::_get_fallback_user_info(const QString& status) const {
    try {
        const ordered_json profiles = load_profiles();
        const QString account = panel_account_key(_base_url, _username);
        if (profiles.is_object()) {
            // Only this panel's account: the same user name on another panel
            // is another account, with its own dates and limits.
            for (const auto& p : profiles) {
                if (!p.is_object() || profile_account_key(p) != account) continue;
                auto ui = p.find("user_info");
                // Moves on rather than giving up, because a later profile of the same account may
                // hold the data this one lacks.
                if (ui == p.end() || !ui->is_object() || ui->empty()) continue;
                // A copy, so the cache status written next does not get into the loaded profiles.
                ordered_json out = *ui;
                out["status"] = status.toStdString();
                return out;
            }
        }
    } catch (...) {
    }
    // Reached when no profile matched or when loading threw.
    ordered_json out = ordered_json::object();
    out["username"] = _username.toStdString();
    out["status"] = status.toStdString();
    out["exp_date"] = "2026-12-31";
    out["auth"] = 1;
    out["is_trial"] = "0";
    out["active_cons"] = "0";
    out["max_connections"] = "1";
    return out;
}

// Called only after an online sign-in, so the status texts made up for cached sign-ins are not
// written to the profiles here.
void XtreamAPI::_update_profiles(const ordered_json& user_info) const {
    try {
        const QString account = panel_account_key(_base_url, _username);
        // The callback's return value tells whether it changed anything; it is false when no
        // profile matched or all matching ones were already equal.
        update_profiles_file([&](ordered_json& profiles) {
            bool changed = false;
            if (!profiles.is_object()) return false;
            for (auto& p : profiles) {
                // Profiles of this panel account only (see _get_fallback_user_info).
                if (!p.is_object() || profile_account_key(p) != account) continue;
                if (p.contains("user_info") && p["user_info"] == user_info) continue;
                // What earlier builds filed under the replaced stamp is found again by it.
                note_former_provider(p, user_info);
                // Must stay after note_former_provider, which needs the old user_info still in p
                // to compare it with the new one.
                p["user_info"] = user_info;
                changed = true;
            }
            return changed;
        });
    } catch (...) {
        // The sign-in result does not depend on this step.
    }
}

// The order of the checks decides the result: HTTP status first, then whether the body parses,
// then its shape, then auth. The cache stands in for bans, connection failures and misshapen JSON,
// but not for refused credentials, web pages or other HTTP errors.
AuthResult XtreamAPI::authenticate() {
    const int idle_ms = timeouts().sign_in_ms;
    HttpResponse r = _request({}, idle_ms, 2 * idle_ms);
    // A request that got no HTTP answer has no status, and the previously stored code is then
    // kept.
    if (r.status > 0) _set_status_code(r.status);
    // Read once, so every branch below decides on the same answer.
    const bool cache = _cache->present();
    // _set_state takes pointers, so the flags need named variables; a call passes null for a part
    // it has no value for.
    const bool no = false, yes = true;

    // ok is true here although the server did not confirm the account. Callers that must tell the
    // two apart need the recorded state, not ok.
    auto cache_success = [&](const QString& status, const bool* banned, const QString& detail, const QString& ui_status) {
        _set_state(&status, banned, &yes, &detail);
        const ordered_json info = _get_fallback_user_info(ui_status);
        _set_user_info(info);
        AuthResult out;
        out.ok = true;
        out.user_info = info;
        return out;
    };
    // Failures go through here so that _last_fault and the returned fault agree. It does not touch
    // the state; branches that need a new state set it before calling.
    auto failure = [&](const QString& message, PanelFault fault) {
        AuthResult out;
        out.message = message;
        out.fault = fault;
        out.status_code = r.status;
        out.http_error = r.error;
        _last_fault.store(fault);
        return out;
    };
    // Failures other than a time-out or connection failure.
    auto other_failure = [&](const QString& text, PanelFault fault) {
        // With a cache the text becomes the state's detail and the fault is dropped, since the
        // result is a success.
        if (cache)
            return cache_success(QStringLiteral("offline_cache"), nullptr, text, QStringLiteral("Active (Önbellek)"));
        return failure(text, fault);
    };

    if (r.answered()) {
        const int code = r.status;
        // Taken before strip_php_messages alters the body, so a ban mentioned in a printed notice
        // still counts.
        const bool body_banned = contains_banned(r.body);
        if (code != 200) {
            const QString banned_status = QStringLiteral("ip_banned");
            // Comes before the failures so that a cache wins: a 500 whose body says "banned" signs
            // in from the cache as ip_banned.
            if ((code == 403 || body_banned) && cache)
                return cache_success(banned_status, &yes,
                                     QStringLiteral("IP Adresiniz engellendi (HTTP %1 / IP Banned)").arg(code),
                                     QStringLiteral("Active (IP Engelli / Yerel Önbellek)"));
            // Tested before the plain 403, so a 403 that names a ban gets the message with "IP
            // Banned".
            if (body_banned) {
                _set_state(&banned_status, &yes, nullptr, nullptr);
                return failure(QStringLiteral("IP adresiniz geçici olarak engellendi (IP Banned).\n") + kRetryHint,
                               PanelFault::Banned);
            }
            if (code == 403) {
                _set_state(&banned_status, &yes, nullptr, nullptr);
                return failure(QStringLiteral("Erişim engellendi (HTTP 403).\n") + kRetryHint, PanelFault::Banned);
            }
            const QString status = QStringLiteral("server_error");
            _set_state(&status, nullptr, nullptr, nullptr);
            return failure(QStringLiteral("Sunucu hatası (HTTP %1)").arg(code), PanelFault::ServerError);
        }
        // Notices printed before the JSON are dropped.
        strip_php_messages(r.body);
        ordered_json value;
        try {
            value = parse_json_limited(r.body);
            clip_panel_json_texts(value);
        } catch (const std::exception&) {
            // With status 200 the word matters only once parsing has failed. Valid JSON that
            // contains "banned", say in an account's status, goes on to the auth check.
            if (body_banned && cache)
                return cache_success(QStringLiteral("ip_banned"), &yes,
                                     QStringLiteral("IP Adresiniz engellendi (IP Banned / Geçersiz yanıt)"),
                                     QStringLiteral("Active (IP Engelli / Yerel Önbellek)"));
            if (looks_like_web_page(r.body)) {
                // A page, not panel data: said so, without its markup.
                const QString title = page_title(r.body);
                QString text = QString::fromUtf8(WEB_PAGE_DETAIL);
                if (!title.isEmpty()) text += QStringLiteral(" (%1)").arg(_redact(title));
                AuthResult out = failure(text, PanelFault::WebPage);
                out.detail = _redact(title);
                return out;
            }
            // Decoded before it is cut, so the 120-character limit cannot split a UTF-8 sequence.
            const QString head = QString::fromUtf8(r.body.data(), static_cast<int>(r.body.size())).left(120);
            AuthResult out = failure(QStringLiteral("Geçersiz sunucu yanıtı: ") + _redact(head), PanelFault::NotPanelData);
            out.detail = _redact(head);
            return out;
        }
        if (!value.is_object())
            return other_failure(QStringLiteral("Beklenmeyen sunucu yanıtı (JSON nesnesi değil)"), PanelFault::NotPanelData);
        // Stays empty when the answer has no user_info, so a bare {} fails the auth check and is
        // reported as BadCredentials, not as NotPanelData.
        ordered_json ui = ordered_json::object();
        auto it = value.find("user_info");
        if (it != value.end()) {
            if (!it->is_object())
                return other_failure(QStringLiteral("Beklenmeyen sunucu yanıtı (user_info nesne değil)"),
                                     PanelFault::NotPanelData);
            ui = *it;
        }
        // The cache is not consulted: the panel itself answered and did not accept the account.
        if (!auth_is_one(ui))
            return failure(QStringLiteral("Kullanıcı adı veya şifre hatalı (veya hesap süresi dolmuş)."),
                           PanelFault::BadCredentials);
        const QString status = QStringLiteral("online");
        const QString empty;
        _set_state(&status, &no, &no, &empty);
        // Clears the fault left by an earlier failed attempt.
        _last_fault.store(PanelFault::None);
        _set_user_info(ui);
        _update_profiles(ui);
        AuthResult out;
        out.ok = true;
        out.user_info = ui;
        return out;
    }
    // Only these two errors count as offline; the rest fall through to other_failure with their
    // own text.
    if (r.error == HttpError::Timeout || r.error == HttpError::Connect) {
        if (cache)
            return cache_success(QStringLiteral("offline_cache"), nullptr,
                                 QStringLiteral("Sunucuya bağlanılamadı (Zaman aşımı / Çevrimdışı mod)"),
                                 QStringLiteral("Active (Çevrimdışı Önbellek)"));
        return failure(QStringLiteral("Sunucuya bağlanılamadı: ") + _redact(r.error_text), PanelFault::Unreachable);
    }
    return other_failure(_redact(r.error_text),
                         is_address_error(r.error_text) ? PanelFault::BadAddress : PanelFault::Other);
}

// Unlike authenticate it leaves the profiles and _last_fault alone, and ok becomes true only for a
// confirmed auth.
ConnectionTestResult XtreamAPI::test_connection() {
    const int idle_ms = timeouts().test_ms;
    HttpResponse r = _request({}, idle_ms, 2 * idle_ms);
    if (r.status > 0) _set_status_code(r.status);
    const bool no = false, yes = true;
    ConnectionTestResult out;
    if (r.answered()) {
        const int code = r.status;
        if (code == 200) {
            strip_php_messages(r.body);
            ordered_json value;
            try {
                value = parse_json_limited(r.body);
                clip_panel_json_texts(value);
            } catch (const std::exception&) {
            }
            // If parsing threw, value is still null and fails this test, so the body is judged by
            // the checks further down.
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
        // Status 200 answers without a confirmed auth arrive here too, so their body is also
        // searched for a ban.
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
    // What remains is neither an answer nor a time-out or connection failure, so the redacted
    // error text itself is the message.
    out.status = QStringLiteral("error");
    out.message = _redact(r.error_text);
    _set_state(&out.status, nullptr, nullptr, &out.message);
    return out;
}

}  // namespace orvu
