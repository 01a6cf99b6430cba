#include "core/panel_parse.h"

#include "core/json_limits.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvu {

namespace {

// Whether the escapes of a string's content, from its backslash at |i| on,
// are all escapes JSON has; |surrogate| is set when one may be a surrogate
// (a \ud.. or \uD..).
bool escapes_ok(const char* s, size_t n, size_t i, bool& surrogate) {
    while (i < n) {
        const void* hit = std::memchr(s + i, '\\', n - i);
        if (!hit) return true;
        i = size_t(static_cast<const char*>(hit) - s);
        if (i + 1 >= n) return false;
        switch (s[i + 1]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': i += 2; break;
        case 'u':
            if (json_hex4(std::string_view(s, n), i + 2) < 0) return false;
            surrogate |= (s[i + 2] | 0x20) == 'd';
            i += 6;
            break;
        default: return false;
        }
    }
    return true;
}

// Looks at the content of a string inside an answer's text: false when it
// holds an escape JSON does not have ("\'", "\a"); |escaped| is set when it
// holds any escape. A lone surrogate escape in it is repaired. Reads up to
// 15 bytes past the content, which the answer's padding allows. (Raw
// control characters in strings are refused by the parser itself.)
bool check_padded_string(char* content, size_t size, bool& escaped) {
    size_t first = size;  // the first backslash
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    for (size_t i = 0; i < size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(content + i));
        const unsigned keep = size - i < 16 ? (1u << (size - i)) - 1 : 0xFFFFu;
        const unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash))) & keep;
        if (hits == 0) continue;  // most chunks: no escape, nothing more to look at
        first = i + size_t(__builtin_ctz(hits));
        break;
    }
#else
    const void* hit = std::memchr(content, '\\', size);
    if (hit) first = size_t(static_cast<const char*>(hit) - content);
#endif
    escaped = first < size;
    if (!escaped) return true;
    bool surrogate = false;
    if (!escapes_ok(content, size, first, surrogate)) return false;
    if (surrogate) repair_lone_surrogates(content, size);
    return true;
}

// The closing quote of a key whose text starts at |k| (past its opening
// quote), inside an answer's padded text; |escaped| is set when the key
// holds an escape.
const char* padded_key_end(const char* k, bool& escaped) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    for (;;) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
        const unsigned quotes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quote)));
        const unsigned escapes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash)));
        if (escapes == 0 || (quotes != 0 && __builtin_ctz(quotes) < __builtin_ctz(escapes))) {
            if (quotes != 0) return k + __builtin_ctz(quotes);
            k += 16;
            continue;
        }
        k += __builtin_ctz(escapes);  // an escape first: stepped over whole
        escaped = true;
        k += 2;
    }
#else
    while (*k != '"') {
        if (*k == '\\') {
            escaped = true;
            k += 2;
        } else {
            ++k;
        }
    }
    return k;
#endif
}

// The bytes of a piece: the parser's index of one (about four bytes a
// structural character) stays within a core's own cache.
constexpr size_t kPieceBytes = size_t(128) << 10;
std::atomic<size_t> g_piece_bytes{kPieceBytes};

size_t piece_bytes() { return g_piece_bytes.load(std::memory_order_relaxed); }

// Where a walk hands its records over a piece at a time.
struct PieceFeed {
    PanelRecordSink& sink;
    const PanelList& list;
    size_t fed = 0;  // records handed over since the sink's last restart
};

}  // namespace

#define ORVU_WALK_NAME walk_builtin
#define ORVU_PIECE_NAME walk_piece_builtin
#define ORVU_CUT_NAME record_cut_builtin
#define ORVU_SPLIT_NAME split_builtin
#include "core/panel_parse_impl.inc"
#undef ORVU_WALK_NAME
#undef ORVU_PIECE_NAME
#undef ORVU_CUT_NAME
#undef ORVU_SPLIT_NAME

void set_panel_piece_bytes_for_tests(size_t bytes) { g_piece_bytes = bytes ? bytes : kPieceBytes; }

PanelWalk PanelParser::walk(PanelList& list, bool* may_cut) {
    bool ignored = false;
    bool& cut = may_cut ? *may_cut : ignored;
    cut = false;
    if (list._body.size() >= 0xFFFFFFF0u) return PanelWalk::NotArray;
    return walk_builtin(list._body, list._fields, list._spans, cut, nullptr);
}

PanelWalk PanelParser::walk_into(PanelList& list, bool& may_cut, PanelRecordSink& sink, size_t& streamed) {
    may_cut = false;
    streamed = 0;
    if (list._body.size() >= 0xFFFFFFF0u) return PanelWalk::NotArray;
    PieceFeed feed{sink, list};
    const PanelWalk walk = walk_builtin(list._body, list._fields, list._spans, may_cut, &feed);
    streamed = feed.fed;
    return walk;
}

bool PanelParser::split_object(std::string_view text, size_t readable, std::vector<JsonMember>& out) {
    if (text.size() >= 0xFFFFFFF0u) return false;
    return split_builtin(text, readable, out);
}

}  // namespace orvu
