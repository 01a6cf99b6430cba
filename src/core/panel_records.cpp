#include "core/panel_records.h"

#include "core/json_limits.h"
#include "core/panel_parse.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvu {

// ---- PanelRecord ----------------------------------------------------------

const PanelField* PanelRecord::find(std::string_view key) const {
    const PanelSpan& s = _list->_spans[_index];
    auto f = _list->_fields.begin() + s.first_field;
    for (std::uint32_t i = 0; i < s.field_count; ++i, ++f)
        if (f->key_len == key.size() && key_of(*f) == key) return &*f;
    return nullptr;
}

namespace {

// Whether the |len| bytes at |a| and |b| are the same, both readable for
// eight bytes past |len| (a key inside a parsed answer, whose text is padded;
// a padded copy of a wanted key).
bool same_padded(const char* a, const char* b, size_t len) {
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    if (i == len) return true;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    return ((x ^ y) & (~std::uint64_t(0) >> (8 * (8 - (len - i))))) == 0;
#else
    return std::memcmp(a + i, b + i, len - i) == 0;
#endif
}

}  // namespace

PanelKeys::PanelKeys(std::vector<std::string_view> keys) : _keys(std::move(keys)) {
    if (_keys.size() > 32) _keys.resize(32);
    for (std::string_view k : _keys) {
        _starts.push_back(std::uint32_t(_padded.size()));
        _padded.append(k);
        _padded.append(8, '\0');
    }
    for (size_t k = 0; k < _keys.size(); ++k) {
        _marks[k] = panel_key_mark(_padded.data() + _starts[k], _keys[k].size());
        const std::uint32_t bit = std::uint32_t(1) << k;
        _mark_keys[_marks[k]] |= bit;
        if (_keys[k].size() < kShort) _by_length[_keys[k].size()] |= bit;
        else _long |= bit;
    }
}

void PanelRecord::find_fields(const PanelKeys& keys, Field* out) const {
    const size_t n = keys.size();
    for (size_t k = 0; k < n; ++k) out[k] = Field(_list, nullptr);
    if (n == 0) return;
    const PanelSpan& s = _list->_spans[_index];
    const PanelField* f = _list->_fields.data() + s.first_field;
    const PanelField* const end = f + s.field_count;
    const char* body = _list->_body.data();
    const std::uint32_t all = n == 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << n) - 1;
    std::uint32_t found = 0;
    for (; f != end && found != all; ++f) {
        const size_t len = f->key_len;
        std::uint32_t maybe = (len < PanelKeys::kShort ? keys._by_length[len] : keys._long) & ~found;
        const std::uint8_t mark = f->flags >> 1;
        while (maybe) {
            const int k = __builtin_ctz(maybe);
            maybe &= maybe - 1;
            if (keys._marks[k] != mark || keys._keys[size_t(k)].size() != len ||
                !same_padded(panel_field_key(body, *f), keys._padded.data() + keys._starts[size_t(k)], len))
                continue;
            out[k]._f = f;
            found |= std::uint32_t(1) << k;
            break;  // keys are distinct: no other can match
        }
    }
}

std::string_view PanelRecord::key_of(const PanelField& f) const {
    return std::string_view(panel_field_key(_list->_body.data(), f), f.key_len);
}

std::string_view PanelRecord::raw() const {
    const PanelSpan& s = _list->_spans[_index];
    return std::string_view(_list->_body.data() + s.raw_off, s.raw_len);
}

bool PanelRecord::is_object() const { return _list->_spans[_index].is_object; }

// ---- PanelRecord::Field ---------------------------------------------------

std::string_view PanelRecord::Field::_value() const {
    return std::string_view(_list->_body.data() + _f->val_off, _f->val_len);
}

FieldType PanelRecord::Field::type() const { return _f ? _f->type : FieldType::Missing; }

std::string PanelRecord::Field::text() const {
    if (!_f || _f->type == FieldType::Null) return {};
    const std::string_view v = _value();
    if (_f->flags & 1) return json_unescape(v);
    return std::string(v);
}

QString PanelRecord::Field::qtext() const {
    if (!_f || _f->type == FieldType::Null) return {};
    const std::string_view v = _value();
    if (_f->flags & 1) {
        const std::string t = json_unescape(v);
        return QString::fromUtf8(t.data(), static_cast<int>(t.size()));
    }
    return QString::fromUtf8(v.data(), static_cast<int>(v.size()));
}

bool PanelRecord::Field::plain_string(std::string_view* out) const {
    if (!_f || _f->type != FieldType::String || (_f->flags & 1)) return false;
    *out = _value();
    return true;
}

void PanelRecord::Field::append_text(std::string& out) const {
    if (!_f || _f->type == FieldType::Null) return;
    const std::string_view v = _value();
    if (_f->flags & 1) json_unescape_append(v, out);
    else out.append(v);
}

std::string_view PanelRecord::Field::json_text() const {
    if (!_f) return {};
    std::string_view v = _value();
    if (_f->type == FieldType::String) v = std::string_view(v.data() - 1, v.size() + 2);
    return v;
}

ordered_json PanelRecord::Field::value() const {
    if (!_f) return nullptr;
    if (_f->type == FieldType::String) return text();
    const std::string_view v = _value();
    ordered_json out = ordered_json::parse(v.begin(), v.end(), nullptr, false);
    return out.is_discarded() ? ordered_json() : out;
}

ordered_json PanelRecord::to_json() const {
    const std::string_view r = raw();
    ordered_json out = ordered_json::parse(r.begin(), r.end(), nullptr, false);
    return out.is_discarded() ? ordered_json() : out;
}

ordered_json PanelRecord::subset(const std::vector<std::string_view>& keys) const {
    ordered_json out = ordered_json::object();
    for (std::string_view k : keys)
        if (find(k)) out[std::string(k)] = value(k);
    return out;
}

std::vector<std::string_view> PanelRecord::keys() const {
    std::vector<std::string_view> out;
    const PanelSpan& s = _list->_spans[_index];
    auto f = _list->_fields.begin() + s.first_field;
    for (std::uint32_t i = 0; i < s.field_count; ++i, ++f) out.push_back(key_of(*f));
    return out;
}

// ---- PanelList ------------------------------------------------------------

std::shared_ptr<const PanelList> PanelList::empty() {
    static const std::shared_ptr<const PanelList> e = std::make_shared<PanelList>();
    return e;
}

size_t PanelList::memory_bytes() const {
    return _body.capacity() + _fields.size() * sizeof(PanelField) +
           _spans.capacity() * sizeof(PanelSpan);
}

ordered_json PanelList::to_json() const {
    ordered_json out = ordered_json::array();
    for (PanelRecord r : *this) out.push_back(r.to_json());
    return out;
}

std::string PanelList::array_text() const {
    size_t total = 2;
    for (const PanelSpan& s : _spans) total += s.raw_len + 1;
    std::string out;
    out.reserve(total);
    out.push_back('[');
    for (size_t i = 0; i < _spans.size(); ++i) {
        if (i) out.push_back(',');
        out.append(_body, _spans[i].raw_off, _spans[i].raw_len);
    }
    out.push_back(']');
    return out;
}

std::shared_ptr<const PanelList> PanelList::from_json(const ordered_json& array) {
    if (!array.is_array() || array.empty()) return empty();
    PanelAnswer a = parse_panel_answer(array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return a.kind == PanelAnswer::Kind::Array ? a.list : empty();
}

std::shared_ptr<const PanelList> PanelList::from_raw(const std::vector<std::string>& records) {
    if (records.empty()) return empty();
    size_t total = 2;
    for (const auto& r : records) total += r.size() + 1;
    std::string text;
    text.reserve(total + 64);
    text.push_back('[');
    for (size_t i = 0; i < records.size(); ++i) {
        if (i) text.push_back(',');
        text += records[i];
    }
    text.push_back(']');
    PanelAnswer a = parse_panel_answer(std::move(text));
    return a.kind == PanelAnswer::Kind::Array ? a.list : empty();
}

std::shared_ptr<const PanelList> PanelList::concat(const std::vector<std::shared_ptr<const PanelList>>& lists) {
    size_t total = 2;
    for (const auto& l : lists)
        if (l) total += l->_body.size();
    std::string text;
    text.reserve(total + 64);
    text.push_back('[');
    bool first = true;
    for (const auto& l : lists) {
        if (!l) continue;
        for (const PanelSpan& s : l->_spans) {
            if (!first) text.push_back(',');
            first = false;
            text.append(l->_body, s.raw_off, s.raw_len);
        }
    }
    text.push_back(']');
    if (first) return empty();
    PanelAnswer a = parse_panel_answer(std::move(text));
    return a.kind == PanelAnswer::Kind::Array ? a.list : empty();
}

namespace {

// Writes |cp| as UTF-8 at |o|; returns the end.
char* put_utf8(char* o, unsigned cp) {
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (cp >> 18));
        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

}  // namespace

std::string json_unescape(std::string_view s) {
    std::string out;
    json_unescape_append(s, out);
    return out;
}

namespace {

// Resolves the escape at s[i] (a backslash with at least one byte after
// it), writing what it stands for at |o|; returns the end, |i| moved past
// the escape.
char* put_escape(std::string_view s, size_t& i, char* o) {
    const size_t n = s.size();
    const char e = s[i + 1];
    i += 2;  // past the escape's letter
    switch (e) {
    case 'n': *o++ = '\n'; break;
    case 't': *o++ = '\t'; break;
    case 'r': *o++ = '\r'; break;
    case 'b': *o++ = '\b'; break;
    case 'f': *o++ = '\f'; break;
    case 'u': {
        int cp = json_hex4(s, i);
        if (cp < 0) {
            *o++ = 'u';
            break;
        }
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i] == '\\' && s[i + 1] == 'u') {
            const int lo = json_hex4(s, i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 6;
            }
        }
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // a lone half of a pair is no character
        o = put_utf8(o, static_cast<unsigned>(cp));
        break;
    }
    default: *o++ = e; break;  // \" \\ \/
    }
    return o;
}

}  // namespace

void json_unescape_append(std::string_view s, std::string& out) {
    // No escape is shorter than what it stands for (\uXXXX gives at most
    // three bytes, a pair of them four), so the text fits in its own size,
    // and what is written never runs ahead of what is read.
    const size_t at = out.size();
    out.resize(at + s.size());
    char* const begin = &out[at];
    char* o = begin;
    const size_t n = s.size();
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time while sixteen remain: a chunk is copied whole
    // and the output moved up to its first backslash (most texts of a panel
    // hold a few short escapes, such as the \/ of every address).
    const __m128i backslash = _mm_set1_epi8('\\');
    while (i + 16 <= n) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), chunk);
        const unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash)));
        if (hits == 0) {
            o += 16;
            i += 16;
            continue;
        }
        const unsigned k = unsigned(__builtin_ctz(hits));
        o += k;
        i += k;
        if (i + 1 >= n) break;  // a backslash at the very end: left to the tail
        const char e = s[i + 1];
        if (e == '/' || e == '"' || e == '\\') {  // the escapes met most, in place
            *o++ = e;
            i += 2;
        } else {
            o = put_escape(s, i, o);
        }
    }
#endif
    while (i < n) {
        // The plain bytes up to the next escape, in one piece.
        const void* hit = std::memchr(s.data() + i, '\\', n - i);
        const size_t bs = hit ? size_t(static_cast<const char*>(hit) - s.data()) : n;
        std::memcpy(o, s.data() + i, bs - i);
        o += bs - i;
        i = bs;
        if (i >= n) break;
        if (i + 1 >= n) {  // a backslash at the very end stays as it is
            *o++ = '\\';
            break;
        }
        o = put_escape(s, i, o);
    }
    out.resize(at + size_t(o - begin));
}

// ---- parsing --------------------------------------------------------------

namespace {

PanelAnswer too_deep_answer() {
    PanelAnswer out;
    out.kind = PanelAnswer::Kind::NotJson;
    out.error = json_too_deep_error();
    return out;
}

// Hands the records of |out| to |sink| in one piece (a list read whole).
void hand_over(PanelAnswer& out, PanelRecordSink* sink) {
    if (!sink || out.kind != PanelAnswer::Kind::Array || out.list->empty_list()) return;
    sink->take(*out.list, 0, out.list->size());
    out.streamed = out.list->size();
    out.list = PanelList::empty();
}

// nlohmann's reading of a text the fast walk refused (within the depth
// limit, its surrogates repaired): its error text, or the value it found
// (OtherJson, a list too).
PanelAnswer from_nlohmann(const std::string& body, bool clip) {
    PanelAnswer out;
    try {
        out.other = ordered_json::parse(body);
        if (clip) clip_panel_json_texts(out.other);
        out.kind = PanelAnswer::Kind::OtherJson;
    } catch (const std::exception& e) {
        out.kind = PanelAnswer::Kind::NotJson;
        out.error = e.what();
    }
    return out;
}

}  // namespace

PanelAnswer PanelParser::answer(std::shared_ptr<PanelList> list, PanelWalk walk) {
    PanelAnswer out;
    out.kind = PanelAnswer::Kind::Array;
    if (walk != PanelWalk::Array || list->_spans.empty()) {
        out.list = PanelList::empty();
        return out;
    }
    list->_spans.shrink_to_fit();
    // The field table was reserved generously. A small one (a category,
    // which the cache may keep) is brought down to its size; a whole
    // catalogue's is read and let go, and copying it would cost more than
    // the pages it leaves unwritten.
    if (list->_fields.capacity() * sizeof(PanelField) <= (size_t(4) << 20)) list->_fields.shrink_to_fit();
    out.list = std::move(list);
    return out;
}

PanelAnswer PanelParser::read(std::string body, bool clip, PanelRecordSink* sink, bool records_dropped) {
    // The fast walk applies the JSON limits as it goes: a lone surrogate
    // escape becomes \ufffd so every later reader agrees on the record.
    auto list = std::make_shared<PanelList>();
    list->_body = std::move(body);
    bool may_cut = false;
    size_t streamed = 0;
    const PanelWalk walk = sink ? walk_into(*list, may_cut, *sink, streamed) : PanelParser::walk(*list, &may_cut);
    if (walk == PanelWalk::Array && !(clip && may_cut)) {
        PanelAnswer out = answer(std::move(list), walk);
        out.streamed = streamed;
        return out;
    }
    if (streamed > 0) sink->restart();  // what was handed over is void
    std::string text = std::move(list->_body);
    list.reset();
    if (walk == PanelWalk::Array) {
        // A text to cut: cut as everywhere, and the answer read again as a
        // whole and handed over in one piece (a walk's repairs are the ones
        // the reader makes anyway, and keep every text's length).
        clip_panel_json_text(text);
        PanelAnswer out = read(std::move(text), false, nullptr, records_dropped);
        hand_over(out, sink);
        return out;
    }
    // Nested too deep somewhere: the records that are go, unread, and the
    // others are read. A text that is no list, or no JSON once they went,
    // is refused for its depth, as any other reader refuses it.
    if (walk == PanelWalk::TooDeep || !scan_json_text(text.data(), text.size(), true).depth_ok) {
        if (records_dropped || !drop_too_deep_elements(text)) return too_deep_answer();
        PanelAnswer out = read(std::move(text), clip, sink, true);
        return out.kind == PanelAnswer::Kind::NotJson ? too_deep_answer() : out;
    }
    // Not a list, or text the fast walk refuses: nlohmann decides and gives
    // the error text.
    PanelAnswer out = from_nlohmann(text, clip);
    if (out.other.is_array()) {
        // A list the fast walk refused and nlohmann reads: its records are
        // kept anyway, from nlohmann's own writing of them (read once, with
        // no second fallback).
        auto again = std::make_shared<PanelList>();
        again->_body = out.other.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const PanelWalk w = PanelParser::walk(*again);
        out = answer(std::move(again), w);
        hand_over(out, sink);
    }
    return out;
}

PanelAnswer parse_panel_answer(std::string body) { return PanelParser::read(std::move(body), false, nullptr); }

PanelAnswer parse_clipped_panel_answer(std::string body) { return PanelParser::read(std::move(body), true, nullptr); }

PanelAnswer parse_clipped_panel_answer(std::string body, PanelRecordSink& sink) {
    return PanelParser::read(std::move(body), true, &sink);
}

}  // namespace orvu
