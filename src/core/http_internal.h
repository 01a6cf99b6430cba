#pragma once
// What the HTTP client's source files share: libcurl's one-time set-up and
// an ASCII case-insensitive comparison.
#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

namespace orvu {
namespace http_internal {

inline void ensure_global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

inline bool iequals(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace http_internal
}  // namespace orvu
