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
    }
}

TEST(JsonLimits, ParsersRefuseDeepNestingAsMalformed) {
    const std::string deep = nested(100000);
    EXPECT_THROW(parse_json_limited(std::string_view(deep)), std::exception);
    EXPECT_FALSE(parse_json(QByteArray::fromStdString(deep)).has_value());
    const PanelAnswer a = parse_panel_answer("[" + nested(100000) + "]");
    EXPECT_EQ(a.kind, PanelAnswer::Kind::NotJson);
    EXPECT_FALSE(a.error.empty());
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
