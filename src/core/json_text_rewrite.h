#pragma once
// One walk over a JSON text that may rewrite its strings in place. It follows
// the containers (an object's current member key, an array taking its
// parent's) and hands every string value to the caller, who may give a
// replacement no longer than the string; the text is compacted once at the
// end. Used by the panel text's entity decoding and by the clipping of
// over-long panel texts, which differ only in what they do with a string.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace orvu::json_text {

// Past the container that opens at |p|: after its closing bracket (strings
// inside passed over), or |end| when it never closes.
inline const char* past_container(const char* p, const char* end) {
    size_t depth = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '"') {
            for (++p; p < end && *p != '"'; ++p)
                if (*p == '\\') ++p;
            if (p >= end) return end;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return p + 1;
        }
    }
    return end;
}

// |Rewriter| provides:
//   Payload key(std::string_view raw_key)  what an object keeps for its member
//   bool value(std::string_view raw, const Payload* enclosing, std::string_view* replacement)
//     true to put |*replacement| (at most raw.size() bytes; it may point into
//     |raw|) in place of the string's content.
// Strings are raw (escapes undecoded). A container deeper than |max_depth|
// (0: no limit) is passed over whole, its strings left as they are, and the
// walk goes on after it (a list's record nested too deep is left out when
// the list is read, and the records around it are read as they were made).
template <class Payload, class Rewriter>
void rewrite_strings(std::string& text, Rewriter& rewriter, size_t max_depth = 0) {
    char* const base = text.data();
    const char* const end = base + text.size();
    struct Level {
        char kind;
        Payload payload;
    };
    std::vector<Level> levels;
    bool expect_key = false;
    size_t write = 0;      // end of the kept text once something was changed
    size_t keep_from = 0;  // start of the text not yet moved to |write|
    bool changed = false;
    const char* p = base;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            ++p;
            // The closing quote: the first one after an even run of backslashes.
            const char* content_end = end;
            for (const char* from = p; from < end;) {
                const char* hit = static_cast<const char*>(std::memchr(from, '"', size_t(end - from)));
                if (!hit) break;
                size_t slashes = 0;
                for (const char* b = hit; b > p && b[-1] == '\\'; --b) ++slashes;
                if (slashes % 2 == 0) {
                    content_end = hit;
                    break;
                }
                from = hit + 1;
            }
            const std::string_view raw(p, size_t(content_end - p));
            if (!levels.empty() && levels.back().kind == '{' && expect_key) {
                levels.back().payload = rewriter.key(raw);
            } else {
                std::string_view replacement;
                if (rewriter.value(raw, levels.empty() ? nullptr : &levels.back().payload, &replacement) &&
                    replacement.size() <= raw.size()) {
                    // Keep [keep_from, p), then the new content in place of the old.
                    const size_t content_from = size_t(p - base);
                    std::memmove(base + write, base + keep_from, content_from - keep_from);
                    write += content_from - keep_from;
                    std::memmove(base + write, replacement.data(), replacement.size());
                    write += replacement.size();
                    keep_from = size_t(content_end - base);
                    changed = true;
                }
            }
            p = content_end < end ? content_end + 1 : end;
            continue;
        }
        if ((c == '{' || c == '[') && max_depth && levels.size() >= max_depth) {
            p = past_container(p, end);
            continue;
        }
        switch (c) {
            case '{':
                levels.push_back({'{', Payload{}});
                expect_key = true;
                break;
            case '[':
                levels.push_back({'[', levels.empty() ? Payload{} : levels.back().payload});
                expect_key = false;
                break;
            case '}':
            case ']':
                if (!levels.empty()) levels.pop_back();
                expect_key = false;
                break;
            case ':':
                expect_key = false;
                break;
            case ',':
                expect_key = !levels.empty() && levels.back().kind == '{';
                break;
            default:
                break;
        }
        ++p;
    }
    if (!changed) return;
    const size_t rest = text.size() - keep_from;
    std::memmove(base + write, base + keep_from, rest);
    text.resize(write + rest);
}

}  // namespace orvu::json_text
