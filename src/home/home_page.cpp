#include "home/home_page.h"

#include "ui/theme.h"
#include "ui/page_host.h"

#include <QFrame>
#include <QLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <cstdio>
#include <exception>

namespace orvu {

HomePage::HomePage(PageHost* host, QWidget* parent) : QWidget(parent), _host(host) {
    setObjectName(QStringLiteral("HomePage"));
}

void HomePage::refresh(bool force) {
    ++_refresh_count;
    _align_top_bar();
}

void HomePage::when_ready(std::function<void(bool)> callback, int timeout_ms) {
    if (!callback) return;
    QTimer::singleShot(0, this, [callback = std::move(callback)] {
        try {
            callback(true);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[HomePage] when_ready callback failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[HomePage] when_ready callback failed\n");
        }
    });
}

void HomePage::prepare_reveal() {}

void HomePage::_align_top_bar() {
    if (!_host) return;
    QStackedWidget* stack = _host->page_main_stack();
    QFrame* bar = _host->page_top_bar();
    if (!stack || !bar || stack->currentWidget() != this || !bar->layout()) return;
    const QMargins wanted(PAGE_PAD_X, PAGE_PAD_TOP, PAGE_PAD_X, 0);
    if (bar->layout()->contentsMargins() != wanted) bar->layout()->setContentsMargins(wanted);
}

}  // namespace orvu
