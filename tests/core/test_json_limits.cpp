#include "core/json_io.h"
#include "core/json_limits.h"
#include "core/panel_records.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvu;

namespace {

std::string nested(int depth, const std::string& inner = "1") {
    return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}

}  // namespace

TEST(JsonLimits, DepthIsCountedOutsideStringsOnly) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {nested(JSON_MAX_DEPTH), true},
        {nested(JSON_MAX_DEPTH + 1), false},
        {std::string(100000, '['), false},                                   // cut short and deep
        {"{\"a\":" + nested(JSON_MAX_DEPTH - 1) + "}", true},                // objects count as levels
        {"{\"a\":" + nested(JSON_MAX_DEPTH) + "}", false},
        {"[\"" + std::string(1000, '[') + "\"]", true},                      // brackets inside a string
        {"[\"\\\"" + std::string(1000, '{') + "\"]", true},                  // after an escaped quote
        {"[\"\\\\\"," + nested(JSON_MAX_DEPTH) + "]", false},               // an escaped backslash ends nothing
    };
    for (const Case& c : cases) EXPECT_EQ(json_depth_ok(c.text), c.ok) << c.text.substr(0, 40);
}

TEST(JsonLimits, LoneSurrogateEscapesBecomeTheReplacementCharacter) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {R"(["\ud800"])", R"(["\ufffd"])"},
        {R"(["a\uDC00b"])", R"(["a\ufffdb"])"},
        {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},               // a proper pair stays
        {R"(["\ud83d\u0041"])", R"(["\ufffd\u0041"])"},               // high half followed by no low half
        {R"(["\ud83d"])", R"(["\ufffd"])"},                            // at the very end
        {R"(["\\ud800"])", R"(["\\ud800"])"},                          // an escaped backslash, then text
        {R"({"\ud800":1})", R"({"\ufffd":1})"},                        // keys too
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        scan_json_text(text.data(), text.size(), true);
        EXPECT_EQ(text, c.out) << c.in;
        // nlohmann refuses the lone halves; after the repair every text parses.
        EXPECT_NO_THROW((void)ordered_json::parse(text)) << c.in;
        // The same texts as a record's key or value, as a list's reader repairs them.
        auto as_record = [](const std::string& t) {
            return t[0] == '{' ? "[" + t + "]" : "[{\"v\":" + t.substr(1, t.size() - 2) + "}]";
        };
        const PanelAnswer a = parse_panel_answer(as_record(c.in));
        ASSERT_EQ(a.kind, PanelAnswer::Kind::Array) << c.in;
        EXPECT_EQ(a.list->array_text(), as_record(c.out)) << c.in;
    }
}

TEST(JsonLimits, ParsersRefuseDeepNestingAsMalformed) {
    const std::string deep = nested(100000);
    EXPECT_THROW(parse_json_limited(std::string_view(deep)), std::exception);
    EXPECT_FALSE(parse_json(QByteArray::fromStdString(deep)).has_value());
    // A list reads without its record nested too deep: nothing of it is kept.
    const PanelAnswer a = parse_panel_answer("[" + nested(100000) + ",{\"a\":1}]");
    ASSERT_EQ(a.kind, PanelAnswer::Kind::Array);
    EXPECT_EQ(a.list->array_text(), "[{\"a\":1}]");
    // A deep text that is no list is refused.
    const PanelAnswer b = parse_panel_answer("{\"a\":" + nested(100000) + "}");
    EXPECT_EQ(b.kind, PanelAnswer::Kind::NotJson);
    EXPECT_EQ(b.error, json_too_deep_error());
    // Shallow texts still parse.
    EXPECT_EQ(parse_json_limited(std::string_view(R"({"a":[1,2]})")).at("a").size(), 2u);
}

TEST(JsonLimits, RecordWithLoneSurrogateIsKeptWithTheReplacementCharacter) {
    const PanelAnswer a = parse_panel_answer(R"([{"stream_id":1,"name":"Bozuk \ud800 Ad"},{"stream_id":2,"name":"İyi"}])");
    ASSERT_EQ(a.kind, PanelAnswer::Kind::Array);
    ASSERT_EQ(a.list->size(), 2u);
    const PanelRecord r = (*a.list)[0];
    EXPECT_EQ(r.qtext("name"), QString::fromUtf8("Bozuk \xEF\xBF\xBD Ad"));
    // The record's own text parses (as the offline rebuild reads it) and is valid JSON when written.
    EXPECT_EQ(r.to_json().value("name", ""), "Bozuk \xEF\xBF\xBD Ad");
    EXPECT_NO_THROW((void)ordered_json::parse(a.list->array_text()));
    // A lone half that reaches the unescaper by another road decodes to U+FFFD too.
    EXPECT_EQ(json_unescape("x\\udc01y"), "x\xEF\xBF\xBDy");
}

TEST(JsonLimits, ListTextIsCutAsTheParsedAnswersAre) {
    // Cutting the text and cutting the parsed tree give the same values, at
    // escape and character boundaries alike.
    const std::string n(PANEL_NAME_MAX_BYTES, 'n');
    const std::string t(PANEL_TEXT_MAX_BYTES, 't');
    const std::string texts[] = {
        R"([{"name":")" + n + R"(xyz","plot":")" + t + R"(xyz","stream_id":1}])",
        R"([{"name":")" + n.substr(2) + R"(\u00e7\u00e7","title":")" + n.substr(1) + R"(\n\n"}])",
        R"([{"name":")" + n.substr(3) + R"(\ud83d\ude00x"}])",             // a pair is never split
        R"([{"name":")" + n.substr(1) + "\xc3\xa7\xc3\xa7" + R"("}])",     // nor a UTF-8 character
        R"([{"na\u006de":")" + n + R"(long","o":{"name":")" + n + R"(long","x":")" + n + R"(long"}}])",
        R"([{"category_name":[")" + n + R"(long",{"x":")" + n + R"(kept"}]}])",
        R"({"series_name":")" + n + R"(long","list":[")" + t + R"(long"]})",
        R"(")" + t + R"(long")",
        R"([{"name":"short","plot":"also short"}])",
        R"([{"name":"a\"b\\","title":")" + n + R"(\"\\"}])",
    };
    // A list read in one pass is the list read after the cut.
    auto same_answer = [](const std::string& text) {
        SCOPED_TRACE(text.substr(0, 60));
        std::string cut = text;
        clip_panel_json_text(cut);
        const PanelAnswer two_passes = parse_panel_answer(cut);
        const PanelAnswer one_pass = parse_clipped_panel_answer(text);
        ASSERT_EQ(one_pass.kind, two_passes.kind);
        if (one_pass.kind == PanelAnswer::Kind::Array) EXPECT_EQ(one_pass.list->array_text(), two_passes.list->array_text());
        EXPECT_EQ(one_pass.other, two_passes.other);
        EXPECT_EQ(one_pass.error.empty(), two_passes.error.empty());
    };
    const std::string more[] = {
        R"([{"name":"x","c":[")" + n + R"(long"]},{"name":"\ud800)" + n + R"("}])",
        R"([{"name":"\ud800 short"},"a string record",[1,2]])",
        R"([{"plot":")" + t + R"("}, {"k":)" + std::string(300, '[') + std::string(300, ']') + "}]",
        "[" + std::string(400, '[') + std::string(400, ']') + "]",
        R"([{"name":")" + n + "xx",
        "[]",
        // Long texts under their own limit, and the same texts one byte over it.
        R"([{"plot":")" + t + R"(","name":")" + n + R"(","ti\u0074le":")" + n + R"("}])",
        R"([{"plot":")" + t + R"(x","name":"a"}])",
        R"([{"ti\u0074le":")" + n + R"(x"}])",
        R"([{"o_name":")" + n + R"(x","category_name":")" + n + R"(x"}])",
    };
    for (const std::string& text : texts) same_answer(text);
    for (const std::string& text : more) same_answer(text);

    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        ordered_json tree = ordered_json::parse(text);
        clip_panel_json_texts(tree);
        std::string cut = text;
        clip_panel_json_text(cut);
        const ordered_json from_text = ordered_json::parse(cut, nullptr, false);
        ASSERT_FALSE(from_text.is_discarded()) << cut.substr(0, 200);
        EXPECT_EQ(from_text, tree);
    }
    // Not JSON: nothing is read past the end, and the parser still refuses it.
    for (std::string broken : {std::string("[{\"name\":\"") + n + "xx", std::string("{\"name\":\"\\"),
                               std::string("]]}}\"")}) {
        clip_panel_json_text(broken);
        EXPECT_TRUE(ordered_json::parse(broken, nullptr, false).is_discarded());
    }
}
