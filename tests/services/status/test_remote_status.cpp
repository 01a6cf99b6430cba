// The status document read, the start gate, the text clean-up, the
// acknowledged list, and the fetch against the loopback maker server.
#include "services/status/remote_status.h"

#include "core/http_client.h"
#include "core/version.h"
#include "support/fake_services.h"
#include "support/temp_app_dir.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace orvu;
using test::FakeResponse;

namespace {

// Parses strictly: malformed text throws and fails the test, so a typing error in a case does not
// pass for a missing document.
RemoteDocument doc(const char* text) { return ordered_json::parse(text); }

// Each call gets its own client, closed when the call returns, so that the
// fake servers stop at once.
RemoteDocument fetch(const std::string& url) {
    HttpClient client;
    RemoteFetchOptions o;
    // The retry pause keeps its default of 400 ms, which the timing checks below rely on.
    o.timeout_ms = 1500;
    o.client = &client;
    return fetch_remote_status(QString::fromStdString(url), o);
}

}  // namespace

TEST(RemoteStatus, StartGateForEachDocumentForm) {
    struct Case {
        const char* body;  // nullptr: no document
        bool ok;
        const char* title;  // expected lock title when refused
    };
    // A document passes when it is a non-empty object that orders no shutdown. The order may be
    // true, the integer 1 or a word such as "yes", with case and outer spaces ignored; "on" and
    // the float 1.0 do not count. A status of "maintenance" or "kill" closes the gate as well. A
    // missing, empty or non-object document is refused with the verification title instead of the
    // shutdown title.
    const Case cases[] = {
        {R"({"status":"ok"})", true, nullptr},
        {R"({"announcement":true,"message":"M"})", true, nullptr},
        {"{}", false, "Güvenlik Doğrulaması Başarısız"},
        {"[]", false, "Güvenlik Doğrulaması Başarısız"},
        {"[{\"shutdown\":true}]", false, "Güvenlik Doğrulaması Başarısız"},
        {"3", false, "Güvenlik Doğrulaması Başarısız"},
        {nullptr, false, "Güvenlik Doğrulaması Başarısız"},
        {R"({"shutdown":true})", false, "Program Şu Anda Kapalıdır"},
        {R"({"shutdown":" YES "})", false, "Program Şu Anda Kapalıdır"},
        {R"({"shutdown":1})", false, "Program Şu Anda Kapalıdır"},
        {R"({"status":"Maintenance","title":"Bakım"})", false, "Bakım"},
        {R"({"status":"kill"})", false, "Program Şu Anda Kapalıdır"},
        {R"({"shutdown":"on"})", true, nullptr},
        {R"({"shutdown":1.0})", true, nullptr},
        {R"({"shutdown":false,"status":"running"})", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body ? c.body : "(none)");
        const StartGateResult r = evaluate_startup_status(c.body ? doc(c.body) : std::nullopt);
        EXPECT_EQ(r.ok, c.ok);
        if (!c.ok) {
            // Stops the test here if the lock data is no object, since looking up a key in any
            // other kind of JSON value would throw.
            ASSERT_TRUE(r.lock_data.is_object());
            EXPECT_EQ(r.lock_data["title"], c.title);
        } else {
            // A passed gate leaves the lock data null, so callers must look at ok before they read
            // any lock text.
            EXPECT_TRUE(r.lock_data.is_null());
        }
    }
    // Without a document there are no texts to take over, so the lock window's subtitle and button
    // come from built-in ones.
    const StartGateResult none = evaluate_startup_status(std::nullopt);
    EXPECT_EQ(none.lock_data["subtitle"], "Sunucu Bağlantı Hatası");
    EXPECT_EQ(none.lock_data["btn_text"], "Programı Kapat");
}

TEST(RemoteStatus, ShutdownInfoDefaultsAndOverrides) {
    RemoteControlData d = parse_remote_control_data(doc(R"({"shutdown":true})"));
    ASSERT_TRUE(d.is_shutdown);
    EXPECT_EQ(d.shutdown_info["title"], DEFAULT_SHUTDOWN_TITLE);
    EXPECT_EQ(d.shutdown_info["message"], DEFAULT_SHUTDOWN_MESSAGE);
    EXPECT_EQ(d.shutdown_info["countdown"], 10);

    // Defaults fill in field by field: the given title and countdown are kept while the missing
    // message still gets its default.
    d = parse_remote_control_data(doc(R"({"shutdown":true,"countdown":30,"title":"X"})"));
    EXPECT_EQ(d.shutdown_info["title"], "X");
    EXPECT_EQ(d.shutdown_info["message"], DEFAULT_SHUTDOWN_MESSAGE);
    EXPECT_EQ(d.shutdown_info["countdown"], 30);

    // A countdown that is present but null is passed on as null and not replaced by 10; the
    // countdown window makes 10 s of it later. The more specific shutdown_title wins over title.
    d = parse_remote_control_data(doc(R"({"shutdown":true,"countdown":null,"shutdown_title":"S","title":"T"})"));
    EXPECT_TRUE(d.shutdown_info["countdown"].is_null());
    EXPECT_EQ(d.shutdown_info["title"], "S");
}

TEST(RemoteStatus, AnnouncementForms) {
    // Object form: enabled false disables; the text "false" does not.
    EXPECT_FALSE(parse_remote_control_data(doc(R"({"announcement":{"title":"A","enabled":false}})")).is_announcement);
    // The text "false" is not the JSON value false, so the announcement stays on.
    RemoteControlData d = parse_remote_control_data(doc(R"({"announcement":{"title":"A","enabled":"false"}})"));
    ASSERT_TRUE(d.is_announcement);
    EXPECT_EQ(d.announcement["title"], "A");

    // Object form falls back to the document's fields.
    d = parse_remote_control_data(
        doc(R"({"announcement":{"message":"M"},"title":"Top","id":7,"link":"https://x.org"})"));
    EXPECT_EQ(d.announcement["title"], "Top");
    EXPECT_EQ(d.announcement["message"], "M");
    // The number 7 becomes the text "7", which gives ids one type for the list of acknowledged
    // announcements.
    EXPECT_EQ(d.announcement["id"], "7");
    EXPECT_EQ(d.announcement["link"], "https://x.org");

    // Flag form with only a message: default title and an id from the MD5 of "_M".
    d = parse_remote_control_data(doc(R"({"announcement":true,"message":"M"})"));
    ASSERT_TRUE(d.is_announcement);
    EXPECT_EQ(d.announcement["title"], DEFAULT_ANNOUNCEMENT_TITLE);
    // The id is the first 12 of the 32 hex digits, taken over title, underscore and message. The
    // title is missing here, so the input is "_M": the default title is shown but is not part of
    // the hash. The same text thus gets the same id on each read, and a changed message gets a new
    // one.
    const std::string md5 =
        QCryptographicHash::hash(QByteArray("_M"), QCryptographicHash::Md5).toHex().left(12).toStdString();
    EXPECT_EQ(d.announcement["id"], md5);
    EXPECT_EQ(d.announcement["link"], "");

    // Flag form prefers its own keys.
    d = parse_remote_control_data(doc(
        R"({"announcement":"yes","announcement_title":"AT","title":"T","announcement_id":"a9","id":"z"})"));
    // Both pairs of keys are present, so this shows the order of choice: "AT" over "T" and "a9"
    // over "z".
    EXPECT_EQ(d.announcement["title"], "AT");
    EXPECT_EQ(d.announcement["id"], "a9");

    // Neither title nor message: nothing.
    EXPECT_FALSE(parse_remote_control_data(doc(R"({"announcement":true})")).is_announcement);
    // A document may carry a shutdown and an announcement at once.
    d = parse_remote_control_data(doc(R"({"shutdown":true,"announcement":true,"title":"Both"})"));
    EXPECT_TRUE(d.is_shutdown);
    EXPECT_TRUE(d.is_announcement);
}

TEST(RemoteStatus, StripEmojis) {
    // The emoji goes but the spaces on both sides stay, which leaves two in a row.
    EXPECT_EQ(strip_emojis(QStringLiteral("Bakım \U0001F527 yapılıyor")), QStringLiteral("Bakım  yapılıyor"));
    // Removing the emoji would leave nothing, so the text comes back as it was. The next case
    // shows that this includes its outer spaces.
    EXPECT_EQ(strip_emojis(QStringLiteral("\U0001F527")), QStringLiteral("\U0001F527"));
    EXPECT_EQ(strip_emojis(QStringLiteral("  \U0001F600  ")), QStringLiteral("  \U0001F600  "));
    // After a removal the ends are trimmed: "● Duyuru" loses the bullet and then the space behind
    // it.
    EXPECT_EQ(strip_emojis(QStringLiteral("● Duyuru")), QStringLiteral("Duyuru"));
    // Turkish, Greek, Cyrillic and Arabic letters must survive, so the filter cannot simply drop
    // what is not ASCII.
    EXPECT_EQ(strip_emojis(QStringLiteral("Şöyle ğüzel İstanbul Ωμέγα Привет مرحبا")),
              QStringLiteral("Şöyle ğüzel İstanbul Ωμέγα Привет مرحبا"));
    // Chinese and Japanese characters are not among the kept letters and go the way of an emoji.
    EXPECT_EQ(strip_emojis(QStringLiteral("日本 ok")), QStringLiteral("ok"));
    EXPECT_EQ(strip_emojis(QString()), QString());
}

TEST(RemoteStatus, AcknowledgedIdsAreKeptOnceInOrder) {
    test::ScopedAppDir dir;
    mark_announcement_seen(QStringLiteral("b"));
    mark_announcement_seen(QStringLiteral("a"));
    // A repeated id keeps its first place, and an empty id is not stored, so four calls leave two
    // entries.
    mark_announcement_seen(QStringLiteral("b"));
    mark_announcement_seen(QString());
    EXPECT_EQ(read_seen_announcements(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    mark_announcement_seen(QStringLiteral("ç"));
    // Reads the raw bytes, because the reading function would give back the same text whether or
    // not the file holds escapes.
    const QByteArray bytes = dir.read_file(QString::fromLatin1(SEEN_ANNOUNCEMENTS_FILE));
    EXPECT_TRUE(bytes.contains("\\u00e7"));  // non-ASCII escaped
    // A broken file counts as empty and is replaced.
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(SEEN_ANNOUNCEMENTS_FILE), "{not json"));
    mark_announcement_seen(QStringLiteral("x"));
    EXPECT_EQ(read_seen_announcements(), QStringList{QStringLiteral("x")});
}

TEST(RemoteStatus, AnnouncementCacheFollowsValidDocumentsOnly) {
    // The cache is shared by the whole process, so it is emptied first; an announcement left by
    // another test would otherwise satisfy the first check.
    set_current_active_announcement_for_tests(false, ordered_json::object());
    remember_announcement(doc(R"({"announcement":true,"title":"T"})"));
    EXPECT_TRUE(get_current_active_announcement().first);
    // Neither an empty object nor a missing document says anything about announcements, so a
    // failed poll must not take a current one away.
    remember_announcement(doc("{}"));
    remember_announcement(std::nullopt);
    EXPECT_TRUE(get_current_active_announcement().first);
    // A valid document without an announcement does clear the cache.
    remember_announcement(doc(R"({"status":"ok"})"));
    EXPECT_FALSE(get_current_active_announcement().first);
}

TEST(RemoteStatusFetch, ReturnsTheDocumentAndSendsCacheBusters) {
    test::FakeMakerServer maker;
    maker.set_status_json(R"({"status":"ok","n":1})");
    const RemoteDocument d = fetch(maker.status_url());
    ASSERT_TRUE(d);
    EXPECT_EQ((*d)["n"], 1);
    const auto reqs = maker.server().requests_for(test::FakeMakerServer::STATUS_PATH);
    // The size is checked before reqs[0] is used, and it also shows that a good answer is not
    // followed by a second request.
    ASSERT_EQ(reqs.size(), 1u);
    // The query parameter and the two headers below keep caches on the way from answering with an
    // old status.
    EXPECT_FALSE(reqs[0].param("_t").empty());
    EXPECT_EQ(reqs[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(reqs[0].header("Pragma"), "no-cache");
    EXPECT_EQ(reqs[0].header("User-Agent"), std::string(APP_NAME) + "-RemoteControl/" + APP_VERSION);
}

TEST(RemoteStatusFetch, RetriesAnotherStatusAtOnceAndANetworkErrorAfterAPause) {
    test::FakeMakerServer maker;
    // The body is valid JSON, so it is the 503 alone that makes this attempt fail.
    maker.queue_status(FakeResponse::json("{}", 503));
    maker.set_status_json(R"({"second":true})");
    RemoteDocument d = fetch(maker.status_url());
    ASSERT_TRUE(d);
    EXPECT_TRUE((*d)["second"]);
    auto times = maker.status_times();
    ASSERT_EQ(times.size(), 2u);
    // Below the 400 ms pause, so the retry cannot have waited for it.
    EXPECT_LT(times[1] - times[0], std::chrono::milliseconds(300));

    test::FakeMakerServer dropped;
    FakeResponse drop = FakeResponse::json("{}");
    // The server drops the connection without an answer, which counts as a network error and not
    // as a bad status.
    drop.drop = true;
    dropped.queue_status(drop);
    dropped.set_status_json(R"({"ok":1})");
    d = fetch(dropped.status_url());
    ASSERT_TRUE(d);
    times = dropped.status_times();
    ASSERT_EQ(times.size(), 2u);
    // The pause is 400 ms; the 20 ms less allow for timer and clock inaccuracy.
    EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(380));

    // A 200 answer that is not JSON counts as a failed attempt, twice: no document.
    test::FakeMakerServer junk;
    junk.set_status(FakeResponse::text("<html>"));
    EXPECT_FALSE(fetch(junk.status_url()));
    EXPECT_EQ(junk.status_requests(), 2);
}

TEST(RemoteStatusFetch, LocalFilesAndEmptyAddresses) {
    test::ScopedAppDir dir;
    // Relative file names are looked up in the app directory, so it has to be the temporary one
    // here.
    set_app_dir_override(dir.path());
    ASSERT_TRUE(dir.write_file(QStringLiteral("status.json"), R"({"from":"file"})"));
    // What follows the scheme may be a bare name, resolved like a relative path. The next cases
    // add an absolute path behind leading spaces and names with no scheme at all.
    RemoteDocument d = fetch_remote_status(QStringLiteral("file://status.json"));
    ASSERT_TRUE(d);
    EXPECT_EQ((*d)["from"], "file");
    EXPECT_TRUE(fetch_remote_status(QStringLiteral("  file://") + dir.file_path(QStringLiteral("status.json"))));
    EXPECT_FALSE(fetch_remote_status(QStringLiteral("missing.json")));
    ASSERT_TRUE(dir.write_file(QStringLiteral("broken.json"), "{"));
    EXPECT_FALSE(fetch_remote_status(QStringLiteral("broken.json")));
    EXPECT_FALSE(fetch_remote_status(QString()));
    // Deep nesting is refused rather than walked.
    ASSERT_TRUE(dir.write_file(QStringLiteral("deep.json"), QByteArray(200, '[') + QByteArray(200, ']')));
    EXPECT_FALSE(fetch_remote_status(QStringLiteral("deep.json")));
}

TEST(RemoteStatusFetch, AnUnreachableEndpointGivesNoDocument) {
    // Starting a server and closing it again yields a port number on which nothing listens any
    // more, so the connection is refused.
    int port = 0;
    {
        test::FakeMakerServer gone;
        port = gone.server().port();
    }
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(fetch("http://127.0.0.1:" + std::to_string(port) + "/status.json"));
    EXPECT_GE(t.elapsed(), 380);  // the pause between the two attempts
}
