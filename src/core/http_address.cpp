// The address helpers of HttpClient: query encoding, building an address
// with its query, and reading an address's origin.
#include "core/http_client.h"

#include "core/http_internal.h"
#include "core/redact.h"

#include <cstdio>

namespace orvu {

using http_internal::ensure_global_init;
using http_internal::iequals;

std::string HttpClient::percent_encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Worst case: each byte becomes three characters.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // The byte is split into its high and low four bits: a space, 0x20, becomes "%20", and
            // a two-byte UTF-8 letter C3 A9 becomes "%C3%A9". |c| is unsigned, so bytes from 0x80
            // up still index 8 to 15.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Keeps the order and any repeated keys: a = "1 2" and an empty b give "a=1%202&b=".
std::string HttpClient::encode_query(const HttpParams& params) {
    std::string out;
    for (const auto& [k, v] : params) {
        if (!out.empty()) out.push_back('&');
        out += percent_encode(k);
        out.push_back('=');
        out += percent_encode(v);
    }
    return out;
}

// An empty result means failure, with the reason in |error| when the caller passed one. The helper
// |fail| also frees the parsed address, so each early return goes through it.
std::string HttpClient::build_url(const std::string& url, const HttpParams& params, QString* error) {
    ensure_global_init();
    CURLU* u = curl_url();
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        curl_url_cleanup(u);
        return std::string();
    };
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return fail(QStringLiteral("Invalid address: %1").arg(redact(QString::fromStdString(url))));
    char* scheme = nullptr;
    std::string s;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
        s = scheme;
        curl_free(scheme);
    }
    if (!iequals(s, "http") && !iequals(s, "https"))
        return fail(QStringLiteral("Unsupported address scheme: %1").arg(QString::fromStdString(s)));
    if (!params.empty() && curl_url_set(u, CURLUPART_QUERY, encode_query(params).c_str(), CURLU_APPENDQUERY) != CURLUE_OK)
        return fail(QStringLiteral("Invalid query"));
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) != CURLUE_OK || !full) return fail(QStringLiteral("Invalid address"));
    // Copied, because the text belongs to libcurl and is freed on the next line.
    std::string out = full;
    curl_free(full);
    curl_url_cleanup(u);
    return out;
}

bool HttpClient::is_loopback_address(const std::string& url) {
    ensure_global_init();
    CURLU* u = curl_url();
    bool loopback = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && scheme && host) {
            const std::string s = scheme;
            std::string h = host;
            for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (iequals(s, "http") || iequals(s, "https")) {
                unsigned a = 0, b = 0, c = 0, d = 0;
                char tail = 0;
                // |tail| catches anything after the fourth number: "127.0.0.1.example" converts
                // five items instead of four and is not taken for an address. The whole of
                // 127.x.x.x counts as loopback.
                const bool v4 = std::sscanf(h.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 &&
                                b < 256 && c < 256 && d < 256;
                // libcurl returns an IPv6 host with its brackets, hence "[::1]".
                loopback = v4 || h == "[::1]" || h == "localhost";
            }
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return loopback;
}

std::string HttpClient::origin_of(const std::string& url, const std::string& relative_to, std::string* resolved) {
    ensure_global_init();
    CURLU* u = curl_url();
    std::string origin;
    bool parsed = true;
    if (!relative_to.empty())
        parsed = curl_url_set(u, CURLUPART_URL, relative_to.c_str(), 0) == CURLUE_OK;
    if (parsed && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        char* full = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && scheme && host && port &&
            (iequals(scheme, "http") || iequals(scheme, "https"))) {
            std::string h = host;
            std::string s = scheme;
            for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            origin = s + "://" + h + ":" + port;
            if (resolved && curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) *resolved = full;
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
        curl_free(full);
    }
    curl_url_cleanup(u);
    return origin;
}

}  // namespace orvu
