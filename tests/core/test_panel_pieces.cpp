// A long list answer is read a piece of records at a time. Whatever the
// answer holds, it must read exactly as when it is read in one go, and a
// sink must end up with every record once, in order.
#include "core/json_limits.h"
#include "core/panel_parse.h"
#include "core/panel_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace orvu;

namespace {

// What a reader can tell of records [first, end) of |list|: each record's
// text, whether it is an object, and each field's key, type and text.
std::string describe(const PanelList& list, size_t first, size_t end) {
    // A record that is no object gives "<", its raw text and "|" with no line end; an object also
    // gives its fields and a line break. A null and a missing text thus stay apart through the
    // type number.
    std::string out;
    for (size_t i = first; i < end; ++i) {
        const PanelRecord r = list[i];
        out += r.is_object() ? "{" : "<";
        out += std::string(r.raw()) + "|";
        if (!r.is_object()) continue;
        for (std::string_view k : r.keys()) {
            out += std::string(k) + "=" + std::to_string(int(r.type(k))) + ":" + r.text(k) + ";";
        }
        out += "\n";
    }
    return out;
}

// The other JSON value and the error are part of the text too, so two answers compare equal only
// when those match as well. The list is described only when there is one.
std::string describe(const PanelAnswer& a) {
    std::string out = std::to_string(int(a.kind)) + " " + a.error + " " + a.other.dump() + "\n";
    if (a.list) out += describe(*a.list, 0, a.list->size());
    return out;
}

// The text gathered since the last restart equals describe() of the whole list exactly when the
// records came once and in order, which is how the tests compare them.
class RecordingSink final : public PanelRecordSink {
public:
    void take(const PanelList& list, size_t first, size_t end) override {
        ++_takes;
        // |end| is one past the last record handed over, so take(list, 4, 6) adds 2.
        _count += end - first;
        _text += describe(list, first, end);
    }
    void restart() override {
        ++_restarts;
        // Text and count start over, as the records come again; _takes and _restarts run on, so
        // that a test can still see how the records arrived.
        _count = 0;
        _text.clear();
    }
    const std::string& text() const { return _text; }
    size_t count() const { return _count; }
    int takes() const { return _takes; }
    int restarts() const { return _restarts; }

private:
    std::string _text;
    size_t _count = 0;
    int _takes = 0, _restarts = 0;
};

// Pieces of |bytes| while it lives.
class PieceBytes {
public:
    explicit PieceBytes(size_t bytes) { set_panel_piece_bytes_for_tests(bytes); }
    // Sets 0, not the size that was there before, so two of these must not be nested. As a
    // destructor it also runs when an ASSERT leaves the test early.
    ~PieceBytes() { set_panel_piece_bytes_for_tests(0); }
};

// "[" + rec(0) + sep + rec(1) + ... + "]"
std::string list_text(int n, const std::string& sep, const std::function<std::string(int)>& rec) {
    // |sep| brings its own comma, which lets a case put blanks around it; n = 0 would give "[]".
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += sep;
        out += rec(i);
    }
    return out + "]";
}

// channel(7) has stream_id 1007 and takes 98 bytes, so a 256 byte piece has room for about two
// records. The slashes of the icon stay escaped in the JSON, as the string is raw.
std::string channel(int i) {
    return R"({"num":)" + std::to_string(i) + R"(,"name":"Kanal )" + std::to_string(i) +
           R"(","stream_id":)" + std::to_string(1000 + i) + R"(,"stream_icon":"http:\/\/x.tv\/)" + std::to_string(i) +
           R"(.png","category_id":"3"})";
}

struct Case {
    const char* name;
    std::string text;
};

// Built anew by each call. A fault that concerns one record sits at 250 of 300, so with small
// pieces many records have been read before it turns up.
std::vector<Case> cases() {
    const std::string long_name(PANEL_NAME_MAX_BYTES + 50, 'a');
    std::string deep;
    // The brackets alone pass the limit by 4; the record's object and the outer list add two more
    // levels.
    for (int d = 0; d < JSON_MAX_DEPTH + 4; ++d) deep += "[";
    for (int d = 0; d < JSON_MAX_DEPTH + 4; ++d) deep += "]";
    return {
        {"plain records", list_text(300, ",", channel)},
        {"blanks around the commas", "  \n" + list_text(300, " ,\n\t ", [](int i) {
             return R"({ "name" : "K )" + std::to_string(i) + R"(" , "stream_id" : )" + std::to_string(i) + " }";
         }) + " \n"},
        {"texts that look like a record's end", list_text(300, ",", [](int i) {
             // A cut at "},{" that took no notice of quotes would split these records in the
             // middle of a text; the escaped quotes in "plot" also catch a reader that takes \"
             // for the end.
             return R"({"name":"a},{b )" + std::to_string(i) + R"(","plot":"x}, {y \"},{\" z","n":)" +
                    std::to_string(i) + "}";
         })},
        {"lists of objects inside records", list_text(300, ",", [](int i) {
             // Here "},{" stands outside texts but deeper than the list itself, so only a count of
             // the open brackets tells it from the end of a record.
             return R"({"tags":[{"a":1},{"b":2}, {"c":[{"d":3},{"e":4}]}],"info":{"x":{"y":)" + std::to_string(i) +
                    R"(}},"name":"N"})";
         })},
        {"records that are not objects", list_text(300, ",", [](int i) {
             switch (i % 5) {
             case 0: return std::to_string(i);
             case 1: return std::string(R"("text},{")");
             case 2: return std::string(R"([{"a":1},{"b":2}])");
             case 3: return std::string("null");
             default: return channel(i);
             }
         })},
        {"lone surrogates", list_text(300, ",", [](int i) {
             // Records 0, 7, 14 and so on have a lone high half in a value and a lone low half in
             // a key, next to a proper pair that must still come out as one character.
             return i % 7 == 0 ? R"({"name":"x\ud800y","k\udc00":"\ud83c\udfac","n":)" + std::to_string(i) + "}"
                               : channel(i);
         })},
        {"a name to cut late in the answer", list_text(300, ",", [&](int i) {
             return i == 250 ? R"({"name":")" + long_name + R"(","stream_id":1})" : channel(i);
         })},
        {"a record too deep late in the answer", list_text(300, ",", [&](int i) {
             return i == 250 ? R"({"name":"d","deep":)" + deep + "}" : channel(i);
         })},
        {"a broken record late in the answer", list_text(300, ",", [](int i) {
             // The quote after "broken" is left out, so the text runs on to the next quote and
             // stream_id stands bare: no JSON, found only after 250 good records.
             return i == 250 ? std::string(R"({"name":"broken,"stream_id":1})") : channel(i);
         })},
        {"a record without its colon", list_text(300, ",", [](int i) {
             return i == 250 ? std::string(R"({"name" "x","stream_id":1})") : channel(i);
         })},
        {"a key twice in a record", list_text(300, ",", [](int i) {
             // The two values of stream_id differ in type as well, a number and then a text, so a
             // reader that takes the wrong one shows in the type too.
             return R"({"name":"first )" + std::to_string(i) + R"(","stream_id":)" + std::to_string(i) +
                    R"(,"name":"second","stream_id":"x"})";
         })},
        {"text after the list", list_text(300, ",", channel) + " x"},
        {"a second list after the list", list_text(300, ",", channel) + "," + list_text(2, ",", channel)},
        {"the list never closed", list_text(300, ",", channel).substr(0, list_text(300, ",", channel).size() - 1)},
        {"an object, not a list", R"({"user_info":{"auth":0},"pad":")" + std::string(4000, 'p') + R"("})"},
        {"empty lists", "[" + std::string(5000, ' ') + "]"},
    };
}

}  // namespace

TEST(PanelPieces, EveryAnswerReadsAsInOneGo) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::string whole, in_pieces;
        {
            // 2^40 bytes is far more than any case holds, so the answer is read as a single piece;
            // this is the reading the small pieces are held to.
            PieceBytes none(size_t(1) << 40);
            whole = describe(parse_clipped_panel_answer(c.text));
        }
        {
            PieceBytes small(256);
            in_pieces = describe(parse_clipped_panel_answer(c.text));
        }
        EXPECT_EQ(in_pieces, whole);
    }
}

TEST(PanelPieces, ASinkGetsEveryRecordOnceInOrder) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        PanelAnswer whole;
        {
            PieceBytes none(size_t(1) << 40);
            whole = parse_clipped_panel_answer(c.text);
        }
        // The large size runs the sink as well, so handing over is checked both with many pieces
        // and with one.
        for (size_t bytes : {size_t(256), size_t(1) << 40}) {
            SCOPED_TRACE(bytes);
            PieceBytes pieces(bytes);
            RecordingSink sink;
            const PanelAnswer a = parse_clipped_panel_answer(c.text, sink);
            EXPECT_EQ(a.kind, whole.kind);
            EXPECT_EQ(a.error, whole.error);
            EXPECT_EQ(a.other, whole.other);
            if (whole.kind == PanelAnswer::Kind::Array) {
                // Must stop here on a null list, as the next lines read through it.
                ASSERT_NE(a.list, nullptr);
                EXPECT_TRUE(a.list->empty_list()) << "the records went to the sink, not to the list";
                EXPECT_EQ(sink.text(), describe(*whole.list, 0, whole.list->size()));
                EXPECT_EQ(sink.count(), whole.list->size());
                EXPECT_EQ(a.streamed, whole.list->size());
            } else {
                // Pieces may have been handed over before the fault was met, so a count of 0 means
                // the sink was told to restart.
                EXPECT_EQ(sink.count(), 0u) << "no record is left with the sink";
                EXPECT_EQ(a.streamed, 0u);
            }
        }
    }
}

TEST(PanelPieces, ALongAnswerIsHandedOverAPieceAtATime) {
    PieceBytes pieces(256);
    const std::string text = list_text(300, ",", channel);
    RecordingSink sink;
    const PanelAnswer a = parse_clipped_panel_answer(text, sink);
    ASSERT_EQ(a.kind, PanelAnswer::Kind::Array);
    EXPECT_EQ(sink.count(), 300u);
    // The text is 31,171 bytes, about 120 times 256. The bound of 30 leaves room for where the
    // pieces are cut, yet fails if the answer is held back and handed over in a few large parts.
    EXPECT_GT(sink.takes(), 30);
    EXPECT_EQ(sink.restarts(), 0);

    // A name to cut in the last piece: what was handed over is void, and the
    // cut list comes whole.
    const std::string long_name(PANEL_NAME_MAX_BYTES + 50, 'a');
    RecordingSink cut;
    const PanelAnswer b = parse_clipped_panel_answer(list_text(300, ",", [&](int i) {
        return i == 299 ? R"({"name":")" + long_name + R"("})" : channel(i);
    }), cut);
    ASSERT_EQ(b.kind, PanelAnswer::Kind::Array);
    EXPECT_EQ(cut.restarts(), 1);
    // Without the reset in restart() the records from before the cut would be counted twice.
    EXPECT_EQ(cut.count(), 300u);
    // These two searches bound the cut name: at least PANEL_NAME_MAX_BYTES - 10 bytes are kept and
    // no more than PANEL_NAME_MAX_BYTES. The ten bytes leave the exact place of the cut open.
    EXPECT_NE(cut.text().find(R"("name":")" + std::string(PANEL_NAME_MAX_BYTES - 10, 'a')), std::string::npos);
    EXPECT_EQ(cut.text().find(std::string(PANEL_NAME_MAX_BYTES + 1, 'a')), std::string::npos);
}

// A sink that reads a few fields gets records that may hold those alone:
// each of them reads as in the whole list (the first of a key written
// twice), and the others need not be there.
TEST(PanelPieces, ASinkThatWantsAFewFieldsReadsThemAsTheWholeListDoes) {
    // No case has a key "absent", so it must read as missing from both the whole list and the
    // sink's records.
    const std::vector<std::string_view> wanted_keys = {"name", "stream_id", "stream_icon", "absent"};
    class FewFields final : public PanelRecordSink {
    public:
        explicit FewFields(const std::vector<std::string_view>& keys) : _keys(keys) {}
        void take(const PanelList& list, size_t first, size_t end) override {
            for (size_t i = first; i < end; ++i) _text += read(list[i], _keys);
        }
        void restart() override { _text.clear(); }
        // The pointer is to a member, so it holds for as long as the sink lives.
        const PanelKeys* wanted() const override { return &_keys; }
        // Static, so that the expected text and the sink's text come from the same code and can
        // differ only through the records.
        static std::string read(const PanelRecord& r, const PanelKeys& keys) {
            if (!r.is_object()) return "<" + std::string(r.raw()) + "\n";
            // find_fields fills one slot for each key, in the order of |keys|; with more than 8
            // keys this array must grow.
            PanelRecord::Field f[8];
            r.find_fields(keys, f);
            std::string out;
            for (size_t k = 0; k < keys.size(); ++k) out += std::to_string(int(f[k].type())) + ":" + f[k].text() + ";";
            return out + "\n";
        }
        const std::string& text() const { return _text; }

    private:
        PanelKeys _keys;
        std::string _text;
    };
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        PanelAnswer whole;
        {
            PieceBytes none(size_t(1) << 40);
            whole = parse_clipped_panel_answer(c.text);
        }
        // An answer that is no list has no records to compare.
        if (whole.kind != PanelAnswer::Kind::Array) continue;
        const PanelKeys keys(wanted_keys);
        std::string expected;
        for (const PanelRecord r : *whole.list) expected += FewFields::read(r, keys);
        for (size_t bytes : {size_t(256), size_t(1) << 40}) {
            SCOPED_TRACE(bytes);
            PieceBytes pieces(bytes);
            FewFields sink(wanted_keys);
            ASSERT_EQ(parse_clipped_panel_answer(c.text, sink).kind, PanelAnswer::Kind::Array);
            EXPECT_EQ(sink.text(), expected);
        }
    }
}
