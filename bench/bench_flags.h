#pragma once
// Flags of the benchmark programs, read after Google Benchmark's own.
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvu::bench {

// Reads --name=N from what Google Benchmark left of the command line; the
// value stays when the flag is not given.
inline void read_flag(int argc, char** argv, const char* name, int* value) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) *value = std::atoi(argv[i] + prefix.size());
}

}  // namespace orvu::bench
