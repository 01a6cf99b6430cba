// The home page's text and number functions and the film filter.
#include "catalogue/home_rules.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace orvu;
using namespace orvu::home;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
ordered_json j(const char* text) { return ordered_json::parse(text); }

}  // namespace

TEST(HomeRules, NormTrFoldsTurkishLetters) {
    // Both the dotted capital İ and the dotless ı have to end as a plain i. Ordinary lowercasing
    // turns İ into an i with a combining dot, which would not match.
    EXPECT_EQ(_norm_tr(u("İSTANBUL Işık ğüşöç")), u("istanbul isik gusoc"));
    EXPECT_EQ(_norm_tr(ordered_json()), QString());
    // Numbers are read as their text, while the null above gives an empty string.
    EXPECT_EQ(_norm_tr(ordered_json(42)), u("42"));
    EXPECT_EQ(_norm_tr(u("YETİŞKİN")), u("yetiskin"));
}

TEST(HomeRules, ToIntReadsDecimalsAndFallsBack) {
    struct Case {
        ordered_json value;
        qint64 expected;
    } cases[] = {
        {ordered_json(" 42 "), 42}, {ordered_json("-7.9"), -7}, {ordered_json("1e3"), 1000},
        {ordered_json("+5"), 5},    {ordered_json(3.99), 3},    {ordered_json("abc"), -1},
        {ordered_json(), -1},       {ordered_json("inf"), -1},  {ordered_json("nan"), -1},
        {ordered_json(""), -1},     {ordered_json(true), -1},   {ordered_json("1700000000"), 1700000000},
        {ordered_json("0x10"), -1},
    };
    // The fallback is -1 here so that a failed reading differs from a real 0. Fractions are cut
    // towards zero: -7.9 gives -7 and 3.99 gives 3. Exponents are read, but hexadecimal, "inf",
    // "nan" and booleans give the fallback.
    for (const Case& c : cases) EXPECT_EQ(_to_int(c.value, -1), c.expected) << c.value.dump();
}

// Dates as panels send them: epoch seconds as a number or a text, or a date
// text with or without a time (local time).
TEST(HomeRules, DateSecsReadsNumbersAndDateTexts) {
    // Date texts count as local time, so the expected seconds are computed in the zone of the
    // machine that runs the test.
    auto local = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
    };
    struct Case {
        const char* name;
        ordered_json value;
        qint64 expected;
    } cases[] = {
        {"number", 1765707720, 1765707720},
        {"number as text", "1765707720", 1765707720},
        {"number as text with blanks", " 1765707720 ", 1765707720},
        {"float", 1765707720.7, 1765707720},
        {"date", "2026-12-14", local(2026, 12, 14)},
        {"date and time", "2026-12-14 10:22:00", local(2026, 12, 14, 10, 22, 0)},
        {"date and minutes", "2026-12-14 10:22", local(2026, 12, 14, 10, 22, 0)},
        {"ISO form", "2026-12-14T10:22:05", local(2026, 12, 14, 10, 22, 5)},
        {"one-digit month and day", "2026-3-5", local(2026, 3, 5)},
        {"date with blanks", "  2026-12-14  ", local(2026, 12, 14)},
        {"no such day", "2026-02-30", 0},
        {"no such hour", "2026-12-14 25:00:00", 0},
        {"other date order", "14.12.2026", 0},
        {"bogus", "yesterday", 0},
        {"empty", "", 0},
        {"null", nullptr, 0},
        {"negative", -5, 0},
        {"before 1970", "1969-12-31", 0},
        {"zero", "0", 0},
        {"overflowing", "1e400", 0},
        {"boolean", true, 0},
    };
    // 0 stands for "no date" and covers impossible days and hours, other date orders, negative
    // numbers and days before 1970. 1e400 is beyond the range of a double and has to end as 0 too.
    // A fraction is dropped: 1765707720.7 gives 1765707720.
    for (const Case& c : cases) EXPECT_EQ(_date_secs(c.value), c.expected) << c.name;
    // Date texts and numbers sort together.
    EXPECT_GT(_date_secs(ordered_json("2026-12-14")), _date_secs(ordered_json(local(2026, 12, 13, 23, 59))));
}

TEST(HomeRules, FmtDate) {
    // Noon keeps the day fixed even if the local clock is shifted by an hour.
    const qint64 t = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch();
    EXPECT_EQ(_fmt_date(t), u("05.03.2024"));
    EXPECT_EQ(_fmt_date(0), QString());
    EXPECT_EQ(_fmt_date(-5), QString());
    // This many seconds would overflow a qint64 once multiplied into milliseconds, so the result
    // has to be empty rather than some wrapped date.
    EXPECT_EQ(_fmt_date(std::numeric_limits<qint64>::max()), QString());
}

TEST(HomeRules, FirstSkipsPlaceholders) {
    // Placeholders are recognised after trimming and in upper or lower case, so " None " and
    // "NULL" are both passed over. The value found is trimmed as well.
    EXPECT_EQ(_first({ordered_json("0"), ordered_json("0.0"), ordered_json("NULL"), ordered_json(" None "),
                      ordered_json(""), ordered_json(), ordered_json(" ok ")}),
              u("ok"));
    // A list counts as a row of candidates: its null and empty entries are skipped and its first
    // usable one is taken.
    EXPECT_EQ(_first({j(R"([null, "", "first", "second"])")}), u("first"));
    EXPECT_EQ(_first({j("[]"), ordered_json(7)}), u("7"));
    // The number 0 is a placeholder just like the text "0"; when nothing usable is left the result
    // is empty.
    EXPECT_EQ(_first({ordered_json(0), ordered_json()}), QString());
}

TEST(HomeRules, YearAndTitle) {
    // The date text goes before the name.
    EXPECT_EQ(_year_of(u("Film"), u(" 2019-05-01")), u("2019"));
    // "20x" holds no year, so the one in brackets in the name is used.
    EXPECT_EQ(_year_of(u("Film (2006) HD"), u("20x")), u("2006"));
    // A bare number in the name is not taken for a year; only the bracketed form above is.
    EXPECT_EQ(_year_of(u("Film 2006"), QString()), QString());
    EXPECT_EQ(_title_with_year(u("Inception"), u("2010")), u("Inception (2010)"));
    // The name already ends with the year, so it is not added again, but the run of blanks is
    // still reduced to one.
    EXPECT_EQ(_title_with_year(u("Dune   2021"), u("2021")), u("Dune 2021"));
    EXPECT_EQ(_title_with_year(u("Dune"), u("")), u("Dune"));
}

TEST(HomeRules, ExtractQuality) {
    struct Case {
        const char* name;
        const char* quality;
    } cases[] = {
        {"Film 2160p", "4K UHD"},     {"Film UHD", "4K UHD"},          {"Film 4K", "4K UHD"},
        {"Film FULL HD", "1080p FHD"}, {"Film 1080", "1080p FHD"},     {"Film [HD]", "720p HD"},
        {"HD Film", "720p HD"},       {"Film 720", "720p HD"},         {"Film", "1080p FHD"},
        {"Film hd", "720p HD"},
    };
    // The more specific marks have to be tried before plain HD: "UHD" and "FULL HD" both contain
    // it and would otherwise end as 720p. A name without a mark gets 1080p FHD, so that result
    // alone does not prove that the name had one.
    for (const Case& c : cases) EXPECT_EQ(_extract_quality(u(c.name)), u(c.quality)) << c.name;
}

TEST(HomeRules, CleanGenre) {
    // "null" is dropped before the limit of three is applied, so Komedi still fits and only
    // Gerilim falls off.
    EXPECT_EQ(_clean_genre(u("Aksiyon, null / Dram; Komedi,Gerilim")), u("Aksiyon • Dram • Komedi"));
    EXPECT_EQ(_clean_genre(u(" , none")), QString());
}

TEST(HomeRules, FmtDuration) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"01:52:03", "1sa 52dk"}, {"6720", "1sa 52dk"}, {"95", "1sa 35dk"}, {"45", "45dk"},
        {"399", "6sa 39dk"},      {"400", "6dk"},       {"1:30", "1dk"},    {"0", ""},
        {"00:00:00", ""},         {"90 min", "90 min"}, {"", ""},           {"00:00:20", "1dk"},
        {"a:b", "a:b"},           {"02:05:00", "2sa 05dk"},
    };
    // A plain number is minutes up to 399 and seconds from 400: 399 gives 6 hours 39 minutes,
    // while 400 seconds give 6 minutes. With one colon the parts are minutes and seconds, so
    // "1:30" gives 1 minute. 20 seconds still count as 1 minute, but zero gives an empty text.
    // Texts that cannot be read, such as "90 min", come back unchanged.
    for (const Case& c : cases) EXPECT_EQ(_fmt_duration(u(c.in)), u(c.out)) << c.in;
}

TEST(HomeRules, BaseNameAndSplitNames) {
    // The bracketed year goes, blanks inside the brackets included, so a film and a series of the
    // same name share one base name.
    EXPECT_EQ(base_name(u("Kurtlar Vadisi ( 2006 )")), u("kurtlar vadisi"));
    EXPECT_EQ(base_name(u("The Office: US!")), u("the office us"));
    // The second argument is the limit. The repeated "aksiyon" differs only in case and is
    // dropped.
    EXPECT_EQ(_split_names(ordered_json("Aksiyon, Gerilim / Macera, aksiyon"), 3),
              (QStringList{u("Aksiyon"), u("Gerilim"), u("Macera")}));
    // The bullet is more than one byte in UTF-8, so the splitting has to work on decoded text, not
    // on single bytes.
    EXPECT_EQ(_split_names(ordered_json(u("A • B | null ; None").toStdString()), 5), (QStringList{u("A"), u("B")}));
    // In a list each entry is a name; empty, null and "N/A" entries are skipped, and "x" repeats
    // "X".
    EXPECT_EQ(_split_names(j(R"(["X", "", null, "x", "N/A", "Y"])"), 5), (QStringList{u("X"), u("Y")}));
}

TEST(HomeRules, AdultCategoryNames) {
    // The spellings with ş and İ have to match in both cases, which needs the Turkish letters
    // folded first.
    for (const char* name : {"XXX Filmler", "Yetişkin", "YETİŞKİN +18", "Erotik", "nsfw"})
        EXPECT_TRUE(is_adult_category_name(u(name))) << name;
    for (const char* name : {"", "Aksiyon", "Belgesel"}) EXPECT_FALSE(is_adult_category_name(u(name))) << name;
}

TEST(HomeRules, SeriesLikeCategories) {
    const ordered_json cats = j(R"([
        {"category_id": "1", "category_name": "Yerli Diziler"},
        {"category_id": 2, "category_name": "Aksiyon"},
        {"category_id": "3", "category_name": "TV Shows"},
        {"category_id": "4", "category_name": "Season Pass"},
        {"category_id": "", "category_name": "Diziler"},
        {"category_id": "5", "category_name": "Bölümler"},
        {"category_id": "6", "category_name": "Seriously Funny"},
        "not a map"])");
    // The result is keyed by the id as text. The entry with an empty id cannot be looked up and is
    // left out even though its name fits. "Seriously Funny" shows that the start of a word is not
    // enough.
    const QHash<QString, QString> like = series_like_vod_categories(cats);
    EXPECT_TRUE(like.contains(u("1")));
    EXPECT_FALSE(like.contains(u("2")));
    EXPECT_TRUE(like.contains(u("3")));
    EXPECT_TRUE(like.contains(u("4")));
    EXPECT_TRUE(like.contains(u("5")));
    EXPECT_FALSE(like.contains(u("6")));
    // The size shows that neither the empty id nor the entry that is not a map was added.
    EXPECT_EQ(like.size(), 4);
}

TEST(HomeRules, VodExclusionReasons) {
    // The key is a text, while the record that should match it sends category_id as the number 9.
    const QHash<QString, QString> like{{u("9"), u("Diziler")}};
    // The names are given in the form base_name produces: lower case, without punctuation.
    const SeriesNameIndex names(QStringList{u("kurtlar vadisi"), u("the office us")});
    struct Case {
        const char* record;
        // An empty reason means that the film stays in the list.
        const char* reason;
    } cases[] = {
        {R"({"name": "Film", "stream_type": "series"})", "stream_type"},
        {R"({"name": "Film", "stream_type": " Movie "})", ""},
        {R"({"name": "Film", "type": "Episode"})", "type"},
        {R"({"name": "Film", "series_id": 12})", "series_id"},
        {R"({"name": "Film", "series_id": "0"})", ""},
        {R"({"name": "Film", "series_id": false})", ""},
        {R"({"name": "Film", "episode_num": "0"})", ""},
        {R"({"name": "Film", "seasons": [1]})", "seasons"},
        {R"({"name": "Film", "seasons": [], "episode": 3})", "episode"},
        {R"({"name": "Film", "category_id": 9})", "kategori"},
        {R"({"name": "Kurtlar Vadisi 3. Bölüm"})", "ad_kalibi"},
        {R"({"name": "Dizi S01E05"})", "ad_kalibi"},
        {R"({"name": "Dizi s1 e5"})", "ad_kalibi"},
        {R"({"name": "Dizi 2. Sezon"})", "ad_kalibi"},
        {R"({"name": "Dizi Sezon 2"})", "ad_kalibi"},
        {R"({"name": "Show season 1 - ep 2"})", "ad_kalibi"},
        {R"({"name": "Kurtlar Vadisi"})", "dizi_adi"},
        {R"J({"name": "Kurtlar Vadisi (2006)"})J", ""},
        {R"({"name": "The Office"})", "dizi_adi"},
        {R"({"name": "Up"})", ""},
        {R"({"name": "Sezonluk"})", ""},
    };
    // A field excludes only when it holds something: "0", false and an empty list do not, so the
    // row with empty seasons goes on to "episode". "Kurtlar Vadisi" is dropped as a series name,
    // but with "(2006)" behind it the film is kept. "The Office" also matches the longer "the
    // office us". "Sezonluk" stays because "Sezon" has to be a word of its own.
    for (const Case& c : cases)
        EXPECT_EQ(vod_exclusion_reason(j(c.record), like, names), u(c.reason)) << c.record;
    // Without series names no name cross-check happens.
    EXPECT_EQ(vod_exclusion_reason(j(R"({"name": "Kurtlar Vadisi"})"), like, SeriesNameIndex()), QString());
    // Two characters never match a series name.
    EXPECT_EQ(vod_exclusion_reason(j(R"({"name": "Up"})"), {}, SeriesNameIndex(QStringList{u("up")})), QString());
    // A non-map record passes (nothing to exclude it by).
    EXPECT_EQ(vod_exclusion_reason(ordered_json(5), like, names), QString());
}
