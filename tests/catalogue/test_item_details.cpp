// The details record of films, series, episodes and channels: made from the
// list's record and the details answer, and a series answer without texts
// completed from the series' list.
#include "catalogue/item_details.h"
#include "core/api.h"
#include "support/fake_panel.h"
#include "support/panel_client.h"
#include "support/temp_app_dir.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Parsing throws on malformed text, so a broken literal stops the test at once.
ordered_json J(const char* text) { return ordered_json::parse(text); }
QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(ItemDetails, FilmYearOnlyFromItsReleaseDateOrYear) {
    // The day the provider added the film (`added`) is no year of the film's.
    struct Case {
        const char* reply;
        // The expected year; an empty text means that none may be shown.
        const char* year;
    } cases[] = {
        {R"({"info":{"releasedate":"1998-05-01","year":"2001"},"movie_data":{"added":"1537000000"}})", "1998"},
        {R"({"info":{"releasedate":"","year":"1998"},"movie_data":{"added":"1537000000"}})", "1998"},
        {R"({"info":{"year":1998}})", "1998"},
        {R"({"info":{},"movie_data":{"added":"1537000000"}})", ""},
        {R"({"info":{"releasedate":null},"movie_data":{"added":"2018-09-15"}})", ""},
        {R"({"movie_data":{"added":1537000000,"year":"1998"}})", ""},
        {R"({})", ""},
    };
    // The list's own year, 1990, appears in no expected result, so a film whose answer has no year
    // must not quietly take over the list's.
    const ordered_json item = J(R"({"type":"vod","id":5,"name":"Film","year":"1990"})");
    for (const auto& c : cases) {
        // The release date goes before "year", so 1998 wins over 2001, and an empty or null date
        // lets "year" speak. Only info is asked: a year in movie_data gives nothing.
        const ItemDetails d = film_details(item, J(c.reply));
        EXPECT_EQ(d.year, u(c.year)) << c.reply;
        // Holds even for the reply {}, so the flag says that an answer was processed, not that it
        // held anything.
        EXPECT_TRUE(d.has_details);
    }
}

TEST(ItemDetails, FilmTextsFromInfoThenMovieData) {
    struct Case {
        const char* reply;
        const char* genre;
        const char* plot;
        const char* cast;
        const char* director;
        const char* duration;
    } cases[] = {
        {R"({"info":{"genre":"Dram","plot":"Konu","cast":"Ali Veli, Ayşe Kaya","director":"Can Demir",
                      "duration_secs":6420},
             "movie_data":{"genre":"Komedi","plot":"md","cast":"Cem Er","director":"Zeki Ok"}})",
         "Dram", "Konu", "Ali Veli, Ayşe Kaya", "Can Demir", "1sa 47dk"},
        {R"({"info":{"genre":"","description":"Açıklama","actors":"Deniz Su"},
             "movie_data":{"genre":"Komedi","director":"Zeki Ok"}})",
         "Komedi", "Açıklama", "Deniz Su", "Zeki Ok", ""},
        {R"({"info":{"overview":"Özet","starring":"Eda Gül","writer":"Wim Wenders"},"movie_data":{"actors":"Ferhan Şensoy"}})",
         "", "Özet", "Ferhan Şensoy", "Wim Wenders", ""},
        {R"({"info":[],"movie_data":"x"})", "", "Konu bilgisi bulunmuyor.", "", "", ""},
    };
    // "Liste" and "Listeden" are markers that no row expects. They would show up in the results if
    // a film fell back on its list record the way a series does.
    const ordered_json item = J(R"({"type":"vod","id":5,"name":"Film","genre":"Liste","plot":"Listeden"})");
    for (const auto& c : cases) {
        // Each field falls back by itself: in the second row the genre and director come from
        // movie_data while plot and cast come from info. In the third row the actors of movie_data
        // are expected although info has "starring", and "writer" fills in for the director.
        const ItemDetails d = film_details(item, J(c.reply));
        EXPECT_EQ(d.genre, u(c.genre)) << c.reply;
        // With info and movie_data of the wrong shape the plot is a fixed "none" text, while the
        // other fields stay empty.
        EXPECT_EQ(d.plot, u(c.plot)) << c.reply;
        EXPECT_EQ(d.cast, u(c.cast)) << c.reply;
        EXPECT_EQ(d.director, u(c.director)) << c.reply;
        // 6420 seconds are 107 minutes, so 1 hour and 47 minutes.
        EXPECT_EQ(d.duration, u(c.duration)) << c.reply;
    }
}

TEST(ItemDetails, SeriesTakesWhatItsAnswerLacksFromTheList) {
    const ordered_json list = J(R"({"type":"series","id":7001,"name":"Uzak Şehir","plot":"Listeden konu.",
        "genre":"Dram","cast":"Ayşe Yılmaz","director":"Can Demir","releaseDate":"2019-04-01","rating":"7.9"})");
    // Its plot differs from the list's, so the result tells which record a text came from.
    const ordered_json season_series = J(R"({"type":"series","id":7001,"plot":"Sezon görünümünden."})");
    struct Case {
        const char* reply;
        const char* plot;
        const char* genre;
        const char* cast;
        const char* director;
        const char* year;
    } cases[] = {
        // No `info` at all, or `info` of another shape, or empty texts: the list's.
        {R"({"episodes":{}})", "Listeden konu.", "Dram", "Ayşe Yılmaz", "Can Demir", "2019"},
        {R"({"info":[]})", "Listeden konu.", "Dram", "Ayşe Yılmaz", "Can Demir", "2019"},
        {R"({"info":{"plot":" ","genre":"","cast":null,"director":[],"releaseDate":""}})", "Listeden konu.", "Dram",
         "Ayşe Yılmaz", "Can Demir", "2019"},
        // What the answer says wins.
        {R"({"info":{"plot":"Cevaptan.","genre":"Gerilim","cast":"Ali","director":"Veli","releaseDate":"2021-01-01"}})",
         "Cevaptan.", "Gerilim", "Ali", "Veli", "2021"},
    };
    for (const auto& c : cases) {
        // The sources rank as answer, list record, season view's series. A blank text, a null and
        // an empty list in the answer all count as empty, so they must not hide what the list has.
        const ItemDetails d = series_details(list, J(c.reply), season_series);
        EXPECT_EQ(d.plot, u(c.plot)) << c.reply;
        EXPECT_EQ(d.genre, u(c.genre)) << c.reply;
        EXPECT_EQ(d.cast, u(c.cast)) << c.reply;
        EXPECT_EQ(d.director, u(c.director)) << c.reply;
        EXPECT_EQ(d.year, u(c.year)) << c.reply;
    }
    // A bare record: the season view's series, then the "none" text.
    const ordered_json bare = J(R"({"type":"series","id":7001})");
    // The bare record has only a type and an id, so this is the case where the third source gets
    // its turn.
    EXPECT_EQ(series_details(bare, J("{}"), season_series).plot, u("Sezon görünümünden."));
    EXPECT_EQ(series_details(bare, J("{}"), ordered_json()).plot, u("Konu bilgisi bulunmuyor."));
    // A list that writes its release date another way.
    EXPECT_EQ(series_details(J(R"({"type":"series","release_date":"2017-02-03"})"), J("{}"), bare).year, u("2017"));
    const ordered_json answer = J(R"({"info":{},"episodes":{"1":[{"id":1}],"2":[{"id":2}]}})");
    // The count is that of the keys under "episodes", here "1" and "2".
    EXPECT_EQ(series_details(bare, answer, bare).season_count, 2);
}

TEST(ItemDetails, RecordsBeforeDetailsPerKind) {
    struct Case {
        const char* item;
        const char* title;
        const char* year;
        const char* genre;
        const char* plot;
    } cases[] = {
        {R"({"type":"vod","name":"  Film  ","year":"","releasedate":"2019-05-01","genre":"Dram","description":"D"})",
         "Film", "2019", "Dram", "D"},
        {R"({"type":"series","name":"","genre":null})", "İçerik", "", "", ""},
        {R"({"type":"episode","name":"5. Bölüm","plot":"","sub_title":"Alt başlık"})", "5. Bölüm", "", "", "Alt başlık"},
        {R"({"type":"episode","name":"6. Bölüm"})", "6. Bölüm", "", "", "Dizinin konusu."},
    };
    // Handed to every row, but only the episode without a text of its own may show it. The series
    // with a null genre keeps an empty plot, and "5. Bölüm" uses its sub_title first.
    const ordered_json series = J(R"({"plot":"Dizinin konusu."})");
    for (const auto& c : cases) {
        // The title is trimmed, and an empty name gets a fixed title. The film's empty "year"
        // gives way to its releasedate.
        const ItemDetails d = item_details(J(c.item), series);
        EXPECT_EQ(d.title, u(c.title)) << c.item;
        EXPECT_EQ(d.year, u(c.year)) << c.item;
        EXPECT_EQ(d.genre, u(c.genre)) << c.item;
        EXPECT_EQ(d.plot, u(c.plot)) << c.item;
        // False marks a record made from the list alone. The plot can be empty at this stage,
        // whereas the details functions put the "none" text there.
        EXPECT_FALSE(d.has_details);
    }
    // Without a series to borrow from, an episode gets a "none" text of its own, different from
    // the one for films and series.
    EXPECT_EQ(item_details(J(R"({"type":"episode"})")).plot, u("Bölüm detayı bulunmuyor."));

    const ItemDetails ep = item_details(J(R"({"type":"episode","series_name":" Dizi ","season":2,"episode_num":"5",
                                              "duration_secs":"2700","artwork_url":"http://img/e.jpg"})"));
    EXPECT_EQ(ep.series_name, u("Dizi"));
    EXPECT_EQ(ep.season, u("2"));
    EXPECT_EQ(ep.episode_num, u("5"));
    // 2700 seconds divided by 60.
    EXPECT_EQ(ep.minutes, 45);
    EXPECT_EQ(ep.list_poster, u("http://img/e.jpg"));
    // 1e308 is a valid double but far outside the integer range, so it has to be turned away
    // before it is converted. Negative and unreadable lengths give 0 as well.
    for (const char* secs : {R"({"type":"episode","duration_secs":1e308})", R"({"type":"episode","duration_secs":-5})",
                             R"({"type":"episode","duration_secs":"yok"})"})
        EXPECT_EQ(item_details(J(secs)).minutes, 0) << secs;
    // Half a minute has to show as 1, because 0 is what unreadable lengths give.
    EXPECT_EQ(item_details(J(R"({"type":"episode","duration_secs":30})")).minutes, 1);

    const ItemDetails channel = item_details(J(R"({"type":"live","id":" 55 ","stream_id":9,"name":"TR: Kanal",
        "category_name":"  ","category_id":" 3 ","artwork_url":"file:///etc/passwd"})"));
    EXPECT_EQ(channel.id_text, u("55"));
    // "id" goes before stream_id when both are there; the check on the record without "id" shows
    // stream_id taking over.
    EXPECT_EQ(channel.identity, u("55"));
    // A name made of blanks counts as none, while the id next to it is trimmed and kept.
    EXPECT_EQ(channel.category_name, QString());
    EXPECT_EQ(channel.category_id, u("3"));
    EXPECT_EQ(channel.list_poster, QString());  // only web addresses are fetched
    EXPECT_EQ(item_details(J(R"({"type":"live","stream_id":9})")).identity, u("9"));
    // The ids are compared after trimming, so " 3" in the list matches "3".
    EXPECT_EQ(category_name_in(J(R"([{"category_id":"2","category_name":"Haber"},{"category_id":" 3","category_name":"Spor"}])"),
                               u("3")),
              u("Spor"));
    // Anything but a list of categories gives an empty name, even a single map whose id fits.
    EXPECT_EQ(category_name_in(J(R"({"category_id":"3"})"), u("3")), QString());
}

TEST(ItemDetails, PicturesOfTheAnswerAndOfTheList) {
    // Both pictures are set so that a fallback to the list can be seen for each of them
    // separately.
    const ordered_json item = J(R"({"type":"vod","artwork_url":"http://img/poster.jpg","backdrop_url":"http://img/own.jpg"})");
    struct Case {
        // Chooses between film_details and series_details for the row.
        bool film;
        const char* reply;
        const char* backdrop;
        const char* poster;
    } cases[] = {
        {true, R"({"info":{"backdrop_path":["http://img/bd.jpg"],"cover_big":"http://img/cover.jpg"}})",
         "http://img/bd.jpg", "http://img/cover.jpg"},
        {true, R"({"info":{},"movie_data":{"backdrop":"http://img/md.jpg","movie_image":"http://img/mdc.jpg"}})",
         "http://img/md.jpg", "http://img/mdc.jpg"},
        {false, R"({"info":{},"movie_data":{"backdrop":"http://img/md.jpg","cover":"http://img/mdc.jpg"}})", "",
         "http://img/poster.jpg"},
        {true, R"({"info":{"backdrop_path":[],"cover":""},"movie_data":{"backdrop":null}})", "", "http://img/poster.jpg"},
    };
    for (const auto& c : cases) {
        // Only a film looks into movie_data: the second and third rows send much the same pictures
        // there, and the series ignores them.
        const ItemDetails d = c.film ? film_details(item, J(c.reply)) : series_details(item, J(c.reply), item);
        // An answer without a backdrop leaves this empty although the list has one; the list's
        // picture is offered separately as list_backdrop. The poster does fall back to the list's.
        EXPECT_EQ(d.backdrop, u(c.backdrop)) << c.reply;
        EXPECT_EQ(d.poster, u(c.poster)) << c.reply;
        EXPECT_EQ(d.list_backdrop, u("http://img/own.jpg"));
        EXPECT_EQ(d.list_poster, u("http://img/poster.jpg"));
    }
}

TEST(ItemDetails, SeriesAnswerWithoutTextsTakesThemFromTheSeriesList) {
    // The series list as real panels send it: the texts under one name or
    // another, some of them empty.
    test::PanelCatalogue cat = test::small_catalogue();
    // "cast" and "releaseDate" are empty next to filled "actors" and "release_date", so a reader
    // that stops at the first name present would lose both. The escaped quotes check that the plot
    // survives its trip through the panel's JSON.
    cat.series.push_back(test::panel_json::parse(R"J({"name":"Uzak Şehir 2","series_id":"7003","category_id":"30",
        "plot":"Bir aile \"dramı\".","cast":"","actors":"Ayşe Yılmaz","director":"Can Demir","genre":"Dram",
        "releaseDate":"","release_date":"2019-04-01"})J"));
    test::FakePanel panel;
    panel.set_catalogue(cat);
    test::ScopedAppDir dir;
    // Declared after the panel and the directory, so it is destroyed before them and does not
    // outlive what it was made with.
    const std::unique_ptr<XtreamAPI> client = test::panel_client(panel, dir, 5000);
    XtreamAPI& api = *client;

    const ordered_json card = J(R"({"type":"series","id":7003,"name":"Uzak Şehir 2","category_id":"30"})");
    struct Case {
        // A null pointer stands for the card above; the other rows bring their own series record.
        const char* series;
        const char* reply;
        // Whether the series list has to be requested. It is checked twice, by the return value
        // and by the panel's own count.
        bool asks;
        const char* plot;
        const char* cast;
        const char* year;
    } cases[] = {
        {nullptr, R"({"episodes":{}})", true, "Bir aile \"dramı\".", "Ayşe Yılmaz", "2019"},
        {nullptr, R"({"info":[],"episodes":{}})", true, "Bir aile \"dramı\".", "Ayşe Yılmaz", "2019"},
        {nullptr, R"({"info":{"plot":" ","genre":"","cast":null,"director":[],"name":"x"}})", true,
         "Bir aile \"dramı\".", "Ayşe Yılmaz", "2019"},
        // An answer with a text of its own is taken as it is.
        {nullptr, R"({"info":{"genre":"Gerilim"}})", false, "Konu bilgisi bulunmuyor.", "", ""},
        // A failed answer is asked again next time; a search result has no category.
        {nullptr, R"({})", false, "Konu bilgisi bulunmuyor.", "", ""},
        {R"({"type":"series","id":7003})", R"({"episodes":{}})", false, "Konu bilgisi bulunmuyor.", "", ""},
        // The record in hand gives a text itself (the home page's records do).
        {R"({"type":"series","id":7003,"category_id":"30","plot":"Kendi konusu."})", R"({"episodes":{}})", false,
         "Kendi konusu.", "", ""},
        // The list does not hold the series.
        {R"({"type":"series","id":7999,"category_id":"30"})", R"({"episodes":{}})", true, "Konu bilgisi bulunmuyor.",
         "", ""},
    };
    for (const auto& c : cases) {
        const ordered_json series = c.series ? J(c.series) : card;
        // Parsed anew for each row and not const, because complete_series_answer writes the texts
        // it finds into it.
        ordered_json reply = J(c.reply);
        // The panel counts over the whole test, so only the difference within a row says anything.
        const int before = panel.action_count("get_series");
        // True means that the list was asked, not that the series was found: id 7999 is not in it
        // and still gives true. No request is made when the answer or the record has a text, when
        // the record has no category, or when the answer is {}.
        EXPECT_EQ(complete_series_answer(api, series, reply), c.asks) << c.reply;
        EXPECT_EQ(panel.action_count("get_series") - before, c.asks ? 1 : 0) << c.reply;
        // The third source is null, so a text seen here can only come from the series record or
        // from the completed reply.
        const ItemDetails d = series_details(series, reply, ordered_json());
        EXPECT_EQ(d.plot, u(c.plot)) << c.reply;
        EXPECT_EQ(d.cast, u(c.cast)) << c.reply;
        EXPECT_EQ(d.year, u(c.year)) << c.reply;
        // Leaves out the row that asks but finds nothing: its expected cast is empty, so the first
        // character is the terminating zero.
        if (c.asks && c.cast[0]) {
            EXPECT_EQ(d.director, u("Can Demir"));
            EXPECT_EQ(d.genre, u("Dram"));
            // Compares with a fresh parse, since reply has been changed by now. "episodes" must
            // neither vanish nor, in the row that had none, appear.
            EXPECT_EQ(reply.contains("episodes"), J(c.reply).contains("episodes"));  // the rest stays
        }
    }
}

TEST(ItemDetails, SeriesAndCardReaders) {
    const SeriesRef a = series_ref(J(R"({"id":" 7001.0 ","name":" Dizi "})"));
    // The key form is trimmed and loses the ".0", so ids sent as text, number or decimal meet
    // under one key.
    EXPECT_EQ(a.key_id, u("7001"));
    // The id as text and the name keep the blanks they came with; only key_id is normalised.
    EXPECT_EQ(a.id_text, u(" 7001.0 "));
    EXPECT_EQ(a.name, u(" Dizi "));
    const SeriesRef b = series_ref(J(R"({"series_id":7002})"));
    // Without "id", series_id takes its place.
    EXPECT_EQ(b.key_id, u("7002"));
    EXPECT_EQ(b.id_text, u("7002"));
    EXPECT_EQ(series_ref(ordered_json()).key_id, QString());

    // ordered_json compares objects in key order too, so the keys have to be written as type, id,
    // name. The id is the text passed in, as the episode record has none.
    EXPECT_EQ(series_of_episode(J(R"({"series_name":"Dizi"})"), u("7001")),
              J(R"({"type":"series","id":"7001","name":"Dizi"})"));
    const CardTexts card = card_texts(J(R"({"name":"1. Bölüm","artwork_url":"http://img/1.jpg"})"));
    EXPECT_EQ(card.name, u("1. Bölüm"));
    EXPECT_EQ(card.artwork_url, u("http://img/1.jpg"));
    // An empty info is enough to keep an answer. A map without any keys is not, which fits the {}
    // row above that is left to be asked again.
    EXPECT_TRUE(details_answer_worth_keeping(J(R"({"info":{}})")));
    EXPECT_FALSE(details_answer_worth_keeping(J("{}")));
    EXPECT_FALSE(details_answer_worth_keeping(J("[]")));
    EXPECT_FALSE(details_answer_worth_keeping(J("null")));
}
