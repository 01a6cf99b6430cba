#pragma once
// Internal: the fast reader that fills a PanelList from its answer bytes.
#include "core/panel_records.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvu {

// The bytes of one piece of a long answer (a whole-catalogue answer is read
// a piece of records at a time); 0 brings back the program's own size.
void set_panel_piece_bytes_for_tests(size_t bytes);

// TooDeep: a record nests deeper than the JSON limits allow.
enum class PanelWalk { Array, NotArray, TooDeep };

// One member of a JSON object, its value as written.
struct JsonMember {
    std::string key;        // unescaped
    std::string_view raw;   // the value's JSON text
    char kind;              // 'a' array, 'o' object, 'v' any other value
};

struct PanelParser {
    // Reads list._body as a JSON array into the list's spans and fields, with
    // the JSON limits applied (lone surrogate escapes repaired in place).
    // Anything else (another JSON value, broken text) gives NotArray, a too
    // deeply nested record TooDeep; both leave the list without records.
    // |may_cut|, when given, is set when clip_panel_json_text could shorten
    // a text of the list: a string value longer than its key's limit, or a
    // nested value or a record that is no object longer than the shortest
    // limit (their texts are not looked into).
    static PanelWalk walk(PanelList& list, bool* may_cut = nullptr);
    // The same, handing the records to |sink| a piece at a time (the list
    // keeps none of them; with the sink's wanted() keys a record holds only
    // the fields that may be those), as far as no text of the list could be
    // cut: once |may_cut| is set the walk ends, since the list is read again
    // after the cut. |streamed| takes the records handed over since the
    // sink's last restart: none unless the walk gives Array; with |may_cut|
    // set they are void, and the caller restarts the sink.
    static PanelWalk walk_into(PanelList& list, bool& may_cut, PanelRecordSink& sink, size_t& streamed);
    // The answer a walk of |list| that gave Array made.
    static PanelAnswer answer(std::shared_ptr<PanelList> list, PanelWalk walk);
    // Reads |body| as every reading of a list does: the fast walk, and when
    // it refuses, nlohmann decides on the text as it came (so that a text
    // is read, or refused with the same message, as every other answer).
    // |clip|: texts cut first (clip_panel_json_text) when any is long
    // enough. |sink|: records handed over as parse_clipped_panel_answer
    // says. A list with records nested too deep reads without them, unless
    // |records_dropped| says this is the list left after they went.
    static PanelAnswer read(std::string body, bool clip, PanelRecordSink* sink, bool records_dropped = false);
    // Splits the JSON object in |text| into its members. |readable| bytes
    // from text.data() must be readable (at least text.size() + 64).
    // False when |text| is not one JSON object.
    static bool split_object(std::string_view text, size_t readable, std::vector<JsonMember>& out);
};

}  // namespace orvu
