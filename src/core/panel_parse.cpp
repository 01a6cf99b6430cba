#include "core/panel_parse.h"

#include "core/json_limits.h"

#include <simdjson.h>

#include <cstring>

namespace orvu {

#define ORVU_WALK_NAME walk_builtin
#define ORVU_SPLIT_NAME split_builtin
#include "core/panel_parse_impl.inc"
#undef ORVU_WALK_NAME
#undef ORVU_SPLIT_NAME

PanelWalk PanelParser::walk(PanelList& list) {
    if (list._body.size() >= 0xFFFFFFF0u) return PanelWalk::NotArray;
    return walk_builtin(list._body, list._fields, list._spans);
}

bool PanelParser::split_object(std::string_view text, size_t readable, std::vector<JsonMember>& out) {
    if (text.size() >= 0xFFFFFFF0u) return false;
    return split_builtin(text, readable, out);
}

}  // namespace orvu
