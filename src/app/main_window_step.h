#pragma once
// The main window plugged into the start-up chain: builds MainWindow for a
// signed-in client, hands its logout request to the chain, and reveals it
// through the reveal gate once its home page is ready.
#include "app/startup_chain.h"

#include <QPointer>

namespace orvu {

class MainWindow;
class MainWindowReveal;

// Owns one MainWindow (and, once started, its reveal gate) for the chain.
class MainWindowAdapter final : public MainWindowStep {
public:
    MainWindowAdapter(ProviderClient api, std::function<void()> on_logout_requested);
    ~MainWindowAdapter() override;
    MainWindowAdapter(const MainWindowAdapter&) = delete;
    MainWindowAdapter& operator=(const MainWindowAdapter&) = delete;

    QWidget* window() override;
    void set_logging_out(bool on) override;
    void start_reveal(QWidget* splash, QWidget* login_window, std::function<void(bool ready)> on_revealed) override;
    void release_playback() override;

    MainWindow* main_window() const;
    MainWindowReveal* reveal() const;

private:
    QPointer<MainWindow> _window;
    QPointer<MainWindowReveal> _reveal;
};

// The factory the chain takes (StartupChain::set_main_window_factory).
MainWindowFactory make_main_window_factory();

}  // namespace orvu
