#pragma once
// The entry of the benchmarks that drive a whole main window: a timing
// application, no sound or picture output for the window's engine, the
// registered benchmarks, then the last line |last_line| prints.
#include "timing_app.h"

#include "mainwindow/main_window.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace orvu::bench {

inline int run_window_benchmarks(int argc, char** argv, TimingApp*& app_out, const std::function<void()>& last_line) {
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    TimingApp app(argc, argv);
    app_out = &app;
    QApplication::setQuitOnLastWindowClosed(false);
    PlayerPage::set_extra_vlc_args_for_tests({QStringLiteral("--aout=adummy"), QStringLiteral("--vout=dummy")});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    last_line();
    app_out = nullptr;
    return 0;
}

}  // namespace orvu::bench
