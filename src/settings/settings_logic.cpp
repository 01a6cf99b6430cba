/*
 * Supplies the data and the decisions behind the settings window: which preferences exist and with
 * which options, and how account and cache values are worded. A stored JSON value becomes a
 * QVariant, is matched to an option by its text, and a chosen option is turned back into JSON. The
 * expiry tile and the account status read the expiry through the same helper, which first rules
 * out "no limit", then tries Unix digits, then date layouts. The functions share no changing state
 * and the control table is built once, so they can be called in any order; the cache functions
 * look at the folder on disk at each call.
 */
#include "settings/settings_logic.h"

#include "core/i18n.h"
#include "core/version.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace orvu {

namespace {

// The overload decides the type held in the option, int or QString, and option_to_json later
// writes that type. A literal 0, as in the audio delay, is an int and picks this one.
SettingOption opt(int value, const char* label) { return {QVariant(value), QString::fromUtf8(label)}; }
SettingOption opt(const char* value, const char* label) {
    return {QVariant(QString::fromUtf8(value)), QString::fromUtf8(label)};
}

// The stored choice "dxva2" is the platform's own GPU decoder (see the
// engine arguments, player/vlc_options): DirectX on Windows, VA-API here.
#if defined(Q_OS_WIN)
constexpr const char* GPU_DECODER_LABEL = "DirectX";
#else
constexpr const char* GPU_DECODER_LABEL = "VA-API";
#endif

QVector<PreferenceControl> build_controls() {
    using K = PreferenceKind;
    QVector<PreferenceControl> c;
    // Appends one control, so the table keeps the order of the calls below. Keys go through
    // fromLatin1 and must stay plain ASCII, while the option labels are UTF-8 and are converted in
    // opt. Switches pass no options.
    auto add = [&c](int page, K kind, const char* key, const char* label_key, ordered_json fallback,
                    SettingOptions options = {}) {
        c.push_back({page, kind, QString::fromLatin1(key), QString::fromLatin1(label_key), std::move(fallback),
                     std::move(options)});
    };
    // Page 1, subtitles (the switch stands at the right of the heading).
    add(1, K::Switch, "subtitles.enabled", "", true);
    // Keep each fallback among its control's own options, in the same type, as "tr" is here:
    // matching_option answers -1 for a value that no option carries.
    add(1, K::Combo, "subtitles.default_lang", "settings_sub_default_lang", "tr",
        {opt("tr", "Türkçe (Varsayılan)"), opt("en", "English"), opt("de", "Deutsch"), opt("fr", "Français"),
         opt("ar", "العربية"), opt("original", "Orijinal / Sunucu"), opt("off", "Kapalı")});
    add(1, K::Segments, "subtitles.font_size", "settings_sub_font_size", 24,
        {opt(18, "Küçük"), opt(24, "Normal"), opt(30, "Büyük"), opt(36, "Çok Büyük")});
    add(1, K::Segments, "subtitles.color", "settings_sub_color", "#ffffff",
        {opt("#ffffff", "Beyaz"), opt("#facc15", "Sarı"), opt("#f1f5f9", "Camgöbeği"), opt("#4ade80", "Yeşil")});
    add(1, K::Segments, "subtitles.outline", "settings_sub_outline", "thick",
        {opt("thick", "Kalın Kenarlık"), opt("thin", "İnce Kenarlık"), opt("box", "Şeffaf Kutu"), opt("none", "Sade")});
    // Page 2, audio.
    add(2, K::Combo, "audio.default_lang", "settings_audio_default_lang", "original",
        {opt("original", "Orijinal / Yayın Varsayılanı"), opt("tr", "Türkçe"), opt("en", "English"),
         opt("de", "Deutsch"), opt("fr", "Français")});
    add(2, K::Segments, "audio.delay_ms", "settings_audio_delay", 0,
        {opt(-200, "-200 ms"), opt(-100, "-100 ms"), opt(0, "0 ms"), opt(100, "+100 ms"), opt(200, "+200 ms")});
    add(2, K::Switch, "audio.volume_boost", "settings_audio_boost", false);
    // Page 3, player and stream.
    add(3, K::Segments, "player.stream_format", "settings_stream_format", "ts",
        {opt("ts", "MPEG-TS (Düşük Gecikme)"), opt("m3u8", "HLS (Kararlı m3u8)")});
    add(3, K::Segments, "player.buffer_size", "settings_buffer_size", 1000,
        {opt(500, "500 ms"), opt(1000, "1000 ms"), opt(2000, "2000 ms"), opt(5000, "5000 ms")});
    add(3, K::Segments, "player.hw_acceleration", "settings_hw_accel", "auto",
        {opt("auto", "Otomatik (GPU)"), opt("dxva2", GPU_DECODER_LABEL), opt("none", "Devre Dışı (CPU)")});
    add(3, K::Segments, "player.aspect_ratio", "settings_aspect_ratio", "default",
        {opt("default", "Otomatik"), opt("16:9", "16:9"), opt("4:3", "4:3"), opt("21:9", "21:9")});
    // Page 4, playback.
    add(4, K::Switch, "playback_ux.auto_next_episode", "settings_auto_next", true);
    add(4, K::Segments, "playback_ux.hud_timeout", "settings_hud_timeout", 3,
        {opt(2, "2 sn"), opt(3, "3 sn (Önerilen)"), opt(5, "5 sn"), opt(7, "7 sn")});
    add(4, K::Segments, "playback_ux.resume_mode", "settings_resume_mode", "ask",
        {opt("ask", "Her Zaman Sor"), opt("always", "Otomatik Devam Et"), opt("never", "Baştan Başla")});
    return c;
}

}  // namespace

// Built on the first call and constant afterwards, so references and pointers into the table stay
// valid while the program runs.
const QVector<PreferenceControl>& preference_controls() {
    static const QVector<PreferenceControl> controls = build_controls();
    return controls;
}

// Compares the keys one by one, with case. The pointer leads into the shared table, so the caller
// must not delete it, and an unknown key gives nullptr.
const PreferenceControl* preference_control(const QString& key) {
    for (const PreferenceControl& c : preference_controls())
        if (c.key == key) return &c;
    return nullptr;
}

// Integers that fit an int and strings keep their type, and null becomes an invalid variant.
// Whatever is left turns into its JSON text: true becomes "true", and 3000000000, too large for an
// int, becomes a string of digits.
QVariant setting_value_variant(const ordered_json& stored) {
    if (stored.is_number_integer()) {
        const auto v = stored.get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return QVariant(static_cast<int>(v));
    }
    if (stored.is_string()) return QVariant(QString::fromStdString(stored.get_ref<const std::string&>()));
    if (stored.is_null()) return QVariant();
    return QVariant(QString::fromUtf8(dump_json(stored, -1)));
}

// An invalid value and an empty string both give empty text, so a caller that must tell them apart
// has to test isValid first, as matching_option does.
QString setting_value_text(const QVariant& value) {
    if (!value.isValid()) return QString();
    return value.toString();
}

// Stricter than matching_option: the int 24 and the string "24" differ here. The type is compared
// first because QVariant's own == can convert between types, such as int and double. Two invalid
// values count as equal.
bool same_typed_value(const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid()) return false;
    if (!a.isValid()) return true;
    return a.userType() == b.userType() && a == b;
}

// Counterpart of setting_value_variant for option values: 1000 is written as a JSON number and
// "16:9" as a string.
ordered_json option_to_json(const QVariant& value) {
    if (value.userType() == QMetaType::Int) return value.toInt();
    return value.toString().toStdString();
}

// Compares by text so that a number stored as a string still finds its option: both 24 and "24"
// give index 1 for the font size. The first match wins; -1 means that nothing is stored or that no
// option fits.
int matching_option(const SettingOptions& options, const QVariant& current) {
    if (!current.isValid()) return -1;
    const QString text = setting_value_text(current);
    for (int i = 0; i < options.size(); ++i)
        if (setting_value_text(options[i].value) == text) return i;
    return -1;
}

// ---- expiry --------------------------------------------------------------------------------

namespace {

// Accepts the different forms in which a missing expiry arrives: null, false, a zero of any number
// type, and a few words in any letter case. Callers test this before reading a date, since 0 would
// otherwise become a day in 1970.
bool is_no_limit(const ordered_json& raw) {
    if (raw.is_null()) return true;
    if (raw.is_boolean()) return !raw.get<bool>();
    if (raw.is_number()) return raw.get<double>() == 0.0;
    if (raw.is_string()) {
        const QString lower = QString::fromStdString(raw.get_ref<const std::string&>()).toLower();
        return lower.isEmpty() || lower == QLatin1String("null") || lower == QLatin1String("none") ||
               lower == QLatin1String("0") || lower == QLatin1String("unlimited") || lower == QLatin1String("-");
    }
    return raw.empty();  // empty array or object
}

QString text_form(const ordered_json& raw) {
    if (raw.is_string()) return QString::fromStdString(raw.get_ref<const std::string&>());
    if (raw.is_number_integer() || raw.is_number_unsigned()) return QString::fromStdString(raw.dump());
    if (raw.is_number_float()) {
        const double d = raw.get<double>();
        // A whole number held as a float is printed without its fraction: 1735689600.0 becomes
        // "1735689600" and passes the digits-only test in expiry_moment, which "1735689600.0"
        // would not. The 1e18 bound keeps the cast within qint64.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e18)
            return QString::number(static_cast<qint64>(d));
        return QString::fromStdString(raw.dump());
    }
    if (raw.is_boolean()) return raw.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return QString::fromUtf8(dump_json(raw, -1));
}

// Local date and time of a Unix time given as digits; invalid when out of range.
QDateTime from_unix_digits(const QString& digits) {
    bool ok = false;
    // The conversion also fails on a number too long for 64 bits, which then counts as no date.
    qulonglong n = digits.toULongLong(&ok);
    if (!ok) return {};
    // Larger values are taken as milliseconds: 1735689600000 becomes 1735689600. Read as seconds
    // the limit lies in the year 5138, so ordinary expiry times in seconds stay below it.
    if (n > 100000000000ULL) n /= 1000;
    // Years 1 to 9999 only, like any calendar clock would give.
    if (n > 253402300799ULL) return {};
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(n), Qt::LocalTime);
    // Checked again in local time: the last second of 9999 in UTC already falls in the year 10000
    // in zones east of it.
    if (!dt.isValid() || dt.date().year() > 9999) return {};
    return dt;
}

// The layouts of a date text, tried in order; each must match the whole text.
QDateTime parse_date_text(const QString& text) {
    struct Layout {
        const char* pattern;
        int y, m, d, hh, mm, ss;  // capture indices, 0 = absent
    };
    // The numbers after each pattern tell which capture holds the year, month, day, hour, minute
    // and second. Dotted and slashed dates are day first: 03/04/2025 has d = 1, m = 2, y = 3 and
    // means 3 April.
    static const Layout layouts[] = {
        {R"(^(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)", 1, 2, 3, 4, 5, 6},
        {R"(^(\d{4})-(\d{1,2})-(\d{1,2})T(\d{1,2}):(\d{1,2}):(\d{1,2})$)", 1, 2, 3, 4, 5, 6},
        {R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)", 1, 2, 3, 0, 0, 0},
        {R"(^(\d{1,2})\.(\d{1,2})\.(\d{4}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)", 3, 2, 1, 4, 5, 6},
        {R"(^(\d{1,2})\.(\d{1,2})\.(\d{4}) (\d{1,2}):(\d{1,2})$)", 3, 2, 1, 4, 5, 0},
        {R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})$)", 3, 2, 1, 0, 0, 0},
        {R"(^(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)", 3, 2, 1, 4, 5, 6},
        {R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)", 3, 2, 1, 0, 0, 0},
    };
    for (const Layout& l : layouts) {
        const QRegularExpression re(QString::fromLatin1(l.pattern));
        const QRegularExpressionMatch m = re.match(text);
        if (!m.hasMatch()) continue;
        // Index 0 must be caught here because captured(0) is the whole match. An absent part
        // counts as 0, so a date without a clock means midnight at the start of that day.
        auto part = [&m](int i) { return i ? m.captured(i).toInt() : 0; };
        const QDate date(part(l.y), part(l.m), part(l.d));
        const QTime time(part(l.hh), part(l.mm), part(l.ss));
        // The pattern checks only the shape. A text such as 31.02.2025 matches but is no real
        // date, so it is passed over and the result stays invalid.
        if (!date.isValid() || !time.isValid() || date.year() < 1) continue;
        return QDateTime(date, time, Qt::LocalTime);
    }
    return {};
}

// The expiry that |raw| names: invalid for no limit and for a text that
// matches no layout.
QDateTime expiry_moment(const ordered_json& raw) {
    if (is_no_limit(raw)) return {};
    const QString text = text_form(raw).trimmed();
    static const QRegularExpression digits_only(QStringLiteral("^[0-9]+$"));
    QDateTime expiry;
    if (digits_only.match(text).hasMatch()) expiry = from_unix_digits(text);
    // Digits that gave no valid time come through here as well, but each layout needs separators,
    // so they remain without a date.
    if (!expiry.isValid()) expiry = parse_date_text(text);
    return expiry;
}

}  // namespace

// Returns the text, the badge and the badge colour for an expiry value. |now_in| lets the caller
// fix the moment to compare with; an invalid one means the current time.
ExpiryInfo format_expiry_info(const ordered_json& raw, bool is_tr, const QDateTime& now_in) {
    static const QString green = QStringLiteral("#34d399");
    static const QString amber = QStringLiteral("#f59e0b");
    static const QString red = QStringLiteral("#ef4444");
    const QString lang = is_tr ? QStringLiteral("tr") : QStringLiteral("en");
    if (is_no_limit(raw))
        return {lookup_text(lang, QStringLiteral("settings_account_unlimited")),
                is_tr ? QStringLiteral("Süre Kısıtlaması Yok") : QStringLiteral("No Time Limit"), green};
    const QDateTime expiry = expiry_moment(raw);
    // A value that is neither "no limit" nor a readable date is shown as it came, with the active
    // badge.
    if (!expiry.isValid())
        return {text_form(raw).trimmed(),
                is_tr ? QStringLiteral("Aktif Abonelik") : QStringLiteral("Active Subscription"), green};

    const QTime clock = expiry.time();
    // Midnight is treated as a date without a clock and shown as the day alone; seconds are not
    // looked at.
    const QString date_text = expiry.toString(clock.hour() == 0 && clock.minute() == 0 ? QStringLiteral("dd.MM.yyyy")
                                                                                       : QStringLiteral("dd.MM.yyyy HH:mm"));
    const QDateTime now = now_in.isValid() ? now_in : QDateTime::currentDateTime();
    const qint64 remaining_ms = now.msecsTo(expiry);
    // This test must precede the division below, which rounds toward zero: an account that ran out
    // five hours ago would also give 0 days and read as its last day. An expiry at exactly |now|
    // is not yet expired.
    if (remaining_ms < 0) return {date_text, is_tr ? QStringLiteral("Süresi Doldu") : QStringLiteral("Expired"), red};
    // Only full days count, so 47 hours left shows as 1 day and anything under 24 hours goes to
    // the hour branch.
    const qint64 days = remaining_ms / 86400000;
    if (days == 0) {
        // Hours are rounded down but never below 1: 5 h 59 min shows 5, and the final 20 minutes
        // show 1 instead of 0.
        const qint64 hours = std::max<qint64>(1, remaining_ms / 3600000);
        return {date_text,
                is_tr ? QStringLiteral("Son Gün (%1s Kaldı)").arg(hours) : QStringLiteral("Last Day (%1h Left)").arg(hours),
                amber};
    }
    const QString badge = is_tr ? QStringLiteral("%1 Gün Kaldı").arg(days) : QStringLiteral("%1 Days Left").arg(days);
    // Day 15 is still amber; green starts at 16.
    return {date_text, badge, days <= 15 ? amber : green};
}

QString clean_panel_address(const QString& address) {
    QString s = address;
    if (s.startsWith(QLatin1String("http://")))
        s.remove(0, 7);
    else if (s.startsWith(QLatin1String("https://")))
        s.remove(0, 8);
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    if (s.endsWith(QLatin1String(":80")))
        s.chop(3);
    else if (s.endsWith(QLatin1String(":443")))
        s.chop(4);
    return s;
}

bool is_active_status(const QString& status) {
    const QString lower = status.toLower();
    return lower == QLatin1String("active") || lower == QLatin1String("active/active");
}

// The order of the tests is the ranking: banned and disabled win over any date, a past date wins
// over "active", and the cached and unknown cases come last. Moving the active test up would show
// an expired account as good.
AccountStatusLook account_status_look(const ordered_json& user_info, bool is_tr, const QDateTime& now_in) {
    const QString status = account_status_text(user_info).trimmed();
    const QString lower = status.toLower();
    auto look = [is_tr](const char* tr_text, const char* en_text, AccountTone tone) {
        return AccountStatusLook{QString::fromUtf8(is_tr ? tr_text : en_text), tone};
    };
    if (lower == QLatin1String("banned")) return look("Engellendi", "Banned", AccountTone::Bad);
    if (lower == QLatin1String("disabled")) return look("Devre Dışı", "Disabled", AccountTone::Bad);
    // No limit and an unreadable date both leave this invalid, so only the status text decides
    // then.
    const QDateTime expiry = expiry_moment(account_expiry_raw(user_info));
    const QDateTime now = now_in.isValid() ? now_in : QDateTime::currentDateTime();
    // The date decides over a status that still says active.
    if (lower == QLatin1String("expired") || (expiry.isValid() && now.msecsTo(expiry) < 0))
        return look("Süresi Doldu", "Expired", AccountTone::Bad);
    if (is_active_status(lower))
        return {lookup_text(is_tr ? QStringLiteral("tr") : QStringLiteral("en"),
                            QStringLiteral("settings_account_active")),
                AccountTone::Good};
    // The provider client's own statuses while it answers from the offline cache.
    if (lower.startsWith(QLatin1String("active (")) || lower.startsWith(QLatin1String("active(")))
        return look("Aktif (Önbellek)", "Active (Cached)", AccountTone::Warn);
    // Reached only when the account carries a blank status string; a missing one has already been
    // read as "Active".
    if (status.isEmpty()) return look("Bilinmiyor", "Unknown", AccountTone::Warn);
    // A status of the panel's own wording: shown as it is, not as a verdict.
    constexpr int kMax = 28;
    QString shown = status.simplified();
    // The ellipsis takes one of the 28 places: a status of 40 characters is cut to 27 plus "…".
    // Trimming keeps a space from standing before it.
    if (shown.size() > kMax) shown = shown.left(kMax - 1).trimmed() + QStringLiteral("…");
    return {shown, AccountTone::Warn};
}

// A status that is missing or not a string counts as "Active", so account_status_look then lets
// the expiry date decide.
QString account_status_text(const ordered_json& user_info) {
    if (user_info.is_object()) {
        const auto it = user_info.find("status");
        if (it != user_info.end() && it->is_string()) return QString::fromStdString(it->get_ref<const std::string&>());
    }
    return QStringLiteral("Active");
}

// A missing field comes back as JSON null, which is_no_limit reads as no expiry. The result is a
// copy and does not depend on |user_info| staying alive.
ordered_json account_expiry_raw(const ordered_json& user_info) {
    if (!user_info.is_object()) return nullptr;
    const auto it = user_info.find("exp_date");
    return it == user_info.end() ? ordered_json() : *it;
}

// The number 2 and the string "2" give the same text; a missing or null value is shown as one
// connection.
QString account_connections_text(const ordered_json& user_info) {
    if (user_info.is_object()) {
        const auto it = user_info.find("max_connections");
        if (it != user_info.end() && !it->is_null()) return text_form(*it);
    }
    return QStringLiteral("1");
}

// ---- image cache ----------------------------------------------------------------------------

QString format_cache_size(qint64 bytes) {
    if (bytes < 0) bytes = 0;
    // The unit changes at 1048576 bytes: 1536 gives "1.5 KB", and one byte below the limit still
    // rounds to "1024.0 KB".
    if (bytes < 1048576) return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString measure_cache_folder(const QString& folder) {
    try {
        qint64 total = 0;
        if (QFileInfo(folder).isDir()) {
            // The filter is the same as in clear_cache_folder, so that the size shown covers the
            // files that clearing would try to delete. Hidden files count, symbolic links do not;
            // change both together.
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                // A file can vanish between the listing and this check, for example while the
                // cache is being cleared; it then adds nothing.
                if (info.exists()) total += std::max<qint64>(0, info.size());
            }
        }
        return format_cache_size(total);
    } catch (...) {
        return QStringLiteral("0.0 MB");
    }
}

// Deletes the files at every depth but leaves the folders themselves. The result counts only
// successful removals: a file that cannot be deleted is passed over and the loop goes on. A
// missing folder gives 0.
int clear_cache_folder(const QString& folder) {
    int removed = 0;
    if (!QFileInfo(folder).isDir()) return 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // next() has to come first, since fileInfo() describes the entry the iterator has just
        // moved to.
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && QFile::remove(path)) ++removed;
    }
    return removed;
}

QString image_cache_folder() { return QDir(get_user_data_dir()).filePath(QStringLiteral("image_cache")); }

// |size| is finished text such as "1.5 MB"; it fills the translation's argument named size.
QString cache_size_text(const QString& size) {
    QVariantMap args;
    args.insert(QStringLiteral("size"), size);
    return t(QStringLiteral("settings_cache_size"), args);
}

}  // namespace orvu
