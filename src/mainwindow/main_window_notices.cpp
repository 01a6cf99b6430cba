// MainWindow: the notice that changes cannot be saved. Shown without a nested
// event loop (the dialog opens and returns at once), so whatever click or
// tick reported the failure carries on.
#include "mainwindow/main_window.h"

#include "core/i18n.h"
#include "core/version.h"
#include "ui/confirm_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace orvu {

void MainWindow::_tell_save_failure(const QString& path) {
    if (_closing || !SaveFailureNotice::instance().claim_telling()) return;
    QVariantMap args;
    const QString folder = path.isEmpty() ? get_user_data_dir() : QFileInfo(path).absolutePath();
    args.insert(QStringLiteral("file"), QDir::toNativeSeparators(folder));
    auto* dialog = new ModernConfirmDialog(t(QStringLiteral("save_failed_title")),
                                           t(QStringLiteral("save_failed_message"), args), t(QStringLiteral("dialog_ok")),
                                           QString(), QStringLiteral("info"), this);
    dialog->setObjectName(QStringLiteral("SaveFailureNotice"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
}

}  // namespace orvu
