#pragma once
// Compact, read-only lists of panel records (channels, films, series).
//
// A whole-catalogue answer runs to tens of MB. Instead of a JSON tree, a
// PanelList keeps the answer's bytes and, per record, where its JSON text lies
// and where each top-level field's key and value lie (strings are unescaped
// when read). Keys are matched as written (panels never escape them). The
// record's own JSON text (raw()) is what the offline cache writes back, so
// records are stored exactly as the panel sent them.
//
// Lists are shared immutably (std::shared_ptr<const PanelList>); a PanelRecord
// is a small view that is valid while its list lives.
#include "core/json_io.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvu {

enum class FieldType : std::uint8_t { Missing, Null, Bool, Number, String, Array, Object };

class PanelList;
class PanelRecordSink;
struct PanelAnswer;
PanelAnswer parse_panel_answer(std::string body);

// Where one top-level field of a record lies. A whole catalogue has
// millions of fields, so the entry is kept small: the key is not placed
// but found from the value (panel_field_key), since only blanks, the colon
// and the key's closing quote lie between the two.
struct PanelField {
    std::uint32_t val_off;  // strings: past the opening quote
    std::uint32_t val_len;
    std::uint16_t key_len;
    FieldType type;
    std::uint8_t flags;  // bit 0: the string value holds escapes; bits 1 to 7: panel_key_mark of the key
};

// Where the key of |f| begins in the answer's text |body| (past its opening
// quote).
inline const char* panel_field_key(const char* body, const PanelField& f) {
    const char* p = body + f.val_off - (f.type == FieldType::String ? 2 : 1);
    auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (blank(*p)) --p;
    --p;  // the colon
    while (blank(*p)) --p;
    return p - f.key_len;  // p: the key's closing quote
}

// A key's 7-bit mark, kept with each field so that a search for a key
// compares bytes only with the fields whose mark agrees. |key| must be
// readable for eight bytes (a key inside a padded answer, or a padded copy).
inline std::uint8_t panel_key_mark(const char* key, size_t len) {
    std::uint64_t w = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&w, key, 8);
    if (len < 8) w &= (std::uint64_t(1) << (8 * len)) - 1;
#else
    for (size_t i = 0; i < len && i < 8; ++i) w |= std::uint64_t(static_cast<unsigned char>(key[i])) << (8 * i);
#endif
    return static_cast<std::uint8_t>(((w ^ len) * 0x9E3779B97F4A7C15ull) >> 57);
}

// Where one record lies.
struct PanelSpan {
    std::uint32_t raw_off;
    std::uint32_t raw_len;
    std::uint32_t first_field;
    std::uint32_t field_count : 31;
    std::uint32_t is_object : 1;
};

// Keys looked up together in records (PanelRecord::find_fields), grouped by
// length once so that each field of a record is held against the few keys
// of its length. At most 32 keys; the texts must outlive the set.
class PanelKeys {
public:
    PanelKeys() = default;
    explicit PanelKeys(std::vector<std::string_view> keys);
    size_t size() const { return _keys.size(); }
    std::string_view operator[](size_t k) const { return _keys[k]; }
    // Whether a key of |len| bytes whose panel_key_mark is |mark| may be one
    // of the set (false: it is none of them).
    bool may_hold(std::uint8_t mark, size_t len) const {
        return (_mark_keys[mark & 0x7F] & (len < kShort ? _by_length[len] : _long)) != 0;
    }

private:
    friend class PanelRecord;
    static constexpr size_t kShort = 64;
    std::vector<std::string_view> _keys;
    std::string _padded;                 // the keys back to back, each followed by eight zero bytes
    std::vector<std::uint32_t> _starts;  // where key k begins in _padded
    std::uint8_t _marks[32] = {};           // panel_key_mark of key k
    std::uint32_t _by_length[kShort] = {};  // bit k: key k has that length
    std::uint32_t _long = 0;                // keys of kShort bytes or more
    std::uint32_t _mark_keys[128] = {};     // bit k: key k has that mark
};

class PanelRecord {
public:
    PanelRecord(const PanelList* list, std::uint32_t index) : _list(list), _index(index) {}

    // One top-level field, found once and read as often as needed (the reads
    // of PanelRecord below, without the search for the key).
    class Field {
    public:
        Field() = default;
        FieldType type() const;
        std::string text() const;
        QString qtext() const;
        std::string_view json_text() const;
        ordered_json value() const;
        // A string's bytes between the quotes when it holds no escape; false
        // for any other field.
        bool plain_string(std::string_view* out) const;
        // Appends what text() gives to |out|, without a text of its own.
        void append_text(std::string& out) const;

    private:
        friend class PanelRecord;
        Field(const PanelList* list, const PanelField* field) : _list(list), _f(field) {}
        std::string_view _value() const;  // strings: between the quotes
        const PanelList* _list = nullptr;
        const PanelField* _f = nullptr;  // null: missing
    };

    // The record's JSON text as the panel sent it.
    std::string_view raw() const;
    bool is_object() const;

    Field field(std::string_view key) const { return Field(_list, find(key)); }
    // The first field of each of |keys| (out[k] for keys[k]), in one pass
    // over the record.
    void find_fields(const PanelKeys& keys, Field* out) const;

    FieldType type(std::string_view key) const { return field(key).type(); }
    bool has(std::string_view key) const { return type(key) != FieldType::Missing; }
    // Strings unescaped; numbers and booleans as written; arrays and objects as
    // JSON text; "" for null or a missing key.
    std::string text(std::string_view key) const { return field(key).text(); }
    QString qtext(std::string_view key) const { return field(key).qtext(); }
    // The value's JSON text as written (strings with their quotes); "" when missing.
    std::string_view json_text(std::string_view key) const { return field(key).json_text(); }
    // One field as JSON (null when missing).
    ordered_json value(std::string_view key) const { return field(key).value(); }
    // The whole record as JSON (null when its text does not parse).
    ordered_json to_json() const;
    // An object holding only those of |keys| that the record has, in that order.
    ordered_json subset(const std::vector<std::string_view>& keys) const;

    // Top-level keys in record order.
    std::vector<std::string_view> keys() const;

private:
    const PanelField* find(std::string_view key) const;
    std::string_view key_of(const PanelField& f) const;
    const PanelList* _list;
    std::uint32_t _index;
};

class PanelList {
public:
    PanelList() = default;
    PanelList(const PanelList&) = delete;
    PanelList& operator=(const PanelList&) = delete;

    static std::shared_ptr<const PanelList> empty();

    size_t size() const { return _spans.size(); }
    bool empty_list() const { return _spans.empty(); }
    PanelRecord operator[](size_t i) const { return PanelRecord(this, static_cast<std::uint32_t>(i)); }
    // Bytes held (answer text and the field tables).
    size_t memory_bytes() const;
    // Bytes of the answer's text the records lie in.
    size_t text_bytes() const { return _body.size(); }

    class iterator {
    public:
        iterator(const PanelList* l, std::uint32_t i) : _l(l), _i(i) {}
        PanelRecord operator*() const { return PanelRecord(_l, _i); }
        iterator& operator++() { ++_i; return *this; }
        bool operator!=(const iterator& o) const { return _i != o._i; }
    private:
        const PanelList* _l;
        std::uint32_t _i;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, static_cast<std::uint32_t>(_spans.size())); }

    // The records as a JSON array (parses every record: meant for short lists).
    ordered_json to_json() const;
    // "[raw,raw,...]": the list as JSON text, records byte for byte.
    std::string array_text() const;

    // Builders.
    static std::shared_ptr<const PanelList> from_json(const ordered_json& array);
    // A list of the given record texts (each must be one JSON value).
    static std::shared_ptr<const PanelList> from_raw(const std::vector<std::string>& records);
    // Records of several lists, in order, as one list.
    static std::shared_ptr<const PanelList> concat(const std::vector<std::shared_ptr<const PanelList>>& lists);

private:
    friend class PanelRecord;
    friend class PanelRecord::Field;
    friend struct PanelParser;
    std::string _body;   // the answer's bytes (records point into it)
    std::vector<PanelField> _fields;
    std::vector<PanelSpan> _spans;
};

// Result of reading a panel answer that should hold a list.
struct PanelAnswer {
    enum class Kind { Array, OtherJson, NotJson };
    Kind kind = Kind::NotJson;
    std::shared_ptr<const PanelList> list;  // Array: never null
    ordered_json other;                     // OtherJson: the parsed value
    std::string error;                      // NotJson: the parser's error text
    size_t streamed = 0;                    // records handed to a PanelRecordSink instead of |list|
};

// Takes the records of a list as they are read, a piece at a time: a whole
// catalogue is used once, and its records need not be kept for it.
class PanelRecordSink {
public:
    virtual ~PanelRecordSink() = default;
    // Records [first, end) of |list|, in list order after those taken
    // before. They may be read during the call only.
    virtual void take(const PanelList& list, size_t first, size_t end) = 0;
    // What was taken is void: the list is read again from its first record.
    virtual void restart() = 0;
    // The only fields the sink reads, when it reads a few: a record it takes
    // from a walk may then hold those fields alone (in their order).
    virtual const PanelKeys* wanted() const { return nullptr; }
};

// Reads |body| (taken over). The fast path needs no copy of the bytes.
PanelAnswer parse_panel_answer(std::string body);
// The same after clip_panel_json_text(body), as every list from outside is
// read: in one pass over the bytes when no text is long enough to be cut.
PanelAnswer parse_clipped_panel_answer(std::string body);
// The same with the records handed to |sink| as they are read: an Array
// answer's list is then empty and every record went to |sink| once, in
// order, since its last restart (|streamed| of them); any other answer
// leaves |sink| restarted or untouched, holding no record.
PanelAnswer parse_clipped_panel_answer(std::string body, PanelRecordSink& sink);

// The text of a JSON string's content (between the quotes), escapes resolved.
std::string json_unescape(std::string_view content);
// The same, appended to |out|.
void json_unescape_append(std::string_view content, std::string& out);

}  // namespace orvu
