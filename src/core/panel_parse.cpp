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

// Checks every escape in the |n| bytes of an answer's text at |s|, which
// start outside any string, and repairs lone surrogate escapes as
// repair_lone_surrogates does: false at an escape JSON does not have ("\'",
// "\a", "\u12G4"). The parser reads most strings as written and checks
// none of their escapes; one look over the whole text, sixteen bytes at a
// time, costs less than one per string or per escape. (A backslash outside
// a string ends up in a value the walk refuses; raw control characters in
// strings are refused by the parser.) Reads up to 15 bytes past the text,
// which the answer's padding allows.
bool check_escapes(char* s, size_t n) {
#if defined(__SSE2__)
    auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    auto mask = [](__m128i v) { return std::uint32_t(_mm_movemask_epi8(v)); };
    // Bytes in [lo, hi] (all below 0x80).
    auto within = [](__m128i v, char lo, char hi) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(lo - 1))), _mm_cmplt_epi8(v, _mm_set1_epi8(char(hi + 1))));
    };
    constexpr std::uint32_t kOdd = 0xAAAAu;
    std::uint32_t escaped_in = 0;  // bit 0: the next chunk's first byte is escaped
    std::uint32_t hex_due = 0;     // bits: the next chunk's bytes that must be hex digits (a \u's)
    bool first_digit_due = false;  // the next chunk's first byte is a \u's first digit
    bool surrogate = false;
    for (size_t i = 0; i < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const std::uint32_t keep = n - i < 16 ? (1u << (n - i)) - 1 : 0xFFFFu;
        const __m128i is_backslash = eq(v, '\\');
        const std::uint32_t backslash = mask(is_backslash) & keep;
        if (backslash == 0 && escaped_in == 0 && hex_due == 0) continue;  // most chunks
        // The bytes escaped by a backslash: the ends of odd runs of them.
        const std::uint32_t start = backslash & ~escaped_in;
        const std::uint32_t code = (((start << 1) | kOdd) - start) ^ kOdd;
        const std::uint32_t escaped = (code ^ (backslash | escaped_in)) & 0xFFFFu;
        if (escaped & ~keep) return false;  // the text ends inside an escape
        escaped_in = ((code & backslash) >> 15) & 1u;
        // What follows a backslash: most often "/", "u", a quote or a backslash.
        const __m128i is_u = eq(v, 'u');
        const std::uint32_t common =
            mask(_mm_or_si128(_mm_or_si128(eq(v, '/'), is_u), _mm_or_si128(eq(v, '"'), is_backslash)));
        if (const std::uint32_t rest = escaped & ~common) {
            const std::uint32_t other = mask(_mm_or_si128(_mm_or_si128(eq(v, 'b'), eq(v, 'f')),
                                                          _mm_or_si128(_mm_or_si128(eq(v, 'n'), eq(v, 'r')), eq(v, 't'))));
            if (rest & ~other) return false;
        }
        const std::uint32_t u = escaped & mask(is_u);
        if (u == 0 && hex_due == 0 && !first_digit_due) continue;
        // A \u's four digits (some of them in this chunk for a \u of the chunk before).
        const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
        const std::uint32_t hex = mask(_mm_or_si128(within(v, '0', '9'), within(lower, 'a', 'f'))) & keep;
        const std::uint32_t digits = (u << 1) | (u << 2) | (u << 3) | (u << 4);
        if ((hex_due | (digits & 0xFFFFu)) & ~hex) return false;
        hex_due = digits >> 16;
        // D800 to DFFF: the first digit "d" (the second is looked at by the repair).
        const std::uint32_t d = mask(eq(lower, 'd'));
        surrogate |= ((u << 1) & d) != 0 || (first_digit_due && (d & 1u));
        first_digit_due = (u >> 15) != 0;
    }
    if (hex_due || escaped_in) return false;  // the text ends inside an escape
    if (surrogate) repair_lone_surrogates(s, n);
    return true;
#else
    bool surrogate = false;
    for (size_t p = 0; p < n; ++p) {
        if (s[p] != '\\') continue;
        if (p + 1 >= n) return false;
        const char e = s[p + 1];
        if (e == 'u') {
            if (json_hex4(std::string_view(s, n), p + 2) < 0) return false;
            surrogate |= (s[p + 2] | 0x20) == 'd';
            p += 5;
        } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
            ++p;
        } else {
            return false;
        }
    }
    if (surrogate) repair_lone_surrogates(s, n);
    return true;
#endif
}

// Whether the content of a string inside an answer's text holds an escape.
// Reads up to 15 bytes past the content, which the answer's padding allows.
bool holds_escape(const char* content, size_t size) {
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    for (size_t i = 0; i < size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(content + i));
        const unsigned keep = size - i < 16 ? (1u << (size - i)) - 1 : 0xFFFFu;
        if (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash))) & keep) return true;
    }
    return false;
#else
    return std::memchr(content, '\\', size) != nullptr;
#endif
}

// The closing quote of a key whose text starts at |k| (past its opening
// quote), inside an answer's padded text.
const char* padded_key_end(const char* k) {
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
        k += __builtin_ctz(escapes) + 2;  // an escape first: stepped over whole
    }
#else
    while (*k != '"') {
        if (*k == '\\') {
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
