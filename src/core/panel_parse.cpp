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

bool is_hex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Looks at the content of a string inside an answer's text: false when it
// holds an escape JSON does not have ("\'", "\a", "\u12G4"); |escaped| is
// set when it holds any escape. A lone surrogate escape in it is repaired.
// Reads up to 15 bytes past the content, which the answer's padding allows.
// (Raw control characters in strings are refused by the parser itself.)
bool check_padded_string(char* content, size_t size, bool& escaped) {
    bool surrogate = false;
    size_t next = 0;  // the first byte past the escapes read so far
    // The escape whose backslash is at |p|, unless it is the escaped
    // character of one before it.
    auto escape_at = [&](size_t p) {
        if (p < next) return true;
        if (p + 1 >= size) return false;
        const char e = content[p + 1];
        if (e == 'u') {
            if (p + 5 >= size || !is_hex(content[p + 2]) || !is_hex(content[p + 3]) || !is_hex(content[p + 4]) ||
                !is_hex(content[p + 5]))
                return false;
            surrogate |= (content[p + 2] | 0x20) == 'd';
            next = p + 6;
            return true;
        }
        next = p + 2;
        return e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't';
    };
    escaped = false;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    for (size_t i = 0; i < size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(content + i));
        const unsigned keep = size - i < 16 ? (1u << (size - i)) - 1 : 0xFFFFu;
        unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash))) & keep;
        if (hits == 0) continue;  // most chunks: no escape, nothing more to look at
        escaped = true;
        for (; hits; hits &= hits - 1)
            if (!escape_at(i + size_t(__builtin_ctz(hits)))) return false;
    }
#else
    for (size_t p = 0; p < size; ++p) {
        if (content[p] != '\\') continue;
        escaped = true;
        if (!escape_at(p)) return false;
    }
#endif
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
