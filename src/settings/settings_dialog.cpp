#include "settings/settings_dialog.h"

#include "ui/theme.h"

namespace orvu {

ModernSettingsDialog::ModernSettingsDialog(XtreamAPI* api, QWidget* parent, int first_page)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), _api(api), _first_page(first_page) {
    setFixedSize(WIDTH, HEIGHT);
    setStyleSheet(DARK_STYLESHEET);
}

int ModernSettingsDialog::exec_() { return QDialog::Rejected; }

}  // namespace orvu
