#include "core/json_limits.h"

#include "core/json_text_rewrite.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace orvu {

namespace {

bool is_high(int cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool is_low(int cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

}  // namespace

int json_hex4(std::string_view s, size_t i) {
    if (i + 4 > s.size()) return -1;
    int v = 0;
    for (size_t k = i; k < i + 4; ++k) {
        const char c = s[k];
        v <<= 4;
        if (c >= '0' && c <= '9') v |= c - '0';
        else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
        else return -1;
    }
    return v;
}

JsonScan scan_json_text(char* text, size_t size, bool repair, int max_depth) {
    const std::string_view all(text, size);
    JsonScan out;
    int depth = 0;
    size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (c == '"') {
            ++i;
            // Inside a string: only a quote or a backslash matters.
            while (i < size) {
                const char* hit = static_cast<const char*>(std::memchr(text + i, '"', size - i));
                const char* bs = static_cast<const char*>(std::memchr(text + i, '\\', (hit ? size_t(hit - text) : size) - i));
                if (!bs) {
                    i = hit ? size_t(hit - text) + 1 : size;
                    break;
                }
                i = size_t(bs - text);
                if (i + 1 >= size) return out;  // cut short: the parser refuses it
                if (text[i + 1] != 'u') {
                    i += 2;
                    continue;
                }
                const int cp = json_hex4(all, i + 2);
                if (cp < 0) {
                    i += 2;
                    continue;
                }
                if (is_high(cp) && i + 11 < size && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                    is_low(json_hex4(all, i + 8))) {
                    i += 12;  // a proper pair
                    continue;
                }
                if (is_high(cp) || is_low(cp)) {
                    if (repair) std::memcpy(text + i + 2, "fffd", 4);
                    ++out.surrogates_repaired;
                }
                i += 6;
            }
            continue;
        }
        if (c == '[' || c == '{') {
            if (++depth > max_depth) {
                out.depth_ok = false;
                return out;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
        ++i;
    }
    return out;
}

size_t repair_lone_surrogates(char* content, size_t size) {
    const std::string_view all(content, size);
    size_t repaired = 0;
    for (size_t i = 0; i + 1 < size; ++i) {
        const void* bs = std::memchr(content + i, '\\', size - i);
        if (!bs) break;
        i = size_t(static_cast<const char*>(bs) - content);
        if (i + 1 >= size) break;
        if (content[i + 1] != 'u') {
            ++i;  // past the escaped character
            continue;
        }
        // Only D800..DFFF matter: first digit d, second 8..f.
        const char d0 = i + 2 < size ? content[i + 2] : 0;
        if (d0 != 'd' && d0 != 'D') continue;
        const int cp = json_hex4(all, i + 2);
        if (cp < 0) continue;
        if (is_high(cp) && i + 11 < size && content[i + 6] == '\\' && content[i + 7] == 'u' &&
            is_low(json_hex4(all, i + 8))) {
            i += 11;  // a proper pair
            continue;
        }
        if (is_high(cp) || is_low(cp)) {
            std::memcpy(content + i + 2, "fffd", 4);
            ++repaired;
        }
        i += 5;
    }
    return repaired;
}

namespace {

constexpr size_t kNone = std::string::npos;

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// From |i| inside a string's content: where its first unescaped quote is (n
// when the content runs to |n| without one), or kNone at an escape JSON does
// not have or a raw control character.
size_t string_scan(const char* s, size_t n, size_t i) {
    const std::string_view all(s, n);
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"') return i;
        if (c < 0x20) return kNone;
        if (c != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= n) return kNone;
        switch (s[i + 1]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': i += 2; break;
        case 'u':
            if (json_hex4(all, i + 2) < 0) return kNone;
            i += 6;
            break;
        default: return kNone;
        }
    }
    return n;
}

// The length of the JSON number that starts at |i| of |s|; 0 when none does.
// |exponent| is set when it has one.
size_t number_length(const char* s, size_t n, size_t i, bool& exponent) {
    size_t j = i;
    auto digits = [&] {
        const size_t from = j;
        while (j < n && is_digit(s[j])) ++j;
        return j > from;
    };
    if (j < n && s[j] == '-') ++j;
    if (j >= n) return 0;
    if (s[j] == '0') ++j;
    else if (!digits()) return 0;
    if (j < n && s[j] == '.') {
        ++j;
        if (!digits()) return 0;
    }
    exponent = j < n && (s[j] == 'e' || s[j] == 'E');
    if (exponent) {
        ++j;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (!digits()) return 0;
    }
    return j - i;
}

// Whether the number |t| (as number_length found it, |exponent| as it
// said) is finite as a double. Without an exponent it takes more than 300
// digits to pass DBL_MAX.
bool finite_number(std::string_view t, bool exponent) {
    if (!exponent && t.size() <= 300) return true;
    double value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    if (r.ec != std::errc::result_out_of_range) return true;
    // Out of range: too large, or so small it reads as zero (which is fine).
    // The power of ten of its first significant digit tells which.
    const size_t from = t[0] == '-' ? 1 : 0;
    const size_t mantissa_end = std::min(t.find_first_of("eE"), t.size());
    const size_t point = std::min(t.find('.'), mantissa_end);
    const size_t lead = t.find_first_not_of('0', from);
    long power = 0;
    if (lead < point) {
        power = long(point - lead) - 1;
    } else {
        const size_t first = point < mantissa_end ? t.find_first_not_of('0', point + 1) : std::string_view::npos;
        if (first >= mantissa_end) return true;  // zero
        power = -long(first - point);
    }
    long written = 0;  // the exponent as written
    const size_t e = t.find_first_of("eE");
    if (e != std::string_view::npos) {
        size_t k = e + 1;
        const bool minus = k < t.size() && t[k] == '-';
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        for (; k < t.size() && written < 100000; ++k) written = written * 10 + (t[k] - '0');
        if (minus) written = -written;
    }
    return power + written < 0;
}

// The length of the literal ("true", "false", "null") at |i| of |s|; 0 when
// none is there.
size_t literal_length(const char* s, size_t n, size_t i) {
    for (const std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")})
        if (n - i >= word.size() && std::memcmp(s + i, word.data(), word.size()) == 0) return word.size();
    return 0;
}

}  // namespace

bool json_string_content_ok(std::string_view content) {
    return string_scan(content.data(), content.size(), 0) == content.size();
}

bool json_number_ok(std::string_view token) {
    bool exponent = false;
    return !token.empty() && number_length(token.data(), token.size(), 0, exponent) == token.size() &&
           finite_number(token, exponent);
}

JsonCheck check_json_value(std::string_view text, int max_depth) {
    const size_t n = text.size();
    std::string open;  // the containers open around |i|: '{' or '['
    size_t i = 0;
    auto skip_blanks = [&] {
        while (i < n && is_blank(text[i])) ++i;
    };
    auto string_at_i = [&] {  // at its opening quote
        const size_t end = string_scan(text.data(), n, i + 1);
        if (end == kNone || end >= n) return false;
        i = end + 1;
        return true;
    };
    auto key_at_i = [&] {  // a member's key and its colon
        skip_blanks();
        if (i >= n || text[i] != '"' || !string_at_i()) return false;
        skip_blanks();
        if (i >= n || text[i] != ':') return false;
        ++i;
        return true;
    };
    for (;;) {
        // A value.
        skip_blanks();
        if (i >= n) return JsonCheck::Malformed;
        const char c = text[i];
        bool closed_value = true;
        if (c == '{' || c == '[') {
            if (open.size() >= size_t(std::max(max_depth, 0))) return JsonCheck::TooDeep;
            open.push_back(c);
            ++i;
            skip_blanks();
            if (i < n && text[i] == (c == '{' ? '}' : ']')) {
                ++i;
                open.pop_back();
            } else {
                if (c == '{' && !key_at_i()) return JsonCheck::Malformed;
                closed_value = false;
            }
        } else if (c == '"') {
            if (!string_at_i()) return JsonCheck::Malformed;
        } else if (c == '-' || is_digit(c)) {
            bool exponent = false;
            const size_t len = number_length(text.data(), n, i, exponent);
            if (len == 0 || !finite_number(text.substr(i, len), exponent)) return JsonCheck::Malformed;
            i += len;
        } else {
            const size_t len = literal_length(text.data(), n, i);
            if (len == 0) return JsonCheck::Malformed;
            i += len;
        }
        if (!closed_value) continue;
        // After a value: containers close, or the next member or element.
        for (;;) {
            skip_blanks();
            if (open.empty()) return i == n ? JsonCheck::Ok : JsonCheck::Malformed;
            if (i >= n) return JsonCheck::Malformed;
            const char top = open.back();
            if (text[i] == (top == '{' ? '}' : ']')) {
                ++i;
                open.pop_back();
                continue;
            }
            if (text[i] != ',') return JsonCheck::Malformed;
            ++i;
            if (top == '{' && !key_at_i()) return JsonCheck::Malformed;
            break;
        }
    }
}

bool drop_too_deep_elements(std::string& text, int max_depth) {
    const char* s = text.data();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && is_blank(s[i])) ++i;
    if (i >= n || s[i] != '[') return false;
    // The elements kept, as [from, to) spans; each element's deepest level.
    std::vector<std::pair<size_t, size_t>> kept;
    bool dropped = false;
    long depth = 1;
    size_t element = kNone;  // where the element being read began
    long deepest = 0;
    size_t close = kNone;  // the array's closing bracket
    auto end_element = [&](size_t at) {
        if (element == kNone) return;
        size_t to = at;
        while (to > element && is_blank(s[to - 1])) --to;
        if (deepest > max_depth) dropped = true;
        else kept.emplace_back(element, to);
        element = kNone;
        deepest = 0;
    };
    for (++i; i < n && close == kNone; ++i) {
        const char c = s[i];
        if (is_blank(c)) continue;
        if (depth == 1 && element == kNone && c != ',' && c != ']') {
            element = i;
            deepest = 1;
        }
        if (c == '"') {
            // Past the closing quote: the first after an even run of backslashes.
            for (++i; i < n && s[i] != '"'; ++i)
                if (s[i] == '\\') ++i;
            if (i >= n) return false;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                end_element(i);
                close = i;
            }
        } else if (c == ',' && depth == 1) {
            end_element(i);
        }
    }
    if (close == kNone || !dropped || kept.empty()) return false;
    std::string out;
    out.reserve(n + 64);
    out.push_back('[');
    for (size_t k = 0; k < kept.size(); ++k) {
        if (k) out.push_back(',');
        out.append(s + kept[k].first, kept[k].second - kept[k].first);
    }
    out.append(s + close, n - close);  // the closing bracket and whatever follows it
    text.swap(out);
    return true;
}

bool json_depth_ok(std::string_view text, int max_depth) {
    // The scan without repair never writes.
    return scan_json_text(const_cast<char*>(text.data()), text.size(), false, max_depth).depth_ok;
}

QString clip_panel_text(const QString& text, int max_chars) {
    if (text.size() <= max_chars) return text;
    int n = max_chars;
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

namespace {

void clip_utf8(std::string& s, size_t max_bytes) {
    if (s.size() <= max_bytes) return;
    size_t n = max_bytes;
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
}

bool is_name_key(const std::string& key) {
    return key == "name" || key == "title" || key == "category_name" || key == "o_name" || key == "series_name";
}

void clip_walk(ordered_json& v, bool name_like) {
    if (v.is_string()) {
        clip_utf8(v.get_ref<std::string&>(), name_like ? PANEL_NAME_MAX_BYTES : PANEL_TEXT_MAX_BYTES);
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) clip_walk(it.value(), is_name_key(it.key()));
    } else if (v.is_array()) {
        for (auto& e : v) clip_walk(e, name_like);
    }
}

}  // namespace

void clip_panel_json_texts(ordered_json& value) { clip_walk(value, false); }

namespace {

// Bytes the escaped string unit at |p| (before |end|) decodes to, and its
// length in the text.
struct StringUnit {
    size_t text_len;
    size_t decoded;
};

StringUnit string_unit(const char* p, const char* end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\') {
        if (end - p >= 6 && p[1] == 'u') {
            const std::string_view rest(p, size_t(end - p));
            const int cp = json_hex4(rest, 2);
            if (cp < 0) return {2, 1};
            if (is_high(cp) && end - p >= 12 && p[6] == '\\' && p[7] == 'u' && is_low(json_hex4(rest, 8)))
                return {12, 4};
            return {6, cp < 0x80 ? 1u : cp < 0x800 ? 2u : 3u};  // a lone surrogate becomes U+FFFD
        }
        return {size_t(std::min<ptrdiff_t>(2, end - p)), 1};
    }
    size_t n = 1;
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    n = std::min<size_t>(n, size_t(end - p));
    return {n, n};
}

}  // namespace

bool is_name_key_text(std::string_view raw) {
    if (raw.find('\\') == std::string_view::npos)
        return raw == "name" || raw == "title" || raw == "category_name" || raw == "o_name" || raw == "series_name";
    const ordered_json key = ordered_json::parse("\"" + std::string(raw) + "\"", nullptr, false);
    return key.is_string() && is_name_key(key.get<std::string>());
}

void clip_panel_json_text(std::string& text) {
    // Each container keeps whether its values are name-like (an array under a
    // name key; an object's current member).
    struct Clipper {
        bool key(std::string_view raw) { return is_name_key_text(raw); }
        bool value(std::string_view raw, const bool* enclosing, std::string_view* replacement) {
            const size_t limit = enclosing && *enclosing ? PANEL_NAME_MAX_BYTES : PANEL_TEXT_MAX_BYTES;
            // Escapes never decode to more bytes than they take: a short text
            // needs no count.
            if (raw.size() <= limit) return false;
            const char* const content_end = raw.data() + raw.size();
            size_t decoded = 0;
            const char* q = raw.data();
            while (q < content_end) {
                const StringUnit u = string_unit(q, content_end);
                if (decoded + u.decoded > limit) break;
                decoded += u.decoded;
                q += u.text_len;
            }
            if (q == content_end) return false;
            *replacement = raw.substr(0, size_t(q - raw.data()));  // the rest is dropped
            return true;
        }
    } clipper;
    json_text::rewrite_strings<bool>(text, clipper);
}

std::string json_too_deep_error(int max_depth) {
    return "JSON nested deeper than " + std::to_string(max_depth) + " levels";
}

ordered_json parse_json_limited(std::string& text) {
    if (!scan_json_text(text.data(), text.size(), true).depth_ok) throw std::runtime_error(json_too_deep_error());
    return ordered_json::parse(text);
}

ordered_json parse_json_limited(std::string_view text) {
    const JsonScan scan = scan_json_text(const_cast<char*>(text.data()), text.size(), false);
    if (!scan.depth_ok) throw std::runtime_error(json_too_deep_error());
    if (scan.surrogates_repaired > 0) {
        std::string copy(text);
        scan_json_text(copy.data(), copy.size(), true);
        return ordered_json::parse(copy);
    }
    return ordered_json::parse(text.begin(), text.end());
}

ordered_json parse_panel_json_limited(std::string& text) {
    // One pass checks the depth and mends lone surrogates (the mend touches
    // only hex digits inside strings, never what the drop below looks at).
    if (scan_json_text(text.data(), text.size(), true).depth_ok) return ordered_json::parse(text);
    if (!drop_too_deep_elements(text)) throw std::runtime_error(json_too_deep_error());
    try {
        return parse_json_limited(text);
    } catch (const std::exception&) {
        throw std::runtime_error(json_too_deep_error());
    }
}

}  // namespace orvu
