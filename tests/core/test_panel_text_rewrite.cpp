// The decoding of a panel answer's texts rewrites JSON text in place, before
// it is parsed. Whatever valid answer goes in, a valid answer with the same
// records comes out, and the only texts that changed are those decoded as
// plain_panel_text / decode_html_entities decode the parsed text: random and
// adversarial answers (escapes right before and after every place a tag or a
// reference is cut out, markup, references, surrogates, every character
// written escaped or not) are held to exactly that.
#include "core/json_limits.h"
#include "core/panel_records.h"
#include "core/panel_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>
#include <string>
#include <vector>

using namespace orvu;

namespace {

// Pieces a panel's text is made of. Backslashes here are the text's own
// (written "\\" in the JSON), as panels that escape CR/LF twice send them.
const char* const kPieces[] = {
    "<b>", "</b>", "<p>", "</p>", "<br />", "<br>", "<BR/>", "<a href=\"http://x/y\">", "</a>", "<i class='k'>",
    "<yok>", "</yok>", "< b >", "<3", "<", ">", "a < b > c", "<div\n>", "</div >", "<li>",
    "&amp;", "&lt;", "&gt;", "&lt;br&gt;", "&lt;b&gt;", "&lt;/b&gt;", "&lt;yok&gt;", "&quot;", "&#039;", "&#92;",
    "&#x5C;", "&#34;", "&#10;", "&#13;", "&#9;", "&#7;", "&#128512;", "&#xD800;", "&#0;", "&nbsp;", "&hellip;",
    "&amp;amp;", "&unknown;", "&;", "&amp", "&", "&#", ";",
    "\\", "\\n", "\\r\\n", "\\\\", "\\\"", "\"", "\n", "\r\n", "\t", "\x01", "\x1f", "\x7f", "/", "\\/",
    "Bölüm 1", "İkinci satır", "Şehir", "Россия 24", "東京", "\xF0\x9F\x8E\xAC", " ", "  ", "x", "C:",
};

const char* const kKeys[] = {"plot", "description", "overview", "summary", "name", "title", "genre", "cast",
                             "stream_icon", "cover", "password", "direct_source", "o_name", "info", "plo\\u0074"};

// One character of |text| from |i| on, as UTF-8 bytes.
size_t utf8_length(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

class Writer {
public:
    explicit Writer(std::uint32_t seed) : _rng(seed) {}

    int below(int n) { return int(_rng() % std::uint32_t(n)); }

    // A text made of pieces, sometimes with lone or paired surrogate escapes
    // put in as written JSON (they are not characters of the text).
    std::string text() {
        std::string out;
        const int n = below(7);
        for (int k = 0; k < n; ++k) out += kPieces[below(int(std::size(kPieces)))];
        return out;
    }

    // |text| as the content of a JSON string, each character written as it
    // is, or escaped in one of the forms JSON allows; now and then a
    // surrogate escape (lone or paired) is put between two characters.
    std::string json_content(const std::string& text) {
        static const char hex[] = "0123456789abcdef";
        std::string out;
        for (size_t i = 0; i < text.size();) {
            if (below(12) == 0) out += kSurrogates[below(int(std::size(kSurrogates)))];
            const auto c = static_cast<unsigned char>(text[i]);
            const size_t len = std::min(utf8_length(c), text.size() - i);
            const bool escape = below(4) == 0;
            if (c == '"' || c == '\\' || c < 0x20 || (escape && len == 1)) {
                const char* simple = c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r"
                                   : c == '\t' ? "\\t" : c == '/' ? "\\/" : nullptr;
                if (simple && below(2)) {
                    out += simple;
                } else {
                    out += "\\u00";
                    out.push_back(hex[c >> 4]);
                    out.push_back(below(2) ? hex[c & 0xF] : char(std::toupper(hex[c & 0xF])));
                }
            } else if (escape) {
                // A character beyond ASCII as its escape (a pair beyond the BMP).
                const QString q = QString::fromUtf8(text.data() + i, int(len));
                for (const QChar u : q) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u.unicode()));
                    out += buf;
                }
            } else {
                out.append(text, i, len);
            }
            i += len;
        }
        return out;
    }

    std::string value(int depth) {
        switch (below(depth > 2 ? 4 : 7)) {
        case 0: return std::to_string(below(100000));
        case 1: return below(2) ? "null" : "true";
        case 2:
        case 3: return "\"" + json_content(text()) + "\"";
        case 4: {
            std::string out = "[";
            for (int k = below(3); k > 0; --k) out += value(depth + 1) + (k > 1 ? "," : "");
            return out + "]";
        }
        default: return object(depth + 1);
        }
    }

    std::string object(int depth) {
        std::string out = "{";
        for (int k = below(5) + 1; k > 0; --k) {
            out += std::string("\"") + kKeys[below(int(std::size(kKeys)))] + "\":" + (below(5) ? " " : "");
            out += below(3) ? "\"" + json_content(text()) + "\"" : value(depth);
            if (k > 1) out += below(3) ? "," : " ,\n";
        }
        return out + "}";
    }

    std::string answer() {
        std::string out = below(8) ? "[" : "";
        const int n = below(4) + 1;
        for (int k = 0; k < n; ++k) out += (k ? "," : "") + object(0);
        return out.empty() || out[0] != '[' ? object(0) : out + "]";
    }

private:
    static constexpr const char* kSurrogates[] = {"\\ud83c\\udfac", "\\ud800", "\\uDC00", "\\udbff\\udfff",
                                                  "\\ud83d", "\\ude00"};
    std::mt19937 _rng;
};

// What the pass must have made of |before|'s text |was| under |key|.
std::string expected_text(const std::string& key, const std::string& was) {
    if (is_verbatim_text_key(key)) return was;
    const QString q = QString::fromUtf8(was.data(), int(was.size()));
    const QString out = is_markup_text_key(key) ? plain_panel_text(q) : decode_html_entities(q);
    return out.toStdString();
}

// Empty when |after| is |before| with only its texts decoded; else where and how they differ.
std::string compare(const ordered_json& before, const ordered_json& after, const std::string& key,
                    const std::string& where) {
    if (before.type() != after.type()) return where + ": a " + before.type_name() + " became a " + after.type_name();
    if (before.is_object()) {
        if (before.size() != after.size()) return where + ": members " + std::to_string(before.size()) + " -> " +
                                                  std::to_string(after.size());
        auto a = after.begin();
        for (auto b = before.begin(); b != before.end(); ++b, ++a) {
            if (b.key() != a.key()) return where + ": key " + b.key() + " -> " + a.key();
            const std::string d = compare(b.value(), a.value(), b.key(), where + "." + b.key());
            if (!d.empty()) return d;
        }
        return {};
    }
    if (before.is_array()) {
        if (before.size() != after.size()) return where + ": elements " + std::to_string(before.size()) + " -> " +
                                                  std::to_string(after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            // An array's texts stand under the array's key.
            const std::string d = compare(before[i], after[i], key, where + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
        return {};
    }
    if (before.is_string()) {
        const std::string want = expected_text(key, before.get<std::string>());
        if (after.get<std::string>() != want) return where + ": " + ordered_json(want).dump() + " wanted, " + after.dump();
        return {};
    }
    return before == after ? std::string() : where + ": " + before.dump() + " -> " + after.dump();
}

// The failure for |text|, or empty: it must come out valid, with the same
// records, its texts decoded; a list reads with as many records.
std::string check_answer(const std::string& text) {
    ordered_json before;
    try {
        before = parse_json_limited(std::string_view(text));
    } catch (const std::exception& e) {
        return "the test made an answer that is not JSON (" + std::string(e.what()) + ")";
    }
    std::string decoded = text;
    decode_panel_json_text(decoded);
    ordered_json after;
    try {
        after = parse_json_limited(std::string_view(decoded));
    } catch (const std::exception& e) {
        return "no longer JSON: " + std::string(e.what()) + "\n  made: " + decoded;
    }
    const std::string d = compare(before, after, std::string(), "answer");
    if (!d.empty()) return d + "\n  made: " + decoded;
    if (before.is_array()) {
        const PanelAnswer list = parse_clipped_panel_answer(decoded);
        if (list.kind != PanelAnswer::Kind::Array || list.list->size() != before.size())
            return "the list reader does not read the " + std::to_string(before.size()) + " records: " + list.error;
    }
    return {};
}

}  // namespace

TEST(PanelTextRewrite, TextsEndingInEscapesKeepTheAnswerValid) {
    // Panels that escape CR/LF twice end texts in an escaped backslash
    // followed by "n" or "r": the text's own backslash, right where the
    // clean-up trims the line breaks its tags left.
    const char* const answers[] = {
        R"([{"plot":"<p>Bölüm 1</p>\\r\\n","name":"A"}])",
        R"([{"plot":"<b>Yol</b> C:\\n","name":"B"}])",
        R"([{"description":"&lt;p&gt;x&lt;/p&gt;\\n"},{"plot":"\\n<br>"}])",
        R"([{"plot":"<br>\\\\n"},{"plot":"\\\\\\n<p>"}])",
        R"([{"plot":"<p>\n\\n"},{"plot":"&lt;\\"}])",
        R"([{"name":"&amp;\\","plot":"\\<br>"}])",
        R"({"info":{"plot":"<i>a</i>\\u005c","description":"<p>\u005cn</p>\u005c"}})",
        R"([{"plot":"&#92;"},{"plot":"&#x5C;n<br>"},{"plot":"x&#92;<p>"}])",
        R"([{"plot":"\ud83c<br>\udfac"},{"plot":"\ud800&lt;br&gt;\udc00"}])",
        R"([{"plot":"a \u0026amp; b \u003cbr\u003e c"}])",
    };
    for (const char* a : answers) EXPECT_EQ(check_answer(a), "") << a;
}

TEST(PanelTextRewrite, AnyValidAnswerStaysValidWithTheSameRecords) {
    Writer w(20261218);
    int checked = 0;
    for (int n = 0; n < 20000; ++n) {
        const std::string text = w.answer();
        const std::string failure = check_answer(text);
        ASSERT_EQ(failure, "") << "answer " << n << ": " << text;
        ++checked;
    }
    EXPECT_EQ(checked, 20000);
}
