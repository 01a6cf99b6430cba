// Rules of the settings window that need no widgets: expiry texts, the
// account header's address and status, the cache size texts and the folder
// walk, and typed option values.
#include "settings/settings_logic.h"

#include "support/temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// A fixed clock passed to the functions under test, so the days left do not depend on when the
// tests run. It is noon local time, which explains the half days in the tables below.
const QDateTime NOW(QDate(2026, 3, 10), QTime(12, 0, 0), Qt::LocalTime);

// Counts from the fixed clock and not the real one; a negative delta gives a moment in the past.
qint64 secs_from_now(qint64 delta) { return NOW.toSecsSinceEpoch() + delta; }

// Creates the parent folders first, so a nested path can be passed directly. It returns false when
// the file cannot be opened or fewer bytes are written; the file is closed on return, so its size
// can be measured right after.
bool write_bytes(const QString& path, int size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(QByteArray(size, 'x')) == size;
}

}  // namespace

TEST(ExpiryInfo, NoLimitValues) {
    // Null, empty text, zero as integer, float and digit, false, a dash and several words all mean
    // no limit. The words appear in mixed case because case must not matter.
    const ordered_json values[] = {nullptr, "", 0, 0.0, false, "UNLIMITED", "Null", "none", "-", "0", "unlimited"};
    for (const ordered_json& v : values) {
        // ExpiryInfo is compared as a whole: text, badge and colour. The colour is the same in
        // both languages.
        EXPECT_EQ(format_expiry_info(v, true, NOW),
                  (ExpiryInfo{QStringLiteral("Sınırsız"), QStringLiteral("Süre Kısıtlaması Yok"), QStringLiteral("#34d399")}))
            << v.dump();
        EXPECT_EQ(format_expiry_info(v, false, NOW),
                  (ExpiryInfo{QStringLiteral("Unlimited"), QStringLiteral("No Time Limit"), QStringLiteral("#34d399")}))
            << v.dump();
    }
}

TEST(ExpiryInfo, Table) {
    const QString amber = QStringLiteral("#f59e0b"), green = QStringLiteral("#34d399"), red = QStringLiteral("#ef4444");
    // Builds the expected date text for an instant in local time, leaving the time out at
    // midnight. A fixed text could be an hour off on a machine whose zone changes its clocks
    // between the fixed clock and that instant.
    auto date_of = [](qint64 secs) {
        const QDateTime dt = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
        return dt.toString(dt.time().hour() == 0 && dt.time().minute() == 0 ? QStringLiteral("dd.MM.yyyy")
                                                                             : QStringLiteral("dd.MM.yyyy HH:mm"));
    };
    struct Case {
        ordered_json raw;
        bool tr;
        ExpiryInfo want;
    };
    // Less than a day left is given in hours, and never as zero: 30 minutes shows as 1 hour, 20
    // hours as 20.
    const qint64 in_30_min = secs_from_now(30 * 60);
    const qint64 in_20_h = secs_from_now(20 * 3600);
    // Days are rounded down, so 15 days and 5 hours still count as 15. This is the last amber
    // value; 16 days is the first green one.
    const qint64 in_15_d = secs_from_now(15 * 86400 + 5 * 3600);
    const qint64 in_16_d = secs_from_now(16 * 86400);
    // One second is enough to count as expired.
    const qint64 ago_1_s = secs_from_now(-1);
    // From the fixed noon, 1 April at midnight is 21.5 days away and gives 21, and 20 March at
    // midnight is 9.5 days away and gives 9, while 18:45 that day gives 10. "1.3.2026" is accepted
    // without leading zeros but shown with them. 30 February does not exist, and the 23 digits fit
    // no 64-bit number, so both are shown unchanged with the active badge.
    const Case cases[] = {
        // Unix seconds, as a number and as digits; milliseconds give the same instant.
        {in_30_min, true, {date_of(in_30_min), QStringLiteral("Son Gün (1s Kaldı)"), amber}},
        {std::to_string(in_20_h), true, {date_of(in_20_h), QStringLiteral("Son Gün (20s Kaldı)"), amber}},
        {std::to_string(in_20_h * 1000 + 999), true, {date_of(in_20_h), QStringLiteral("Son Gün (20s Kaldı)"), amber}},
        {in_20_h, false, {date_of(in_20_h), QStringLiteral("Last Day (20h Left)"), amber}},
        {in_15_d, true, {date_of(in_15_d), QStringLiteral("15 Gün Kaldı"), amber}},
        {in_16_d, true, {date_of(in_16_d), QStringLiteral("16 Gün Kaldı"), green}},
        {in_16_d * 1000, false, {date_of(in_16_d), QStringLiteral("16 Days Left"), green}},
        {ago_1_s, true, {date_of(ago_1_s), QStringLiteral("Süresi Doldu"), red}},
        {ago_1_s, false, {date_of(ago_1_s), QStringLiteral("Expired"), red}},
        // Date texts: midnight shows the date alone.
        {"2026-04-01", true, {QStringLiteral("01.04.2026"), QStringLiteral("21 Gün Kaldı"), green}},
        {" 2026-04-01 10:30:00 ", true, {QStringLiteral("01.04.2026 10:30"), QStringLiteral("21 Gün Kaldı"), green}},
        {"2026-03-20T00:00:00", true, {QStringLiteral("20.03.2026"), QStringLiteral("9 Gün Kaldı"), amber}},
        {"20.03.2026 18:45:10", true, {QStringLiteral("20.03.2026 18:45"), QStringLiteral("10 Gün Kaldı"), amber}},
        {"20.03.2026 18:45", false, {QStringLiteral("20.03.2026 18:45"), QStringLiteral("10 Days Left"), amber}},
        {"1.3.2026", true, {QStringLiteral("01.03.2026"), QStringLiteral("Süresi Doldu"), red}},
        {"20/03/2026 00:00:00", true, {QStringLiteral("20.03.2026"), QStringLiteral("9 Gün Kaldı"), amber}},
        {"20/03/2026", true, {QStringLiteral("20.03.2026"), QStringLiteral("9 Gün Kaldı"), amber}},
        // Matches no layout: shown as it came.
        {"20/03/2026 18:45", true, {QStringLiteral("20/03/2026 18:45"), QStringLiteral("Aktif Abonelik"), green}},
        {"next year", false, {QStringLiteral("next year"), QStringLiteral("Active Subscription"), green}},
        {"2026-02-30", true, {QStringLiteral("2026-02-30"), QStringLiteral("Aktif Abonelik"), green}},
        {"99999999999999999999999", true, {QStringLiteral("99999999999999999999999"), QStringLiteral("Aktif Abonelik"), green}},
    };
    // The raw value is streamed because the rows have no names; it identifies the failing one.
    for (const Case& c : cases) EXPECT_EQ(format_expiry_info(c.raw, c.tr, NOW), c.want) << c.raw.dump();
}

TEST(ExpiryInfo, ExactlyTheLimitIsSeconds) {
    // 100000000000 s lies in the year 5138; read as milliseconds it would be 1973.
    const ExpiryInfo info = format_expiry_info(100000000000LL, true, NOW);
    // The text may end with the year or go on with a time, depending on the local time of that
    // instant, so both forms are accepted.
    EXPECT_TRUE(info.date_text.endsWith(QStringLiteral("5138")) || info.date_text.contains(QStringLiteral(".5138 ")))
        << info.date_text.toStdString();
    EXPECT_EQ(info.color, QStringLiteral("#34d399"));
    // One more than the limit is read as milliseconds: 100000000001 ms is about 100000000 s after
    // 1970, in March 1973, and so long expired.
    const ExpiryInfo ms = format_expiry_info(100000000001LL, true, NOW);
    EXPECT_TRUE(ms.date_text.contains(QStringLiteral("1973"))) << ms.date_text.toStdString();
    EXPECT_EQ(ms.badge_text, QStringLiteral("Süresi Doldu"));
}

TEST(ExpiryInfo, SecondsAndMillisecondsGiveTheSameDate) {
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so the instant has a part in every unit.
    // The seconds go in as a number and the milliseconds as digits, which covers both input types
    // too.
    const qint64 secs = secs_from_now(40 * 86400 + 3723);
    EXPECT_EQ(format_expiry_info(secs, true, NOW), format_expiry_info(std::to_string(secs * 1000), true, NOW));
}

TEST(AccountTexts, PanelAddressInTheHeader) {
    // The scheme, the trailing slashes and the ports 80 and 443 are dropped, while another port
    // such as 8080 stays because it is needed to reach the panel. An address without a scheme is
    // treated the same way, a bare scheme leaves nothing, and the placeholder "-" passes through.
    const std::pair<const char*, const char*> cases[] = {
        {"https://panel.example.com:443/", "panel.example.com"},
        {"http://panel.example.com:80", "panel.example.com"},
        {"http://panel.example.com:8080//", "panel.example.com:8080"},
        {"panel.example.com:443", "panel.example.com"},
        {"https://", ""},
        {"-", "-"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(clean_panel_address(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(AccountTexts, ActiveStatusAndFallbacks) {
    EXPECT_TRUE(is_active_status(QStringLiteral("Active")));
    EXPECT_TRUE(is_active_status(QStringLiteral("ACTIVE/ACTIVE")));
    EXPECT_FALSE(is_active_status(QStringLiteral("Expired")));
    // A text that merely starts with "Active" is not enough, so a cached account does not count as
    // active.
    EXPECT_FALSE(is_active_status(QStringLiteral("Active (Offline Cache)")));
    EXPECT_EQ(account_status_text(ordered_json::object()), QStringLiteral("Active"));
    // A status that is not text is treated like a missing one, not turned into "3".
    EXPECT_EQ(account_status_text({{"status", 3}}), QStringLiteral("Active"));
    EXPECT_EQ(account_connections_text(ordered_json::object()), QStringLiteral("1"));
    // The connection limit is accepted as a number or as text; only a missing one falls back to
    // "1".
    EXPECT_EQ(account_connections_text({{"max_connections", 3}}), QStringLiteral("3"));
    EXPECT_EQ(account_connections_text({{"max_connections", "2"}}), QStringLiteral("2"));
}

TEST(CacheTexts, SizeText) {
    // The unit changes at exactly 1048576 bytes. One byte less is still in KB and rounds up to
    // "1024.0 KB"; 5767168 is 5.5 times 1048576. A negative size is shown as zero.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0.0 KB"},       {1536, "1.5 KB"},        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"}, {5767168, "5.5 MB"},     {-5, "0.0 KB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_cache_size(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(CacheFolder, MeasuresAndEmptiesTheWholeTree) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("image_cache"));
    // The folder has not been created yet, and measuring it must give zero rather than fail.
    EXPECT_EQ(measure_cache_folder(folder), QStringLiteral("0.0 KB"));  // missing
    ASSERT_TRUE(write_bytes(folder + QStringLiteral("/a.png"), 1024));
    ASSERT_TRUE(write_bytes(folder + QStringLiteral("/sub/deeper/b.jpg"), 2048));
    // A link to a file outside is neither counted nor followed when emptying.
    const QString outside = root.filePath(QStringLiteral("outside.bin"));
    ASSERT_TRUE(write_bytes(outside, 4096));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.png")));
    // 1024 and 2048 bytes make 3072, or 3.0 KB. Had the link been followed, the 4096 bytes behind
    // it would have made 7.0 KB.
    EXPECT_EQ(measure_cache_folder(folder), QStringLiteral("3.0 KB"));

    // The result counts the two regular files, the nested one included. The folders themselves
    // stay, as the next check shows.
    EXPECT_EQ(clear_cache_folder(folder), 2);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/sub/deeper")).isDir());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.png")));
    // The size is checked and not just the existence, so emptying the target through the link
    // would be noticed too.
    EXPECT_EQ(QFileInfo(outside).size(), 4096);
    EXPECT_EQ(measure_cache_folder(folder), QStringLiteral("0.0 KB"));
}

TEST(CacheFolder, LivesInTheDataDirectory) {
    // Must stay alive while the folder is asked for, because the expected path is built from its
    // directory.
    orvu::test::ScopedAppDir app;
    EXPECT_EQ(image_cache_folder(), QDir(app.path()).filePath(QStringLiteral("image_cache")));
}

TEST(OptionValues, TypedComparisonAndTextMatch) {
    // same_typed_value is the strict comparison: the number 24 and the text "24" differ, and an
    // empty variant equals neither.
    EXPECT_FALSE(same_typed_value(QVariant(24), QVariant(QStringLiteral("24"))));
    EXPECT_TRUE(same_typed_value(QVariant(24), QVariant(24)));
    EXPECT_FALSE(same_typed_value(QVariant(), QVariant(24)));
    // Copied out of the table so the lines below can use it; the size 24 is at index 1.
    const SettingOptions sizes = preference_control(QStringLiteral("subtitles.font_size"))->options;
    EXPECT_EQ(matching_option(sizes, QVariant(24)), 1);
    // The looser rule: the text "24" finds the option that holds the number 24. This is what lets
    // a size stored as text still highlight its button.
    EXPECT_EQ(matching_option(sizes, QVariant(QStringLiteral("24"))), 1);
    EXPECT_EQ(matching_option(sizes, QVariant(25)), -1);
    // An empty variant matches nothing, just like the unknown size 25, so -1 covers both.
    EXPECT_EQ(matching_option(sizes, QVariant()), -1);
    // JSON to variant and back must keep the type, or a control would store a number as text. The
    // last two checks cover the way back.
    EXPECT_EQ(setting_value_variant(ordered_json(30)).userType(), QMetaType::Int);
    EXPECT_EQ(setting_value_variant(ordered_json("30")).userType(), QMetaType::QString);
    EXPECT_EQ(option_to_json(QVariant(30)), ordered_json(30));
    EXPECT_EQ(option_to_json(QVariant(QStringLiteral("box"))), ordered_json("box"));
}

// The account badge over statuses × expiry dates, in both languages: a
// passed date says expired whatever the status says; a status other than
// Active is said in the interface's language and colour.
TEST(AccountStatusBadge, StatusesByDates) {
    test::ScopedAppDir dir;
    using T = AccountTone;
    // As text, the way the expiry tile's table also takes them; the date table below turns the
    // past one into a number again for its own row.
    const std::string future = std::to_string(secs_from_now(40 * 86400));
    const std::string past = std::to_string(secs_from_now(-1));
    // The texts and the tone hold while the date has not passed. Rows cover case, surrounding and
    // doubled spaces, and a status that is not text; the long unknown one is cut to 27 characters
    // and an ellipsis.
    struct Status {
        const char* name;
        ordered_json value;  // null: no status key
        const char* tr;      // the badge while the date has not passed
        const char* en;
        T tone;
        bool banned_or_disabled;  // wins over a passed date
    } statuses[] = {
        {"Active", "Active", "Aktif / Geçerli", "Active / Valid", T::Good, false},
        {"ACTIVE/ACTIVE", "ACTIVE/ACTIVE", "Aktif / Geçerli", "Active / Valid", T::Good, false},
        {"absent", nullptr, "Aktif / Geçerli", "Active / Valid", T::Good, false},
        {"not text", 7, "Aktif / Geçerli", "Active / Valid", T::Good, false},
        {"Expired", "Expired", "Süresi Doldu", "Expired", T::Bad, false},
        {"expired", " expired ", "Süresi Doldu", "Expired", T::Bad, false},
        {"Banned", "Banned", "Engellendi", "Banned", T::Bad, true},
        {"Disabled", "Disabled", "Devre Dışı", "Disabled", T::Bad, true},
        {"DISABLED", "DISABLED", "Devre Dışı", "Disabled", T::Bad, true},
        {"empty", "", "Bilinmiyor", "Unknown", T::Warn, false},
        {"unknown text", "Trial  Period", "Trial Period", "Trial Period", T::Warn, false},
        {"long unknown text", "Waiting for the reseller to approve", "Waiting for the reseller to…",
         "Waiting for the reseller to…", T::Warn, false},
        {"offline fallback", "Active (Çevrimdışı Önbellek)", "Aktif (Önbellek)", "Active (Cached)", T::Warn, false},
        {"banned fallback", "Active (IP Engelli / Yerel Önbellek)", "Aktif (Önbellek)", "Active (Cached)", T::Warn,
         false},
    };
    // The flag is written by hand and not computed, so the table stays independent of the code
    // under test. "2026-03-09" is the day before the fixed clock; "soon" cannot be read as a date
    // and therefore counts as not passed.
    struct Date {
        const char* name;
        ordered_json value;  // null: no exp_date key
        bool passed;
    } dates[] = {
        {"absent", nullptr, false},       {"unlimited", "unlimited", false}, {"40 days ahead", future, false},
        {"a second ago", past, true},     {"a second ago, number", std::stoll(past), true},
        {"date text passed", "2026-03-09", true}, {"date text ahead", "2026-12-14 10:22:00", false},
        {"unreadable", "soon", false},
    };
    // Every status meets every date: 14 by 8 rows in two languages, 224 looks in all.
    for (const Status& st : statuses) {
        for (const Date& dt : dates) {
            // Adds both row names to each failure message in this scope, for example "Banned / a
            // second ago".
            SCOPED_TRACE(std::string(st.name) + " / " + dt.name);
            ordered_json info = ordered_json::object();
            // A null in the table means that the key is left out altogether, which is not the same
            // as passing an empty text.
            if (!st.value.is_null()) info["status"] = st.value;
            if (!dt.value.is_null()) info["exp_date"] = dt.value;
            // With a date one second ago, "Active" turns into expired with the Bad tone, while
            // "Banned" keeps its own text. A status of "Expired" reads as expired even with a date
            // 40 days ahead, because that comes from its own row.
            const bool expired = dt.passed && !st.banned_or_disabled;
            for (const bool tr : {true, false}) {
                const AccountStatusLook got = account_status_look(info, tr, NOW);
                const char* want = expired ? (tr ? "Süresi Doldu" : "Expired") : (tr ? st.tr : st.en);
                EXPECT_EQ(got.text, QString::fromUtf8(want)) << (tr ? "tr" : "en");
                EXPECT_EQ(got.tone, expired ? T::Bad : st.tone) << (tr ? "tr" : "en");
            }
        }
    }
    // The expiry tile agrees with the badge on a passed date.
    EXPECT_EQ(format_expiry_info(past, true, NOW).badge_text, QStringLiteral("Süresi Doldu"));
}

// The GPU decoder choice keeps its stored value "dxva2" and is named after
// the decoder it gives on this platform (VA-API; DirectX on Windows).
TEST(PreferenceControls, TheGpuDecoderChoiceNamesThisPlatformsDecoder) {
    const PreferenceControl* hw = preference_control(QStringLiteral("player.hw_acceleration"));
    // Stops the test here, since the loop below goes through the pointer.
    ASSERT_NE(hw, nullptr);
    QStringList values, labels;
    for (const SettingOption& o : hw->options) {
        values << o.value.toString();
        labels << o.label;
    }
    // Both lists are compared whole, so the number of choices and their order are fixed as well;
    // the label at index 1 belongs to the stored value "dxva2".
    EXPECT_EQ(values, (QStringList{"auto", "dxva2", "none"}));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Otomatik (GPU)"), QStringLiteral("VA-API"),
                                   QStringLiteral("Devre Dışı (CPU)")}));
}
