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

// Whether the content of a string inside an answer's text holds a
// backslash (an escape); a lone surrogate escape in it is repaired. Reads up
// to 15 bytes past the content, which the answer's padding allows.
bool check_padded_string(char* content, size_t size) {
    // A backslash followed by "ud" or "uD" may start a surrogate escape; any
    // other (or the second of an escaped pair, taken here too) cannot, and
    // taking one too many costs only the exact look of the repair.
    bool escaped = false, surrogate = false;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\'), u = _mm_set1_epi8('u'), d = _mm_set1_epi8('d');
    const __m128i lower = _mm_set1_epi8(0x20);
    for (size_t i = 0; i < size; i += 16) {
        auto at = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(content + i + k)); };
        const __m128i bs = _mm_cmpeq_epi8(at(0), backslash);
        const unsigned keep = size - i < 16 ? (1u << (size - i)) - 1 : 0xFFFFu;
        const unsigned hits = unsigned(_mm_movemask_epi8(bs)) & keep;
        if (hits == 0) continue;  // most chunks: no escape, nothing more to look at
        escaped = true;
        const __m128i esc_d = _mm_and_si128(_mm_and_si128(bs, _mm_cmpeq_epi8(at(1), u)),
                                            _mm_cmpeq_epi8(_mm_or_si128(at(2), lower), d));
        surrogate |= (unsigned(_mm_movemask_epi8(esc_d)) & keep) != 0;
    }
#else
    for (size_t p = 0; p < size; ++p) {
        if (content[p] != '\\') continue;
        escaped = true;
        if (p + 2 < size && content[p + 1] == 'u' && (content[p + 2] | 0x20) == 'd') surrogate = true;
    }
#endif
    if (surrogate) repair_lone_surrogates(content, size);
    return escaped;
}

// The closing quote of a key whose text starts at |k| (past its opening
// quote), inside an answer's padded text; |unicode_escape| is set when the
// key holds a \u escape.
const char* padded_key_end(const char* k, bool& unicode_escape) {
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
        unicode_escape |= k[1] == 'u';
        k += 2;
    }
#else
    while (*k != '"') {
        if (*k == '\\') {
            unicode_escape |= k[1] == 'u';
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
