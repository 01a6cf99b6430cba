// A list answer is read by the fast list reader, every other answer (the
// details, the categories) by nlohmann behind the JSON limits. Both take the
// same texts as JSON: a text is read the same way by both, or refused by
// both with the same message. A list leaves out a record nested too deep
// and reads the others (the details reader refuses a deep text that is no
// list).
#include "core/json_limits.h"
#include "core/panel_parse.h"
#include "core/panel_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace orvu;

namespace {

class PieceBytes {
public:
    explicit PieceBytes(size_t bytes) { set_panel_piece_bytes_for_tests(bytes); }
    ~PieceBytes() { set_panel_piece_bytes_for_tests(0); }
};

class CountingSink final : public PanelRecordSink {
public:
    void take(const PanelList& list, size_t first, size_t end) override {
        for (size_t i = first; i < end; ++i) records.push_back(list[i].to_json());
    }
    void restart() override { records = ordered_json::array(); }
    ordered_json records = ordered_json::array();
};

std::string film(int i) {
    return R"({"num":)" + std::to_string(i) + R"(,"name":"Film )" + std::to_string(i) + R"(","stream_id":)" +
           std::to_string(200000 + i) + R"(,"stream_icon":"http:\/\/x.tv\/)" + std::to_string(i) +
           R"(.jpg","rating":"7.5","category_id":"12","container_extension":"mp4"})";
}

// |record| among |count| films, at |at|.
std::string films_with(int count, int at, const std::string& record) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        if (i) out += ",";
        if (i == at) out += record + ",";
        out += film(i);
    }
    return out + "]";
}

std::string nested(int depth) { return std::string(size_t(depth), '[') + "1" + std::string(size_t(depth), ']'); }

// What the details reader makes of |text|: the value, or the error text.
struct Reading {
    bool ok = false;
    ordered_json value;
    std::string error;
};

Reading details_reading(const std::string& text) {
    Reading r;
    try {
        r.value = parse_json_limited(std::string_view(text));
        clip_panel_json_texts(r.value);
        r.ok = true;
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

// The list reader's answer as a Reading: records as JSON.
Reading list_reading(const PanelAnswer& a, const ordered_json* streamed = nullptr) {
    Reading r;
    r.ok = a.kind != PanelAnswer::Kind::NotJson;
    r.error = a.error;
    if (a.kind == PanelAnswer::Kind::OtherJson) r.value = a.other;
    if (a.kind == PanelAnswer::Kind::Array) r.value = streamed ? *streamed : a.list->to_json();
    return r;
}

}  // namespace

TEST(PanelListJson, ListAndDetailsReadersAgreeOnWhatIsJson) {
    const std::string long_key(70000, 'k');
    struct Case {
        const char* name;
        std::string record;  // put among 300 films; "" for |text| alone
        std::string text;
    };
    const Case cases[] = {
        {"a backslash after a number", "", "[4\\]"},
        {"an escaped apostrophe", R"({"name":"L\'amour"})", ""},
        {"an escape JSON lacks", R"({"plot":"zil \a"})", ""},
        {"a short \\u escape", R"({"name":"\u12G4"})", ""},
        {"an escape in a key", R"({"L\'x":1})", ""},
        {"an escape inside a nested value", R"({"genre":["L\'amour"]})", ""},
        {"a raw control character", "{\"name\":\"a\x01b\"}", ""},
        {"a raw tab in a text", "{\"name\":\"a\tb\"}", ""},
        {"a control character after a number", "", "[4\x01]"},
        {"a form feed between records", "{\"n\":1}\f", ""},
        {"a leading zero", R"({"n":01})", ""},
        {"a point without digits", R"({"n":1.})", ""},
        {"a lone minus", R"({"n":-})", ""},
        {"an exponent without digits", R"({"n":1e})", ""},
        {"letters after a number", R"({"n":4abc})", ""},
        {"a number past a double", R"({"n":1e400})", ""},
        {"a negative number past a double", R"({"rating":-2E+999})", ""},
        {"a cut literal", R"({"adult":tru})", ""},
        {"a literal too long", R"({"adult":nulls})", ""},
        {"a cut literal in a nested list", R"({"genre":[tru]})", ""},
        {"a nested list without its comma", R"({"genre":[1 2]})", ""},
        {"a nested object without its colon", R"({"info":{"a" 1}})", ""},
        {"a comma before a nested list's end", R"({"genre":[1,]})", ""},
        {"a comma before a record's end", R"({"a":1,})", ""},
        {"a comma before the list's end", "", "[1,]"},
        {"ill-formed UTF-8", "{\"name\":\"\xC0\xAF\"}", ""},
        {"a surrogate in UTF-8", "{\"name\":\"\xED\xA0\x80\"}", ""},
        {"a record that is a cut literal", "tru", ""},
        // JSON, read alike.
        {"numbers of every form", R"({"a":-0,"b":-0.5e+3,"c":1E-400,"d":123456789012345678901234567890,"e":0.0})", ""},
        {"escapes of every form", R"({"name":"\"\\\/\b\f\n\r\t\u00e7\ud83c\udfac\u0000 L'amour"})", ""},
        {"a lone surrogate", R"({"name":"\ud800 yarım"})", ""},
        {"literals", R"({"a":true,"b":false,"c":null,"d":[true,false,null,{"e":[]}]})", ""},
        {"a key longer than the field table holds", "{\"" + long_key + "\":1,\"name\":\"uzun\"}", ""},
        {"a byte order mark", "", "\xEF\xBB\xBF[{\"a\":1}]"},
        {"an object", "", R"({"user_info":{"auth":0}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text.empty() ? films_with(300, 250, c.record) : c.text;
        const Reading details = details_reading(text);
        for (size_t bytes : {size_t(256), size_t(1) << 40}) {
            SCOPED_TRACE(bytes);
            PieceBytes pieces(bytes);
            CountingSink sink;
            const Reading whole = list_reading(parse_clipped_panel_answer(text));
            const Reading handed = list_reading(parse_clipped_panel_answer(text, sink), &sink.records);
            for (const Reading& list : {whole, handed}) {
                EXPECT_EQ(list.ok, details.ok) << list.error << " / " << details.error;
                EXPECT_EQ(list.error, details.error);
                EXPECT_EQ(list.value, details.value);
            }
        }
    }
}

TEST(PanelListJson, EscapesAnywhereAreTakenAsTheDetailsReaderTakesThem) {
    // Texts of backslashes and what may follow them, at every place within
    // the reader's sixteen-byte look (runs of backslashes across its edges,
    // \u escapes cut by them, surrogate halves, the end of a text).
    const char* const pieces[] = {"\\", "\\\\", "\\\\\\", "\\\"", "\\/", "\\n", "\\u", "\\u00e7", "\\u00E", "\\U0041",
                                  "\\ud83c", "\\udfac", "\\uD800", "\\x", "\\'", "\\ ", "0", "a", "F", "g", " ", "\"", "d"};
    std::mt19937 rng(67);
    for (int n = 0; n < 4000; ++n) {
        std::string content(size_t(rng() % 18), 'x');
        for (int k = int(rng() % 6); k > 0; --k) content += pieces[rng() % std::size(pieces)];
        const std::string record = R"({"a":1,"name":")" + content + R"(","b":")" + content.substr(0, rng() % 9) + "\"}";
        const std::string text = "[" + film(1) + "," + record + "," + film(2) + "]";
        SCOPED_TRACE(text);
        const Reading details = details_reading(text);
        const Reading list = list_reading(parse_clipped_panel_answer(text));
        ASSERT_EQ(list.ok, details.ok) << list.error << " / " << details.error;
        ASSERT_EQ(list.error, details.error);
        ASSERT_EQ(list.value, details.value);
    }
}

TEST(PanelListJson, ARecordNestedTooDeepIsLeftOutAndTheOthersRead) {
    struct Case {
        const char* name;
        std::string record;
    };
    const Case cases[] = {
        {"a field 300 levels deep", R"({"name":"Derin","stream_id":1,"info":)" + nested(300) + "}"},
        {"a record 300 levels deep", nested(300)},
        {"a field deeper than the parser's own limit", R"({"name":"Derin","x":)" + nested(5000) + "}"},
        {"a record one level too deep", nested(JSON_MAX_DEPTH)},
        {"texts that look like brackets", R"({"name":"[[{","x":)" + nested(300) + R"(,"y":"]}\""})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = films_with(24, 10, c.record);
        ordered_json expected = ordered_json::array();
        for (int i = 0; i < 24; ++i) expected.push_back(ordered_json::parse(film(i)));
        // Other answers read as lists (the categories) leave it out alike.
        std::string copy = text;
        EXPECT_EQ(parse_panel_json_limited(copy), expected);
        for (size_t bytes : {size_t(256), size_t(1) << 40}) {
            SCOPED_TRACE(bytes);
            PieceBytes pieces(bytes);
            const PanelAnswer whole = parse_clipped_panel_answer(text);
            ASSERT_EQ(whole.kind, PanelAnswer::Kind::Array) << whole.error;
            EXPECT_EQ(whole.list->to_json(), expected);
            CountingSink sink;
            const PanelAnswer handed = parse_clipped_panel_answer(text, sink);
            ASSERT_EQ(handed.kind, PanelAnswer::Kind::Array) << handed.error;
            EXPECT_EQ(sink.records, expected);
            EXPECT_EQ(handed.streamed, 24u);
        }
    }
    // One level less is within the limit, and kept.
    const PanelAnswer within = parse_clipped_panel_answer(films_with(24, 10, nested(JSON_MAX_DEPTH - 1)));
    ASSERT_EQ(within.kind, PanelAnswer::Kind::Array);
    EXPECT_EQ(within.list->size(), 25u);
}

TEST(PanelListJson, TheDepthLimitStillRefusesWhatIsNoList) {
    // Refused for its depth as the details reader refuses it: a deep text that
    // is no list, or that is no JSON once its deep records went.
    const std::string cases[] = {
        R"({"a":)" + nested(300) + "}",
        films_with(24, 0, nested(300)).substr(0, 400),
        films_with(24, 10, nested(300)) + " x",
        "[" + std::string(100000, '['),
        "[" + nested(300) + "," + nested(5000) + "]",  // nothing left once they go
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(details_reading(text).error, json_too_deep_error());
        std::string copy = text;
        try {
            (void)parse_panel_json_limited(copy);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), json_too_deep_error());
        }
        const PanelAnswer a = parse_clipped_panel_answer(text);
        EXPECT_EQ(a.kind, PanelAnswer::Kind::NotJson);
        EXPECT_EQ(a.error, json_too_deep_error());
    }
}
