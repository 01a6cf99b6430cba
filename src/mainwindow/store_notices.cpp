#include "mainwindow/store_notices.h"

#include "core/i18n.h"
#include "core/store_file.h"
#include "ui/confirm_dialog.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace orvu {

namespace {

// Shown without a nested event loop (the dialog opens and returns at once).
void show_notice(QWidget* window) {
    std::vector<StoreDamage> reports = StoreDamageNotice::instance().take_reports();
    if (reports.empty()) return;
    auto* dialog = new ModernConfirmDialog(t(QStringLiteral("store_damaged_title")), store_damage_message(reports),
                                           t(QStringLiteral("dialog_ok")), QString(), QStringLiteral("info"), window);
    dialog->setObjectName(QStringLiteral("StoreDamageNotice"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
}

}  // namespace

void tell_store_damage_over(QWidget* window, std::function<bool()> closing) {
    // Reports that come together (one start) are told together: the first
    // schedules the telling, the others join it.
    auto scheduled = std::make_shared<bool>(false);
    auto tell_soon = [window, closing = std::move(closing), scheduled] {
        if (*scheduled) return;
        *scheduled = true;
        QTimer::singleShot(0, window, [window, closing, scheduled] {
            *scheduled = false;
            if (closing && closing()) return;
            show_notice(window);
        });
    };
    QObject::connect(&StoreDamageNotice::instance(), &StoreDamageNotice::damaged, window, tell_soon,
                     Qt::QueuedConnection);
    // What the window's own construction still finds (its stores and watch
    // records load after this) is reported by queued signals posted before
    // this telling's own turn comes: one notice for the whole start.
    if (StoreDamageNotice::instance().has_reports()) QTimer::singleShot(0, window, tell_soon);
}

}  // namespace orvu
