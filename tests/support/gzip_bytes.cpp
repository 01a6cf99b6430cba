/*
 * Compresses a whole string to gzip in a single zlib call and throws std::runtime_error when zlib
 * reports a failure.
 */
#include "support/gzip_bytes.h"

#include <zlib.h>

#include <stdexcept>

namespace orvu::test {

std::string gzip_bytes(const std::string& plain) {
    z_stream zs{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    // deflateBound is the upper limit for these settings, so one deflate call with Z_FINISH can
    // end the stream and no loop is needed.
    out.resize(deflateBound(&zs, static_cast<uLong>(plain.size())));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(zs.total_out);
    return out;
}

}  // namespace orvu::test
