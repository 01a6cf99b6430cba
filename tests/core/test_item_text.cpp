#include "core/item_text.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace orvu;

namespace {

ordered_json J(const char* s) { return ordered_json(std::string(s)); }
QString Q(const char* s) { return QString::fromUtf8(s); }

QString proxied(const char* tmdb_path) {
    return _image_proxy_url(QLatin1String(TMDB_IMAGE_BASE) + QString::fromUtf8(tmdb_path));
}

}  // namespace

TEST(ItemText, SanitizeText) {
    struct Case { ordered_json in; const char* out; };
    const Case cases[] = {
        {J("NULL"), ""}, {J(" none "), ""}, {J("False"), ""}, {nullptr, ""}, {J("   "), ""},
        {0, "0"}, {7.5, "7.5"}, {J("  Dram "), "Dram"}, {J("nullable"), "nullable"}, {true, "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(_sanitize_text(c.in), Q(c.out)) << c.in.dump();
}

TEST(ItemText, FirstTextJoinsListsAndFallsBack) {
    EXPECT_EQ(_first_text({nullptr, J(""), ordered_json::array({J("Dram"), nullptr, J("Aile")})}), Q("Dram, Aile"));
    EXPECT_EQ(_first_text({ordered_json::array({J("null"), J("")}), J("Komedi")}), Q("Komedi"));
    EXPECT_EQ(_first_text({nullptr, J("none")}, QStringLiteral("-")), Q("-"));
    EXPECT_EQ(_first_text({}), Q(""));
}

TEST(ItemText, ExtractYear) {
    EXPECT_EQ(_extract_year({J("2019-05-01")}), Q("2019"));
    EXPECT_EQ(_extract_year({J("05.01.2019")}), Q(""));
    EXPECT_EQ(_extract_year({J("05.01.2019"), J("1999")}), Q("1999"));
    EXPECT_EQ(_extract_year({J("199"), nullptr, 2004}), Q("2004"));
    EXPECT_EQ(_extract_year({}), Q(""));
}

TEST(ItemText, FormatRating) {
    struct Case { ordered_json in; const char* out; };
    const Case cases[] = {
        {J("8,16"), "8.2"}, {J("7"), "7.0"}, {J("N/A"), "N/A"}, {J("1,2,3"), "1.2.3"}, {8.25, "8.2"},
        {6, "6.0"}, {nullptr, ""}, {J("inf"), "inf"}, {J("nan"), "nan"}, {J("1e400"), "1e400"},
        {J("1e308"), ""}, {J("-3"), ""}, {J("100"), "100.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(_format_rating({c.in}), Q(c.out)) << c.in.dump();
    EXPECT_EQ(_format_rating({J(""), J("null"), J("9.04")}), Q("9.0"));
}

TEST(ItemText, FormatDuration) {
    struct Case { ordered_json in; const char* out; };
    const Case cases[] = {
        {J("01:45:00"), "01:45:00"}, {J("5400"), "1sa 30dk"}, {J("3600"), "1sa 00dk"}, {J("2700"), "45dk"},
        {J("30"), "1dk"}, {J("0"), "1dk"}, {J("59"), "1dk"}, {J("95 min"), "95 min"}, {5400, "1sa 30dk"},
        {nullptr, ""}, {J("99999999999999999999999"), "99999999999999999999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(_format_duration({c.in}), Q(c.out)) << c.in.dump();
}

TEST(ItemText, FormatTimeMs) {
    struct Case { ordered_json in; const char* out; };
    const Case cases[] = {
        {-5, "00:00"}, {0, "00:00"}, {nullptr, "00:00"}, {999, "00:00"}, {65000, "01:05"},
        {3725000, "01:02:05"}, {360000000, "100:00:00"}, {65000.9, "01:05"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(_format_time_ms(c.in), Q(c.out)) << c.in.dump();
    EXPECT_EQ(_format_time_ms(qint64(3725000)), Q("01:02:05"));
}

TEST(ItemText, CleanCredits) {
    EXPECT_EQ(_clean_credits("Ab Cd / Ef Gh; ab cd | X"), Q("Ab Cd, Ef Gh"));
    EXPECT_EQ(_clean_credits("A, B ; C"), Q(""));
    EXPECT_EQ(_clean_credits(ordered_json(nullptr)), Q(""));
    EXPECT_EQ(_clean_credits("  "), Q(""));
    EXPECT_EQ(_clean_credits("Şule Ak, ŞULE AK, Çağ Er"), Q("Şule Ak, Çağ Er"));
    const char* nine = "N1, N2, N3, N4, N5, N6, N7, N8, N9";
    EXPECT_EQ(_clean_credits(nine, 8), Q("N1, N2, N3, N4, N5, N6, N7, N8..."));
    EXPECT_EQ(_clean_credits(nine), Q("N1, N2, N3, N4, N5, N6, N7..."));
    EXPECT_EQ(_clean_credits("N1, N2", 2), Q("N1, N2"));
}

TEST(ItemText, NormalizeText) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"İstanbul Şehri", "istanbul sehri"},
        {"ÇAĞRI", "cagri"},
        {"Amélie", "amelie"},
        {"Ｆｉｌｍ ２", "film 2"},
        {"Ölü  Ozanlar", "olu ozanlar"},
        {"ıIiİ", "iiii"},
        {"Kuzey Yıldızı", "kuzey yildizi"},
        {"  Plain ASCII Title  ", "plain ascii title"},
        {"Москва 2024", "москва 2024"},
        {"\u00a0No\u00a0Break ", "no break"},
        {"Ǆemal ﬁlm", "dzemal film"},
        {"", ""},
        // Every script keeps its letters and digits, case-folded.
        {"Россия 24", "россия 24"},
        {"ЁЛКИ 2", "елки 2"},
        {"مسلسل الحب الأبدي", "مسلسل الحب الابدي"},
        {"مُسَلْسَل", "مسلسل"},
        {"Αθήνα ΣΟΦΟΣ", "αθηνα σοφοσ"},
        {"שָׁלוֹם עולם", "שלום עולם"},
        {"東京 物語", "東京 物語"},
        {"ガンダム ｶﾞﾝﾀﾞﾑ", "ガンダム ガンダム"},
        {"한국 드라마", "한국 드라마"},
        {"हिंदी फ़िल्म", "हिंदी फ़िल्म"},
        // Names as panels write them.
        {"FR - FRANCE_2", "fr - france 2"},
        {"Mr  Robot", "mr robot"},
        {"__Top__10__", "top 10"},
        {"Dolan’s Cadillac", "dolan's cadillac"},
        {"Dolan‘s ´Cadillac´", "dolan's 'cadillac'"},
        {"“Baba” – Dönüş — 2", "\"baba\" - donus - 2"},
        {"Tab\tand\r\nline", "tab and line"},
        {"A\x01" "B\x7f", "ab"},
        {"★ Film ★ 2 ♥", "film 2"},
        {"Straße Æon", "straße æon"},
    };
    for (const auto& c : cases) EXPECT_EQ(_normalize_text(Q(c.in)), Q(c.out)) << c.in;
    EXPECT_EQ(_normalize_text(ordered_json(nullptr)), Q(""));
    EXPECT_EQ(_normalize_text(ordered_json(1999)), Q("1999"));
    EXPECT_EQ(_normalize_text(J("ŞİŞLİ")), Q("sisli"));
}

// Every character below U+0400, alone and between other letters, folds as
// the whole text's compatibility decomposition read by the key's rule (the
// Turkish letters and the panels' punctuation first folded; marks dropped;
// letters and digits case-folded; ASCII signs kept; spaces as one; other
// characters dropped); and a character of another script beside it (the
// long way through the whole text) changes none of that.
TEST(ItemText, NormalizeTextMatchesTheFullDecomposition) {
    auto long_way = [](const QString& text) {
        QString folded = text;
        for (QChar& c : folded) {
            const QString t = QString(c);
            if (QStringLiteral("ıİI").contains(t)) c = QLatin1Char('i');
            else if (QStringLiteral("ğĞ").contains(t)) c = QLatin1Char('g');
            else if (QStringLiteral("üÜ").contains(t)) c = QLatin1Char('u');
            else if (QStringLiteral("şŞ").contains(t)) c = QLatin1Char('s');
            else if (QStringLiteral("öÖ").contains(t)) c = QLatin1Char('o');
            else if (QStringLiteral("çÇ").contains(t)) c = QLatin1Char('c');
            else if (QStringLiteral("’‘´").contains(t)) c = QLatin1Char('\'');
            else if (QStringLiteral("“”").contains(t)) c = QLatin1Char('"');
            else if (QStringLiteral("–—").contains(t)) c = QLatin1Char('-');
            else if (c == QLatin1Char('_')) c = QLatin1Char(' ');
        }
        QString out;
        for (QChar c : folded.normalized(QString::NormalizationForm_KD)) {
            if (c.isSpace()) out += QLatin1Char(' ');
            else if (c.isLetterOrNumber()) out += c.toCaseFolded();
            else if (c.unicode() > 0x20 && c.unicode() < 0x7f) out += c;
        }
        return out.simplified();
    };
    for (ushort c = 0x80; c < 0x400; ++c) {
        for (const QString& text : {QString(QChar(c)), QStringLiteral("A") + QChar(c) + QStringLiteral("b"),
                                    QChar(c) + QStringLiteral("\u0301x ") + QChar(c)}) {
            EXPECT_EQ(_normalize_text(text), long_way(text)) << std::hex << c;
            EXPECT_EQ(_normalize_text(text + QStringLiteral(" \u2605")), long_way(text)) << std::hex << c;
        }
    }
}

// Whatever a name holds, its key is a key: normalising it again changes
// nothing (a query is normalised as the names are), it holds no line break
// (the key blocks part keys with one), no run of spaces and no space at an
// end; and a word of the name, typed as the query, is found in it.
TEST(ItemText, NormalizeTextGivesKeysThatHoldTheirWords) {
    const QStringList pieces = {
        QStringLiteral("Россия"), QStringLiteral("Ёлка"), QStringLiteral("Αθήνα"), QStringLiteral("مُسَلْسَل"),
        QStringLiteral("שָׁלוֹם"), QStringLiteral("東京"), QStringLiteral("ｶﾞﾝﾀﾞﾑ"), QStringLiteral("드라마"),
        QStringLiteral("हिंदी"), QStringLiteral("İstanbul"), QStringLiteral("Şehri"), QStringLiteral("Amélie"),
        QStringLiteral("FRANCE_2"), QStringLiteral("Dolan’s"), QStringLiteral("“Baba”"), QStringLiteral("–"),
        QStringLiteral("Ｆｉｌｍ"), QStringLiteral("ǅemal"), QStringLiteral("½"), QStringLiteral("★"),
        QStringLiteral("\u00a0"), QStringLiteral("\t"), QStringLiteral("  "), QStringLiteral("\U0001F3AC"),
        QStringLiteral("e\u0301"), QStringLiteral("\u200d"), QStringLiteral("Straße"), QStringLiteral("(2019)"),
    };
    std::uint32_t seed = 7;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int round = 0; round < 3000; ++round) {
        QString name;
        QStringList words;
        const int n = 1 + int(next() % 5);
        for (int i = 0; i < n; ++i) {
            const QString& p = pieces[int(next() % unsigned(pieces.size()))];
            words << p;
            name += p;
            if (next() % 3) name += next() % 2 ? QStringLiteral(" ") : QStringLiteral("_");
        }
        const QString key = _normalize_text(name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(_normalize_text(key), key);
        EXPECT_FALSE(key.contains(QLatin1Char('\n')));
        EXPECT_FALSE(key.contains(QStringLiteral("  ")));
        EXPECT_FALSE(key.startsWith(QLatin1Char(' ')) || key.endsWith(QLatin1Char(' ')));
        if (name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('_')))
            for (const QString& w : name.split(QRegularExpression(QStringLiteral("[ _]")), Qt::SkipEmptyParts))
                EXPECT_TRUE(key.contains(_normalize_text(w))) << w.toStdString();
    }
}

// The key made on a name's bytes is the key of the name's text, or is not
// made at all (the text is then normalised as a QString).
TEST(ItemText, LatinKeyOnTheBytesMatchesTheTextsKey) {
    std::vector<std::string> texts = {
        "İstanbul Şehri", "ÇAĞRI", "Amélie", "  Plain ASCII Title  ", "\u00a0No\u00a0Break ", "\tTab\r\n",
        "ıIiİ", "", " ", "Ǆemal", "Москва 2024", "Ｆｉｌｍ", "e\u0301", "\xff", "a\xc3", "\xc0\xaf",
        "\xc3\x28", "TR: Kayıp (1967)", "FR - FRANCE_2", "Mr  Robot ", "  a__b  ", "x\x01\x7fy",
        "Dolan\xc2\xb4s", "12345678_ABCDEFGH  IJKLMNOP\tQRSTUVWX", "ABCDEFG \xc2\xa8 HIJKLMN", std::string(300, 'a'), std::string(301, 'a'), std::string(150, '\xc3') + "x",
    };
    for (ushort c = 0x80; c < 0x300; ++c) texts.push_back((QStringLiteral("A") + QChar(c) + QStringLiteral("b ")).toStdString());
    for (const std::string& t : texts) {
        std::string key = "kept|";
        const bool made = normalize_latin_utf8(t, 300, key);
        const QString text = QString::fromUtf8(t.data(), int(t.size()));
        if (made) EXPECT_EQ(QString::fromStdString(key), "kept|" + _normalize_text(text)) << t;
        else EXPECT_EQ(key, "kept|") << t;
        // Short Latin texts written properly are always made on the bytes.
        const bool latin = text.toUtf8().toStdString() == t && text.size() <= 300 &&
                           std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
        EXPECT_EQ(made, latin) << t;
    }
}

TEST(ItemText, CleanImgUrl) {
    struct Case { const char* in; QString out; };
    const Case cases[] = {
        {"/abc.jpg", proxied("/t/p/w500/abc.jpg")},
        {"abc.jpg", proxied("/t/p/w500/abc.jpg")},
        {"t/p/w780/x.png", proxied("/t/p/w780/x.png")},
        {"https://image.tmdb.org/t/p/original/y.jpg", proxied("/t/p/original/y.jpg")},
        {"http://www.themoviedb.org/t/p/w300/z.webp", proxied("/t/p/w300/z.webp")},
        {"https://www.themoviedb.org/movie/1", _image_proxy_url("https://www.themoviedb.org/movie/1")},
        {"http://panel.example:8080/images/a.jpg", Q("http://panel.example:8080/images/a.jpg")},
        {"ftp://x/y.jpg", proxied("/t/p/w500/ftp://x/y.jpg")},
        {"POSTER.JPG", Q("POSTER.JPG")},
        {"  null ", Q("")},
        {"", Q("")},
    };
    for (const auto& c : cases) {
        const QString once = _clean_img_url(Q(c.in));
        EXPECT_EQ(once, c.out) << c.in;
        EXPECT_EQ(_clean_img_url(once), once) << "not idempotent: " << c.in;
    }
    EXPECT_EQ(_clean_img_url(ordered_json(nullptr)), Q(""));
    EXPECT_TRUE(proxied("/t/p/w500/a.jpg").startsWith(QLatin1String(IMAGE_PROXY_BASE) + "?url=https://"));
}

TEST(ItemText, ProxyTargetCannotSplitTheQuery) {
    const QString url = _clean_img_url(Q("/a b&w=1#x.jpg"));
    EXPECT_EQ(url, _image_proxy_url(QLatin1String(TMDB_IMAGE_BASE) + "/t/p/w500/a b&w=1#x.jpg"));
    EXPECT_TRUE(url.endsWith(QLatin1String("/t/p/w500/a%20b%26w=1%23x.jpg"))) << url.toStdString();
    EXPECT_EQ(_clean_img_url(url), url);
}

TEST(ItemText, PickArtwork) {
    const ordered_json rec = {
        {"a", ordered_json::array({J(""), J("x.jpg")})},
        {"b", 42},
        {"c", J("http://p/None")},
        {"d", J("http://p/img/placeholder.png")},
        {"e", ordered_json::array({J("http://p/e.png")})},
        {"f", J("http://p/f.png")},
        {"g", ordered_json::array()},
    };
    EXPECT_EQ(_pick_artwork(rec, {"a", "b", "c", "d", "g", "f", "e"}), Q("http://p/f.png"));
    EXPECT_EQ(_pick_artwork(rec, {"e", "f"}), Q("http://p/e.png"));
    EXPECT_EQ(_pick_artwork(rec, {"missing", "a"}), Q(""));
    EXPECT_EQ(_pick_artwork(ordered_json::array({rec}), {"f"}), Q(""));
    EXPECT_EQ(_pick_artwork(ordered_json{{"p", "/abc.jpg"}}, {"p"}), proxied("/t/p/w500/abc.jpg"));
}

TEST(ItemText, DecodeEpgTitle) {
    struct Case { ordered_json in; const char* out; };
    const Case cases[] = {
        {J("SGFiZXJsZXI="), "Haberler"},
        {J("  SGFiZXJsZXI=  "), "Haberler"},
        {J("Q2FubMSxIFByb2dyYW0="), "Canlı Program"},
        {J("Canlı Program"), "Canlı Program"},
        {J("Evening News"), "Evening News"},
        {J("IA=="), "IA=="},
        {J("SGFiZXJsZXI"), "SGFiZXJsZXI"},
        {J("SG=FiZXJsZXI="), "SG=FiZXJsZXI="},
        {J("//79"), "//79"},  // bytes ff fe fd are not UTF-8
        {J(""), ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(_decode_epg_title(c.in), Q(c.out)) << c.in.dump();
}

TEST(ItemText, CleanEpisodeLabel) {
    struct Case { const char* series; ordered_json num; const char* title; const char* label; const char* sub; };
    const Case cases[] = {
        {"Kuzey Yıldızı", 3, "Kuzey Yıldızı S01E03 - Dönüş", "3. Bölüm — Dönüş", "Dönüş"},
        {"Kuzey Yıldızı", 7, "KUZEY YILDIZI - 7.Bölüm", "7. Bölüm", ""},
        {"Kuzey Yıldızı", 5, "Kuzey Yıldızı 2. Sezon 5. Bölüm", "5. Bölüm", ""},
        {"", 4, "Ep. 4 | Yeni Başlangıç", "4. Bölüm — Yeni Başlangıç", "Yeni Başlangıç"},
        {"", nullptr, "Pilot", "Bölüm — Pilot", "Pilot"},
        {"Show", 3, "Show - Bölüm", "3. Bölüm", ""},
        {"Show", J(" 12 "), "show: Episode 12", "12. Bölüm", ""},
        {"Show", 2, "Sezon 1 - Bölüm 2 — Yol", "2. Bölüm — Yol", "Yol"},
        {"Show", 9, "S1 E9 ___ Final   Part", "9. Bölüm — Final Part", "Final Part"},
        {"Show", 6, "6 bolum", "6. Bölüm", ""},
        {"Show", 6, "2024", "6. Bölüm", ""},
        {"A.B (C)", 1, "a.b (c) 1. Bölüm Başlangıç", "1. Bölüm — Başlangıç", "Başlangıç"},
        {"", nullptr, "", "Bölüm", ""},
        // The episode's own number goes in every spelling; another number stays.
        {"", 12, "Bölüm 12 Final", "12. Bölüm — Final", "Final"},
        {"", 12, "Bölüm 112 Final", "12. Bölüm — Bölüm 112 Final", "Bölüm 112 Final"},
        {"", 12, "Ep12 Ep120", "12. Bölüm — Ep120", "Ep120"},
        {"", 12, "EPİSODE 12: Kapanış", "12. Bölüm — Kapanış", "Kapanış"},
        {"", 12, "Episode 012 Kapanış", "12. Bölüm — Episode 012 Kapanış", "Episode 012 Kapanış"},
        {"", 3, "Ep 3 ve Ep 3", "3. Bölüm — ve", "ve"},
        {"", J("3a"), "Ep 3a Yol", "3a. Bölüm — Yol", "Yol"},
    };
    for (const auto& c : cases) {
        const EpisodeLabel l = _clean_episode_label(Q(c.series), 1, c.num, Q(c.title));
        EXPECT_EQ(l.label, Q(c.label)) << c.title;
        EXPECT_EQ(l.sub_title, Q(c.sub)) << c.title;
    }
}

TEST(ItemText, ParseChannelName) {
    struct Case { const char* in; const char* tag; const char* name; const char* quality; };
    const Case cases[] = {
        {"TR: Haber 24 HD", "TR", "Haber 24 HD", "HD • 720P"},
        {"uk | Spor 4K", "UK", "Spor 4K", "4K • UHD"},
        {"DE: Info SD", "DE", "Info SD", "SD"},
        {"Kanal Yedi", "", "Kanal Yedi", "FHD • 1080P"},
        {"TR Spor", "", "TR Spor", "FHD • 1080P"},
        {"Star-TV", "STAR", "TV", "FHD • 1080P"},
        {"ABCDE: x", "", "ABCDE: x", "FHD • 1080P"},
        {"  FR :  Film 1080  ", "FR", "Film 1080", "FHD • 1080P"},
        {"Belgesel uhd", "", "Belgesel uhd", "4K • UHD"},
        {"", "", "", "FHD • 1080P"},
    };
    for (const auto& c : cases) {
        const ChannelNameParts p = parse_channel_name(Q(c.in));
        EXPECT_EQ(p.country_tag, Q(c.tag)) << c.in;
        EXPECT_EQ(p.flag_label, Q(c.tag)) << c.in;
        EXPECT_EQ(p.clean_name, Q(c.name)) << c.in;
        EXPECT_EQ(p.quality_label, Q(c.quality)) << c.in;
    }
    EXPECT_EQ(parse_channel_name(ordered_json(nullptr)).quality_label, Q("FHD • 1080P"));
}

TEST(ItemText, ParseRatingAndYear) {
    struct R { ordered_json in; double out; };
    const R ratings[] = {
        {nullptr, -1}, {J(""), -1}, {J("N/A"), -1}, {J("null"), -1}, {J("7.5/10"), 7.5}, {J("8,2"), 8.2},
        {J("-3"), -1}, {J("abc"), -1}, {J("inf"), -1}, {J("nan"), -1}, {J("1e999"), -1}, {8, 8},
        {std::numeric_limits<double>::infinity(), -1}, {std::numeric_limits<double>::quiet_NaN(), -1},
        {J(" 6 "), 6}, {J("0"), 0},
    };
    for (const auto& c : ratings) {
        const double v = _parse_rating_float(c.in);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(v, c.out) << c.in.dump();
    }
    struct Y { ordered_json in; int out; };
    const Y years[] = {
        {J("Film (2019)"), 2019}, {J("Kiraz 2049"), 2049}, {J(""), 0}, {nullptr, 0}, {J("Film2019"), 0},
        {J("12019 and 1987"), 1987}, {J("2100"), 0}, {2003, 2003}, {J("1899 1900"), 1900},
    };
    for (const auto& c : years) EXPECT_EQ(_parse_year_int(c.in), c.out) << c.in.dump();
}

namespace {

std::vector<ordered_json> fruit() {
    return {
        {{"name", "Çilek (2019)"}, {"rating", "7.5"}},
        {{"name", "Armut (2021)"}, {"rating", ""}},
        {{"name", "Elma"}, {"rating", 7.5}},
        {{"name", "Ayva (1900)"}, {"rating", "8"}},
        {{"name", "Kiraz 2049"}, {"rating", "N/A"}},
    };
}

QStringList names(const std::vector<ordered_json>& items) {
    QStringList out;
    for (const auto& i : items) out << QString::fromStdString(i.value("name", std::string()));
    return out;
}

}  // namespace

TEST(ItemSort, SevenOrders) {
    struct Case { const char* mode; QStringList order; };
    const Case cases[] = {
        {"rating_desc", {"Ayva (1900)", "Elma", "Çilek (2019)", "Kiraz 2049", "Armut (2021)"}},
        {"rating_asc", {"Çilek (2019)", "Elma", "Ayva (1900)", "Armut (2021)", "Kiraz 2049"}},
        {"year_desc", {"Kiraz 2049", "Armut (2021)", "Çilek (2019)", "Ayva (1900)", "Elma"}},
        {"year_asc", {"Çilek (2019)", "Armut (2021)", "Kiraz 2049", "Ayva (1900)", "Elma"}},
        {"name_asc", {"Armut (2021)", "Ayva (1900)", "Çilek (2019)", "Elma", "Kiraz 2049"}},
        {"name_desc", {"Kiraz 2049", "Elma", "Çilek (2019)", "Ayva (1900)", "Armut (2021)"}},
        {"default", names(fruit())},
        {"", names(fruit())},
        {"bogus", names(fruit())},
    };
    const auto items = fruit();
    for (const auto& c : cases) {
        EXPECT_EQ(names(sort_stream_items(items, Q(c.mode))), c.order) << c.mode;
        EXPECT_EQ(names(items), names(fruit()));  // the given list is never changed
        std::vector<const ordered_json*> ptrs;
        for (const auto& i : items) ptrs.push_back(&i);
        EXPECT_EQ(sort_stream_indices(ptrs, Q(c.mode)), sort_stream_indices(items, Q(c.mode))) << c.mode;
    }
}

TEST(ItemSort, StableInEveryMode) {
    // Equal keys everywhere: every mode must keep the given order.
    std::vector<ordered_json> items;
    for (int i = 0; i < 40; ++i) items.push_back({{"name", "Aynı"}, {"rating", "5"}, {"year", "2001"}, {"n", i}});
    for (const char* mode : {"name_asc", "name_desc", "rating_desc", "rating_asc", "year_desc", "year_asc"}) {
        const auto sorted = sort_stream_items(items, Q(mode));
        ASSERT_EQ(sorted.size(), items.size());
        for (int i = 0; i < 40; ++i) EXPECT_EQ(sorted[size_t(i)]["n"], i) << mode;
    }
}

TEST(ItemSort, RatingFallbacksAndNonFiniteValues) {
    const std::vector<ordered_json> items = {
        {{"name", "a"}, {"rating", 0}, {"rating_5based", 4.5}},
        {{"name", "b"}, {"rating", std::numeric_limits<double>::quiet_NaN()}},
        {{"name", "c"}, {"rating", "inf"}},
        {{"name", "d"}, {"rating", "3"}},
        {{"name", "e"}, {"rating_5based", "2,5"}},
        {{"name", "f"}, {"rating", std::numeric_limits<double>::infinity()}},
        {{"name", "g"}, {"rating", "nan"}, {"year", nullptr}},
    };
    EXPECT_EQ(names(sort_stream_items(items, "rating_desc")), QStringList({"a", "d", "e", "g", "f", "c", "b"}));
    EXPECT_EQ(names(sort_stream_items(items, "rating_asc")), QStringList({"e", "d", "a", "b", "c", "f", "g"}));
}

TEST(ItemSort, YearFieldBeforeName) {
    const std::vector<ordered_json> items = {
        {{"name", "X 1999"}, {"year", "2010-02-03"}},
        {{"name", "Y 2005"}, {"year", ""}},
        {{"name", "Z"}, {"year", 2001}},
    };
    EXPECT_EQ(names(sort_stream_items(items, "year_asc")), QStringList({"Z", "Y 2005", "X 1999"}));
}

TEST(ItemSort, EmptyAndJsonArray) {
    EXPECT_TRUE(sort_stream_items(std::vector<ordered_json>{}, "name_asc").empty());
    ordered_json arr = ordered_json::array({{{"name", "b"}}, {{"name", "a"}}, 5});
    const ordered_json sorted = sort_stream_items(arr, QStringLiteral("name_asc"));
    EXPECT_EQ(sorted, ordered_json::array({5, {{"name", "a"}}, {{"name", "b"}}}));
    EXPECT_EQ(sort_stream_items(ordered_json("x"), QStringLiteral("name_asc")), ordered_json("x"));
}
