// Sync keys, record codecs and fingerprints.
#include "services/account/sync_codecs.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvu;

// The key joins a kind taken from the path (movie gives vod, series stays series) with the last
// path segment, stripped of its extension and query. So /movie/U/P/12.mkv?x=1 gives resume:vod:12,
// with or without the user and password segments. An id that is not all digits, a live address or
// text that is no URL gives no key.
TEST(SyncKeyFromUrl, KeyForms) {
    const struct {
        const char* address;
        const char* key;  // "" = none
    } cases[] = {
        {"http://h:8080/movie/U/P/427171.mkv", "resume:vod:427171"},
        {"http://h:8080/movie/427171.mkv", "resume:vod:427171"},
        {"http://h/series/88213.mp4", "resume:series:88213"},
        {"http://h/live/U/P/5.ts", ""},
        {"http://h/movie/U/P/12.mkv?x=1", "resume:vod:12"},
        {"http://h/movie/U/P/12a.mkv", ""},
        {"http://h/movie/12", "resume:vod:12"},
        {"item_55", ""},
        {"http://192.168.1.5:8080/movie/7.mp4", "resume:vod:7"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto key = sync_key_from_url(QString::fromUtf8(c.address));
        // An absent key is compared as an empty string, so this check cannot tell no key from a
        // key that is empty. The address is streamed because the rows share one assertion and a
        // failure must name its row.
        EXPECT_EQ(key.value_or(QString()), QString::fromUtf8(c.key)) << c.address;
    }
}

TEST(ReadEntry, MapAndBareRecords) {
    // type/stream_id win over the address, "episode" travels as "series".
    auto e = read_entry(QStringLiteral("item_77"),
                        ordered_json{{"time", 5000}, {"duration", 90000}, {"last_updated", 1700000000},
                                     {"type", "episode"}, {"stream_id", 77}});
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, QStringLiteral("resume:series:77"));
    EXPECT_EQ(e->position_ms, 5000);
    EXPECT_EQ(e->duration_ms, 90000);
    // Records hold last_updated in seconds while an entry holds milliseconds: 1700000000 x 1000.
    EXPECT_EQ(e->changed_ms, 1700000000000LL);

    // A position of zero gives no entry, even though type and stream_id would form a valid key.
    EXPECT_FALSE(read_entry(QStringLiteral("item_77"), ordered_json{{"time", 0}, {"type", "episode"}, {"stream_id", 77}}));
    // Live records never travel.
    EXPECT_FALSE(read_entry(QStringLiteral("http://h/live/5.ts"), ordered_json{{"time", 100}, {"type", "live"}}));
    // Without type and id the address gives the key; fractions truncate.
    e = read_entry(QStringLiteral("http://h/movie/9.mkv"), ordered_json{{"time", 1234.9}});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, QStringLiteral("resume:vod:9"));
    EXPECT_EQ(e->position_ms, 1234);
    // A missing duration or change time reads as 0 and does not reject the record.
    EXPECT_EQ(e->duration_ms, 0);
    EXPECT_EQ(e->changed_ms, 0);
    // A change time past what milliseconds hold stays the latest, never wraps to the past.
    e = read_entry(QStringLiteral("http://h/movie/9.mkv"),
                   ordered_json{{"time", 10}, {"last_updated", std::int64_t(9'000'000'000'000'000'000)}});
    ASSERT_TRUE(e);
    // The limit applies to the seconds, before the multiplication: 9223372036854775807 / 1000 =
    // 9223372036854775, and x 1000 gives 9223372036854775000. The expected value therefore ends in
    // three zeros and lies just below the type's maximum.
    EXPECT_EQ(e->changed_ms, std::numeric_limits<qint64>::max() / 1000 * 1000);
    // A field that is no number gives nothing.
    EXPECT_FALSE(read_entry(QStringLiteral("http://h/movie/9.mkv"), ordered_json{{"time", "abc"}}));
    // The older bare-number form.
    e = read_entry(QStringLiteral("http://h/movie/U/P/3.mp4"), ordered_json(42000));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, QStringLiteral("resume:vod:3"));
    EXPECT_EQ(e->position_ms, 42000);
    // A bare number carries neither type nor stream_id, so the address is the only source of a
    // key, and item_3 yields none.
    EXPECT_FALSE(read_entry(QStringLiteral("item_3"), ordered_json(42000)));
    EXPECT_FALSE(read_entry(QStringLiteral("http://h/movie/3.mp4"), ordered_json(-5)));
}

// The provider is trimmed and appended after an @, so one id under two providers gives two keys. A
// missing or empty provider keeps the plain key, but a malformed or 65-character one drops the
// record: falling back to the plain key would mix its position with that of a record without a
// provider.
TEST(ReadEntry, ARecordOfAProviderTravelsAsThatProvidersPoint) {
    const ordered_json base{{"time", 5000}, {"duration", 90000}, {"last_updated", 1700000000},
                            {"type", "vod"}, {"stream_id", 77}};
    struct Case {
        ordered_json provider;  // null: the record names none
        const char* key;        // "": the record does not travel
    } cases[] = {
        {nullptr, "resume:vod:77"},
        {"", "resume:vod:77"},
        {"p0123abcd", "resume:vod:77@p0123abcd"},
        {" p0123abcd ", "resume:vod:77@p0123abcd"},
        {"p/../x", ""},
        {"p:1@2", ""},
        {std::string(65, 'a'), ""},
    };
    for (const Case& c : cases) {
        ordered_json rec = base;
        // A null row leaves the field out entirely, which is a different input from the empty
        // string in the next row.
        if (!c.provider.is_null()) rec["provider"] = c.provider;
        const auto e = read_entry(QStringLiteral("http://h/movie/77.mkv#x"), rec);
        EXPECT_EQ(e ? e->key : QString(), QString::fromUtf8(c.key)) << c.provider.dump();
    }
}

TEST(WriteEntry, KeepsFormAndFields) {
    EXPECT_EQ(write_entry(nullptr, 100, 0, 0), ordered_json(100));
    const ordered_json bare = 5;
    // A record stored as a bare number stays one, so the duration and change time passed in have
    // nowhere to go and are dropped.
    EXPECT_EQ(write_entry(&bare, 700, 900, 1000), ordered_json(700));

    const ordered_json rec{{"time", 10}, {"duration", 1000}, {"progress", 0.01}, {"finished", true},
                           {"stream_id", 5}, {"type", "vod"}, {"dismissed_at", 99}, {"last_updated", 1}};
    const ordered_json out = write_entry(&rec, 500, 0, 1700000000999LL);
    EXPECT_EQ(out["time"], 500);
    // An incoming duration of 0 means unknown and does not overwrite the local one.
    EXPECT_EQ(out["duration"], 1000);
    // Progress is recomputed from the new position and the kept duration: 500 / 1000 = 0.5.
    EXPECT_DOUBLE_EQ(out["progress"].get<double>(), 0.5);
    // Milliseconds go back to whole seconds by truncation, so 1700000000999 becomes 1700000000.
    EXPECT_EQ(out["last_updated"], 1700000000);
    EXPECT_EQ(out["finished"], true);  // never changed by a remote position
    EXPECT_EQ(out["dismissed_at"], 99);

    const ordered_json no_duration{{"time", 10}, {"duration", 0}, {"progress", 0.3}};
    // With no duration on either side there is nothing to divide by, so the old progress stays.
    EXPECT_DOUBLE_EQ(write_entry(&no_duration, 50, 0, 0)["progress"].get<double>(), 0.3);
    EXPECT_DOUBLE_EQ(write_entry(&rec, 5000, 0, 0)["progress"].get<double>(), 1.0);  // clamped
}

TEST(Fingerprint, CanonicalText) {
    // The canonical text sorts members by name, puts a space after each comma and colon, and
    // leaves non-ASCII letters unescaped. Fingerprints are taken over text of this form, so a
    // change in spacing or escaping would change them.
    EXPECT_EQ(*canonical_json(ordered_json{{"b", 1}, {"a", "ş\"x"}}), std::string("{\"a\": \"ş\\\"x\", \"b\": 1}"));
    // Member order does not change the fingerprint; values and the key do.
    const QByteArray key("installation-secret");
    const QString f1 = item_fingerprint(ordered_json{{"x", "1"}, {"y", "2"}}, key);
    EXPECT_EQ(f1.size(), 12);
    // ordered_json keeps insertion order, so these two documents really differ in layout and match
    // only because the canonical text sorts them.
    EXPECT_EQ(f1, item_fingerprint(ordered_json{{"y", "2"}, {"x", "1"}}, key));
    EXPECT_NE(f1, item_fingerprint(ordered_json{{"x", "1"}, {"y", "3"}}, key));
    EXPECT_NE(f1, item_fingerprint(ordered_json{{"x", "1"}, {"y", "2"}}, QByteArray("another-secret")));
    // Python's hmac.new(b'installation-secret', b'{"a": 1}', sha1).hexdigest()[:12]
    EXPECT_EQ(item_fingerprint(ordered_json{{"a", 1}}, key), QStringLiteral("3f9580ad86fa"));
    // Text that is not UTF-8 cannot be written: empty fingerprint.
    EXPECT_EQ(item_fingerprint(ordered_json{{"a", std::string("\xff\xfe")}}, key), QString());
}

TEST(WireItems, ToAndFromWire) {
    const ordered_json local{{"id", 123}, {"name", "Film"}, {"artwork_url", "http://i/p.jpg"}, {"category_id", 4},
                             {"ext", "mkv"}, {"rating", 7.5}, {"backdrop_url", ""}, {"plot", "P"}};
    // On the wire the id, category and rating travel as text, whatever type they had locally, and
    // artwork_url travels as icon.
    const ordered_json wire = item_to_wire(QStringLiteral("vod"), local);
    EXPECT_EQ(wire["id"], "123");
    EXPECT_EQ(wire["kind"], "vod");
    EXPECT_EQ(wire["icon"], "http://i/p.jpg");
    EXPECT_EQ(wire["cat"], "4");
    EXPECT_EQ(wire["rating"], "7.5");
    // A field the local item lacks is sent as an empty string, not left out.
    EXPECT_EQ(wire["series_id"], "");

    const auto back = item_from_wire(wire);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, QStringLiteral("vod"));
    EXPECT_EQ(back->id, QStringLiteral("123"));
    EXPECT_TRUE(back->item["id"].is_number_integer());  // all digits -> a number
    EXPECT_EQ(back->item["id"], 123);
    EXPECT_EQ(back->item["plot"], "P");
    EXPECT_FALSE(back->item.contains("series_id"));  // only when non-empty

    // stream_id / series_id stand in for a missing id; a text id stays text.
    EXPECT_EQ(item_to_wire(QStringLiteral("series"), ordered_json{{"series_id", 9}})["id"], "9");
    const auto text_id = item_from_wire(ordered_json{{"id", "ab1"}, {"kind", "live"}, {"series_id", "77"}});
    ASSERT_TRUE(text_id);
    EXPECT_EQ(text_id->item["id"], "ab1");
    // Each id is converted by itself: series_id becomes a number although the item's own id stays
    // text.
    EXPECT_EQ(text_id->item["series_id"], 77);
    // An item is refused when its id is blank after trimming, its kind is unknown or the value is
    // no object.
    EXPECT_FALSE(item_from_wire(ordered_json{{"id", " "}, {"kind", "vod"}}));
    EXPECT_FALSE(item_from_wire(ordered_json{{"id", "1"}, {"kind", "radio"}}));
    EXPECT_FALSE(item_from_wire(ordered_json("x")));
}
