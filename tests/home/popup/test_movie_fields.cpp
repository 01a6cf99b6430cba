// What the film pop-up shows: the merge of item and details and its text rules.
#include "home/popup/movie_fields.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {
ordered_json j(const char* text) { return ordered_json::parse(text); }
}  // namespace

TEST(MovieFields, CardWidth) {
    // The expected widths fit 62 % of the window, rounded and held between 750 and 850, then cut
    // to the window less 32 and raised to at least 320. So 1366 gives 846.92 and then 847, 700
    // gives 750 and then 668, and 200 gives 168 and then 320, wider than the window itself.
    const std::pair<double, int> cases[] = {{1200, 750}, {1250, 775}, {1300, 806}, {1366, 847}, {1500, 850},
                                            {1920, 850}, {700, 668},  {352, 320},  {200, 320},  {1209.7, 750}};
    for (const auto& [w, want] : cases) EXPECT_EQ(modal_card_width(w), want) << w;
}

TEST(MovieFields, CleanCredits) {
    struct Case {
        ordered_json raw;
        int max;
        QString want;
    };
    // Commas, semicolons, slashes and bars separate names, one-letter names such as B and X drop
    // out, and a repeat in other letter case keeps the first spelling. The ellipsis marks names
    // cut by the limit: ten names with a limit of 8 get one, while Al, Bo, Cy do not.
    const Case cases[] = {
        {j(R"(["Ann Lee", "ann lee", "B", "Carl Ray"])"), 8, "Ann Lee, Carl Ray"},
        {ordered_json("Al / Bo; Cy, bo, X"), 8, "Al, Bo, Cy"},
        {ordered_json("A1, A2, A3, A4, A5, A6, A7, A8, A9, A10"), 8,
         QString::fromUtf8("A1, A2, A3, A4, A5, A6, A7, A8…")},
        {ordered_json("Dir One | Dir Two"), 1, QString::fromUtf8("Dir One…")},
        {ordered_json("N/A"), 8, ""},
        {ordered_json(" null "), 8, ""},
        {ordered_json(), 8, ""},
        {ordered_json("X"), 8, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(clean_credits(c.raw, c.max), c.want) << c.raw.dump();
}

TEST(MovieFields, SplitGenres) {
    // The repeat takes no place, so three genres are kept and Macera, the fourth, falls to the
    // default limit.
    EXPECT_EQ(split_genres(ordered_json("Dram, dram, Gerilim, Aksiyon, Macera")),
              (QStringList{"Dram", "Gerilim", "Aksiyon"}));
    EXPECT_EQ(split_genres(ordered_json(QString::fromUtf8("Komedi • none / Aile|null").toStdString())),
              (QStringList{"Komedi", "Aile"}));
    EXPECT_EQ(split_genres(j(R"(["Bilim Kurgu", "", " Dram "])")), (QStringList{"Bilim Kurgu", "Dram"}));
    EXPECT_EQ(split_genres(ordered_json("a,b,c,d"), 2), (QStringList{"a", "b"}));
    EXPECT_TRUE(split_genres(ordered_json()).isEmpty());
}

TEST(MovieFields, RatingText) {
    EXPECT_EQ(rating_text({ordered_json(0), ordered_json(8.1)}), QStringLiteral("8.1"));
    EXPECT_EQ(rating_text({ordered_json("85")}), QStringLiteral("8.5"));
    // Values above ten are divided by ten, as 85 gives 8.5; 250 would give 25.0, so the result
    // stops at 10.0.
    EXPECT_EQ(rating_text({ordered_json(250)}), QStringLiteral("10.0"));
    EXPECT_EQ(rating_text({ordered_json(75)}), QStringLiteral("7.5"));
    // The comma is a decimal point. 7.25 is exact in binary, so one decimal is a tie, and the
    // expected text takes the even digit.
    EXPECT_EQ(rating_text({ordered_json("7,25")}), QStringLiteral("7.2"));
    EXPECT_EQ(rating_text({ordered_json(-3), ordered_json("abc"), ordered_json("inf"), ordered_json(6)}),
              QStringLiteral("6.0"));
    EXPECT_EQ(rating_text({ordered_json(), ordered_json("0")}), QString());
}

TEST(MovieFields, ComposeFromTheItemAlone) {
    // The J delimiter is needed because the name ends in a bracket followed by a quote, which
    // would close a plain raw string early.
    const MovieFields f = compose_movie(j(R"J({"name": "Dune  (2021)"})J"));
    EXPECT_EQ(f.title, QStringLiteral("Dune"));
    EXPECT_EQ(f.year, QStringLiteral("2021"));
    EXPECT_EQ(f.quality, QStringLiteral("1080p FHD"));
    EXPECT_TRUE(f.rating.isEmpty());
    EXPECT_TRUE(f.duration.isEmpty());
    EXPECT_TRUE(f.genres.isEmpty());
    EXPECT_TRUE(f.director.isEmpty());
    EXPECT_TRUE(f.cast.isEmpty());

    // A year inside the name fills the year field yet stays in the title; in the case above it
    // stood last and was cut off.
    const MovieFields g = compose_movie(j(R"({"name": "Film 1999 4K"})"));
    EXPECT_EQ(g.title, QStringLiteral("Film 1999 4K"));
    EXPECT_EQ(g.year, QStringLiteral("1999"));
    EXPECT_EQ(g.quality, QStringLiteral("4K UHD"));

    EXPECT_EQ(compose_movie(j(R"({"id": 3})")).title, QStringLiteral("Film"));
    EXPECT_EQ(compose_movie(ordered_json("not a map")).title, QStringLiteral("Film"));
    // Cutting the year here would leave an empty title, so the whole name stays.
    EXPECT_EQ(compose_movie(j(R"({"name": "[2020]"})")).title, QStringLiteral("[2020]"));
    EXPECT_EQ(compose_movie(j(R"({"name": "Up [ 2009 ] "})")).title, QStringLiteral("Up"));
    // A year glued to other digits is no year.
    EXPECT_EQ(compose_movie(j(R"({"name": "Code 120199"})")).year, QString());
}

TEST(MovieFields, DetailsWinWhereTheyHaveValues) {
    const ordered_json item = j(R"({"name": "Arrival", "year": "2019", "rating": 8.1, "plot": " item plot ",
        "backdrop_url": "http://i/b.jpg", "artwork_url": "http://i/p.jpg"})");
    // Empty text and a zero rating count as missing, so year, rating, plot and backdrop come from
    // the item, while the empty genres list gives way to the genre text beside it.
    const ordered_json details = j(R"({"ok": true, "year": "", "rating": "0", "duration": " 1sa 56dk ",
        "genres": [], "genre": "Dram / Bilim Kurgu", "plot": "", "director": "Denis V.",
        "cast": ["Amy A.", "Jeremy R."], "poster": "http://d/p.jpg", "backdrop": ""})");
    const MovieFields f = compose_movie(item, details);
    EXPECT_EQ(f.year, QStringLiteral("2019"));
    EXPECT_EQ(f.rating, QStringLiteral("8.1"));
    EXPECT_EQ(f.duration, QStringLiteral("1sa 56dk"));
    EXPECT_EQ(f.genres, (QStringList{"Dram", "Bilim Kurgu"}));
    EXPECT_EQ(f.plot, QStringLiteral("item plot"));
    EXPECT_EQ(f.director, QStringLiteral("Denis V."));
    EXPECT_EQ(f.cast, QStringLiteral("Amy A., Jeremy R."));
    EXPECT_EQ(f.backdrop_url, QStringLiteral("http://i/b.jpg"));
    EXPECT_EQ(f.poster_url, QStringLiteral("http://d/p.jpg"));
    // Details that are not a map count as none.
    EXPECT_EQ(compose_movie(item, ordered_json("x")).poster_url, QStringLiteral("http://i/p.jpg"));
}
