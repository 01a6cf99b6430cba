// What real panels send, read as they mean it: HTML entities and markup in
// texts, a PHP notice before the JSON, a web page with status 200, odd
// extensions and addresses without a scheme. The panel forms run as tables
// against the fake panel.
#include "core/api.h"
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/json_limits.h"
#include "core/panel_text.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::FakePanel;

namespace {

// The tables hold UTF-8 bytes, Turkish letters among them, so texts are turned into QString as
// UTF-8 before they are compared.
QString u(const char* s) { return QString::fromUtf8(s); }

// Googletest builds a new fixture object for each test, so failures, credentials and catalogues
// set on the fake panel do not carry over to the next test. Within one test they stay until
// changed, which is why the loops below reset them for each case.
class PanelForms : public ::testing::Test {
protected:
    // Declared before the panel, so the directory is set up first and torn down last. The clients
    // are locals of the tests and are gone before either.
    test::ScopedAppDir app;
    FakePanel panel{"demo", "secret"};

    // The expected messages in these tests are mostly Turkish, so the language is fixed here
    // rather than taken from the machine.
    void SetUp() override {
        panel.set_catalogue(test::small_catalogue());
        set_language(QStringLiteral("tr"));
    }
    // The language is set through a free function and not on the fixture, so it would outlast the
    // test. One test switches to English, and this puts Turkish back however the test ends.
    void TearDown() override { set_language(QStringLiteral("tr")); }
    // An empty base means the fake panel. Both cache paths name one file in the test's directory,
    // so clients made in the same test share their cache, while different tests do not.
    std::unique_ptr<XtreamAPI> make(const std::string& base = {}) {
        const QString cache = app.file_path("cache_data.json");
        auto api = std::make_unique<XtreamAPI>(QString::fromStdString(base.empty() ? panel.base_url() : base),
                                               QStringLiteral("demo"), QStringLiteral("secret"),
                                               ProviderCache::Paths{{cache}, cache});
        // The timeout test replaces these with 300 to run out before its delayed answer; the other
        // tests keep them.
        api->set_timeouts_for_tests({3000, 3000, 3000});
        return api;
    }
    // The port comes from a server that was really listening and is then stopped, so a connection
    // to it is refused at once instead of waiting for a timeout.
    static std::string dead_url() {
        test::FakeHttpServer s;
        const int port = s.port();
        s.stop();
        return "http://127.0.0.1:" + std::to_string(port);
    }
};

// None of these three prefixes holds a "[" or a "{", so in a body made of a prefix and JSON the
// first such character begins the JSON. Keep that in mind when adding another message.
const char* const kNotice =
    "<br />\n<b>Notice</b>:  Undefined index: action in <b>/var/www/html/player_api.php</b> on line <b>41</b><br />\n";
// The plain form has no tags to recognise it by, starts with a line break, and holds double quotes
// that must not be taken for a JSON string.
const char* const kWarning =
    "\nWarning: Undefined array key \"category_id\" in /home/xtream/api.php on line 88\n";
// Two messages in a row: a reader that skips just one would still stand before markup and not
// before the JSON.
const char* const kDeprecated =
    "<br />\n<b>Deprecated</b>:  Function create_function() is deprecated in <b>/x.php</b> on line <b>3</b><br />\n"
    "<br />\n<b>Notice</b>:  Undefined variable: y in <b>/x.php</b> on line <b>9</b><br />\n";
// The 503 stands in the title only; it is page text and not the HTTP status. The sign-in message
// is expected to show that title in parentheses.
const char* const kPage =
    "<!DOCTYPE html><html><head><title>503 Service Unavailable</title></head>"
    "<body><h1>Bakımdayız</h1><p>Lütfen sonra deneyin.</p></body></html>";

}  // namespace

// ---- texts ----------------------------------------------------------------------------

TEST(PanelText, EntitiesDecodedOnce) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A reference that names no character stays as written: 0, the surrogate D800, and 1114112,
    // which is 0x110000, one past the last code point 0x10FFFF. Control character 7 is a real code
    // point but is dropped. 128512 is 0x1F600, beyond the 16-bit range, so it takes two QChars, or
    // four UTF-8 bytes.
    const Case cases[] = {
        {"Tom &amp; Jerry: Büyük Kaçış", "Tom & Jerry: Büyük Kaçış"},
        {"Bir film &quot;özeti&quot;", "Bir film \"özeti\""},
        {"Ocean&#039;s Eleven", "Ocean's Eleven"},
        {"Ocean&#x27;s &apos;12&apos;", "Ocean's '12'"},
        {"&lt;3 &gt; 2", "<3 > 2"},
        {"Caf&eacute; &ndash; Ba&#351;ka", "Café – Başka"},
        {"&amp;amp; once", "&amp; once"},         // one pass only
        {"AT&T &unknown; &#; &#xZZ; & alone", "AT&T &unknown; &#; &#xZZ; & alone"},
        {"no terminator &amp here", "no terminator &amp here"},
        {"zero &#0; surrogate &#xD800; huge &#1114112;", "zero &#0; surrogate &#xD800; huge &#1114112;"},
        {"emoji &#128512;", "emoji \xF0\x9F\x98\x80"},
        {"bell &#7;gone", "bell gone"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_html_entities(u(c.in)), u(c.out)) << c.in;
}

TEST(PanelText, TagsDroppedNotRendered) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Tag names must match whole: "<b>" and "<br>" go, while "<brx>", "<bold>" and "<b2b>" stay
    // though they begin the same way. Case and blanks inside the tag do not matter. A break gives
    // one line break, two paragraphs are parted by two, and a break at the end leaves nothing
    // behind.
    const Case cases[] = {
        {"<b>Yeni</b> sezon", "Yeni sezon"},
        {"Satır bir<br />Satır iki<br>", "Satır bir\nSatır iki"},
        {"<p>Paragraf</p><p>İki</p>", "Paragraf\n\nİki"},
        {"<a href=\"http://x\">bağlantı</a> ve <i>eğik</i>", "bağlantı ve eğik"},
        {"a < b ve <3 kalp", "a < b ve <3 kalp"},
        {"&lt;b&gt;kaçışlı&lt;/b&gt; yazı", "kaçışlı yazı"},  // escaped markup is markup too
        {"Bir&lt;br&gt;İki&lt;BR /&gt;", "Bir\nİki"},
        // Brackets around no HTML markup are text, escaped or not.
        {"İkinci satır &lt;yok&gt;.", "İkinci satır <yok>."},
        {"İkinci satır <yok>.", "İkinci satır <yok>."},
        {"a &lt; b &gt; c", "a < b > c"},
        {"&lt;Bölüm 2&gt; ve <Sezon3> <b2b>", "<Bölüm 2> ve <Sezon3> <b2b>"},
        {"<span class=\"x\">Ad</span> <brx> <bold>", "Ad <brx> <bold>"},
        {"<div\n>Yeni</div >", "Yeni"},
    };
    for (const Case& c : cases) EXPECT_EQ(plain_panel_text(u(c.in)), u(c.out)) << c.in;
}

TEST(PanelText, JsonAnswerDecodedInPlace) {
    std::string text =
        R"([{"name":"A &amp; B Haber","plot":"<b>Çok</b> &quot;iyi&quot;<br />son","stream_icon":"http://x/a.png?a=1&amp;b=2",)"
        R"("genre":["Dram &amp; Gerilim"],"cast":"O&#039;Neil","nested":{"title":"T&amp;T"},"n":5}])";
    // The answer is changed as JSON text before any parsing. What decodes to a quote or a line
    // break must therefore be written back escaped; a bare one would end or spoil the string, and
    // the parse on the next line would throw.
    decode_panel_json_text(text);
    const ordered_json v = ordered_json::parse(text);
    EXPECT_EQ(v[0]["name"], "A & B Haber");
    EXPECT_EQ(v[0]["plot"], "Çok \"iyi\"\nson");
    EXPECT_EQ(v[0]["stream_icon"], "http://x/a.png?a=1&amp;b=2");  // addresses stay as written
    EXPECT_EQ(v[0]["genre"][0], "Dram & Gerilim");
    // Here the reference sits inside a word, and in the next check inside a nested object, so
    // decoding is not bound to the top level of a record.
    EXPECT_EQ(v[0]["cast"], "O'Neil");
    EXPECT_EQ(v[0]["nested"]["title"], "T&T");
    EXPECT_EQ(v[0]["n"], 5);

    // Escaped brackets around no markup stay in a plot; escaped markup goes.
    std::string brackets = R"([{"plot":"İkinci satır &lt;yok&gt;.","description":"&lt;b&gt;Kalın&lt;/b&gt; a &lt; b &gt; c"}])";
    decode_panel_json_text(brackets);
    const ordered_json b = ordered_json::parse(brackets);
    EXPECT_EQ(b[0]["plot"], "İkinci satır <yok>.");
    EXPECT_EQ(b[0]["description"], "Kalın a < b > c");

    std::string plain = R"([{"name":"Nothing to do","n":1}])";
    const std::string before = plain;
    decode_panel_json_text(plain);
    // The raw bytes are compared, not the parsed values, so even a harmless respacing or
    // re-escaping of an answer with nothing to decode would fail.
    EXPECT_EQ(plain, before);
}

TEST(PanelText, AnswerWithoutReferenceOrTagIsLeftAlone) {
    // The pass looks at the whole answer only when a "<" or a "&" with a ";"
    // close behind it is in it; the answer comes out as the whole walk makes
    // it either way (the walk forced by a "<" before the text, which it
    // leaves), at every place within a sixteen-byte chunk.
    struct Case {
        const char* in;
        const char* out;
    };
    // The two rows for character 65, "A", differ by one zero, which moves the ";" one place beyond
    // the reach, so the longer one stays. In the "a&b" row the first "&" has no ";" near it, and
    // the search must go on to "&hellip;". The "<" rows show that the full walk also trims a line
    // break at the end of a text but leaves "a < b" itself.
    const Case cases[] = {
        {R"([{"name":"A &amp; B"}])", R"([{"name":"A & B"}])"},
        {R"([{"name":"&#0000000065;"}])", R"([{"name":"A"}])"},  // the ";" at the reach's end
        {R"([{"name":"&#00000000065;"}])", R"([{"name":"&#00000000065;"}])"},
        {R"([{"stream_icon":"http://x/a.png?w=300&h=450","name":"Tom & Jerry"}])",
         R"([{"stream_icon":"http://x/a.png?w=300&h=450","name":"Tom & Jerry"}])"},
        {R"([{"name":"Tom &"},{"name":"x &amp"}])", R"([{"name":"Tom &"},{"name":"x &amp"}])"},
        {R"([{"name":"a&b","n":1},{"name":"c&hellip;"}])", R"([{"name":"a&b","n":1},{"name":"c…"}])"},
        {R"([{"plot":"a < b\n"}])", R"([{"plot":"a < b"}])"},
        {R"([{"name":"a < b"}])", R"([{"name":"a < b"}])"},
        {R"([{"name":"a &", "plot":"x"};)", R"([{"name":"a &", "plot":"x"};)"},
    };
    for (const Case& c : cases) {
        // Pads 0 to 15 put the text at each offset within a sixteen-byte chunk; 16 and 17 repeat
        // the first two offsets one chunk later, behind a chunk of blanks only.
        for (size_t pad = 0; pad < 18; ++pad) {
            const std::string in = std::string(pad, ' ') + c.in;
            SCOPED_TRACE(in);
            std::string text = in;
            decode_panel_json_text(text);
            std::string walked = "<" + in;
            decode_panel_json_text(walked);
            // The added "<" is cut off again before comparing, so a quick look that wrongly skips
            // the walk shows up as a difference here.
            EXPECT_EQ(text, walked.substr(1));
            // The comparison with the table is needed as well: two results that are wrong in the
            // same way would pass the check above.
            EXPECT_EQ(text, std::string(pad, ' ') + c.out);
        }
    }
}

TEST(PanelText, DeepTextIsLeftToTheParserLimits) {
    // Nesting far past the parser's depth limit, with texts to decode inside:
    // nothing is changed (or held per level) and the parser refuses it.
    std::string deep(200000, '[');
    // The reference matters. Without it the text would stay unchanged for want of anything to
    // decode, and the test would say nothing about depth.
    deep += R"("A &amp; B")";
    deep += std::string(200000, ']');
    const std::string before = deep;
    decode_panel_json_text(deep);
    EXPECT_EQ(deep, before);
    EXPECT_THROW(parse_json_limited(deep), std::exception);
    // Within the limit it is decoded.
    std::string shallow = R"([[{"name":"A &amp; B"}]])";
    decode_panel_json_text(shallow);
    EXPECT_EQ(shallow, R"([[{"name":"A & B"}]])");
}

TEST(PanelText, Extensions) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Blanks go before the dots, so " .Avi" gives "avi"; all leading dots go, not just one; the
    // rest is put in lower case. Empty input stays empty.
    const Case cases[] = {{".mp4", "mp4"}, {" MKV ", "mkv"}, {" .Avi", "avi"}, {"ts", "ts"}, {"", ""}, {"..m3u8", "m3u8"}};
    for (const Case& c : cases) EXPECT_EQ(normal_extension(u(c.in)), u(c.out)) << c.in;
}

// ---- lists against the panel --------------------------------------------------------------

TEST_F(PanelForms, ListTextsReadTheSameEverywhere) {
    test::PanelCatalogue cat = test::small_catalogue();
    cat.vod_streams.push_back({{"stream_id", 209901}, {"name", "Tom &amp; Jerry: Büyük Kaçış"}, {"category_id", "12"},
                               {"container_extension", "mp4"}, {"plot", "<b>Kedi</b> &amp; fare"}});
    cat.vod_categories.push_back({{"category_id", "77"}, {"category_name", "A &amp; B Filmleri"}, {"parent_id", 0}});
    // Details are fetched by a different call from lists, so their texts are checked on their own,
    // with a quote and a break that have to survive as JSON.
    cat.vod_info["209901"] = {{"info", {{"plot", "Bir film &quot;özeti&quot;<br />devamı"}, {"genre", "Komedi &amp; Aile"},
                                        {"cast", "Ali &#039;Usta&#039;"}}},
                              {"movie_data", {{"name", "Tom &amp; Jerry"}}}};
    // The title is escaped first and then put in Base64, so the pass over the answer's text sees
    // no "&" in it. The reference can be decoded only once the Base64 is undone, which the check
    // on _decode_epg_title covers.
    cat.short_epg["1001"] = {{"epg_listings",
                              {{{"title", QByteArray("Haber &amp; Spor").toBase64().toStdString()},
                                {"start_timestamp", "1"},
                                {"stop_timestamp", "2"}}}}};
    panel.set_catalogue(cat);
    auto api = make();

    // Whole list and one category: names decoded, the search key made on the decoded name.
    for (const QString& category : {QString(), QStringLiteral("12")}) {
        // An empty category asks for the whole list. The added film is in category 12, so both
        // fetches must return it.
        const ItemFetch f = api->fetch_vod_streams(category);
        ASSERT_TRUE(f.ok);
        bool found = false;
        for (const PanelRecord r : *f.items) {
            if (r.text("stream_id") != "209901") continue;
            found = true;
            EXPECT_EQ(r.qtext("name"), u("Tom & Jerry: Büyük Kaçış"));
            EXPECT_EQ(r.qtext("plot"), u("Kedi & fare"));
            EXPECT_EQ(_normalize_text(r.qtext("name")), _normalize_text(u("tom & jerry: büyük kaçış")));
        }
        // The checks inside the loop run only when the film turns up; without this one a list
        // lacking it would pass.
        EXPECT_TRUE(found) << category.toStdString();
    }
    const ordered_json cats = api->get_vod_categories();
    EXPECT_EQ(cats.back()["category_name"], "A & B Filmleri");
    const ordered_json info = api->get_vod_info(QStringLiteral("209901"));
    EXPECT_EQ(info["info"]["plot"], "Bir film \"özeti\"\ndevamı");
    EXPECT_EQ(info["info"]["genre"], "Komedi & Aile");
    EXPECT_EQ(info["info"]["cast"], "Ali 'Usta'");
    // Guide titles come in Base64: decoded after it.
    const ordered_json epg = api->get_short_epg(QStringLiteral("1001"));
    EXPECT_EQ(_decode_epg_title(epg["epg_listings"][0]["title"]), u("Haber & Spor"));
}

TEST_F(PanelForms, ARecordTooDeepCostsOnlyItself) {
    // 24 good films and one record nested 300 levels deep (the limit is 256),
    // with texts to decode after it: the category and the whole list read
    // the 24, decoded.
    std::string body = "[";
    for (int i = 0; i < 24; ++i) {
        // The deep record goes in before film 7, so 7 films stand before it and 17 after. Reading
        // must pick up again behind it and not merely keep what came earlier.
        if (i == 7) body += R"({"stream_id":1,"name":"Derin","info":)" + std::string(300, '[') + std::string(300, ']') + "},";
        body += R"({"stream_id":)" + std::to_string(200000 + i) + R"(,"name":"Film &amp; )" + std::to_string(i) +
                R"(","category_id":"12","container_extension":"mp4","plot":"<b>Konu</b> &lt;yok&gt;"})" +
                (i < 23 ? "," : "");
    }
    body += "]";
    // Despite the call's name this is a good answer with status 200. It replaces the catalogue's
    // list whatever category is asked for, so the whole-list fetch and the category fetch read the
    // same bytes.
    panel.fail_action("get_vod_streams", test::PanelFailure::body_text(body, 200, "application/json"));
    auto api = make();
    // The sink receives records in ranges, where end is one past the last. The list handed to take
    // also holds positions outside the range, so only first to end may be read or names would be
    // counted twice.
    class Count final : public PanelRecordSink {
    public:
        void take(const PanelList& list, size_t first, size_t end) override {
            for (size_t i = first; i < end; ++i) names.push_back(list[i].qtext("name"));
        }
        // Names gathered before a restart are dropped, so a fetch that begins again does not leave
        // them in twice.
        void restart() override { names.clear(); }
        QStringList names;
    };
    Count whole;
    const ItemFetch all = api->fetch_all_items("vod", whole);
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(whole.names.size(), 24);
    const ItemFetch one = api->fetch_vod_streams(QStringLiteral("12"));
    ASSERT_TRUE(one.ok) << api->last_error_detail().toStdString();
    ASSERT_EQ(one.items->size(), 24u);
    // Comparing the names themselves, not just the counts, shows that both routes keep the same
    // films in the same order.
    EXPECT_EQ(whole.names, [&] {
        QStringList names;
        for (const PanelRecord r : *one.items) names << r.qtext("name");
        return names;
    }());
    // With the deep record left out, film 23 sits at index 23. Had that record kept a place, every
    // film from 7 on would be one further along.
    EXPECT_EQ((*one.items)[23].qtext("name"), u("Film & 23"));
    EXPECT_EQ((*one.items)[23].qtext("plot"), u("Konu <yok>"));

    // A category list read as every other answer is leaves such a record out too.
    panel.fail_action("get_vod_categories", test::PanelFailure::body_text(
        R"([{"category_id":"12","category_name":"A &amp; B"},{"category_id":"13","x":)" + std::string(300, '[') +
            std::string(300, ']') + R"(},{"category_id":"14","category_name":"C"}])", 200, "application/json"));
    const CategoryFetch cats = api->fetch_vod_categories();
    ASSERT_TRUE(cats.ok) << api->last_error_detail().toStdString();
    ASSERT_EQ(cats.items.size(), 2u);
    EXPECT_EQ(cats.items[0]["category_name"], "A & B");
    // The deep record stood between categories 12 and 14, so 14 moving up to index 1 shows that no
    // empty entry was left in its place.
    EXPECT_EQ(cats.items[1]["category_id"], "14");
}

TEST_F(PanelForms, ListsAndDetailsRefuseTheSameTextAlike) {
    // What is no JSON gives the same message whichever reader met it.
    const char* const bodies[] = {"[4\\]", R"([{"name":"L\'amour"}])", "[{\"name\":\"zil\\a\"}]",
                                  "[{\"name\":\"a\x01\"}]", R"([{"stream_id":1,"rating":1e400}])"};
    // The bodies fail for different reasons: a backslash outside a string, the escapes \' and \a
    // that JSON does not have, a raw control byte inside a string, and 1e400, which is well-formed
    // but beyond the largest double, about 1.8e308.
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        panel.fail_action("get_vod_streams", test::PanelFailure::body_text(body, 200, "application/json"));
        panel.fail_action("get_vod_info", test::PanelFailure::body_text(body, 200, "application/json"));
        auto api = make();
        const ItemFetch list = api->fetch_vod_streams(QStringLiteral("12"));
        EXPECT_FALSE(list.ok);
        // Taken before the details call, because last_error_detail speaks of the latest request
        // and would then hold the other reader's message.
        const QString list_error = api->last_error_detail();
        EXPECT_TRUE(api->get_vod_info(QStringLiteral("1")).empty());
        // Guards the comparison after it: two empty messages would be equal too.
        EXPECT_FALSE(list_error.isEmpty());
        EXPECT_EQ(api->last_error_detail(), list_error);
    }
}

TEST_F(PanelForms, NoticeBeforeJsonIsRead) {
    struct Case {
        const char* name;
        const char* prefix;
    };
    const Case cases[] = {{"html notice", kNotice}, {"plain warning", kWarning}, {"two messages", kDeprecated}};
    const std::string signin = R"({"user_info":{"username":"demo","auth":1,"status":"Active"},"server_info":{}})";
    const std::string cats = R"([{"category_id":"12","category_name":"Aksiyon &amp; Macera"}])";
    const std::string films = R"([{"stream_id":5,"name":"Film","category_id":"12","container_extension":"mp4"}])";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.clear_failures();
        // The empty action stands for the sign-in request, which the tests answer or fail under
        // this name.
        panel.fail_action("", test::PanelFailure::body_text(c.prefix + signin));
        panel.fail_action("get_vod_categories", test::PanelFailure::body_text(c.prefix + cats));
        panel.fail_action("get_vod_streams", test::PanelFailure::body_text(c.prefix + films));
        auto api = make();
        const AuthResult auth = api->authenticate();
        EXPECT_TRUE(auth.ok) << auth.message.toStdString();
        // An answer behind a notice counts as a live one: the client must not fall back to its
        // cache or report a broken connection.
        EXPECT_EQ(api->connection_status(), QStringLiteral("online"));
        const CategoryFetch cf = api->fetch_vod_categories();
        ASSERT_TRUE(cf.ok);
        ASSERT_EQ(cf.items.size(), 1u);
        EXPECT_EQ(cf.items[0]["category_name"], "Aksiyon & Macera");
        const ItemFetch items = api->fetch_vod_streams(QStringLiteral("12"));
        ASSERT_TRUE(items.ok);
        EXPECT_EQ(items.items->size(), 1u);
        EXPECT_EQ(api->last_fault(), PanelFault::None);
    }
}

TEST_F(PanelForms, WebPageIsSaidAsSuch) {
    struct Case {
        const char* name;
        std::string body;
        PanelFault fault;
        bool page_title;
    };
    // The bare page begins with a byte order mark and blanks, which must be passed over before
    // "<html>" is seen. The page titled "Warning" holds that word and a "{", so neither may make
    // it look like a PHP message followed by JSON. "OK" is neither page nor JSON and gets a fault
    // of its own.
    const Case cases[] = {
        {"maintenance page", kPage, PanelFault::WebPage, true},
        {"bare page with blanks and BOM", "\xEF\xBB\xBF  \n<html><body>Hata</body></html>", PanelFault::WebPage, false},
        {"page that mentions a warning", "<html><head><title>Warning</title></head><body>{x}</body></html>",
         PanelFault::WebPage, true},
        {"plain text", "OK", PanelFault::NotPanelData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.clear_failures();
        panel.fail_action("", test::PanelFailure::body_text(c.body));
        panel.fail_action("get_live_categories", test::PanelFailure::body_text(c.body));
        panel.fail_action("get_live_streams", test::PanelFailure::body_text(c.body));
        auto api = make();
        const AuthResult auth = api->authenticate();
        ASSERT_FALSE(auth.ok);
        EXPECT_EQ(auth.fault, c.fault);
        EXPECT_EQ(api->last_fault(), c.fault);
        const QString shown = sign_in_failure_text(auth);
        EXPECT_FALSE(shown.contains(QLatin1Char('<'))) << shown.toStdString();
        EXPECT_FALSE(auth.message.contains(QLatin1Char('<'))) << auth.message.toStdString();
        if (c.fault == PanelFault::WebPage) {
            EXPECT_TRUE(shown.startsWith(u("Sunucu panel verisi yerine bir web sayfası gönderdi"))) << shown.toStdString();
            // Only pages with a title add it in parentheses, so the untitled page is held to the
            // opening sentence alone.
            if (c.page_title) EXPECT_TRUE(shown.contains(u("(503 Service Unavailable)")) || shown.contains(u("(Warning)")));
        }
        // Lists: the answer is a page, not a lost connection.
        const CategoryFetch cf = api->fetch_live_categories();
        EXPECT_FALSE(cf.ok);
        EXPECT_EQ(cf.fault, c.fault);
        const ItemFetch items = api->fetch_live_streams(QStringLiteral("1"));
        EXPECT_FALSE(items.ok);
        EXPECT_EQ(items.fault, c.fault);
        EXPECT_NE(api->connection_status(), QStringLiteral("offline_cache"));
        if (c.fault == PanelFault::WebPage)
            EXPECT_EQ(api->last_error_detail(), u("Sunucu panel verisi yerine bir web sayfası gönderdi"));
    }
    // Only a panel that does not answer is "unreachable".
    auto dead = make(dead_url());
    EXPECT_EQ(dead->fetch_live_categories().fault, PanelFault::Unreachable);
    EXPECT_EQ(dead->authenticate().fault, PanelFault::Unreachable);
}

TEST_F(PanelForms, EmptySectionIsAnAnswer) {
    test::PanelCatalogue cat = test::small_catalogue();
    // An empty array, not a missing value: the panel did answer, and its answer is that the
    // section holds nothing.
    cat.vod_categories = test::panel_json::array();
    cat.vod_streams = test::panel_json::array();
    panel.set_catalogue(cat);
    auto api = make();
    const CategoryFetch cf = api->fetch_vod_categories();
    EXPECT_TRUE(cf.ok);
    // ok and fault carry the difference between an empty section and a failed fetch; the item
    // count alone could not tell them apart.
    EXPECT_TRUE(cf.items.is_array() && cf.items.empty());
    EXPECT_EQ(cf.fault, PanelFault::None);
    const ItemFetch items = api->fetch_vod_streams();
    EXPECT_TRUE(items.ok);
    EXPECT_EQ(items.items->size(), 0u);
}

TEST_F(PanelForms, ExtensionsAsPanelsWriteThem) {
    auto api = make();
    struct Case {
        const char* ext;
        const char* tail;  // "" when no address can be built
    };
    // A lone "." has nothing left once the dot is gone, "mp4?x=1" would bring a query into the
    // address, and "averyverylongone" has 16 letters. For these no address is built at all, rather
    // than one with a guessed extension.
    const Case cases[] = {{".mp4", "/5.mp4"}, {" MKV ", "/5.mkv"}, {"mkv", "/5.mkv"}, {".", ""}, {"mp4?x=1", ""},
                          {"averyverylongone", ""}};
    for (const Case& c : cases) {
        const QString vod = api->get_vod_url(QStringLiteral("5"), u(c.ext));
        const QString ep = api->get_series_episode_url(QStringLiteral("5"), u(c.ext));
        // An empty tail starts with the terminating zero, so this chooses the rows where both the
        // film and the episode address must come back empty.
        if (*c.tail) {
            EXPECT_TRUE(vod.endsWith(u(c.tail))) << c.ext << " " << vod.toStdString();
            EXPECT_TRUE(ep.endsWith(u(c.tail))) << c.ext;
            EXPECT_TRUE(vod.contains(QStringLiteral("/movie/")));
        } else {
            EXPECT_TRUE(vod.isEmpty()) << c.ext;
            EXPECT_TRUE(ep.isEmpty()) << c.ext;
        }
    }
}

// ---- sign-in: address and messages ------------------------------------------------------------

TEST_F(PanelForms, AddressWithoutScheme) {
    struct Case {
        std::string typed;
        std::string base;
    };
    // Leaves just the host and port of the running panel, as a user might type them.
    const std::string hostport = panel.base_url().substr(std::string("http://").size());
    const Case cases[] = {{hostport, panel.base_url()}, {" " + hostport + "/ ", panel.base_url()},
                          {panel.base_url(), panel.base_url()}};
    for (const Case& c : cases) {
        auto api = make(c.typed);
        EXPECT_EQ(api->base_url(), QString::fromStdString(c.base)) << c.typed;
        // Signing in proves that the completed address reaches the panel, not only that it looks
        // right.
        EXPECT_TRUE(api->authenticate().ok) << c.typed;
    }
    EXPECT_EQ(panel_address_with_scheme(u("https://p.example.com")), u("https://p.example.com"));
    EXPECT_EQ(panel_address_with_scheme(u("p.example.com:8080")), u("http://p.example.com:8080"));
    EXPECT_EQ(panel_address_with_scheme(QString()), QString());
}

TEST_F(PanelForms, SignInErrorsInTheInterfaceLanguage) {
    struct Case {
        const char* name;
        // The change to the panel is kept as a function and run inside the loop, after the reset.
        // Done while the table is built, the changes of all rows would pile up before the first
        // case ran.
        std::function<void()> arrange;
        std::string base;  // "" the panel
        PanelFault fault;
        const char* tr;
        const char* en;
    };
    const std::string dead = dead_url();
    // Both 403 rows give the same fault, and the body decides the wording: "IP banned" is told as
    // a temporary block, "no" as plain denied access. The last address is bad twice over, with a
    // blank in the host and a port above 65535.
    const Case cases[] = {
        {"wrong password", [&] { panel.set_credentials("demo", "other"); }, "", PanelFault::BadCredentials,
         "Kullanıcı adı veya şifre hatalı", "Wrong user name or password"},
        {"server error", [&] { panel.fail_action("", test::PanelFailure::status_code(502, "Bad gateway")); }, "",
         PanelFault::ServerError, "Sunucu hatası (HTTP 502)", "Server error (HTTP 502)"},
        {"banned", [&] { panel.fail_action("", test::PanelFailure::status_code(403, "IP banned")); }, "",
         PanelFault::Banned, "IP adresiniz geçici olarak engellendi", "Your IP address is temporarily blocked"},
        {"forbidden", [&] { panel.fail_action("", test::PanelFailure::status_code(403, "no")); }, "",
         PanelFault::Banned, "Erişim engellendi (HTTP 403)", "Access denied (HTTP 403)"},
        {"page", [&] { panel.fail_action("", test::PanelFailure::body_text(kPage)); }, "", PanelFault::WebPage,
         "web sayfası", "web page instead of panel data"},
        {"refused", [] {}, dead, PanelFault::Unreachable, "Sunucuya bağlanılamadı", "Could not connect to the server"},
        {"bad address", [] {}, "http://exa mple.com:99999", PanelFault::BadAddress, "Geçersiz sunucu adresi",
         "Invalid server address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.clear_failures();
        // The wrong-password case changes what the panel accepts, while make() signs in with
        // "secret" each time. Without this reset the later cases would start from a panel that
        // refuses that password.
        panel.set_credentials("demo", "secret");
        c.arrange();
        auto api = make(c.base);
        const AuthResult r = api->authenticate();
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.fault, c.fault);
        // One result is worded in both languages without signing in again, so the text has to be
        // made from the fault when it is shown and not fixed at sign-in.
        set_language(QStringLiteral("tr"));
        const QString tr = sign_in_failure_text(r);
        set_language(QStringLiteral("en"));
        const QString en = sign_in_failure_text(r);
        set_language(QStringLiteral("tr"));
        EXPECT_TRUE(tr.contains(u(c.tr))) << tr.toStdString();
        EXPECT_TRUE(en.contains(u(c.en))) << en.toStdString();
        // Never the HTTP library's English, never markup.
        for (const QString& text : {tr, en}) {
            EXPECT_FALSE(text.contains(QLatin1String("timed out (no data")));
            EXPECT_FALSE(text.contains(QLatin1String("Couldn't connect")));
            EXPECT_FALSE(text.contains(QLatin1String("Invalid address:")));
            EXPECT_FALSE(text.contains(QLatin1Char('<')));
        }
    }
    panel.set_credentials("demo", "secret");
}

TEST_F(PanelForms, SignInTimeoutSaysSoInTurkish) {
    // The answer comes after 1500, well past the client's 300 but within the 3000 that make()
    // sets, so without the shorter timeouts below the sign-in would succeed.
    panel.fail_action("", test::PanelFailure::delayed(1500));
    auto api = make();
    api->set_timeouts_for_tests({300, 300, 300});
    const AuthResult r = api->authenticate();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.fault, PanelFault::Unreachable);
    // A timeout and a refused connection share the Unreachable fault; http_error is what lets the
    // message name the timeout.
    EXPECT_EQ(r.http_error, HttpError::Timeout);
    EXPECT_EQ(sign_in_failure_text(r), u("Sunucuya bağlanılamadı: zaman aşımı (sunucu yanıt vermedi)."));
}

// ---- quality markers --------------------------------------------------------------------------

TEST(ChannelQuality, MarkerOnlyAsAWholeWord) {
    struct Case {
        const char* name;
        const char* label;
    };
    // Names without a marker get "FHD • 1080P", so that label is also the sign that a false marker
    // was passed over: "hd" in "Shdw", "720" in "17200", "4K" in "Kanal4Kids". Both "_" and "+"
    // end a word here; a plain regex \b counts "_" as part of the word and would miss "FOX_HD".
    // Case does not matter.
    const Case cases[] = {
        {"Towne - Runolfsdottir TV", "FHD • 1080P"},  // "SD" inside a word
        {"TR: Haber 24 HD", "HD • 720P"},
        {"uk | Spor 4K", "4K • UHD"},
        {"DE: Info SD", "SD"},
        {"Shdw Kanal", "FHD • 1080P"},
        {"Spor HD+", "HD • 720P"},
        {"FOX_HD", "HD • 720P"},
        {"Sinema UHD", "4K • UHD"},
        {"Kanal 720p", "HD • 720P"},
        {"Kanal 17200", "FHD • 1080P"},
        {"Film FHD", "FHD • 1080P"},
        {"Kanal4Kids", "FHD • 1080P"},
        {"tv sd", "SD"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_channel_name(u(c.name)).quality_label, u(c.label)) << c.name;
}
