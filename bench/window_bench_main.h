#pragma once
// The entry of the benchmarks that drive a whole main window: a timing
// application, no sound or picture output for the window's engine, the
// registered benchmarks, then the last line |last_line| prints.
#include "timing_app.h"

#include "core/api.h"
#include "mainwindow/main_window.h"
#include "platform/memory.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

namespace orvu::bench {

// The window the benchmarks measure: signed in to the fake panel at
// |base_url| as its demo user, 1400×900, shown but never on screen.
inline void open_main_window(const std::string& base_url, std::shared_ptr<XtreamAPI>& api,
                             std::unique_ptr<MainWindow>& win) {
    api = std::make_shared<XtreamAPI>(QString::fromStdString(base_url), QStringLiteral("demo"),
                                      QStringLiteral("secret"));
    win = std::make_unique<MainWindow>(api);
    win->set_quit_function_for_tests([] {});
    win->setAttribute(Qt::WA_DontShowOnScreen, true);
    win->resize(1400, 900);
    win->show();
}

inline int run_window_benchmarks(int argc, char** argv, TimingApp*& app_out, const std::function<void()>& last_line) {
    limit_allocator_arenas();  // as the program starts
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
