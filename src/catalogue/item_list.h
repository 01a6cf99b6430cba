#pragma once
// Item lists in their one in-memory form.
//
// A whole catalogue runs to 100,000 items. Held as ContentItem values (nine
// texts each) it would take several times the panel's answer; instead the
// builders write each list once into a CompactItems store: the texts of every
// item back to back in one block of UTF-8 (picture addresses as the panel
// gave them, split into a shared folder part and the file part), the texts
// that repeat across a list (extension, rating, category id) once in a
// table, and the search keys back to back in one UTF-8 block.
//
// An ItemSeq is what every list of the catalogue is: a whole store, a
// selection of its rows (one category, a filtered or sorted grid, search
// results) or, for short lists and records from elsewhere, plain ContentItem
// values. Selections share their store, so the index, its categories, the
// grid and the search results hold one copy of the items. Reading an item
// gives a ContentItem built from the store, identical to what the builders
// made before; filters, searches and sorts read the stored fields directly.
//
// Lists are immutable once made and shared between threads
// (std::shared_ptr<const ItemSeq>).
#include "catalogue/content_item.h"
#include "core/item_text.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvu {

// A search key or query as the key blocks hold it (UTF-8).
QByteArray key_bytes(const QString& key);

// The search keys of a list back to back in one UTF-8 text, so that a search
// scans one block of memory instead of one small text per item. A key never
// holds a line break (white space is a space in it), so '\n' parts them; and
// a query written in UTF-8 is found only where a character begins.
class SearchKeys final {
public:
    // Null when the keys would not fit one block (the plain per-item test is used then).
    static std::shared_ptr<const SearchKeys> build(const ItemVector& items);
    // The keys of |list|: a whole store's own keys (shared, not copied), else built.
    static std::shared_ptr<const SearchKeys> build(const ItemSeq& list);
    // Calls |hit| with the index of every item whose key contains |query|
    // (key_bytes, not empty), in list order, once each.
    void for_each_match(const QByteArray& query, const std::function<void(size_t)>& hit) const;
    size_t size() const { return _starts.size(); }
    // Key |i| (UTF-8).
    std::string_view key(size_t i) const {
        const size_t end = (i + 1 < _starts.size() ? _starts[i + 1] : _text.size()) - 1;
        return std::string_view(_text).substr(_starts[i], end - _starts[i]);
    }
    // Appends one key.
    void append(const QString& key);
    // Appends the key of the name written as |utf8| when normalize_latin_utf8
    // can make it; otherwise false, and nothing appended.
    bool append_latin_name(std::string_view utf8, size_t max_chars);
    size_t memory_bytes() const { return _text.capacity() + _starts.capacity() * sizeof(std::uint32_t); }
    void reserve(size_t keys) { _starts.reserve(keys); }
    void shrink() {
        _text.shrink_to_fit();
        _starts.shrink_to_fit();
    }
    // Room for |bytes| of key text.
    void reserve_text(size_t bytes) { _text.reserve(bytes); }
    size_t text_bytes() const { return _text.size(); }

private:
    std::string _text;                   // keys, each followed by '\n'
    std::vector<std::uint32_t> _starts;  // where key i begins
};
using SearchKeysPtr = std::shared_ptr<const SearchKeys>;

// The stored items of one list, all of one mode and one builder.
class CompactItems final {
public:
    struct Row {
        std::uint32_t text = 0;  // where the row's texts begin in _arena: name, artwork, backdrop, id
        std::uint32_t name_len = 0, art_len = 0, back_len = 0, id_len = 0;
        std::uint32_t art_folder = 0, back_folder = 0;  // into _folders (0: none)
        std::uint32_t ext = 0, rating = 0, category = 0;  // into _texts
        std::int64_t id_num = 0;
        std::uint8_t id_kind = 0;  // 0 null, 1 integer (id_num), 2 text, 3 other JSON text
        std::uint8_t has_name = 0;
    };

    const QString& mode() const { return _mode; }
    size_t size() const { return _rows.size(); }
    const Row& row(size_t i) const { return _rows[i]; }
    // The item of row |i|; |with_category| false gives the search form.
    ContentItem item(size_t i, bool with_category) const;
    // The shown name of row |i| (the builder's fallback for a record without one).
    QString name(size_t i) const;
    const QString& rating(size_t i) const { return _texts[_rows[i].rating]; }
    const QString& category_id(size_t i) const { return _texts[_rows[i].category]; }
    std::string_view key(size_t i) const { return _keys->key(i); }
    SearchKeysPtr keys() const { return _keys; }
    std::uint16_t key_mask() const { return _key_mask; }
    size_t memory_bytes() const;

private:
    friend class ItemBuilder;
    QString _mode;
    QString _name_fallback;  // shown for a record without a name
    std::uint16_t _key_mask = 0;
    std::string _arena;
    std::vector<Row> _rows;
    std::vector<QString> _texts;         // texts that repeat across the list; [0] is ""
    std::vector<std::string> _folders;   // picture address folders; [0] is ""
    std::shared_ptr<SearchKeys> _keys = std::make_shared<SearchKeys>();
};

// Slots of short raw texts (JSON values, picture folders), looked up
// without making a string of the text: an open-addressing table over one
// block holding the texts.
class RawTextMemo final {
public:
    // The slot kept for |raw|, or -1.
    std::int64_t find(std::string_view raw) const;
    void insert(std::string_view raw, std::uint32_t slot);
    size_t size() const { return _entries.size(); }
    void clear();

private:
    struct Entry {
        std::uint32_t off, len, slot, hash;
        std::uint64_t word;  // a short text's _word, else 0
    };
    static constexpr size_t kShortText = 7;
    // A text of at most kShortText bytes as one word (with its length), else 0.
    static std::uint64_t _word(std::string_view raw);
    static std::uint32_t _hash(std::string_view raw);
    static std::uint32_t _word_hash(std::uint64_t word);
    void _place(std::uint32_t entry);
    std::string _pool;
    std::vector<Entry> _entries;
    std::vector<std::uint32_t> _table;  // entry index + 1, 0 when free; a power of two long
    mutable std::uint32_t _last = std::uint32_t(-1);  // the entry found last
};

// Builds one list of one mode from compact panel records. Not shared between
// threads.
class ItemBuilder final {
public:
    enum class Form { Category, Index };
    // Category form: `category_id` is |category_id| for every item, names fall
    // back to "Film", "Dizi" or "Kanal" by mode. Index form: `category_id` is
    // the record's own ("0" when missing), a missing name stays "".
    ItemBuilder(const QString& mode, Form form, const QString& category_id = QString());
    ItemBuilder(const ItemBuilder&) = delete;
    ItemBuilder& operator=(const ItemBuilder&) = delete;

    // Room for |n| items.
    void reserve(size_t n);
    // Appends the item of |record| (an object record); returns its row.
    size_t add(const PanelRecord& record);
    size_t size() const { return _store->_rows.size(); }
    const QString& category_of(size_t row) const { return _store->category_id(row); }
    std::uint32_t category_slot(size_t row) const { return _store->_rows[row].category; }
    // The fields add() reads of a record.
    const PanelKeys& keys() const { return _keys; }
    // The finished store; the builder is spent.
    std::shared_ptr<const CompactItems> finish();

private:
    using Memo = RawTextMemo;
    std::uint32_t _text_slot(const QString& text);
    // The slot of the text |make| gives for a value written as |raw|, made
    // once per distinct |raw| of one field.
    template <typename Make>
    std::uint32_t _memo_slot(Memo& memo, std::string_view raw, const Make& make);
    std::uint32_t _fixed_slot(std::int64_t& cached, const QString& text);
    std::uint32_t _folder_slot(std::string_view folder);
    void _put_picture(std::string_view raw, std::uint32_t* folder, std::uint32_t* len);
    // The picture of the first of |n| fields that gives one; false when none does.
    bool _put_artwork(const PanelRecord::Field* fields, size_t n, std::uint32_t* folder, std::uint32_t* len);
    void _put_name(const PanelRecord::Field& name, CompactItems::Row& r);
    std::shared_ptr<CompactItems> _store = std::make_shared<CompactItems>();
    Form _form;
    int _kind = 0;  // 0 film, 1 series, 2 channel
    std::uint32_t _fixed_category = 0;
    static constexpr size_t kMaxKeys = 12;
    PanelKeys _keys;  // the fields add() reads (at most kMaxKeys)
    size_t _k_name = 0, _k_art = 0, _n_art = 0, _k_back = 0, _n_back = 0;  // where each lies in _keys
    size_t _k_id = 0, _k_rating = 0, _k_ext = 0, _k_category = 0;
    // Raw JSON text of a repeated value -> slot, one table per field: the
    // same text means another thing in each ("" is no rating but the "mp4"
    // extension and the "0" category).
    Memo _rating_memo, _ext_memo, _category_memo;
    Memo _folder_memo;
    Memo _raw_folder_memo;  // a folder as written (escapes and all) -> its slot
    QHash<QString, std::uint32_t> _text_memo;
    std::int64_t _mp4_slot = -1, _zero_slot = -1;  // the fallbacks' slots once made
    // Items expected (reserve); once a sample of them is in, the texts'
    // blocks are sized for all from the sample's bytes.
    size_t _expected = 0;
    void _reserve_texts();
    std::string _picture;  // the picture in hand
    std::string _name;     // the name in hand, when written with escapes
};

// A list of items (see the top of this file).
class ItemSeq final {
public:
    // Plain items (short lists, records from elsewhere, tests).
    explicit ItemSeq(ItemVector items = {});
    // Rows of |store|: every row when |rows| is null, else those rows in that
    // order. |with_category| false gives the search form of the items.
    ItemSeq(std::shared_ptr<const CompactItems> store, std::shared_ptr<const std::vector<std::uint32_t>> rows,
            bool with_category = true);

    size_t size() const { return _store ? (_rows ? _rows->size() : _store->size()) : _items.size(); }
    bool empty() const { return size() == 0; }
    ContentItem operator[](size_t i) const;
    ContentItem at(size_t i) const { return (*this)[i]; }

    class const_iterator {
    public:
        const_iterator(const ItemSeq* s, size_t i) : _s(s), _i(i) {}
        ContentItem operator*() const { return (*_s)[_i]; }
        const_iterator& operator++() {
            ++_i;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return _i != o._i; }
        bool operator==(const const_iterator& o) const { return _i == o._i; }

    private:
        const ItemSeq* _s;
        size_t _i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Direct reads, without building the item.
    // Whether item |i|'s search key contains |query| (normalised; |utf8| is
    // key_bytes(query), used for stored lists).
    bool key_contains(size_t i, const QString& query, std::string_view utf8) const;
    QString key(size_t i) const;
    QString category_id(size_t i) const;  // "" in the search form
    // What the grid's sort reads of item |i| (see sort_stream_items).
    SortKey sort_key(size_t i, bool want_rating, bool want_year) const;

    // The positions of the items whose category id |keep| accepts, in list
    // order; |keep| is asked once per distinct id of a stored list.
    std::vector<std::uint32_t> positions_by_category(const std::function<bool(const QString&)>& keep) const;
    // The items at |positions| of this list, in that order, sharing the store;
    // |search_form| drops `category_id`.
    std::shared_ptr<const ItemSeq> pick(const std::vector<std::uint32_t>& positions, bool search_form = false) const;
    // The search keys of this list when it is a whole store (null otherwise).
    const SearchKeys* store_keys() const { return _store && !_rows ? _store->keys().get() : nullptr; }
    const CompactItems* store() const { return _store.get(); }
    bool with_category() const { return _with_category; }
    // Bytes of this list's own tables (a shared store counts fully).
    size_t memory_bytes() const;

private:
    std::uint32_t _row(size_t i) const { return _rows ? (*_rows)[i] : std::uint32_t(i); }
    ItemVector _items;
    std::shared_ptr<const CompactItems> _store;
    std::shared_ptr<const std::vector<std::uint32_t>> _rows;
    bool _with_category = true;
};

}  // namespace orvu
