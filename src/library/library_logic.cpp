/*
 * Makes the choices behind the favorites and history pages without touching a widget: record
 * order, starting tab, card size and text, batch loading and menu wording. Records are JSON values
 * whose fields are mostly read as text through record_field_text. Watch times go through
 * watch_time_seconds, which serves both the sorting in collect_history and the wording in
 * relative_when. The page kind and the tab key steer most of the other choices, and an unknown tab
 * key gets the "vod" texts.
 */
#include "library/library_logic.h"

#include "core/i18n.h"
#include "core/item_text.h"
#include "core/stores.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvu {

namespace library {

// The order matters: auto_pick_tab tries the tabs in this sequence.
const QStringList& tab_keys() {
    static const QStringList keys{QStringLiteral("vod"), QStringLiteral("series"), QStringLiteral("live")};
    return keys;
}

}  // namespace library

namespace {

bool is_store_kind(const QString& type) {
    return type == QLatin1String("vod") || type == QLatin1String("series") || type == QLatin1String("live");
}

// For example "live" in the plural gives lib_kind_live_pl.
QString kind_text_key(const QString& tab, bool plural) {
    const QString base = is_store_kind(tab) ? tab : QStringLiteral("vod");
    return QStringLiteral("lib_kind_") + base + (plural ? QStringLiteral("_pl") : QString());
}

// Local midnight at the start of |date|, as Unix seconds.
qint64 midnight_of(const QDate& date, const QTimeZone& zone) {
    return QDateTime(date, QTime(0, 0), zone).toSecsSinceEpoch();
}

}  // namespace

QString item_id_of(const ordered_json& record) { return store_item_key(record); }

// Accepts numbers and decimal strings; null, booleans, arrays and objects give nullopt.
std::optional<qint64> watch_time_seconds(const ordered_json& ts) {
    if (ts.is_number_integer()) return ts.get<qint64>();
    if (ts.is_number_unsigned()) {
        const quint64 u = ts.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (ts.is_number_float()) {
        const double d = ts.get<double>();
        // Converting a double outside the qint64 range is undefined, so the limit sits just below
        // 2^63, about 9.22e18.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18) return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (ts.is_string()) {
        const QString text = QString::fromStdString(ts.get<std::string>()).trimmed();
        bool ok = false;
        // The whole trimmed text must be an integer: " 1700000000 " is read, "12.5" is not.
        const qint64 n = text.toLongLong(&ok, 10);
        if (ok) return n;
    }
    return std::nullopt;
}

// The last record of the store comes first: a, b, c becomes c, b, a.
std::vector<ordered_json> collect_favorites(std::vector<ordered_json> store_order) {
    std::reverse(store_order.begin(), store_order.end());
    return store_order;
}

// Newest first. Records without a readable time count as 0, and equal times keep the store's
// order: times 50, none, 90, 50 come out as indexes 2, 0, 3, 1.
std::vector<ordered_json> collect_history(std::vector<ordered_json> store_order) {
    auto watched = [](const ordered_json& r) -> qint64 {
        if (!r.is_object()) return 0;
        const auto it = r.find("_watched_at");
        if (it == r.end()) return 0;
        return watch_time_seconds(*it).value_or(0);
    };
    // Sorting pairs of time and index avoids shuffling whole JSON values; each index occurs once,
    // so each record is moved out exactly once.
    std::vector<std::pair<qint64, size_t>> keys;
    keys.reserve(store_order.size());
    for (size_t i = 0; i < store_order.size(); ++i) keys.emplace_back(watched(store_order[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ordered_json> out;
    out.reserve(store_order.size());
    for (const auto& k : keys) out.push_back(std::move(store_order[k.second]));
    return out;
}

// Stays on the current tab while it has items, otherwise takes the first filled one. With every
// tab empty the current one stays.
QString auto_pick_tab(const QString& current, const QMap<QString, int>& counts) {
    if (counts.value(current, 0) > 0) return current;
    for (const QString& key : library::tab_keys())
        if (counts.value(key, 0) > 0) return key;
    return current;
}

LibraryCardForm library_card_form(const QString& page_kind, const QString& tab) {
    LibraryCardForm form;
    form.wide = tab == QLatin1String("live") ||
                (page_kind == QLatin1String(library::KIND_HISTORY) && tab == QLatin1String("series"));
    form.icon = form.wide ? QSize(252, 142) : QSize(150, 225);
    // The cell is larger than the picture by 24 x 32 px in the wide form and 28 x 37 px in the
    // upright one.
    form.cell = form.wide ? QSize(276, 174) : QSize(178, 262);
    return form;
}

LibraryCardRequest library_card_request(const QString& page_kind, const QString& tab, const ordered_json& record) {
    LibraryCardRequest req;
    req.url = record_field_text(record, "artwork_url");
    req.item_type = record_field_text(record, "type");
    if (req.item_type.isEmpty()) req.item_type = tab;
    const QString type = record_field_text(record, "type");
    if (type == QLatin1String("episode")) {
        req.title = record_field_text(record, "full_title");
        // Without a full title the episode is named from its series and its own name, or by its
        // name alone when the series is missing.
        if (req.title.isEmpty()) {
            const QString series = record_field_text(record, "series_name");
            const QString name = record_field_text(record, "name");
            req.title = series.isEmpty() ? name : series + QString::fromUtf8("  •  ") + name;
        }
    } else {
        req.title = record_field_text(record, "name");
    }
    if (page_kind == QLatin1String(library::KIND_FAVORITES) && type != QLatin1String("episode") &&
        type != QLatin1String("live"))
        req.rating = record_field_text(record, "rating");
    return req;
}

// The last batch shrinks to what is left: with 95 of 100 shown, at most 5. If more are shown than
// exist, the result is 0, not negative.
int next_batch_size(int shown, int total) { return std::max(0, std::min(library::LOAD_BATCH, total - shown)); }

bool batch_trigger_reached(int value, int maximum) {
    // A maximum of 0 means there is nothing to scroll, and the trigger does not fire.
    return maximum > 0 && value >= maximum - library::BATCH_TRIGGER_PX;
}

// Episodes count as series; a record with no known type takes the tab it is shown in.
QString history_kind_of(const ordered_json& record, const QString& tab) {
    const QString type = record_field_text(record, "type");
    if (type == QLatin1String("episode")) return QStringLiteral("series");
    if (is_store_kind(type)) return type;
    return tab;
}

QString relative_when(const ordered_json& ts, std::optional<qint64> now, const QTimeZone& zone) {
    const std::optional<qint64> when = watch_time_seconds(ts);
    // A time of 0 or less counts as not set and gives no text.
    if (!when || *when <= 0) return QString();
    const qint64 now_s = now ? *now : QDateTime::currentSecsSinceEpoch();
    const QDateTime then_local = QDateTime::fromSecsSinceEpoch(*when, zone);
    const QDateTime now_local = QDateTime::fromSecsSinceEpoch(now_s, zone);
    if (!then_local.isValid() || !now_local.isValid()) return QString();
    // Counts calendar days, not spans of 24 hours: something watched at 23:50 and looked at 20
    // minutes later is already "Dün 23:50".
    const double diff_s = double(midnight_of(now_local.date(), zone) - midnight_of(then_local.date(), zone));
    // A day with a clock change lasts 23 or 25 hours; 82800 / 86400 is 0.96 and still rounds to 1.
    const long long days = std::llround(diff_s / 86400.0);
    const QString hhmm = then_local.time().toString(QStringLiteral("HH:mm"));
    // A time later than today also lands here, since its day count is negative.
    if (days <= 0) return QString::fromUtf8("Bugün ") + hhmm;
    if (days == 1) return QString::fromUtf8("Dün ") + hhmm;
    if (days <= 6) return QString::number(days) + QString::fromUtf8(" gün önce");
    static const char* const months[12] = {"Oca", "Şub", "Mar", "Nis", "May", "Haz",
                                           "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"};
    const QDate d = then_local.date();
    // From the seventh day on, only day and month are given, as in "5 Mar", without time or year.
    return QString::number(d.day()) + QLatin1Char(' ') + QString::fromUtf8(months[d.month() - 1]);
}

QString library_tab_label(const QString& tab) {
    return t(QStringLiteral("nav_") + (is_store_kind(tab) ? tab : QStringLiteral("vod")));
}

// The history subtitle takes the plural of the kind, the other texts the singular. An unknown page
// kind gives two empty strings.
std::pair<QString, QString> library_empty_texts(const QString& page_kind, const QString& tab) {
    const QString kind = t(kind_text_key(tab, false));
    if (page_kind == QLatin1String(library::KIND_FAVORITES)) {
        const QVariantMap args{{QStringLiteral("kind"), kind}};
        return {t(QStringLiteral("lib_fav_empty_title"), args), t(QStringLiteral("lib_fav_empty_sub"), args)};
    }
    if (page_kind == QLatin1String(library::KIND_HISTORY)) {
        return {t(QStringLiteral("lib_hist_empty_title"), {{QStringLiteral("kind"), kind}}),
                t(QStringLiteral("lib_hist_empty_sub"), {{QStringLiteral("kind_pl"), t(kind_text_key(tab, true))}})};
    }
    return {};
}

QString history_menu_header(const ordered_json& record, std::optional<qint64> now, const QTimeZone& zone) {
    if (!record.is_object()) return QString();
    const auto it = record.find("_watched_at");
    const QString when = it == record.end() ? QString() : relative_when(*it, now, zone);
    // Without a usable time there is no header at all, instead of one with a gap in it.
    if (when.isEmpty()) return QString();
    return t(QStringLiteral("lib_watched_at"), {{QStringLiteral("when"), when}});
}

// Only a series is opened; every other type, episodes included, gets the play text.
QString library_play_entry_text(const ordered_json& record) {
    const bool series = record_field_text(record, "type") == QLatin1String("series");
    return QString::fromUtf8("▶  ") + t(series ? QStringLiteral("lib_open") : QStringLiteral("lib_play"));
}

// Any page kind other than favorites gets the history wording.
QString library_remove_entry_text(const QString& page_kind) {
    if (page_kind == QLatin1String(library::KIND_FAVORITES))
        return QString::fromUtf8("♡  ") + t(QStringLiteral("lib_remove_fav"));
    return QString::fromUtf8("🗑  ") + t(QStringLiteral("lib_remove_hist"));
}

QString history_clear_message(const QString& tab, int count) {
    return t(QStringLiteral("history_clear_confirm_msg"),
             {{QStringLiteral("category"), library_tab_label(tab)}, {QStringLiteral("count"), count}});
}

}  // namespace orvu
