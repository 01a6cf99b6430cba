#pragma once
// The home page. For now it is an empty page that is always ready: it answers
// the reveal gate on the next turn of the event loop and keeps the top bar's
// margins while it is on show.
#include "ui/reveal_gate.h"

#include <QWidget>
#include <functional>

namespace orvu {

class PageHost;

class HomePage final : public QWidget, public RevealReadyPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomePage)

public:
    // The page's own warm-up limit for when_ready.
    static constexpr int WARMUP_TIMEOUT_MS = 15000;

    explicit HomePage(PageHost* host, QWidget* parent = nullptr);

    // Reloads the rails; the first call (and a forced one) loads the feeds.
    void refresh(bool force = false);
    // Calls |callback| exactly once on the GUI thread with whether the first
    // view is ready; an error of the callback is printed and swallowed.
    void when_ready(std::function<void(bool)> callback, int timeout_ms) override;
    void when_ready(std::function<void(bool)> callback) { when_ready(std::move(callback), WARMUP_TIMEOUT_MS); }
    // Puts the showcase back on its first slide.
    void prepare_reveal() override;
    // Puts the top bar's margins back to (PAGE_PAD_X, PAGE_PAD_TOP, PAGE_PAD_X, 0)
    // when this page is current and they differ.
    void _align_top_bar();

    int refresh_count() const { return _refresh_count; }
    bool first_view_ready() const { return true; }

private:
    PageHost* _host;
    int _refresh_count = 0;
};

}  // namespace orvu
