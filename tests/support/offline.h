// Test programs never reach past loopback: fixtures carry real-looking
// artwork addresses (image.tmdb.org, logos.example.net), and looking those up
// would make the tests wait on this machine's name server, or on its absence.
// Every transfer of ours to another host goes to a proxy on a closed
// loopback port and fails at once; loopback addresses are reached directly.
#pragma once

#include <cstdlib>
#include <initializer_list>

namespace orvu::test {

inline void keep_off_the_network() {
    ::setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
    for (const char* name : {"all_proxy", "http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy"}) ::unsetenv(name);
}

// Undoes keep_off_the_network(), for a test that has a network of its own
// (a private namespace) and must reach its hosts directly.
inline void reach_hosts_directly() {
    ::unsetenv("ALL_PROXY");
    ::unsetenv("NO_PROXY");
}

}  // namespace orvu::test
