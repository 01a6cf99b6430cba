#pragma once
// A fake panel serving a generated catalogue in a child process, so that its
// memory does not count in the benchmark's own figures. Header-only; for the
// benchmark programs.
#include "support/fake_panel.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace orvu::bench {

using Clock = std::chrono::steady_clock;
inline double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// This process's resident memory now, in KiB.
inline long current_rss_kb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class PanelProcess {
public:
    // Serves generate_catalogue(live, vod, series, seed) as |user| / |pass|.
    PanelProcess(const char* user, const char* pass, int live, int vod, int series, std::uint32_t seed) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            close(up[0]);
            close(down[1]);
            test::FakePanel panel(user, pass, 4);
            panel.set_catalogue(test::generate_catalogue(live, vod, series, seed));
            size_t bytes = 0;
            for (const char* a : {"get_live_streams", "get_vod_streams", "get_series"})
                bytes += panel.answer_text(a).size();  // serialised once, before any timing
            const std::string line = panel.base_url() + " " + std::to_string(bytes) + "\n";
            if (write(up[1], line.data(), line.size()) < 0) _exit(1);
            close(up[1]);
            char c;
            while (read(down[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        std::string line;
        char c;
        while (read(up[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(up[0]);
        _stop_fd = down[1];
        const size_t sp = line.find(' ');
        if (sp != std::string::npos) {
            _base_url = line.substr(0, sp);
            _answer_bytes = std::stoull(line.substr(sp + 1));
        }
    }
    ~PanelProcess() {
        if (_stop_fd >= 0) close(_stop_fd);
        if (_pid > 0) waitpid(_pid, nullptr, 0);
    }
    PanelProcess(const PanelProcess&) = delete;
    PanelProcess& operator=(const PanelProcess&) = delete;

    bool ok() const { return _pid > 0 && !_base_url.empty(); }
    const std::string& base_url() const { return _base_url; }
    // Bytes of the three whole-catalogue answers.
    size_t answer_bytes() const { return _answer_bytes; }

private:
    pid_t _pid = -1;
    int _stop_fd = -1;
    std::string _base_url;
    size_t _answer_bytes = 0;
};

}  // namespace orvu::bench
