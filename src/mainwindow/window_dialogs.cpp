/*
 * Runs each modal question as a real Qt widget and turns its outcome into a plain value: a bool, a
 * chosen entry or a dialog code. The dialogs live on the stack for one call, while the card menu
 * is on the heap and guarded, since its parent can destroy it during its loop. An installed runner
 * takes the place of the account dialog.
 */
#include "mainwindow/window_dialogs.h"

#include "services/account/orvu_account_dialog.h"
#include "ui/parental_pin_dialog.h"
#include "ui/resume_dialog.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <map>
#include <memory>

namespace orvu {

bool WidgetDialogs::ask_parental_pin() {
    ParentalPinDialog dialog(QStringLiteral("verify"), _parent);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogs::ask_resume(const QString& time_text) {
    ModernResumeDialog dialog(time_text, _parent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<CardMenuEntry> WidgetDialogs::run_card_menu(const std::vector<CardMenuEntry>& entries,
                                                          const QPoint& global_pos) {
    // On the heap: the window may go while the menu runs its own loop.
    auto* menu = new QMenu(_parent);
    // Becomes null if the menu is destroyed during exec(), so the cleanup below does not touch a
    // dead object.
    QPointer<QMenu> alive(menu);
    menu->setStyleSheet(CARD_MENU_QSS);
    std::map<QAction*, CardMenuEntry> actions;
    for (CardMenuEntry entry : entries) {
        switch (entry) {
            case CardMenuEntry::Play:
                actions[menu->addAction(shown_as_is(QString::fromUtf8("▶  Oynat")))] = entry;
                menu->addSeparator();
                break;
            case CardMenuEntry::MarkWatched:
                actions[menu->addAction(shown_as_is(QString::fromUtf8("✓  İzlendi Olarak İşaretle")))] = entry;
                break;
            case CardMenuEntry::Reset:
                actions[menu->addAction(shown_as_is(QString::fromUtf8("🔄  İzleme Geçmişini Sıfırla")))] = entry;
                break;
        }
    }
    // The choice is taken when it is made (a click or a trigger from code).
    auto chosen = std::make_shared<std::optional<CardMenuEntry>>();
    // The lambda holds its own copies of the map and the shared result, so the result can still be
    // read once the menu is gone. Dismissing the menu triggers no action and leaves it empty.
    QObject::connect(menu, &QMenu::triggered, menu, [chosen, actions](QAction* action) {
        const auto it = actions.find(action);
        if (it != actions.end()) *chosen = it->second;
    });
    menu->exec(global_pos);
    if (alive) alive->deleteLater();
    return *chosen;
}

int WidgetDialogs::run_account_dialog(OrvuAccount* account) {
    if (_account_dialog_runner) return _account_dialog_runner(account);
    OrvuAccountDialog dialog(account, _parent);
    return dialog.exec_();
}

}  // namespace orvu
