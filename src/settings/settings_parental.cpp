// Page 5: the parental lock. Whatever loosens the lock while it is on asks
// for the PIN first; whatever tightens it does not.
#include "core/i18n.h"
#include "core/parental_pin.h"
#include "core/settings_manager.h"
#include "settings/settings_controls.h"
#include "settings/settings_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/parental_pin_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvu {

using namespace settings_ui;

namespace {

const char* const CHANGE_PIN_QSS = R"QSS(
QPushButton {
    background-color: rgba(255, 255, 255, 0.05);
    color: #cbd5e1;
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 8px;
    font-size: 11.5px;
    font-weight: 600;
    padding-left: 14px;
    padding-right: 14px;
}
QPushButton:hover {
    background-color: rgba(241, 245, 249, 0.15);
    border: 1px solid #f1f5f9;
    color: #ffffff;
}
)QSS";

const QString KEY_ENABLED = QStringLiteral("parental_control.enabled");
const QString KEY_HIDE = QStringLiteral("parental_control.hide_adult");
const QString KEY_LOCK = QStringLiteral("parental_control.lock_adult");

}  // namespace

QWidget* ModernSettingsDialog::_build_page_parental() {
    SettingsManager& s = SettingsManager::instance();
    QVBoxLayout* column = nullptr;
    QWidget* page_widget = page(&column);
    QFrame* box = content_box(page_widget);
    auto* box_col = new QVBoxLayout(box);
    box_col->setContentsMargins(18, 14, 18, 14);
    box_col->setSpacing(14);

    _par_enable_switch = new ModernSwitchButton(s.get_bool(KEY_ENABLED, false), box);
    _par_enable_switch->setObjectName(KEY_ENABLED);
    _controls[KEY_ENABLED] = _par_enable_switch;
    auto* heading = new QHBoxLayout();
    heading->setSpacing(14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(label(t(QStringLiteral("settings_parental_title")), heading_style(), box));
    texts->addWidget(label(t(QStringLiteral("settings_parental_desc")), description_style(11.5), box, true));
    heading->addLayout(texts, 1);
    heading->addWidget(_par_enable_switch, 0, Qt::AlignVCenter);
    box_col->addLayout(heading);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);
    _change_pin_btn = new QPushButton(t(QStringLiteral("settings_parental_change_pin")), box);
    _change_pin_btn->setFixedHeight(32);
    _change_pin_btn->setCursor(Qt::PointingHandCursor);
    _change_pin_btn->setStyleSheet(QLatin1String(CHANGE_PIN_QSS));
    _par_hide_switch = new ModernSwitchButton(s.get_bool(KEY_HIDE, false), box);
    _par_hide_switch->setObjectName(KEY_HIDE);
    _controls[KEY_HIDE] = _par_hide_switch;
    _par_lock_switch = new ModernSwitchButton(s.get_bool(KEY_LOCK, true), box);
    _par_lock_switch->setObjectName(KEY_LOCK);
    _controls[KEY_LOCK] = _par_lock_switch;
    const std::pair<const char*, QWidget*> rows[] = {{"settings_parental_pin", _change_pin_btn},
                                                     {"settings_parental_hide_adult", _par_hide_switch},
                                                     {"settings_parental_lock_adult", _par_lock_switch}};
    int row = 0;
    for (const auto& [key, control] : rows) {
        grid->addWidget(label(t(QString::fromLatin1(key)), row_label_style(12), box, true), row, 0, Qt::AlignVCenter);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
    box_col->addLayout(grid);
    column->addWidget(box);
    column->addStretch(1);

    connect(_par_enable_switch, &ModernSwitchButton::toggled, this, &ModernSettingsDialog::_on_parental_enabled_toggled);
    connect(_par_hide_switch, &ModernSwitchButton::toggled, this,
            [this](bool on) { _on_adult_switch_toggled(_par_hide_switch, KEY_HIDE, on); });
    connect(_par_lock_switch, &ModernSwitchButton::toggled, this,
            [this](bool on) { _on_adult_switch_toggled(_par_lock_switch, KEY_LOCK, on); });
    connect(_change_pin_btn, &QPushButton::clicked, this, &ModernSettingsDialog::_open_change_pin_dialog);
    return page_widget;
}

bool ModernSettingsDialog::_ask_pin(const QString& mode) {
    ParentalPinDialog dialog(mode, this);
    return dialog.exec() == QDialog::Accepted;
}

void ModernSettingsDialog::_on_parental_enabled_toggled(bool on) {
    QPointer<ModernSettingsDialog> self(this);
    if (on) {
        // A lock needs a PIN of the user's: with none chosen yet, one is set
        // first, and refusing that leaves the lock off.
        const bool needs_pin = !pin_was_chosen(stored_parental_pin());
        const bool chosen = !needs_pin || _ask_pin(QStringLiteral("set"));
        if (!self) return;
        if (!chosen) {
            QSignalBlocker block(_par_enable_switch);
            _par_enable_switch->setChecked(false);
            return;
        }
        SettingsManager::instance().set(KEY_ENABLED, true);
        if (needs_pin)
            ModernConfirmDialog::info(this, t(QStringLiteral("dialog_info")), t(QStringLiteral("parental_pin_set_success")));
        return;
    }
    const bool accepted = _ask_pin(QStringLiteral("verify"));
    if (!self) return;
    if (accepted) {
        SettingsManager::instance().set(KEY_ENABLED, false);
        return;
    }
    QSignalBlocker block(_par_enable_switch);
    _par_enable_switch->setChecked(true);
}

void ModernSettingsDialog::_on_adult_switch_toggled(ModernSwitchButton* sw, const QString& key, bool on) {
    SettingsManager& s = SettingsManager::instance();
    if (on || !s.get_bool(KEY_ENABLED, false)) {
        s.set(key, on);
        return;
    }
    QPointer<ModernSettingsDialog> self(this);
    const bool accepted = _ask_pin(QStringLiteral("verify"));
    if (!self) return;
    if (accepted) {
        SettingsManager::instance().set(key, false);
        return;
    }
    QSignalBlocker block(sw);
    sw->setChecked(true);
}

void ModernSettingsDialog::_open_change_pin_dialog() {
    QPointer<ModernSettingsDialog> self(this);
    // The PIN in force is asked once the user has chosen one, and always
    // while the lock is on: the built-in one guards the lock until another
    // is chosen, so a new PIN set without it would lift the lock.
    const bool lock_on = SettingsManager::instance().get_bool(KEY_ENABLED, false);
    if ((lock_on || pin_was_chosen(stored_parental_pin())) && (!_ask_pin(QStringLiteral("verify")) || !self)) return;
    // The "set" dialog stores the PIN itself and is accepted only once the
    // settings file holds it; a PIN that could not be saved keeps it open
    // with its error, and cancelling it then reports no success.
    if (!_ask_pin(QStringLiteral("set")) || !self) return;
    ModernConfirmDialog::info(this, t(QStringLiteral("dialog_info")), t(QStringLiteral("parental_pin_set_success")));
}

}  // namespace orvu
