#pragma once
// gzip-compressed bytes for peers that answer with "Content-Encoding: gzip".
#include <string>

namespace orvu::test {

std::string gzip_bytes(const std::string& plain);

}  // namespace orvu::test
