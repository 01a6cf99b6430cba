#include "core/json_limits.h"

#include "core/json_text_rewrite.h"

#include <algorithm>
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

}  // namespace orvu
