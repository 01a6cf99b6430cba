#pragma once
// The two library pages of the main window: favourites and watch history,
// one tab per kind (films, series, live channels).
#include "library/library_page.h"

#include <functional>

class QPushButton;

namespace orvu {

// The favourites: newest favourite first; the heart removes a favourite
// after its card's removal animation.
class FavoritesPage final : public LibraryPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FavoritesPage)

public:
    explicit FavoritesPage(PageHost* host, QWidget* parent = nullptr);

    void handle_heart_click(const ordered_json& record) override;

protected:
    std::vector<ordered_json> _collect(const QString& kind) const override;
    int _count(const QString& kind) const override;
    std::pair<QString, QString> _empty_texts(const QString& kind) const override;
    std::vector<MenuAction> _context_actions(const ordered_json& record) override;
    QString _empty_icon() const override { return QStringLiteral("favorites"); }
    QString _empty_icon_color() const override { return QStringLiteral("#fb7185"); }
};

// The watch history: newest watch first; remove badges on every card, a
// heart that toggles the favourite in place, and a button that empties the
// current tab after a confirmation.
class HistoryPage final : public LibraryPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryPage)

public:
    // The confirmation (parent, title, message, confirm text, cancel text,
    // mode); ModernConfirmDialog::ask unless replaced (tests).
    using AskFn = std::function<bool(QWidget*, const QString&, const QString&, const QString&, const QString&,
                                     const QString&)>;

    explicit HistoryPage(PageHost* host, QWidget* parent = nullptr);

    void handle_heart_click(const ordered_json& record) override;
    void handle_remove_click(const ordered_json& record) override;
    // The clear button: asks, then empties the current tab's history.
    void clear_current_tab();

    QPushButton* action_btn() const { return _action_btn; }
    // Replaces the confirmation (tests answer it without a dialog).
    void set_ask_for_tests(AskFn ask) { _ask = std::move(ask); }

protected:
    std::vector<ordered_json> _collect(const QString& kind) const override;
    int _count(const QString& kind) const override;
    std::pair<QString, QString> _empty_texts(const QString& kind) const override;
    void _build_header_actions(QHBoxLayout* row) override;
    void _update_actions() override;
    void _retranslate_actions() override;
    QString _menu_header(const ordered_json& record) const override;
    std::vector<MenuAction> _context_actions(const ordered_json& record) override;
    QString _empty_icon() const override { return QStringLiteral("history"); }
    QString _empty_icon_color() const override { return QStringLiteral("#94a3b8"); }

private:
    QPushButton* _action_btn = nullptr;
    AskFn _ask;
};

}  // namespace orvu
