#pragma once
// Small helpers of the provider client, shared by its source files.
#include "core/json_io.h"

#include <QString>
#include <string>

namespace orvu::api_detail {

// The body, lower-cased, contains "banned".
bool contains_banned(const std::string& body);
// null, "", [], {}, false and 0: what counts as an empty answer.
bool is_empty_json(const ordered_json& value);
// A panel id in its normal form (id_normal_form): " 200 ", "200.0" and 200.0 give "200".
QString id_text(const ordered_json& id);

}  // namespace orvu::api_detail
