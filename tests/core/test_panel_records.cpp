/*
 * Checks what can be read from the records of a list answer: the raw text byte for byte, and
 * fields as decoded text, as JSON text, by type or as parsed values. Most tests send a text
 * through parse_panel_answer, take records from the resulting list by index and compare them with
 * literals. Lists built from JSON, from raw records or by joining are held to the same reading,
 * and json_unescape is also tested by itself on long texts.
 */
#include "core/panel_records.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

// An answer that is no list fails the test but does not stop it, as ASSERT cannot be used in a
// function that returns a value. The empty list then spares the callers a null pointer, and their
// own check of the size ends the test.
std::shared_ptr<const PanelList> parse_list(const std::string& text) {
    PanelAnswer a = parse_panel_answer(text);
    EXPECT_EQ(a.kind, PanelAnswer::Kind::Array) << text;
    return a.list ? a.list : PanelList::empty();
}

}  // namespace

TEST(PanelRecords, KeepsRecordTextAndReadsFields) {
    const std::string rec1 = R"({"stream_id":5001,"name":"Kara \u015e\u00f6valye \ud83c\udfac","stream_icon":"https:\/\/x.org\/a.jpg","rating":"8.5","is_adult":null,"ok":true,"backdrop_path":["u1", "u2"],"info":{"a":[1,{"b":2}]}})";
    const std::string rec2 = R"({ "name" : "Düz \"tırnak\"" , "category_id" : "12" })";
    // The blanks here lie between the records and must not show up in raw(), while those inside
    // rec2 must stay.
    const auto list = parse_list(" [ " + rec1 + " ,\n" + rec2 + "\t] \n");
    ASSERT_EQ(list->size(), 2u);
    const PanelRecord a = (*list)[0];
    EXPECT_EQ(a.raw(), rec1);
    EXPECT_TRUE(a.is_object());
    EXPECT_EQ(a.text("stream_id"), "5001");
    EXPECT_EQ(a.type("stream_id"), FieldType::Number);
    EXPECT_EQ(a.text("name"), "Kara Şövalye 🎬");
    EXPECT_EQ(a.qtext("name"), QStringLiteral("Kara Şövalye 🎬"));
    EXPECT_EQ(a.text("stream_icon"), "https://x.org/a.jpg");
    // text() decodes the escapes; json_text() gives the value as written, with its quotes and
    // "\/".
    EXPECT_EQ(a.json_text("stream_icon"), R"("https:\/\/x.org\/a.jpg")");
    EXPECT_EQ(a.type("is_adult"), FieldType::Null);
    // A null has an empty text, so only the type tells it from an empty string.
    EXPECT_EQ(a.text("is_adult"), "");
    EXPECT_EQ(a.type("missing"), FieldType::Missing);
    EXPECT_EQ(a.text("ok"), "true");
    // A nested value's text is its JSON as written, with the blank after the comma; value() parses
    // it, so there the blank no longer matters.
    EXPECT_EQ(a.text("backdrop_path"), R"(["u1", "u2"])");
    EXPECT_EQ(a.value("backdrop_path"), ordered_json::parse(R"(["u1","u2"])"));
    EXPECT_EQ(a.value("info"), ordered_json::parse(R"({"a":[1,{"b":2}]})"));
    EXPECT_EQ(a.to_json(), ordered_json::parse(rec1));
    // Only the record's own keys count, not "a" and "b" inside "info".
    EXPECT_EQ(a.keys().size(), 8u);
    // The fields come in the order asked for, not in the record's; a key the record lacks is left
    // out, and 5001 stays a number.
    EXPECT_EQ(a.subset({"rating", "nope", "stream_id"}).dump(), R"({"rating":"8.5","stream_id":5001})");

    const PanelRecord b = (*list)[1];
    EXPECT_EQ(b.raw(), rec2);
    EXPECT_EQ(b.text("name"), "Düz \"tırnak\"");
    EXPECT_EQ(b.text("category_id"), "12");
    EXPECT_EQ(list->array_text(), "[" + rec1 + "," + rec2 + "]");
}

TEST(PanelRecords, AnswerKinds) {
    struct Case {
        const char* text;
        PanelAnswer::Kind kind;
        size_t size;
    };
    // |size| is looked at for lists alone. A bare null is valid JSON and so OtherJson, while an
    // unclosed list or text after the list makes the whole answer NotJson.
    const Case cases[] = {
        {"[]", PanelAnswer::Kind::Array, 0},
        {"[1,\"x\",[2],{\"a\":1}]", PanelAnswer::Kind::Array, 4},
        {R"({"user_info":{"auth":0}})", PanelAnswer::Kind::OtherJson, 0},
        {"null", PanelAnswer::Kind::OtherJson, 0},
        {"<html>Forbidden</html>", PanelAnswer::Kind::NotJson, 0},
        {"[{\"a\":1}", PanelAnswer::Kind::NotJson, 0},
        {"[{\"a\":1}] trailing", PanelAnswer::Kind::NotJson, 0},
        {"", PanelAnswer::Kind::NotJson, 0},
    };
    for (const Case& c : cases) {
        const PanelAnswer a = parse_panel_answer(c.text);
        EXPECT_EQ(a.kind, c.kind) << c.text;
        if (a.kind == PanelAnswer::Kind::Array) {
            EXPECT_EQ(a.list->size(), c.size) << c.text;
        }
        if (a.kind == PanelAnswer::Kind::NotJson) {
            EXPECT_FALSE(a.error.empty()) << c.text;
        }
    }
    const auto mixed = parse_list("[1,\"x\",[2],{\"a\":1}]");
    EXPECT_FALSE((*mixed)[0].is_object());
    EXPECT_EQ((*mixed)[2].raw(), "[2]");
    EXPECT_TRUE((*mixed)[3].is_object());
}

TEST(PanelRecords, BuildersRoundTrip) {
    const ordered_json arr = ordered_json::parse(R"([{"name":"Bir","n":1},{"name":"İki","n":2}])");
    const auto list = PanelList::from_json(arr);
    EXPECT_EQ(list->to_json(), arr);
    const auto raw = PanelList::from_raw({R"({"x":1})", R"({"y":"ş"})"});
    EXPECT_EQ(raw->array_text(), R"([{"x":1},{"y":"ş"}])");
    // The empty list adds nothing, so 2 + 0 + 2 records give 4, and index 3 is the second raw one.
    const auto both = PanelList::concat({list, PanelList::empty(), raw});
    ASSERT_EQ(both->size(), 4u);
    EXPECT_EQ((*both)[3].text("y"), "ş");
    EXPECT_EQ(json_unescape(R"(a\nb\u0130\/\\)"), "a\nbİ/\\");
}

// Keys are found again from their values: every layout of blanks between a
// key, its colon and its value, for every kind of value, and keys of one
// length read together.
TEST(PanelRecords, KeysAcrossBlanksAndValueKinds) {
    const std::string rec =
        "{\"a\":1,\"bb\" :\"x\",\"cc\": true,\"dd\"\n:\n\t[1,2] ,\"e\\\"q\"\r: {\"k\":null},"
        "\"\":\"empty key\",\"ff\"  :  null,\"gg\":\"\\u0041\"}";
    const auto list = parse_list("[" + rec + "]");
    ASSERT_EQ(list->size(), 1u);
    const PanelRecord r = (*list)[0];
    EXPECT_EQ(r.raw(), rec);  // read by the fast reader, byte for byte
    // Keys are kept and looked up as written in the JSON: the fifth is the four bytes e,
    // backslash, quote, q, not its decoded form. An empty key is a key like the others.
    const std::vector<std::string_view> want = {"a", "bb", "cc", "dd", "e\\\"q", "", "ff", "gg"};
    EXPECT_EQ(r.keys(), want);
    EXPECT_EQ(r.text("a"), "1");
    EXPECT_EQ(r.text("bb"), "x");
    EXPECT_EQ(r.text("cc"), "true");
    EXPECT_EQ(r.text("dd"), "[1,2]");
    EXPECT_EQ(r.json_text("e\\\"q"), R"({"k":null})");
    EXPECT_EQ(r.text(""), "empty key");
    EXPECT_EQ(r.type("ff"), FieldType::Null);
    EXPECT_EQ(r.text("gg"), "A");

    // Several keys of one length, some absent, looked up in one pass.
    const PanelKeys keys({"gg", "bb", "zz", "dd", "cc", "a"});
    PanelRecord::Field f[6];
    r.find_fields(keys, f);
    EXPECT_EQ(f[0].text(), "A");
    EXPECT_EQ(f[1].text(), "x");
    EXPECT_EQ(f[2].type(), FieldType::Missing);
    EXPECT_EQ(f[3].json_text(), "[1,2]");
    EXPECT_EQ(f[4].text(), "true");
    EXPECT_EQ(f[5].text(), "1");
}

// Unescaping long texts: escapes at every place of a 16-byte step, and at
// the very end.
TEST(PanelRecords, UnescapesLongTexts) {
    // Offsets 0 to 39 pass every place of a 16-byte step at least twice. At 10, the 12 bytes of
    // the surrogate pair fill bytes 10 to 21 and so lie across the edge at 16.
    for (size_t at = 0; at < 40; ++at) {
        for (const auto& [esc, plain] : std::vector<std::pair<std::string, std::string>>{
                 {"\\/", "/"}, {"\\\"", "\""}, {"\\\\", "\\"}, {"\\n", "\n"}, {"\\u015e", "Ş"}, {"\\ud83c\\udfac", "🎬"}}) {
            const std::string head(at, 'a'), tail(20, 'z');
            EXPECT_EQ(json_unescape(head + esc + tail), head + plain + tail) << at << " " << esc;
            EXPECT_EQ(json_unescape(head + esc), head + plain) << at << " " << esc;
        }
        const std::string head(at, 'b');
        // A backslash with nothing after it is no escape and is kept as it is.
        EXPECT_EQ(json_unescape(head + "\\"), head + "\\") << at;
    }
    std::string url = "https:\\/\\/image.tmdb.org\\/t\\/p\\/w600_and_h900_bestv2\\/0123456789abcdef.jpg";
    EXPECT_EQ(json_unescape(url), "https://image.tmdb.org/t/p/w600_and_h900_bestv2/0123456789abcdef.jpg");
}
