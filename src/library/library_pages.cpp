/*
 * Supplies the two concrete library pages, one over the favourites store and one over the history
 * store. The base page calls their hooks for records, counts, texts, header actions and menu
 * entries, and each constructor ends with _finish_setup so that these hooks are reachable.
 * Removals on both wait for the card's animation; favourites then leaves the change to the host,
 * while history edits its store itself and tells the host. The store is fetched anew for each use,
 * and a missing one reads as an empty tab.
 */
#include "library/library_pages.h"

#include "core/i18n.h"
#include "core/stores.h"
#include "library/library_logic.h"
#include "ui/confirm_dialog.h"
#include "ui/page_host.h"
#include "ui/smooth_list.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace orvu {

// ---- favourites ---------------------------------------------------------------------------------

FavoritesPage::FavoritesPage(PageHost* host, QWidget* parent)
    : LibraryPage(host, QString::fromLatin1(library::KIND_FAVORITES), parent) {
    setObjectName(QStringLiteral("FavoritesPage"));
    _finish_setup();
}

std::vector<ordered_json> FavoritesPage::_collect(const QString& kind) const {
    FavoritesManager* store = _favorites();
    return store ? collect_favorites(store->get_favorites(kind)) : std::vector<ordered_json>{};
}

// Asks the store directly, where the base version would collect and order the whole list just to
// take its size.
int FavoritesPage::_count(const QString& kind) const {
    FavoritesManager* store = _favorites();
    return store ? store->get_favorites_count(kind) : 0;
}

std::pair<QString, QString> FavoritesPage::_empty_texts(const QString& kind) const {
    return library_empty_texts(page_kind(), kind);
}

// The records listed here are favourites, so the toggle takes this one out; hence the removal
// animation first. The menu's remove entry takes the same path.
void FavoritesPage::handle_heart_click(const ordered_json& record) {
    _animate_remove(record, [this, record] {
        if (_host) _host->toggle_favorite_item(record, grid());
    });
}

std::vector<LibraryPage::MenuAction> FavoritesPage::_context_actions(const ordered_json& record) {
    // The record is captured by value because the callback runs after the menu has closed.
    return {{library_remove_entry_text(page_kind()), [this, record] { handle_heart_click(record); }}};
}

// ---- history --------------------------------------------------------------------------------------

HistoryPage::HistoryPage(PageHost* host, QWidget* parent)
    : LibraryPage(host, QString::fromLatin1(library::KIND_HISTORY), parent) {
    setObjectName(QStringLiteral("HistoryPage"));
    // The question goes through a callable member; clear_current_tab takes an empty one as a
    // refusal.
    _ask = [](QWidget* parent_widget, const QString& title, const QString& message, const QString& confirm,
             const QString& cancel, const QString& mode) {
        return ModernConfirmDialog::ask(parent_widget, title, message, confirm, cancel, mode);
    };
    _finish_setup();
}

std::vector<ordered_json> HistoryPage::_collect(const QString& kind) const {
    HistoryManager* store = _history();
    return store ? collect_history(store->get_history(kind)) : std::vector<ordered_json>{};
}

int HistoryPage::_count(const QString& kind) const {
    HistoryManager* store = _history();
    return store ? store->get_history_count(kind) : 0;
}

std::pair<QString, QString> HistoryPage::_empty_texts(const QString& kind) const {
    return library_empty_texts(page_kind(), kind);
}

// The row already holds the tab bar and a stretch, so the button ends up at the right.
void HistoryPage::_build_header_actions(QHBoxLayout* row) {
    _action_btn = new QPushButton(header());
    _action_btn->setObjectName(QStringLiteral("DangerBtn"));
    _action_btn->setFixedHeight(36);
    _action_btn->setCursor(Qt::PointingHandCursor);
    // The shared sheet has no disabled look; an empty tab shows the button faded.
    _action_btn->setStyleSheet(QStringLiteral(
        "QPushButton#DangerBtn:disabled { color: rgba(248, 113, 113, 0.35); "
        "background-color: rgba(239, 68, 68, 0.05); border: 1px solid rgba(239, 68, 68, 0.12); }"));
    connect(_action_btn, &QPushButton::clicked, this, &HistoryPage::clear_current_tab);
    row->addWidget(_action_btn, 0, Qt::AlignVCenter);
}

void HistoryPage::_update_actions() {
    // _populate calls this after replacing the records, so the button follows the tab just filled.
    if (_action_btn) _action_btn->setEnabled(!records().empty());
}

void HistoryPage::_retranslate_actions() {
    if (_action_btn) _action_btn->setText(t(QStringLiteral("history_clear_all")));
}

void HistoryPage::handle_heart_click(const ordered_json& record) {
    // No animation here: changing the favourite does not take the card out of the history.
    if (_host) _host->toggle_favorite_item(record, grid());
}

void HistoryPage::handle_remove_click(const ordered_json& record) {
    // The tab is read now because the user may switch tabs during the animation. history_kind_of
    // falls back on it for a record of no known type, while an episode goes to "series" in any
    // case.
    const QString tab = current_tab();
    _animate_remove(record, [this, record, tab] {
        HistoryManager* store = _history();
        if (!store) return;
        // The host is told only if the store reports that it removed something.
        if (store->remove_from_history(history_kind_of(record, tab), item_id_of(record)) && _host)
            _host->on_library_data_changed(QString::fromLatin1(library::KIND_HISTORY));
    });
}

QString HistoryPage::_menu_header(const ordered_json& record) const { return history_menu_header(record); }

std::vector<LibraryPage::MenuAction> HistoryPage::_context_actions(const ordered_json& record) {
    return {{library_remove_entry_text(page_kind()), [this, record] { handle_remove_click(record); }}};
}

// Empties the history of the current tab after a confirmation; with no store or no entries, no
// question is asked.
void HistoryPage::clear_current_tab() {
    HistoryManager* store = _history();
    if (!store) return;
    // Fixed before the dialog, so the tab named in the question is the one cleared.
    const QString kind = current_tab();
    const int count = store->get_history_count(kind);
    if (count <= 0) return;
    QPointer<HistoryPage> guard(this);
    const bool confirmed =
        _ask && _ask(window(), t(QStringLiteral("history_clear_confirm_title")), history_clear_message(kind, count),
                   t(QStringLiteral("history_clear_confirm_btn")), t(QStringLiteral("dialog_cancel")),
                   QStringLiteral("danger"));
    // The guard comes first: the page can be destroyed while the dialog is open, and the members
    // below would then be gone.
    if (!guard || !confirmed) return;
    // The dialog ran an event loop: look the store up again.
    store = _history();
    if (!store) return;
    store->clear_history(kind);
    if (_host) _host->on_library_data_changed(QString::fromLatin1(library::KIND_HISTORY));
}

}  // namespace orvu
