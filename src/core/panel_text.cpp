#include "core/panel_text.h"

#include "core/json_limits.h"
#include "core/json_text_rewrite.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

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

// Appends |c| as UTF-8, or, when |json|, as it may stand inside a JSON string.
void append_char(char32_t c, std::string& out, bool json) {
    if (c < 0x20) {
        if (c == U'\n') out += json ? "\\n" : "\n";
        else if (c == U'\t') out += json ? "\\t" : "\t";
        else if (c == U'\r') out += json ? "\\n" : "\n";
        return;  // other control characters are dropped
    }
    if (c == 0x7F) return;
    if (json && (c == U'"' || c == U'\\')) {
        out.push_back('\\');
        out.push_back(char(c));
        return;
    }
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

void decode_entities(std::string_view in, std::string& out, bool json) {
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
        append_char(code, out, json);
        from = amp + len;
    }
    out.append(in.substr(from));
}

// The tag that starts with "<" at |i|: its length, and whether it breaks the
// line; 0 when no tag starts there.
size_t tag_length(std::string_view s, size_t i, bool* line_break) {
    size_t j = i + 1;
    if (j < s.size() && s[j] == '/') ++j;
    else if (j + 1 < s.size() && s[j] == '\\' && s[j + 1] == '/') j += 2;  // "<\/b>" as PHP writes it in JSON
    const size_t name_from = j;
    if (j >= s.size() || !is_alpha(s[j])) return 0;
    while (j < s.size() && is_alnum(s[j])) ++j;
    std::string name(s.substr(name_from, j - name_from));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // After the name: the end, blanks and attributes, or "/>".
    if (j < s.size() && s[j] != '>' && s[j] != ' ' && s[j] != '/' && s[j] != '\t' && s[j] != '\\') return 0;
    const size_t max_len = 512;
    while (j < s.size() && j - i < max_len && s[j] != '>' && s[j] != '<') ++j;
    if (j >= s.size() || s[j] != '>') return 0;
    *line_break = name == "br" || name == "p" || name == "div" || name == "li";
    return j + 1 - i;
}

void strip_tags(std::string_view in, std::string& out, bool json) {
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
        if (line_break) out += json ? "\\n" : "\n";
        from = lt + len;
    }
    out.append(in.substr(from));
    // Blank lines the tags left at the start and the end go.
    const std::string nl = json ? "\\n" : "\n";
    while (out.size() >= nl.size() && out.compare(out.size() - nl.size(), nl.size(), nl) == 0)
        out.resize(out.size() - nl.size());
    size_t lead = 0;
    while (lead + nl.size() <= out.size() && out.compare(lead, nl.size(), nl) == 0) lead += nl.size();
    if (lead > 0) out.erase(0, lead);
}

QString via_utf8(const QString& text, void (*step)(std::string_view, std::string&, bool)) {
    const QByteArray in = text.toUtf8();
    std::string out;
    out.reserve(size_t(in.size()));
    step(std::string_view(in.constData(), size_t(in.size())), out, false);
    return QString::fromUtf8(out.data(), int(out.size()));
}

// Whether a ";" follows the "&" at |i| of |s| close enough to end a reference.
bool semicolon_within_reach(std::string_view s, size_t i) {
    const size_t reach = std::min(kReferenceReach, s.size() - i - 1);
    return std::memchr(s.data() + i + 1, ';', reach) != nullptr;
}

// Whether |s| holds a "<" (a tag may stand there, or a text that loses its
// blank lines with its tags) or a "&" with a ";" within a reference's reach:
// decode_panel_json_text changes no text without one. The ";" is looked for
// only after each "&".
bool may_need_decoding(std::string_view s) {
    const char* const end = s.data() + s.size();
    for (const char* a = s.data(); a < end; ++a) {
        a = static_cast<const char*>(std::memchr(a, '&', size_t(end - a)));
        if (!a) break;
        if (semicolon_within_reach(s, size_t(a - s.data()))) return true;
    }
    return std::memchr(s.data(), '<', s.size()) != nullptr;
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
    // Each container keeps the key its strings stand under (a copy: the text moves).
    struct Decoder {
        std::string decoded, stripped;
        std::string key(std::string_view raw) { return std::string(raw); }
        bool value(std::string_view raw, const std::string* enclosing, std::string_view* replacement) {
            const std::string_view key = enclosing ? std::string_view(*enclosing) : std::string_view();
            const bool markup = is_markup_text_key(key);
            const bool has_amp = std::memchr(raw.data(), '&', raw.size()) != nullptr;
            const bool has_lt = markup && std::memchr(raw.data(), '<', raw.size()) != nullptr;
            if (!(has_amp || has_lt) || is_verbatim_text_key(key)) return false;
            decoded.clear();
            decode_entities(raw, decoded, true);
            std::string_view result = decoded;
            if (markup && decoded.find('<') != std::string::npos) {
                stripped.clear();
                strip_tags(decoded, stripped, true);
                result = stripped;
            }
            if (result == raw) return false;
            *replacement = result;
            return true;
        }
    } decoder;
    // Too deep for the parser's limits: the rest is left for it to refuse, untouched.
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
