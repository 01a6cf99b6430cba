#include "library/library_pages.h"

#include "ui/page_host.h"

#include <QStackedWidget>

namespace orvu {

LibraryPage::LibraryPage(PageHost* host, const QString& page_kind, QWidget* parent)
    : QWidget(parent), _host(host), _page_kind(page_kind) {}

void LibraryPage::refresh(bool auto_pick) {
    ++_refresh_count;
    _needs_refresh = false;
}

void LibraryPage::on_data_changed(const QString& kind) {
    ++_data_changed_count;
    _last_kind = kind;
    if (!kind.isEmpty() && kind != _page_kind) return;  // only the hearts would repaint
    QStackedWidget* stack = _host ? _host->page_main_stack() : nullptr;
    if (stack && stack->currentWidget() == this) {
        refresh(false);
    } else {
        _needs_refresh = true;
    }
}

void LibraryPage::retranslate() { ++_retranslate_count; }

void LibraryPage::handle_heart_click(const ordered_json& record) {}

void LibraryPage::handle_remove_click(const ordered_json& record) {}

FavoritesPage::FavoritesPage(PageHost* host, QWidget* parent)
    : LibraryPage(host, QStringLiteral("favorites"), parent) {
    setObjectName(QStringLiteral("FavoritesPage"));
}

HistoryPage::HistoryPage(PageHost* host, QWidget* parent) : LibraryPage(host, QStringLiteral("history"), parent) {
    setObjectName(QStringLiteral("HistoryPage"));
}

}  // namespace orvu
