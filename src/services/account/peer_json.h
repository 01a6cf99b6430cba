#pragma once
// JSON from the maker's servers and from local override files, read with a
// size cap and a nesting limit (a hostile document must not exhaust memory
// or the stack of code that walks it).
#include "core/json_io.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace orvu {

inline constexpr int PEER_JSON_MAX_DEPTH = 64;

// nullopt when |bytes| are not JSON or nest deeper than |max_depth|.
std::optional<ordered_json> parse_peer_json(const std::string& bytes, int max_depth = PEER_JSON_MAX_DEPTH);
// nullopt when the file is missing, larger than |max_bytes|, unreadable or not JSON.
std::optional<ordered_json> read_peer_json_file(const QString& path, std::int64_t max_bytes);

}  // namespace orvu
