#include "catalogue/item_list.h"

#include "core/json_limits.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace orvu {

namespace {

const std::string_view kVodArt[] = {"stream_icon", "cover_big", "cover", "movie_image"};
const std::string_view kSeriesArt[] = {"cover", "cover_big", "stream_icon"};
const std::string_view kLiveArt[] = {"stream_icon", "logo"};
const std::string_view kBackdrop[] = {"backdrop_path", "backdrop"};

constexpr std::uint32_t kMaxSlots = 1u << 20;  // distinct repeated texts or folders kept per list

bool rejected_artwork(const QString& url) {
    return url.isEmpty() || url.endsWith(QLatin1String("/None")) || url.endsWith(QLatin1String("/null")) ||
           url.endsWith(QLatin1String("placeholder.png"));
}

// The first element of a JSON array text when it is a string, unescaped.
bool first_array_string(std::string_view arr, std::string* out) {
    size_t i = 0;
    while (i < arr.size() && arr[i] != '[') ++i;
    ++i;
    while (i < arr.size() && (arr[i] == ' ' || arr[i] == '\n' || arr[i] == '\r' || arr[i] == '\t')) ++i;
    if (i >= arr.size() || arr[i] != '"') return false;
    const size_t begin = ++i;
    bool escaped = false;
    for (; i < arr.size(); ++i) {
        if (arr[i] == '\\') {
            escaped = true;
            ++i;
        } else if (arr[i] == '"') {
            const std::string_view content = arr.substr(begin, i - begin);
            out->clear();
            if (escaped) json_unescape_append(content, *out);
            else out->assign(content.data(), content.size());
            return true;
        }
    }
    return false;
}

QString from_utf8(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

using Field = PanelRecord::Field;

bool all_ascii(std::string_view s) {
    const char* p = s.data();
    size_t n = s.size();
    std::uint64_t seen = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        seen |= w;
    }
    for (; n > 0; ++p, --n) seen |= static_cast<unsigned char>(*p);
    return (seen & 0x8080808080808080ull) == 0;
}

inline bool ascii_space(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); }

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// rejected_artwork(_sanitize_text(text)) for a text written in ASCII, read
// on its bytes.
bool rejected_ascii_artwork(std::string_view s) {
    while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
    if (s.empty()) return true;
    if (s.size() <= 5) {
        char low[5];
        for (size_t i = 0; i < s.size(); ++i) low[i] = (s[i] >= 'A' && s[i] <= 'Z') ? char(s[i] + 32) : s[i];
        const std::string_view l(low, s.size());
        if (l == "null" || l == "none" || l == "false") return true;
    }
    return ends_with(s, "/None") || ends_with(s, "/null") || ends_with(s, "placeholder.png");
}

// _pick_artwork over the |n| fields of a compact record, in the order of
// their keys (strings, or the first element of a list when that is a
// string): the chosen value as the panel gave it, in |out|, which
// _clean_img_url turns into the address again when the item is read. False
// (and |out| empty) when none is taken.
bool pick_artwork_raw(const Field* fields, size_t n, std::string& out) {
    for (size_t k = 0; k < n; ++k) {
        const FieldType t = fields[k].type();
        out.clear();
        if (t == FieldType::String) fields[k].append_text(out);
        else if (t != FieldType::Array || !first_array_string(fields[k].json_text(), &out)) continue;
        // _clean_img_url keeps the end of the address (it only adds a base in
        // front or wraps it in the image proxy's address), so the test reads
        // the trimmed text without building the address.
        const bool rejected =
            all_ascii(out) ? rejected_ascii_artwork(out) : rejected_artwork(_sanitize_text(from_utf8(out)));
        if (!rejected) return true;
    }
    out.clear();
    return false;
}

// A picture address as a panel writes it ("https:\/\/host\/w600\/f.jpg"),
// read without unescaping it whole: |raw| (a string's JSON text between the
// quotes) split after its last slash, when the part after it holds no
// escape and ends in a printable ASCII character. Its folder part as
// written goes through the folder memo; its file part is the same
// unescaped, and it alone decides whether pick_artwork_raw would refuse
// the address (the text holds a slash, so it is neither empty nor a
// "null"; nothing at its end is trimmed).
struct PlainPicture {
    std::string_view folder_raw;  // up to and with the last slash, escapes as written
    std::string_view file;
};

bool plain_picture(std::string_view raw, PlainPicture* out) {
    const size_t slash = raw.rfind('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view file = raw.substr(slash + 1);
    for (char c : file)
        if (c <= ' ' || c >= 0x7f || c == '\\') return false;
    out->folder_raw = raw.substr(0, slash + 1);
    out->file = file;
    return true;
}

bool refused_plain_picture(std::string_view file) {
    return file == "None" || file == "null" || ends_with(file, "placeholder.png");
}

// A JSON number written as a plain integer that fits.
bool plain_integer(const Field& f, std::int64_t* out) {
    if (f.type() != FieldType::Number) return false;
    const std::string_view v = f.json_text();
    long long n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return false;
    *out = n;
    return true;
}

// One field as JSON; plain integers without the JSON parser.
ordered_json field_json(const Field& f) {
    const FieldType t = f.type();
    if (t == FieldType::Missing) return nullptr;
    if (t == FieldType::String) return f.text();
    if (t == FieldType::Number) {
        const std::string_view v = f.json_text();
        long long n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        if (r.ec == std::errc() && r.ptr == v.data() + v.size()) return n;
    }
    return f.value();
}

// Text of one field as _value_text gives it.
QString field_text(const Field& f) {
    const FieldType t = f.type();
    if (t == FieldType::Missing || t == FieldType::Null) return QString();
    if (t == FieldType::String) return f.qtext();
    return _value_text(field_json(f));
}

bool empty_value(const ordered_json& v) {
    return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty());
}

}  // namespace

QByteArray key_bytes(const QString& key) { return key.toUtf8(); }

// ---- search keys ------------------------------------------------------------------

void SearchKeys::append(const QString& key) {
    _starts.push_back(std::uint32_t(_text.size()));
    for (QChar c : key) {
        if (c.unicode() >= 0x80) {
            const QByteArray u8 = key.toUtf8();
            _text.resize(_starts.back());
            _text.append(u8.constData(), size_t(u8.size()));
            break;
        }
        _text.push_back(char(c.unicode()));
    }
    _text.push_back('\n');
}

bool SearchKeys::append_latin_name(std::string_view utf8, size_t max_chars) {
    const auto at = std::uint32_t(_text.size());
    if (!normalize_latin_utf8(utf8, max_chars, _text)) return false;
    _starts.push_back(at);
    _text.push_back('\n');
    return true;
}

std::shared_ptr<const SearchKeys> SearchKeys::build(const ItemVector& items) {
    auto keys = std::make_shared<SearchKeys>();
    size_t total = 0;
    for (const ContentItem& it : items) total += size_t(it.norm_name.size()) + 1;
    if (total > 0xFFFFFFF0u / 3) return nullptr;
    keys->_text.reserve(total);
    keys->_starts.reserve(items.size());
    for (const ContentItem& it : items) keys->append(it.norm_name);
    return keys;
}

std::shared_ptr<const SearchKeys> SearchKeys::build(const ItemSeq& list) {
    if (list.store_keys()) return list.store()->keys();
    auto keys = std::make_shared<SearchKeys>();
    for (size_t i = 0; i < list.size(); ++i) {
        keys->append(list.key(i));
        if (keys->_text.size() > 0xFFFFFFF0u) return nullptr;
    }
    return keys;
}

void SearchKeys::for_each_match(const QByteArray& query, const std::function<void(size_t)>& hit) const {
    const size_t n = size_t(query.size());
    if (n == 0 || _starts.empty()) return;
    const std::string_view text(_text);
    const std::string_view q(query.constData(), n);
    size_t pos = 0;
    size_t item = 0;
    while ((pos = text.find(q, pos)) != std::string_view::npos) {
        // The key holding |pos|: keys are visited in order, so walk forward.
        while (item + 1 < _starts.size() && _starts[item + 1] <= pos) ++item;
        const size_t key_end = (item + 1 < _starts.size() ? _starts[item + 1] : text.size()) - 1;  // the '\n'
        if (pos + n <= key_end) {
            hit(item);
            if (item + 1 >= _starts.size()) return;
            pos = _starts[item + 1];
            ++item;
        } else {
            ++pos;  // the hit runs over a separator: not a match
        }
    }
}

// ---- stored items --------------------------------------------------------------------

QString CompactItems::name(size_t i) const {
    const Row& r = _rows[i];
    if (!r.has_name) return _name_fallback;
    return from_utf8(std::string_view(_arena).substr(r.text, r.name_len));
}

ContentItem CompactItems::item(size_t i, bool with_category) const {
    const Row& r = _rows[i];
    const std::string_view arena(_arena);
    size_t at = r.text + r.name_len;
    auto picture = [&](std::uint32_t folder, std::uint32_t len) {
        if (folder == 0 && len == 0) return QString();
        std::string raw = _folders[folder];
        raw.append(arena.substr(at, len));
        at += len;
        return _clean_img_url(QString::fromStdString(raw));
    };
    ContentItem it;
    it.keys = _key_mask;
    if (!with_category) it.set_present(ContentItem::HAS_CATEGORY, false);
    it.type = _mode;
    it.name = name(i);
    it.artwork_url = picture(r.art_folder, r.art_len);
    it.backdrop_url = picture(r.back_folder, r.back_len);
    const std::string_view id = arena.substr(at, r.id_len);
    switch (r.id_kind) {
    case 1: it.id = r.id_num; break;
    case 2: it.id = std::string(id); break;
    case 3: {
        ordered_json v = ordered_json::parse(id.begin(), id.end(), nullptr, false);
        it.id = v.is_discarded() ? ordered_json() : std::move(v);
        break;
    }
    default: it.id = nullptr; break;
    }
    if (it.has(ContentItem::HAS_EXT)) it.ext = _texts[r.ext];
    it.rating = _texts[r.rating];
    if (with_category) it.category_id = _texts[r.category];
    it.norm_name = from_utf8(key(i));
    return it;
}

size_t CompactItems::memory_bytes() const {
    size_t n = sizeof(*this) + _arena.capacity() + _rows.capacity() * sizeof(Row) + _keys->memory_bytes();
    for (const QString& t : _texts) n += sizeof(QString) + size_t(t.capacity()) * 2;
    for (const std::string& f : _folders) n += sizeof(std::string) + f.capacity();
    return n;
}

// ---- builder -------------------------------------------------------------------------

ItemBuilder::ItemBuilder(const QString& mode, Form form, const QString& category_id) : _form(form) {
    if (mode == QLatin1String("series")) _kind = 1;
    else if (mode == QLatin1String("live")) _kind = 2;
    CompactItems& s = *_store;
    s._mode = mode;
    s._name_fallback = form == Form::Category ? item_name_fallback(mode) : QString();
    s._key_mask = ContentItem::HAS_TYPE | ContentItem::HAS_ID | ContentItem::HAS_NAME | ContentItem::HAS_ARTWORK |
                  ContentItem::HAS_RATING | ContentItem::HAS_CATEGORY | ContentItem::HAS_NORM_NAME;
    if (_kind != 2) s._key_mask |= ContentItem::HAS_BACKDROP;
    if (_kind == 0) s._key_mask |= ContentItem::HAS_EXT;
    s._texts.push_back(QString());
    s._folders.push_back(std::string());
    _text_memo.insert(QString(), 0);
    _folder_memo.insert(std::string_view(), 0);
    if (form == Form::Category) _fixed_category = _text_slot(category_id);

    // The keys add() reads, looked up together in one pass over each record.
    std::vector<std::string_view> keys;
    auto put = [&keys](std::string_view key) {
        keys.push_back(key);
        return keys.size() - 1;
    };
    _k_name = put("name");
    const std::string_view* art = _kind == 0 ? std::begin(kVodArt) : _kind == 1 ? std::begin(kSeriesArt) : std::begin(kLiveArt);
    const std::string_view* art_end = _kind == 0 ? std::end(kVodArt) : _kind == 1 ? std::end(kSeriesArt) : std::end(kLiveArt);
    _k_art = keys.size();
    _n_art = size_t(art_end - art);
    for (const std::string_view* k = art; k != art_end; ++k) put(*k);
    _k_back = keys.size();
    _n_back = 0;
    if (_kind != 2)
        for (std::string_view k : kBackdrop) put(k), ++_n_back;
    _k_id = put(_kind == 1 ? "series_id" : "stream_id");
    _k_rating = put("rating");
    _k_ext = put("container_extension");
    _k_category = put("category_id");
    _keys = PanelKeys(std::move(keys));
}

std::uint32_t ItemBuilder::_text_slot(const QString& text) {
    const auto it = _text_memo.constFind(text);
    if (it != _text_memo.constEnd()) return *it;
    std::vector<QString>& texts = _store->_texts;
    const auto slot = std::uint32_t(texts.size());
    texts.push_back(text);
    if (slot < kMaxSlots) _text_memo.insert(text, slot);
    return slot;
}

// ---- raw text memo ---------------------------------------------------------------

std::uint64_t RawTextMemo::_word(std::string_view raw) {
    const size_t n = raw.size();
    if (n > kShortText) return 0;
    // The bytes in place, read with fixed-size loads inside the text (a copy
    // of a variable length read back as one word would stall).
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    std::uint64_t w = 0;
    if (n >= 4) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        w = std::uint64_t(lo) | (std::uint64_t(hi) << (8 * (n - 4)));  // the overlap holds the same bytes
    } else if (n > 0) {  // an empty view may have no data pointer
        w = std::uint64_t(p[0]) | (std::uint64_t(p[n / 2]) << (8 * (n / 2))) | (std::uint64_t(p[n - 1]) << (8 * (n - 1)));
    }
    return w | (std::uint64_t(n + 1) << 56);  // never 0
}

std::uint32_t RawTextMemo::_word_hash(std::uint64_t w) {
    const std::uint64_t h = w * 0xBF58476D1CE4E5B9ull;
    return std::uint32_t((h ^ (h >> 31)) >> 16);
}

std::uint32_t RawTextMemo::_hash(std::string_view raw) {
    if (const std::uint64_t w = _word(raw)) return _word_hash(w);
    // Eight bytes at a time, each word mixed in by a multiply and a shift.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ raw.size();
    size_t i = 0;
    for (; i + 8 <= raw.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, raw.data() + i, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (i < raw.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, raw.data() + i, raw.size() - i);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return std::uint32_t(h ^ (h >> 32));
}

std::int64_t RawTextMemo::find(std::string_view raw) const {
    if (_table.empty()) return -1;
    if (const std::uint64_t w = _word(raw)) {
        // A short text (a rating, a category id): its bytes are the key.
        const size_t mask = _table.size() - 1;
        for (size_t i = _word_hash(w) & mask;; i = (i + 1) & mask) {
            const std::uint32_t e = _table[i];
            if (e == 0) return -1;
            if (_entries[e - 1].word == w) return _entries[e - 1].slot;
        }
    }
    // The same text as the last one found (a list's pictures share a folder).
    if (_last < _entries.size()) {
        const Entry& en = _entries[_last];
        if (en.len == raw.size() && std::string_view(_pool).substr(en.off, en.len) == raw) return en.slot;
    }
    const std::uint32_t h = _hash(raw);
    const size_t mask = _table.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uint32_t e = _table[i];
        if (e == 0) return -1;
        const Entry& en = _entries[e - 1];
        if (en.hash == h && std::string_view(_pool).substr(en.off, en.len) == raw) {
            _last = e - 1;
            return en.slot;
        }
    }
}

void RawTextMemo::_place(std::uint32_t entry) {
    const size_t mask = _table.size() - 1;
    size_t i = _entries[entry].hash & mask;
    while (_table[i] != 0) i = (i + 1) & mask;
    _table[i] = entry + 1;
}

void RawTextMemo::insert(std::string_view raw, std::uint32_t slot) {
    if (_pool.size() + raw.size() > 0xFFFFFFF0u) return;  // not kept: found again the long way
    _entries.push_back(Entry{std::uint32_t(_pool.size()), std::uint32_t(raw.size()), slot, _hash(raw), _word(raw)});
    _pool.append(raw);
    if (_entries.size() * 2 > _table.size()) {  // at most half full
        _table.assign(std::max<size_t>(64, _table.size() * 2), 0);
        for (std::uint32_t e = 0; e < _entries.size(); ++e) _place(e);
    } else {
        _place(std::uint32_t(_entries.size() - 1));
    }
}

void RawTextMemo::clear() {
    _pool = std::string();
    _last = std::uint32_t(-1);
    _entries = std::vector<Entry>();
    _table = std::vector<std::uint32_t>();
}

// ---- builder (continued) -------------------------------------------------------------

template <typename Make>
std::uint32_t ItemBuilder::_memo_slot(Memo& memo, std::string_view raw, const Make& make) {
    // Ratings, extensions and category ids repeat across a list: each distinct
    // JSON text is turned into its text once.
    const std::int64_t known = memo.find(raw);
    if (known >= 0) return std::uint32_t(known);
    const std::uint32_t slot = _text_slot(make());
    if (memo.size() < kMaxSlots) memo.insert(raw, slot);
    return slot;
}

std::uint32_t ItemBuilder::_fixed_slot(std::int64_t& cached, const QString& text) {
    if (cached < 0) cached = _text_slot(text);
    return std::uint32_t(cached);
}

std::uint32_t ItemBuilder::_folder_slot(std::string_view folder) {
    const std::int64_t known = _folder_memo.find(folder);
    if (known >= 0) return std::uint32_t(known);
    std::vector<std::string>& folders = _store->_folders;
    if (folders.size() >= kMaxSlots) return 0;
    const auto slot = std::uint32_t(folders.size());
    folders.emplace_back(folder);
    _folder_memo.insert(folder, slot);
    return slot;
}

void ItemBuilder::_put_picture(std::string_view raw, std::uint32_t* folder, std::uint32_t* len) {
    // Addresses of one list share a few folders: the folder is stored once.
    const size_t slash = raw.rfind('/');
    size_t cut = 0;
    if (slash != std::string_view::npos) {
        *folder = _folder_slot(raw.substr(0, slash + 1));
        if (*folder != 0) cut = slash + 1;
    }
    _store->_arena.append(raw.substr(cut));
    *len = std::uint32_t(raw.size() - cut);
}

bool ItemBuilder::_put_artwork(const Field* fields, size_t n, std::uint32_t* folder, std::uint32_t* len) {
    // The first field, in the order of the keys, whose picture is taken.
    for (size_t k = 0; k < n; ++k) {
        const std::string_view json = fields[k].type() == FieldType::String ? fields[k].json_text() : std::string_view();
        PlainPicture p;
        if (json.size() >= 2 && plain_picture(json.substr(1, json.size() - 2), &p)) {
            if (refused_plain_picture(p.file)) continue;
            std::int64_t slot = _raw_folder_memo.find(p.folder_raw);
            if (slot < 0) {
                _picture.clear();
                json_unescape_append(p.folder_raw, _picture);
                slot = _folder_slot(_picture);
                if (slot != 0 && _raw_folder_memo.size() < kMaxSlots) _raw_folder_memo.insert(p.folder_raw, std::uint32_t(slot));
            }
            std::string& arena = _store->_arena;
            *folder = std::uint32_t(slot);
            *len = std::uint32_t(p.file.size());
            if (slot == 0) {  // no folder kept: the whole address in place
                const size_t at = arena.size();
                json_unescape_append(p.folder_raw, arena);
                *len += std::uint32_t(arena.size() - at);
            }
            arena.append(p.file);
            return true;
        }
        if (pick_artwork_raw(fields + k, 1, _picture)) {
            _put_picture(_picture, folder, len);
            return true;
        }
    }
    return false;
}

void ItemBuilder::_put_name(const Field& f, CompactItems::Row& r) {
    // Name (clipped as every panel name is) and its search key.
    CompactItems& s = *_store;
    const FieldType nt = f.type();
    r.has_name = nt != FieldType::Missing && nt != FieldType::Null;
    if (nt == FieldType::String) {
        // Most names: short, Latin, valid UTF-8, so its bytes are what the
        // text's UTF-8 would be, and the key is made on them.
        std::string_view bytes;
        if (!f.plain_string(&bytes)) {
            _name.clear();
            f.append_text(_name);
            bytes = _name;
        }
        if (s._keys->append_latin_name(bytes, size_t(PANEL_NAME_MAX_CHARS))) {
            s._arena.append(bytes);
            r.name_len = std::uint32_t(bytes.size());
            return;
        }
    }
    const QString name = r.has_name ? clip_panel_text(field_text(f), PANEL_NAME_MAX_CHARS) : QString();
    const QByteArray name_utf8 = name.toUtf8();
    s._arena.append(name_utf8.constData(), size_t(name_utf8.size()));
    r.name_len = std::uint32_t(name_utf8.size());
    s._keys->append(r.has_name ? _normalize_text(name) : QString());
}

void ItemBuilder::reserve(size_t n) {
    _store->_rows.reserve(n);
    _store->_keys->reserve(n);
    _expected = n;
}

namespace {

constexpr size_t kTextSample = 512;  // items read before the text blocks are sized

// Room for |expected| items in a block holding |items| items in |used|
// bytes: their mean size and a fifth more, so that the block is made once
// instead of growing (and being copied) step by step.
size_t sized_from_sample(size_t used, size_t items, size_t expected) {
    return used + (used / items) * (expected - items) * 6 / 5 + 4096;
}

}  // namespace

void ItemBuilder::_reserve_texts() {
    CompactItems& s = *_store;
    const size_t n = s._rows.size();
    s._arena.reserve(sized_from_sample(s._arena.size(), n, _expected));
    s._keys->reserve_text(sized_from_sample(s._keys->text_bytes(), n, _expected));
}

size_t ItemBuilder::add(const PanelRecord& rec) {
    CompactItems& s = *_store;
    CompactItems::Row r;
    r.text = std::uint32_t(s._arena.size());
    Field f[kMaxKeys];
    rec.find_fields(_keys, f);
    _put_name(f[_k_name], r);

    // Pictures.
    _put_artwork(f + _k_art, _n_art, &r.art_folder, &r.art_len);
    if (_n_back > 0) _put_artwork(f + _k_back, _n_back, &r.back_folder, &r.back_len);

    // The id, in the panel's type.
    if (plain_integer(f[_k_id], &r.id_num)) {
        r.id_kind = 1;
    } else {
        const ordered_json id = field_json(f[_k_id]);
        if (id.type() == ordered_json::value_t::number_integer) {
            r.id_kind = 1;
            r.id_num = id.get<std::int64_t>();
        } else if (id.is_string()) {
            r.id_kind = 2;
            const std::string& t = id.get_ref<const std::string&>();
            s._arena.append(t);
            r.id_len = std::uint32_t(t.size());
        } else if (!id.is_null()) {
            r.id_kind = 3;
            const std::string t = id.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            s._arena.append(t);
            r.id_len = std::uint32_t(t.size());
        }
    }

    // Rating, extension and category.
    const Field& rating = f[_k_rating];
    if (_kind != 2 && rating.type() != FieldType::Missing)
        r.rating = _memo_slot(_rating_memo, rating.json_text(), [&] { return _format_rating({field_json(rating)}); });
    if (_kind == 0) {
        const Field& ext = f[_k_ext];
        const FieldType et = ext.type();
        if (et == FieldType::Missing || et == FieldType::Null) {
            r.ext = _fixed_slot(_mp4_slot, QStringLiteral("mp4"));
        } else {
            r.ext = _memo_slot(_ext_memo, ext.json_text(), [&] {
                const QString e = field_text(ext);
                return e.isEmpty() ? QStringLiteral("mp4") : e;
            });
        }
    }
    if (_form == Form::Category) {
        r.category = _fixed_category;
    } else {
        const Field& cat = f[_k_category];
        const FieldType ct = cat.type();
        if (ct == FieldType::Missing || ct == FieldType::Null) {
            r.category = _fixed_slot(_zero_slot, QStringLiteral("0"));
        } else {
            r.category = _memo_slot(_category_memo, cat.json_text(), [&] {
                const QString c = field_text(cat);
                return c.isEmpty() ? QStringLiteral("0") : c;
            });
        }
    }
    s._rows.push_back(r);
    if (s._rows.size() == kTextSample && _expected >= 2 * kTextSample) _reserve_texts();
    return s._rows.size() - 1;
}

namespace {

// Brings a block down to its size unless it is nearly full: a copy of a
// large block costs more than the little room it keeps.
template <typename Block>
void fit_block(Block& block) {
    if (block.capacity() - block.size() > block.size() / 8) block.shrink_to_fit();
}

}  // namespace

std::shared_ptr<const CompactItems> ItemBuilder::finish() {
    fit_block(_store->_arena);
    fit_block(_store->_rows);
    _store->_texts.shrink_to_fit();
    _store->_folders.shrink_to_fit();
    _store->_keys->shrink();
    _rating_memo.clear();
    _ext_memo.clear();
    _category_memo.clear();
    _folder_memo.clear();
    _raw_folder_memo.clear();
    _text_memo.clear();
    std::shared_ptr<const CompactItems> out = std::move(_store);
    _store = std::make_shared<CompactItems>();
    return out;
}

// ---- lists -------------------------------------------------------------------------------

ItemSeq::ItemSeq(ItemVector items) : _items(std::move(items)) {}

ItemSeq::ItemSeq(std::shared_ptr<const CompactItems> store, std::shared_ptr<const std::vector<std::uint32_t>> rows,
                 bool with_category)
    : _store(std::move(store)), _rows(std::move(rows)), _with_category(with_category) {}

ContentItem ItemSeq::operator[](size_t i) const {
    if (_store) return _store->item(_row(i), _with_category);
    return _items[i];
}

bool ItemSeq::key_contains(size_t i, const QString& query, std::string_view utf8) const {
    if (!_store) return orvu::key_contains(_items[i].norm_name, query);
    if (query.isEmpty()) return true;
    return _store->key(_row(i)).find(utf8) != std::string_view::npos;
}

QString ItemSeq::key(size_t i) const {
    if (!_store) return _items[i].norm_name;
    return from_utf8(_store->key(_row(i)));
}

QString ItemSeq::category_id(size_t i) const {
    if (!_store) return _items[i].category_id;
    return _with_category ? _store->category_id(_row(i)) : QString();
}

SortKey ItemSeq::sort_key(size_t i, bool want_rating, bool want_year) const {
    // The keys sort_stream_items reads: the normalised name (the stored
    // search key whenever the item has a name of its own), the rating (else
    // `rating_5based`) and the year (else the one in the name).
    SortKey k;
    if (!_store) {
        const ContentItem& it = _items[i];
        const bool own_key = it.has(ContentItem::HAS_NAME) && it.has(ContentItem::HAS_NORM_NAME) &&
                             !(it.norm_name.isEmpty() && !it.name.isEmpty());
        k.name = own_key ? it.norm_name : _normalize_text(it.value("name"));
        if (want_rating) {
            const ordered_json r = it.value("rating");
            if (empty_value(r) || _parse_rating_float(r) == 0.0) k.rating = _parse_rating_float(it.value("rating_5based"));
            else k.rating = _parse_rating_float(r);
        }
        if (want_year) {
            ordered_json y = it.value("year");
            if (empty_value(y)) y = it.value("name");
            k.year = _parse_year_int(y);
        }
        return k;
    }
    const std::uint32_t row = _row(i);
    const QString stored = key(i);
    const bool own_key = !(stored.isEmpty() && !_store->name(row).isEmpty());
    k.name = own_key ? stored : _normalize_text(_store->name(row));
    if (want_rating) {
        const QString& rating = _store->rating(row);
        const ordered_json r = rating.toStdString();
        if (rating.isEmpty() || _parse_rating_float(r) == 0.0) k.rating = _parse_rating_float(ordered_json());
        else k.rating = _parse_rating_float(r);
    }
    if (want_year) k.year = _parse_year_int(ordered_json(_store->name(row).toStdString()));
    return k;
}

std::vector<std::uint32_t> ItemSeq::positions_by_category(const std::function<bool(const QString&)>& keep) const {
    std::vector<std::uint32_t> out;
    if (!_store) {
        for (size_t i = 0; i < _items.size(); ++i)
            if (keep(_items[i].category_id)) out.push_back(std::uint32_t(i));
        return out;
    }
    if (!_with_category) return out;
    // One answer per repeated text slot: a list holds a few hundred ids.
    std::vector<std::int8_t> kept;  // per slot: -1 not asked yet, 0 no, 1 yes
    for (size_t i = 0; i < size(); ++i) {
        const std::uint32_t slot = _store->row(_row(i)).category;
        if (slot >= kept.size()) kept.resize(size_t(slot) + 1, -1);
        if (kept[slot] < 0) kept[slot] = keep(_store->category_id(_row(i))) ? 1 : 0;
        if (kept[slot]) out.push_back(std::uint32_t(i));
    }
    return out;
}

std::shared_ptr<const ItemSeq> ItemSeq::pick(const std::vector<std::uint32_t>& positions, bool search_form) const {
    if (!_store) {
        ItemVector out;
        out.reserve(positions.size());
        for (std::uint32_t p : positions) out.push_back(search_form ? build_search_item(_items[p]) : _items[p]);
        return std::make_shared<const ItemSeq>(std::move(out));
    }
    auto rows = std::make_shared<std::vector<std::uint32_t>>();
    rows->reserve(positions.size());
    for (std::uint32_t p : positions) rows->push_back(_row(p));
    return std::make_shared<const ItemSeq>(_store, std::move(rows), _with_category && !search_form);
}

size_t ItemSeq::memory_bytes() const {
    size_t n = sizeof(*this) + _items.capacity() * sizeof(ContentItem);
    if (_store) n += _store->memory_bytes();
    if (_rows) n += _rows->capacity() * sizeof(std::uint32_t);
    return n;
}

}  // namespace orvu
