/*
 * Parses JSON text, or a file read up to a byte cap, and gives nullopt when reading, parsing or a
 * limit fails.
 */
#include "services/account/peer_json.h"

#include <QFile>

namespace orvu {

std::optional<ordered_json> parse_peer_json(const std::string& bytes, int max_depth) {
    bool too_deep = false;
    // Depth is 0 at the outermost value: with a limit of 1, [[]] passes and [[1]] does not.
    ordered_json::parser_callback_t guard = [&too_deep, max_depth](int depth, ordered_json::parse_event_t,
                                                                   ordered_json&) {
        if (depth > max_depth)
            too_deep = true;
        return true;
    };
    ordered_json out = ordered_json::parse(bytes, guard, false);
    if (out.is_discarded() || too_deep)
        return std::nullopt;
    return out;
}

std::optional<ordered_json> read_peer_json_file(const QString& path, std::int64_t max_bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (f.size() > max_bytes)
        return std::nullopt;
    // Asking for one byte past the cap catches a file that grew after the size check.
    const QByteArray bytes = f.read(max_bytes + 1);
    if (bytes.size() > max_bytes)
        return std::nullopt;
    return parse_peer_json(bytes.toStdString());
}

}  // namespace orvu
