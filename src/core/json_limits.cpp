#include "core/json_limits.h"

#include <cstring>
#include <stdexcept>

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
