#include "core/panel_text.h"

#include "core/json_limits.h"
#include "core/json_text_rewrite.h"
#include "core/panel_records.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvu {

namespace {

struct NamedEntity {
    const char* name;
    char32_t code;
};

// The named references panels write. Each one is longer than the UTF-8 of
// its character, so decoding never lengthens a text.
const NamedEntity kNamed[] = {
    {"amp", U'&'},      {"quot", U'"'},     {"apos", U'\''},    {"lt", U'<'},       {"gt", U'>'},
    {"nbsp", U' '},     {"ndash", U'\u2013'}, {"mdash", U'\u2014'}, {"hellip", U'\u2026'},
    {"lsquo", U'\u2018'}, {"rsquo", U'\u2019'}, {"ldquo", U'\u201C'}, {"rdquo", U'\u201D'},
    {"laquo", U'\u00AB'}, {"raquo", U'\u00BB'}, {"middot", U'\u00B7'}, {"bull", U'\u2022'},
    {"copy", U'\u00A9'},  {"reg", U'\u00AE'},   {"trade", U'\u2122'}, {"deg", U'\u00B0'},
    {"auml", U'\u00E4'},  {"ouml", U'\u00F6'},  {"uuml", U'\u00FC'},  {"Auml", U'\u00C4'},
    {"Ouml", U'\u00D6'},  {"Uuml", U'\u00DC'},  {"ccedil", U'\u00E7'}, {"Ccedil", U'\u00C7'},
    {"szlig", U'\u00DF'}, {"eacute", U'\u00E9'}, {"egrave", U'\u00E8'}, {"aacute", U'\u00E1'},
    {"iacute", U'\u00ED'}, {"oacute", U'\u00F3'}, {"uacute", U'\u00FA'}, {"ntilde", U'\u00F1'},
};

// The most bytes a reference runs past its "&" ("&#x0010FFFF;" and the
// longest name): read_reference finds its ";" within them.
constexpr size_t kReferenceReach = 12;

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The character of the reference that starts with "&" at |i| of |s|, and its
// length through ";"; false when there is none there.
bool read_reference(std::string_view s, size_t i, char32_t* code, size_t* len) {
    const size_t max_len = kReferenceReach;  // "&#x0010FFFF;" and the longest name fit
    size_t j = i + 1;
    if (j < s.size() && s[j] == '#') {
        ++j;
        const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
        if (hex) ++j;
        const size_t digits_from = j;
        std::uint32_t v = 0;
        while (j < s.size() && j - i < max_len) {
            const char c = s[j];
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) break;
            v = v * (hex ? 16 : 10) + std::uint32_t(d);
            if (v > 0x10FFFF) return false;
            ++j;
        }
        if (j == digits_from || j >= s.size() || s[j] != ';') return false;
        if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return false;
        *code = char32_t(v);
        *len = j + 1 - i;
        return true;
    }
    while (j < s.size() && j - i < max_len && is_alnum(s[j])) ++j;
    if (j >= s.size() || s[j] != ';' || j == i + 1) return false;
    const std::string_view name = s.substr(i + 1, j - i - 1);
    for (const NamedEntity& e : kNamed) {
        if (name == e.name) {
            *code = e.code;
            *len = j + 1 - i;
            return true;
        }
    }
    return false;
}

// Appends |c| as UTF-8.
void append_char(char32_t c, std::string& out) {
    if (c < 0x20) {
        if (c == U'\n' || c == U'\r') out += '\n';
        else if (c == U'\t') out += '\t';
        return;  // other control characters are dropped
    }
    if (c == 0x7F) return;
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

void decode_entities(std::string_view in, std::string& out) {
    size_t from = 0;
    for (;;) {
        const size_t amp = in.find('&', from);
        if (amp == std::string_view::npos) break;
        char32_t code = 0;
        size_t len = 0;
        if (!read_reference(in, amp, &code, &len)) {
            out.append(in.substr(from, amp + 1 - from));
            from = amp + 1;
            continue;
        }
        out.append(in.substr(from, amp - from));
        append_char(code, out);
        from = amp + len;
    }
    out.append(in.substr(from));
}

// The elements of HTML, by name: only a bracket around one of them is
// markup ("<b>", "</p>", "<br />", "<a href=...>"); "<yok>", "<3" and
// "a < b > c" are text.
bool is_html_element(std::string_view name) {
    static const char* const names[] = {
        "a", "abbr", "acronym", "address", "article", "aside", "audio", "b", "bdi", "bdo", "big", "blink",
        "blockquote", "body", "br", "button", "caption", "center", "cite", "code", "col", "colgroup", "dd", "del",
        "details", "dfn", "div", "dl", "dt", "em", "embed", "figcaption", "figure", "font", "footer", "h1", "h2",
        "h3", "h4", "h5", "h6", "head", "header", "hr", "html", "i", "iframe", "img", "ins", "kbd", "label", "li",
        "link", "main", "mark", "marquee", "meta", "nav", "nobr", "noscript", "ol", "p", "picture", "pre", "q",
        "s", "samp", "script", "section", "small", "source", "span", "strike", "strong", "style", "sub", "summary",
        "sup", "table", "tbody", "td", "tfoot", "th", "thead", "time", "title", "tr", "tt", "u", "ul", "var",
        "video", "wbr"};
    if (name.size() > 10) return false;
    char lower[11] = {};
    for (size_t k = 0; k < name.size(); ++k) lower[k] = char(std::tolower(static_cast<unsigned char>(name[k])));
    const std::string_view l(lower, name.size());
    for (const char* n : names)
        if (l == n) return true;
    return false;
}

// The tag that starts with "<" at |i|: its length, and whether it breaks the
// line; 0 when no tag starts there.
size_t tag_length(std::string_view s, size_t i, bool* line_break) {
    size_t j = i + 1;
    if (j < s.size() && s[j] == '/') ++j;
    const size_t name_from = j;
    if (j >= s.size() || !is_alpha(s[j])) return 0;
    while (j < s.size() && is_alnum(s[j])) ++j;
    const std::string_view name = s.substr(name_from, j - name_from);
    if (!is_html_element(name)) return 0;
    // After the name: the end, blanks and attributes, or "/>".
    if (j < s.size() && s[j] != '>' && s[j] != ' ' && s[j] != '/' && s[j] != '\t' && s[j] != '\n' && s[j] != '\r')
        return 0;
    const size_t max_len = 512;
    while (j < s.size() && j - i < max_len && s[j] != '>' && s[j] != '<') ++j;
    if (j >= s.size() || s[j] != '>') return 0;
    const auto breaks = [&](std::string_view n) {
        return name.size() == n.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    *line_break = breaks("br") || breaks("p") || breaks("div") || breaks("li");
    return j + 1 - i;
}

void strip_tags(std::string_view in, std::string& out) {
    size_t from = 0;
    for (;;) {
        const size_t lt = in.find('<', from);
        if (lt == std::string_view::npos) break;
        bool line_break = false;
        const size_t len = tag_length(in, lt, &line_break);
        if (len == 0) {
            out.append(in.substr(from, lt + 1 - from));
            from = lt + 1;
            continue;
        }
        out.append(in.substr(from, lt - from));
        // One line break for a run of breaking tags ("</p><p>", "<br /><br />"
        // stay two: a paragraph's gap).
        if (line_break) out += '\n';
        from = lt + len;
    }
    out.append(in.substr(from));
    // Blank lines the tags left at the start and the end go.
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const size_t lead = out.find_first_not_of('\n');
    out.erase(0, lead == std::string::npos ? out.size() : lead);
}

QString via_utf8(const QString& text, void (*step)(std::string_view, std::string&)) {
    const QByteArray in = text.toUtf8();
    std::string out;
    out.reserve(size_t(in.size()));
    step(std::string_view(in.constData(), size_t(in.size())), out);
    return QString::fromUtf8(out.data(), int(out.size()));
}

// The most bytes a reference's characters take in JSON text: each one may
// be written as a \u escape.
constexpr size_t kEscapedReferenceReach = 6 * kReferenceReach;

// Whether a ";" follows the "&" at |i| of |s| close enough to end a
// reference, before the string's end.
bool semicolon_within_reach(std::string_view s, size_t i) {
    const size_t reach = std::min(kEscapedReferenceReach, s.size() - i - 1);
    for (size_t k = i + 1; k <= i + reach; ++k) {
        if (s[k] == ';') return true;
        if (s[k] == '"' && s[k - 1] != '\\') return false;
    }
    return false;
}

// Whether |s| holds a \u escape of a character from U+0020 to U+003F: the
// escaped form of "&", ";" and "<" (which PHP writes with JSON_HEX_AMP and
// JSON_HEX_TAG) and of nothing else a panel escapes.
bool holds_escaped_punctuation(std::string_view s) {
    size_t i = 0;
    const char* p = s.data();
    const size_t n = s.size();
#if defined(__SSE2__)
    const __m128i u = _mm_set1_epi8('u'), zero = _mm_set1_epi8('0'), two = _mm_set1_epi8('2'), three = _mm_set1_epi8('3');
    for (; i + 19 <= n; i += 16) {
        auto at = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k)); };
        const __m128i d = at(3);
        const __m128i hit = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(0), u), _mm_cmpeq_epi8(at(1), zero)),
                                          _mm_and_si128(_mm_cmpeq_epi8(at(2), zero),
                                                        _mm_or_si128(_mm_cmpeq_epi8(d, two), _mm_cmpeq_epi8(d, three))));
        if (_mm_movemask_epi8(hit) != 0) return true;  // (a "u002" that is no escape only costs the walk)
    }
#endif
    for (; i + 4 <= n; ++i)
        if (p[i] == 'u' && p[i + 1] == '0' && p[i + 2] == '0' && (p[i + 3] == '2' || p[i + 3] == '3')) return true;
    return false;
}

// Whether |s| holds a "<" (a tag may stand there, or a text that loses its
// blank lines with its tags), a "&" with a ";" within a reference's reach,
// or either written as an escape: decode_panel_json_text changes no text
// without one. The ";" is looked for only after each "&".
bool may_need_decoding(std::string_view s) {
    const char* const end = s.data() + s.size();
    for (const char* a = s.data(); a < end; ++a) {
        a = static_cast<const char*>(std::memchr(a, '&', size_t(end - a)));
        if (!a) break;
        if (semicolon_within_reach(s, size_t(a - s.data()))) return true;
    }
    return std::memchr(s.data(), '<', s.size()) != nullptr || holds_escaped_punctuation(s);
}

// Appends |text| as the content of a JSON string: the quote, the backslash
// and control characters escaped (in their shortest form), the rest as it is.
void append_json_escaped(std::string_view text, std::string& out) {
    static const char hex[] = "0123456789abcdef";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out.push_back(hex[(c >> 4) & 0xF]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

size_t skip_blanks(std::string_view s, size_t i) {
    if (i == 0 && s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    return i;
}

}  // namespace

QString decode_html_entities(const QString& text) {
    if (!text.contains(QLatin1Char('&'))) return text;
    return via_utf8(text, decode_entities);
}

QString strip_html_tags(const QString& text) {
    if (!text.contains(QLatin1Char('<'))) return text;
    return via_utf8(text, strip_tags);
}

QString plain_panel_text(const QString& text) { return strip_html_tags(decode_html_entities(text)); }

bool is_markup_text_key(std::string_view key) {
    return key == "plot" || key == "description" || key == "overview" || key == "summary";
}

bool is_verbatim_text_key(std::string_view key) {
    static const char* const parts[] = {"url",  "icon",   "image",  "cover",    "path",     "source",
                                        "poster", "logo", "backdrop", "trailer", "password", "username",
                                        "container_extension", "stream_type", "direct"};
    for (const char* p : parts)
        if (contains(key, p)) return true;
    return false;
}

void decode_panel_json_text(std::string& text) {
    // Most answers hold no reference and no tag (a "&" of an address's query
    // ends none): one look is enough.
    if (!may_need_decoding(text)) return;
    // Each string is read as the JSON text means it (escapes resolved), made
    // plain as plain_panel_text makes it, and written back in its shortest
    // escaped form, which is never longer: so the structure around it stays
    // as it is, whatever escapes its text ends or begins with. A string
    // that is not JSON is left for the parser to refuse. Each container
    // keeps the key its strings stand under (a copy: the text moves).
    struct Decoder {
        std::string value_text, decoded, stripped, written;
        static bool holds(std::string_view raw, char c) {
            if (std::memchr(raw.data(), c, raw.size())) return true;
            if (!std::memchr(raw.data(), '\\', raw.size())) return false;
            const std::string_view escape = c == '&' ? "\\u0026" : "\\u003";
            return raw.find(escape) != std::string_view::npos;
        }
        std::string key(std::string_view raw) {
            if (!std::memchr(raw.data(), '\\', raw.size())) return std::string(raw);
            return json_string_content_ok(raw) ? json_unescape(raw) : std::string(raw);
        }
        bool value(std::string_view raw, const std::string* enclosing, std::string_view* replacement) {
            const std::string_view key = enclosing ? std::string_view(*enclosing) : std::string_view();
            const bool markup = is_markup_text_key(key);
            if (!(holds(raw, '&') || (markup && holds(raw, '<'))) || is_verbatim_text_key(key)) return false;
            if (!json_string_content_ok(raw)) return false;
            value_text.clear();
            json_unescape_append(raw, value_text);
            decoded.clear();
            decode_entities(value_text, decoded);
            std::string_view result = decoded;
            if (markup && decoded.find('<') != std::string::npos) {
                stripped.clear();
                strip_tags(decoded, stripped);
                result = stripped;
            }
            if (result == value_text) return false;
            written.clear();
            append_json_escaped(result, written);
            if (written.size() > raw.size()) return false;  // never: each step only shortens
            *replacement = written;
            return true;
        }
    } decoder;
    // A container too deep for the parser's limits is passed over untouched.
    json_text::rewrite_strings<std::string>(text, decoder, size_t(JSON_MAX_DEPTH));
}

bool strip_php_messages(std::string& body) {
    const std::string_view s(body);
    const size_t first = skip_blanks(s, 0);
    if (first >= s.size() || s[first] == '{' || s[first] == '[') return false;
    // Notices are short; a page of them is not what this is for.
    const std::string_view head = s.substr(first, std::min<size_t>(s.size() - first, 64 * 1024));
    const bool php = contains(head, "Notice") || contains(head, "Warning") || contains(head, "Deprecated") ||
                     contains(head, "Strict Standards");
    if (!php) return false;
    // The JSON begins at the first "{" or "[" that starts a line or follows a
    // tag ("...on line <b>12</b><br />\n{" or "...on line 12\n[").
    for (size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c != '{' && c != '[') continue;
        size_t k = i;
        while (k > 0 && (head[k - 1] == ' ' || head[k - 1] == '\t')) --k;
        const bool starts_line = k == 0 || head[k - 1] == '\n' || head[k - 1] == '\r' || head[k - 1] == '>';
        if (!starts_line) continue;
        const std::string_view prefix = head.substr(0, i);
        if (contains(prefix, "<html") || contains(prefix, "<HTML") || contains(prefix, "<!DOCTYPE") ||
            contains(prefix, "<!doctype"))
            return false;
        body.erase(0, first + i);
        return true;
    }
    return false;
}

bool looks_like_web_page(std::string_view body) {
    const size_t first = skip_blanks(body, 0);
    return first < body.size() && body[first] == '<';
}

QString normal_extension(const QString& extension) {
    QString e = extension.trimmed();
    while (e.startsWith(QLatin1Char('.'))) e.remove(0, 1);
    return e.trimmed().toLower();
}

QString panel_address_with_scheme(const QString& address) {
    const QString a = address.trimmed();
    if (a.isEmpty() || a.contains(QLatin1String("://"))) return a;
    return QStringLiteral("http://") + a;
}

}  // namespace orvu
