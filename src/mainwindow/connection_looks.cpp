/*
 * Turns the provider client's connection state into the values the badge and popover display. One
 * path maps the state to a badge mode and that mode to colours; the other maps it to a FlyoutLook,
 * from which flyout_texts_for picks the texts and the |green| flag that fits the argument of
 * flyout_styles. After a connection test, test_result_texts and test_result_toast supply
 * replacement texts, and flyout_position computes where the popover goes. The functions work from
 * their arguments and keep no state between calls.
 */
#include "mainwindow/connection_looks.h"

#include "core/api.h"
#include "core/i18n.h"

#include <QSize>
#include <algorithm>

namespace orvu {

// The order of the checks is the priority: a ban wins over cache mode, so a banned client that is
// also in cache mode still reads "ip_banned". Cache mode may come from the flag or from the status
// word; either is enough.
QString badge_mode_for(const ConnectionState& s) {
    if (s.is_ip_banned) return QStringLiteral("ip_banned");
    if (s.is_cache_mode) return QStringLiteral("offline_cache");
    if (s.connection_status == QLatin1String("offline_cache")) return QStringLiteral("offline_cache");
    return QStringLiteral("online");
}

// The braces fill BadgeColors in field order: fill colour, fill alpha, its hover value, border
// alpha, its hover value, glow alpha, text colour. Reordering the struct's int fields would
// silently mix up these numbers.
BadgeColors badge_colors_for(const QString& mode) {
    if (mode == QLatin1String("ip_banned")) return {{245, 158, 11}, 20, 34, 70, 110, 55, {254, 240, 138}};
    if (mode == QLatin1String("online")) return {{16, 185, 129}, 20, 34, 70, 110, 60, {167, 243, 208}};
    // Fallback for "offline_cache" and any unknown mode: the amber of the ban with slightly higher
    // alphas, such as 22 against 20 for the resting fill.
    return {{245, 158, 11}, 22, 38, 75, 115, 65, {254, 240, 138}};
}

FlyoutLook flyout_look_for(const ConnectionState& s) {
    // All three conditions must hold, so a status word of "online" alone is not enough while a
    // flag is set. An unrecognised or empty word without a ban counts as Offline.
    if (s.connection_status == QLatin1String("online") && !s.is_ip_banned && !s.is_cache_mode)
        return FlyoutLook::Online;
    if (s.is_ip_banned) return FlyoutLook::Banned;
    return FlyoutLook::Offline;
}

FlyoutStyles flyout_styles(bool green) {
    FlyoutStyles st;
    if (green) {
        // The #FlyoutCard selector matters: QLabel derives from QFrame, so a bare QFrame rule
        // would also style the labels inside the card. border-top must follow border, which sets
        // all four sides and would otherwise overwrite it.
        st.card = QStringLiteral(
            "QFrame#FlyoutCard { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(12, 28, 20, 0.98), "
            "stop:0.45 rgba(9, 20, 15, 0.98), stop:1 rgba(6, 12, 10, 0.99)); border: 1px solid rgba(16, 185, 129, "
            "0.38); border-top: 1.5px solid rgba(52, 211, 153, 0.65); border-radius: 20px; }");
        st.title_pill = QStringLiteral(
            "QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #10b981, stop:1 #059669); "
            "color: #ffffff; font-size: 11px; font-weight: 800; border-radius: 5px; padding: 3px 9px; border: none; }");
        st.detail_pill = QStringLiteral(
            "QLabel { background: rgba(16, 185, 129, 0.15); color: #6ee7b7; font-size: 10.5px; font-weight: 700; "
            "border: 1px solid rgba(16, 185, 129, 0.30); border-radius: 5px; padding: 2px 8px; }");
        st.data_row = QStringLiteral(
            "QLabel { background: rgba(16, 185, 129, 0.08); border: 1px solid rgba(16, 185, 129, 0.18); "
            "border-radius: 7px; padding: 5px 10px; color: #a7f3d0; font-size: 11.5px; font-weight: 600; }");
        st.tip_frame = QStringLiteral(
            "QFrame#TipFrame { background: rgba(16, 185, 129, 0.06); border: 1px solid rgba(16, 185, 129, 0.18); "
            "border-left: 3.5px solid #10b981; border-radius: 10px; }");
        st.tip_badge = QStringLiteral(
            "QLabel { background: rgba(16, 185, 129, 0.20); color: #34d399; font-size: 9.5px; font-weight: 800; "
            "border: 1px solid rgba(16, 185, 129, 0.35); border-radius: 4px; padding: 2px 7px; }");
        return st;
    }
    // Reached when |green| is false. Both branches must fill all six fields, since one left out
    // would reach the caller as an empty string.
    st.card = QStringLiteral(
        "QFrame#FlyoutCard { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0f131c, stop:0.45 #0a0d14, "
        "stop:1 #06080c); border: 1px solid rgba(255, 255, 255, 0.10); border-top: 1.5px solid rgba(255, 255, 255, "
        "0.22); border-radius: 20px; }");
    st.title_pill = QStringLiteral(
        "QLabel { background: rgba(255, 255, 255, 0.08); color: #f1f5f9; font-size: 11px; font-weight: 700; "
        "border-radius: 6px; padding: 3px 9px; border: 1px solid rgba(255, 255, 255, 0.12); }");
    st.detail_pill = QStringLiteral(
        "QLabel { background: rgba(255, 255, 255, 0.04); color: #94a3b8; font-size: 10.5px; font-weight: 600; "
        "border: 1px solid rgba(255, 255, 255, 0.08); border-radius: 5px; padding: 2px 8px; }");
    st.data_row = QStringLiteral(
        "QLabel { background: rgba(255, 255, 255, 0.04); border: 1px solid rgba(255, 255, 255, 0.08); "
        "border-radius: 7px; padding: 6px 12px; color: #cbd5e1; font-size: 11.5px; font-weight: 500; }");
    st.tip_frame = QStringLiteral(
        "QFrame#TipFrame { background: rgba(203, 213, 225, 0.06); border: 1px solid rgba(241, 245, 249, 0.18); "
        "border-left: 3.5px solid #cbd5e1; border-radius: 10px; }");
    st.tip_badge = QStringLiteral(
        "QLabel { background: rgba(203, 213, 225, 0.22); color: #f1f5f9; font-size: 9.5px; font-weight: 800; "
        "border: 1px solid rgba(241, 245, 249, 0.40); border-radius: 4px; padding: 2px 7px; }");
    return st;
}

QString flyout_success_detail_style() {
    // Differs from the green set's detail_pill only in stronger alphas: 0.16 against 0.15 for the
    // fill and 0.35 against 0.30 for the border.
    return QStringLiteral(
        "QLabel { background: rgba(16, 185, 129, 0.16); color: #6ee7b7; font-size: 10.5px; font-weight: 700; "
        "border: 1px solid rgba(16, 185, 129, 0.35); border-radius: 5px; padding: 2px 8px; }");
}

FlyoutTexts flyout_texts_for(const ConnectionState& s, const QString& updated_at) {
    FlyoutTexts f;
    f.look = flyout_look_for(s);
    const QString date = updated_at.isEmpty() ? QStringLiteral("Bilinmiyor") : updated_at;
    // Shared by the Banned and Offline cases; the Online case sets its own row.
    const QString cached_row = QStringLiteral("💾 Gösterilen Veri: %1 tarihli yerel önbellek kayıtları").arg(date);
    switch (f.look) {
    case FlyoutLook::Online:
        f.icon_mode = QStringLiteral("online");
        f.badge = QStringLiteral("ÇEVRİMİÇİ (CANLI SUNUCU)");
        f.detail = QStringLiteral("CANLI BAĞLANTI");
        f.sub_title = QStringLiteral("orvu Player • Sunucu Senkronizasyonu Aktif");
        f.description = QStringLiteral(
            "Xtream Codes canlı sunucusuna başarıyla bağlısınız. Tüm kanallar, filmler, diziler ve EPG yayın akışı "
            "doğrudan sunucudan anlık olarak alınmaktadır.");
        f.cache_meta = QStringLiteral("🟢 Veri Kaynağı: Canlı Sunucu (Önbellek kullanılmıyor)");
        f.tip_badge = QStringLiteral("DURUM");
        f.tip = QStringLiteral(
            "Bağlantınız kesintisiz ve kararlı. İçerikler gerçek zamanlı senkronize ediliyor.");
        // Only this case sets |green|; the other two keep the default false, which goes with the
        // neutral style set.
        f.green = true;
        break;
    case FlyoutLook::Banned: {
        // value_or(0) treats a missing code and a stored 0 alike: both show 403. The dereference
        // runs only for a nonzero code, so 451 gives "HTTP 451 • IP BANNED".
        const int code = s.last_status_code.value_or(0) ? *s.last_status_code : 403;
        f.icon_mode = QStringLiteral("ip_banned");
        f.badge = QStringLiteral("IP ENGELİ TESPİT EDİLDİ");
        f.detail = QStringLiteral("HTTP %1 • IP BANNED").arg(code);
        f.sub_title = QStringLiteral("orvu Player • Güvenlik ve Ağ Durumu");
        f.description = QStringLiteral(
            "Sunucu IP adresinizi engellediği için (HTTP 403 / IP Banned) yeni eklenen içerikler, afişler ve EPG "
            "yayın akışı güncellenemiyor.");
        f.cache_meta = cached_row;
        f.tip_badge = QStringLiteral("ÇÖZÜM");
        f.tip = t(QStringLiteral("banner_solution_tip"));
        break;
    }
    case FlyoutLook::Offline:
        // Not the badge's word "offline_cache"; the state icon paints any word other than "online"
        // and "ip_banned" as offline.
        f.icon_mode = QStringLiteral("offline");
        f.badge = QStringLiteral("ÇEVRİMDIŞI ÖNBELLEK");
        f.detail = QStringLiteral("ÇEVRİMDIŞI MOD");
        f.sub_title = QStringLiteral("orvu Player • Çevrimdışı Oynatma Modu");
        f.description = QStringLiteral(
            "Sunucuya erişilemediği için yerel önbellek verileriyle devam ediliyor. Yeni içerikler ve EPG "
            "güncellenemiyor.");
        f.cache_meta = cached_row;
        f.tip_badge = QStringLiteral("ÇÖZÜM");
        f.tip = t(QStringLiteral("banner_offline_tip"));
        break;
    }
    return f;
}

TestResultTexts test_result_texts(bool is_online, FlyoutLook look, const QString& message) {
    TestResultTexts r;
    r.success = is_online;
    if (is_online) {
        r.badge = QStringLiteral("BAĞLANTI BAŞARILI!");
        r.detail = QStringLiteral("ÇEVRİMİÇİ");
        r.description = QStringLiteral("Sunucuya başarıyla bağlanıldı. Sayfalar ve içerikler yenileniyor...");
        return r;
    }
    // Only a ban is reported as one; a server that cannot be reached or
    // answers with an error is still offline.
    const bool banned = look == FlyoutLook::Banned;
    r.detail = banned ? QStringLiteral("HÂLÂ ENGELLİ") : t(QStringLiteral("banner_still_offline"));
    // Trimming serves only the check, so a message of blanks falls through to the advice while a
    // real one keeps its spacing.
    if (!message.trimmed().isEmpty())
        r.tip = message;
    else if (banned)
        r.tip = QStringLiteral("Sunucu IP engeli devam ediyor. Lütfen modemi kapatıp açın veya VPN deneyin.");
    else
        r.tip = t(QStringLiteral("banner_offline_tip"));
    return r;
}

QString test_result_toast(bool ok, const QString& status, const QString& message) {
    if (ok) return t(QStringLiteral("toast_connection_success"));
    if (status == QLatin1String("ip_banned")) return t(QStringLiteral("toast_still_banned"));
    // A blank message borrows the offline tip from test_result_texts, so the choice of that advice
    // stays in one place.
    return message.trimmed().isEmpty() ? test_result_texts(false, FlyoutLook::Offline, QString()).tip : message;
}

QPoint flyout_position(const QRect& badge, const QSize& size, const QRect& window) {
    // Centres the popover under the badge, 10 px below it, then clamps. A 95x26 badge at (100,
    // 200) with a 520x300 popover gives x = 100 + 47 - 260 = -113 and y = 236; in a 1280x720
    // window at the origin x is raised to 16 and y stays.
    int x = badge.left() + badge.width() / 2 - size.width() / 2;
    int y = badge.top() + badge.height() + 10;
    const int x_lo = window.left() + 16, x_hi = window.right() - size.width() - 16;
    const int y_lo = window.top() + 30, y_hi = window.bottom() - size.height() - 16;
    // The lower bound is applied last so that it wins when the popover is larger than the room: a
    // 400 px wide window gives x_hi = 399 - 520 - 16 = -137, and x still becomes 16. std::clamp
    // would be undefined for such a reversed range.
    x = std::max(x_lo, std::min(x, x_hi));
    y = std::max(y_lo, std::min(y, y_hi));
    return {x, y};
}

}  // namespace orvu
