#pragma once
// Limits every JSON text from outside goes through before it is parsed:
// peer answers and the program's own files alike.
//
//  - Nesting: a text nested deeper than JSON_MAX_DEPTH levels of arrays and
//    objects is refused as malformed. The parsed trees are copied, compared
//    and written by recursive code, so an unbounded depth would overflow the
//    stack; real answers and files stay below ten levels.
//  - Lone UTF-16 surrogate escapes ("\ud800" without its partner) do not
//    decode to any character; strict readers refuse them. They are rewritten
//    in place as "\ufffd" (same length), so the record is kept on every path
//    (lists, the offline cache, files written later) with the replacement
//    character where the broken one was.
#include "core/json_io.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace orvu {

inline constexpr int JSON_MAX_DEPTH = 256;

struct JsonScan {
    bool depth_ok = true;
    size_t surrogates_repaired = 0;  // lone surrogate escapes found (rewritten when repairing)
};

// One pass over |text|: checks the nesting depth of arrays and objects
// (strings skipped) and, when |repair| is set, rewrites lone surrogate escapes
// as \ufffd. Text that is not JSON is left to the parser to refuse.
JsonScan scan_json_text(char* text, size_t size, bool repair, int max_depth = JSON_MAX_DEPTH);
// The repair of scan_json_text for the content of one string (between its
// quotes): lone surrogate escapes rewritten as \ufffd; returns how many.
size_t repair_lone_surrogates(char* content, size_t size);
// Depth check only (the text is not changed).
bool json_depth_ok(std::string_view text, int max_depth = JSON_MAX_DEPTH);
// What a strict look at one JSON text found.
enum class JsonCheck { Ok, Malformed, TooDeep };
// Whether |text| is exactly one JSON value as the JSON grammar writes it
// (blanks around it allowed), nested at most |max_depth| levels: every
// string's escapes, every number and every literal checked, strings holding
// no raw control character. TooDeep as soon as the nesting goes past the
// limit (what lies beyond is not looked at). Bytes of 0x80 and above are
// not looked into: the parser that read the text around the value checks
// that they are UTF-8.
JsonCheck check_json_value(std::string_view text, int max_depth);
// Whether the content of a string (between its quotes) holds only escapes
// JSON has and no raw control character.
bool json_string_content_ok(std::string_view content);
// Whether |token| is one JSON number whose value a double holds (a finite
// one: "1e400" is refused, as nlohmann refuses it).
bool json_number_ok(std::string_view token);
// Drops from the JSON array in |text| the elements nested deeper than
// |max_depth| levels (the array's own level counted), unread: true when
// |text| is such an array (blanks before it allowed), at least one was
// dropped and at least one is left, the array then written again with the
// elements left. Anything else (an array of nothing but such elements is
// no list a reader can use) leaves |text| as it was.
bool drop_too_deep_elements(std::string& text, int max_depth = JSON_MAX_DEPTH);

// The value of the four hex digits of a \u escape that start at |i| of |s|;
// -1 when fewer than four are left or one is not a hex digit.
int json_hex4(std::string_view s, size_t i);

// Panel texts are cut to these lengths when records are built, before any
// label, layout or search key sees them: names and titles, and longer texts
// (plots, casts, descriptions). Characters for QString, UTF-8 bytes in JSON.
inline constexpr int PANEL_NAME_MAX_CHARS = 300;
inline constexpr int PANEL_TEXT_MAX_CHARS = 4000;
inline constexpr size_t PANEL_NAME_MAX_BYTES = 600;
inline constexpr size_t PANEL_TEXT_MAX_BYTES = 8000;

// |text| cut to |max_chars| (never inside a surrogate pair).
QString clip_panel_text(const QString& text, int max_chars);
// Every text in |value| cut in place: the values of name-like keys ("name",
// "title", "category_name", "o_name", "series_name") to PANEL_NAME_MAX_BYTES,
// all other texts to PANEL_TEXT_MAX_BYTES (at a UTF-8 character boundary).
// |value| must be within the depth limit (it is walked recursively).
void clip_panel_json_texts(ordered_json& value);

// The same cut on JSON text, before it is parsed (list answers, whose records
// keep their own text): every string value is cut at the same lengths, at a
// character and escape boundary; keys, numbers and the structure are left as
// they are. Text that is not JSON is left for the parser to refuse. One pass;
// nothing is moved when no text is too long.
void clip_panel_json_text(std::string& text);
// Whether a key, as written in JSON (escapes and all), names a text cut to
// PANEL_NAME_MAX_BYTES.
bool is_name_key_text(std::string_view raw);

// The error text of a refused, too deeply nested text.
std::string json_too_deep_error(int max_depth = JSON_MAX_DEPTH);

// nlohmann parse behind the limits: repairs |text| in place, then parses.
// Throws std::exception (nlohmann's parse error, or std::runtime_error for a
// text nested too deeply) exactly where ordered_json::parse would.
ordered_json parse_json_limited(std::string& text);
// Same without changing the caller's bytes (a copy is repaired when needed).
ordered_json parse_json_limited(std::string_view text);
// parse_json_limited for a panel's answer: the elements of an array nested
// too deep are left out and the others read, as a list's reader leaves out
// such a record; any other text nested too deep (or one that is no JSON
// once they went) is refused for its depth, as parse_json_limited does.
ordered_json parse_panel_json_limited(std::string& text);

}  // namespace orvu
