/*
 * Builds the shell of the settings window and runs what its pages share: navigation, logout,
 * language changes, dragging and closing. The constructor loads the account record before it
 * builds any widget, and chooses the first page only once the stack and the navigation entries
 * exist. From then on a navigation click goes through _set_active_tab, which moves the stack and
 * the highlight together. A language change arrives as a signal and rewrites the texts of the
 * existing widgets, so the pages are not rebuilt. Logout and resync only emit signals and close
 * the window; the work itself belongs to whoever is connected.
 */
#include "settings/settings_dialog.h"

#include "core/i18n.h"
#include "core/settings_manager.h"
#include "settings/cache_workers.h"
#include "settings/language_card.h"
#include "settings/settings_controls.h"
#include "settings/settings_host.h"
#include "ui/confirm_dialog.h"
#include "ui/dialog_frame.h"
#include "ui/opaque_form.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvu {

namespace {

// The descendant rule makes everything inside the card transparent, so the card's own colour shows
// through. The divider rule names two object ids and therefore outranks it; with only a type
// selector the lines would vanish.
const char* const SHELL_QSS = R"QSS(
QFrame#SettingsCard {
    background-color: #07090e;
    border: 1px solid rgba(255, 255, 255, 0.08);
    border-radius: 20px;
}
QFrame#SettingsCard QWidget {
    background-color: transparent;
}
QFrame#SettingsCard QFrame#SettingsDivider {
    background-color: rgba(255, 255, 255, 0.08);
    border: none;
}
)QSS";

const char* const CLOSE_QSS = R"QSS(
QPushButton {
    background-color: rgba(255, 255, 255, 0.06);
    color: #cbd5e1;
    font-size: 12px;
    font-weight: bold;
    border: 1px solid rgba(255, 255, 255, 0.08);
    border-radius: 9px;
}
QPushButton:hover {
    background-color: rgba(239, 68, 68, 0.85);
    color: #ffffff;
    border: 1px solid rgba(239, 68, 68, 1);
}
)QSS";

// Holds the translation key and not the text, so the same table serves both the first build and
// retranslate_ui.
struct NavEntry {
    const char* icon;
    const char* label_key;
};
// The position in the table is the page index: entry 7, "cache", opens PAGE_CACHE. The order must
// match enum Page and the order in which _build_ui fills the stack. A missing row would compile
// and leave null pointers in its place.
const NavEntry NAV_ENTRIES[ModernSettingsDialog::PAGE_COUNT] = {
    {"general", "settings_tab_general"},   {"subtitles", "settings_tab_subtitles"},
    {"audio", "settings_tab_audio"},       {"player", "settings_tab_player"},
    {"playback", "settings_tab_playback"}, {"parental", "settings_tab_parental"},
    {"account", "settings_tab_account"},   {"cache", "settings_tab_cache"},
    {"about", "settings_tab_about"},
};

// Fixes only the thin side at one pixel; the layout stretches the other. The object name ties the
// line to its colour rule in SHELL_QSS.
QFrame* divider(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("SettingsDivider"));
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

// The translated line carries the literal "v2.0" as a placeholder for the program version. A
// translation without exactly that text is shown unchanged.
QString app_info_text() {
    QString text = t(QStringLiteral("settings_app_info"));
    return text.replace(QStringLiteral("v2.0"), settings_ui::version_text());
}

}  // namespace

ModernSettingsDialog::ModernSettingsDialog(std::shared_ptr<XtreamAPI> client, QWidget* parent, int initial_tab)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), _api(std::move(client)) {
    // 1. The frame.
    setObjectName(QStringLiteral("ModernSettingsDialog"));
    // Lets the area around the rounded card show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    resize(WIDTH, HEIGHT);
    // The object name must be set before this, as the window rule is made from it. SHELL_QSS comes
    // last because, between rules of equal weight, the later one wins.
    setStyleSheet(DARK_STYLESHEET + transparent_window_rule(objectName()) + QLatin1String(SHELL_QSS));
    // 2. Account and cache state, and the refreshed record's way in.
    _user_info = ordered_json::object();
    _cache_ready = false;
    _cached_size_val.clear();
    // 3. The account record.
    _load_user_info();
    // 4-5. The pages, then the first page.
    _build_ui(initial_tab);
    // With initial_tab 7 this call already asks for a measurement, so _start_cache_calc then runs
    // twice in a row.
    _set_active_tab(initial_tab);
    // 6. The image cache is measured whatever page shows.
    _start_cache_calc();
    // 7. Language changes.
    connect(&LanguageManager::instance(), &LanguageManager::language_changed, this,
            &ModernSettingsDialog::_on_lang_changed);
}

// The workers are held by QPointer, so one that has already deleted itself reads as null here and
// is skipped.
ModernSettingsDialog::~ModernSettingsDialog() {
    // A worker still running outlives the window and deletes itself at its end.
    if (_calc_worker) _calc_worker->detach();
    if (_clear_worker) _clear_worker->detach();
}

void ModernSettingsDialog::_build_ui(int initial_tab) {
    auto* outer = new QVBoxLayout(this);
    // The margins leave a card of 872 by 602 in the 900 by 630 window, with a transparent rim
    // around it.
    outer->setContentsMargins(14, 14, 14, 14);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("SettingsCard"));
    apply_soft_shadow(card, QColor(0, 0, 0, 220), 55, 20, 0);
    outer->addWidget(card);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 22, 28, 22);
    column->setSpacing(14);

    // Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    header->addWidget(new SettingsHeaderBadge(card));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    _title_lbl = settings_ui::label(t(QStringLiteral("settings_title")),
                                   QStringLiteral("color: #ffffff; font-size: 20px; font-weight: 800; letter-spacing: -0.4px;"),
                                   card);
    _info_lbl = settings_ui::label(app_info_text(), QStringLiteral("color: #94a3b8; font-size: 11.5px;"), card);
    titles->addWidget(_title_lbl);
    titles->addWidget(_info_lbl);
    header->addLayout(titles);
    header->addStretch(1);
    _close_btn = new QPushButton(QStringLiteral("✕"), card);
    _close_btn->setFixedSize(30, 30);
    _close_btn->setCursor(Qt::PointingHandCursor);
    _close_btn->setStyleSheet(QLatin1String(CLOSE_QSS));
    _close_btn->setAccessibleName(t(QStringLiteral("settings_close")));
    // Goes through close, so closeEvent gets its chance to wait for running workers.
    connect(_close_btn, &QPushButton::clicked, this, &QWidget::close);
    header->addWidget(_close_btn, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(divider(card, false));

    // Body: navigation, divider, pages.
    auto* body = new QHBoxLayout();
    // Of the card's 872 pixels the side margins take 56, the navigation 215, the two gaps 40 and
    // the divider 1, which leaves about 560 for a page.
    body->setSpacing(20);
    auto* nav = new QWidget(card);
    nav->setFixedWidth(215);
    auto* nav_column = new QVBoxLayout(nav);
    nav_column->setContentsMargins(0, 4, 0, 4);
    nav_column->setSpacing(5);
    for (int i = 0; i < PAGE_COUNT; ++i) {
        auto* entry = new SettingsNavButton(QString::fromLatin1(NAV_ENTRIES[i].icon),
                                            t(QString::fromLatin1(NAV_ENTRIES[i].label_key)), nav);
        entry->setFixedHeight(40);
        // The index is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(entry, &QPushButton::clicked, this, [this, i] { _set_active_tab(i); });
        nav_column->addWidget(entry);
        _nav_buttons.push_back(entry);
    }
    nav_column->addStretch(1);
    // Kept out of _nav_buttons, since it has no page: _set_active_tab must never highlight it or
    // count it as an index.
    _logout_btn = new SettingsNavButton(QStringLiteral("logout"), t(QStringLiteral("settings_logout_btn")), nav);
    _logout_btn->setFixedHeight(40);
    connect(_logout_btn, &QPushButton::clicked, this, &ModernSettingsDialog::_handle_logout);
    nav_column->addWidget(_logout_btn);
    body->addWidget(nav);
    body->addWidget(divider(card, true));

    _stack = new QStackedWidget(card);
    // The stack numbers pages in the order they are added: general is 0, the loop adds 1 to 4,
    // then parental 5, account 6, cache 7 and about 8. Inserting a page elsewhere shifts every
    // later index.
    _stack->addWidget(_build_page_general());
    for (int page = PAGE_SUBTITLES; page <= PAGE_PLAYBACK; ++page) _stack->addWidget(_build_preference_page(page));
    _stack->addWidget(_build_page_parental());
    _stack->addWidget(_build_page_account());
    _stack->addWidget(_build_page_cache());
    _stack->addWidget(_build_page_about());
    body->addWidget(_stack, 1);
    column->addLayout(body, 1);

    Q_UNUSED(initial_tab);
    // Return never presses a button the user did not aim at.
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    _update_lang_buttons();
    // The colour repeats the card's #07090e from SHELL_QSS; change both together.
    follow_compositor(this, card, QColor(0x07, 0x09, 0x0e));
}

int ModernSettingsDialog::current_page() const { return _stack ? _stack->currentIndex() : -1; }

// Uses find because indexing the map would insert a null entry for an unknown key, and would not
// compile in a const method.
QWidget* ModernSettingsDialog::control_for(const QString& key) const {
    const auto it = _controls.find(key);
    return it == _controls.end() ? nullptr : it->second;
}

ModernSwitchButton* ModernSettingsDialog::switch_for(const QString& key) const {
    // Null both for an unknown key and for a key whose control is of another type, such as a combo
    // box. The two lookups below behave the same way.
    return qobject_cast<ModernSwitchButton*>(control_for(key));
}

ModernSegmentedControl* ModernSettingsDialog::segments_for(const QString& key) const {
    return qobject_cast<ModernSegmentedControl*>(control_for(key));
}

QComboBox* ModernSettingsDialog::combo_for(const QString& key) const {
    return qobject_cast<QComboBox*>(control_for(key));
}

// Asks the current parent on each call, so no host pointer is stored that could go stale. A null
// parent gives null.
SettingsHost* ModernSettingsDialog::host() const { return dynamic_cast<SettingsHost*>(parentWidget()); }

// ---- navigation ------------------------------------------------------------------------------

void ModernSettingsDialog::_set_active_tab(int index) {
    // An index outside the stack falls back to the general page: with nine pages, both -1 and 9
    // become 0.
    if (!_stack || index < 0 || index >= _stack->count()) index = 0;
    _stack->setCurrentIndex(index);
    for (int i = 0; i < _nav_buttons.size(); ++i) _nav_buttons[i]->set_active(i == index);
    // Once a size is known, returning to the cache page does not measure again.
    if (index == PAGE_CACHE && !_cache_ready) _start_cache_calc();
}

// ---- logout and reload -----------------------------------------------------------------------

void ModernSettingsDialog::_handle_logout() {
    const bool tr = get_current_language() == QLatin1String("tr");
    // The question waits for an answer while events go on being handled, so this window may be
    // deleted meanwhile. The QPointer then turns null, and no member may be touched.
    QPointer<ModernSettingsDialog> self(this);
    const bool confirmed = ModernConfirmDialog::ask(
        this, t(QStringLiteral("settings_logout_confirm_title")), t(QStringLiteral("settings_logout_confirm_msg")),
        tr ? QStringLiteral("Oturumu Kapat") : QStringLiteral("Log Out"),
        tr ? QStringLiteral("Vazgeç") : QStringLiteral("Cancel"), QStringLiteral("logout"));
    if (!self || !confirmed) return;
    // Cleared before the signal, so a receiver that reads the setting already finds no active
    // profile.
    SettingsManager::instance().set(QStringLiteral("auth.active_profile"), "");
    Q_EMIT logout_requested();
    // A directly connected receiver may have deleted the window during the emit, hence the second
    // test.
    if (self) close();
}

void ModernSettingsDialog::_resync_data() {
    QPointer<ModernSettingsDialog> self(this);
    // Asks for no confirmation, unlike logout, but needs the same guard around the emit.
    Q_EMIT resync_requested();
    if (self) close();
}

// ---- language ----------------------------------------------------------------------------------

void ModernSettingsDialog::_update_lang_buttons() {
    const QString lang = get_current_language();
    // Each card is compared separately, so a language other than these two leaves both unselected.
    if (_card_tr) _card_tr->set_selected(lang == QLatin1String("tr"));
    if (_card_en) _card_en->set_selected(lang == QLatin1String("en"));
}

void ModernSettingsDialog::_on_lang_changed(const QString&) {
    // The code passed with the signal is ignored; cards and texts both read the current language
    // and so cannot disagree.
    _update_lang_buttons();
    retranslate_ui();
}

void ModernSettingsDialog::retranslate_ui() {
    // Any language other than Turkish takes the English text of each pair. Labels that are still
    // null are skipped.
    const bool tr = get_current_language() == QLatin1String("tr");
    auto pick = [tr](const char* turkish, const char* english) {
        // The literals hold letters such as "ü" and "•" in UTF-8, which fromLatin1 would garble.
        return QString::fromUtf8(tr ? turkish : english);
    };
    // 1. Title and information line.
    if (_title_lbl) _title_lbl->setText(t(QStringLiteral("settings_title")));
    if (_info_lbl) _info_lbl->setText(app_info_text());
    // 2. Navigation.
    for (int i = 0; i < _nav_buttons.size() && i < PAGE_COUNT; ++i)
        _nav_buttons[i]->set_text(t(QString::fromLatin1(NAV_ENTRIES[i].label_key)));
    if (_logout_btn) _logout_btn->set_text(t(QStringLiteral("settings_logout_btn")));
    // 3. Language box and cards.
    if (_lang_heading_lbl) _lang_heading_lbl->setText(t(QStringLiteral("settings_language")));
    if (_lang_desc_lbl) _lang_desc_lbl->setText(t(QStringLiteral("settings_language_desc")));
    // Each language's name stays in that language; only the line under it is translated.
    if (_card_tr) _card_tr->set_texts(QStringLiteral("Türkçe"), pick("Türkiye • Varsayılan", "Turkey • Default"));
    if (_card_en) _card_en->set_texts(QStringLiteral("English"), pick("İngilizce (UK)", "United Kingdom"));
    // 4. System box and its tiles.
    if (_sys_heading_lbl) _sys_heading_lbl->setText(t(QStringLiteral("settings_sys_title")));
    if (_sys_desc_lbl) _sys_desc_lbl->setText(t(QStringLiteral("settings_sys_desc")));
    const char* tile_titles[3] = {"settings_sys_engine", "settings_sys_protocols", "settings_sys_network"};
    const QString badges[4] = {pick("Donanım Hızlandırma Aktif", "Hardware Decode Active"),
                               pick("Dinamik Adaptif Stream", "Dynamic Adaptive Stream"),
                               pick("Anti-Jitter Koruması Açık", "Anti-Jitter Protection On"),
                               pick("En Güncel Sürüm", "Up to date")};
    for (int i = 0; i < 4; ++i) {
        SpecTile& tile = _sys_tiles[i];
        // There are four badges but only three title keys, so the test on i keeps the fourth tile
        // from reading past the end of tile_titles.
        if (i < 3 && tile.title) tile.title->setText(settings_ui::upper_title(t(QString::fromLatin1(tile_titles[i]))));
        if (tile.badge) tile.badge->setText(QStringLiteral("●  ") + badges[i]);
    }
    if (_sys_tiles[2].value) _sys_tiles[2].value->setText(pick("Ultra Düşük Gecikme", "Ultra Low Latency"));
    // 5. Pages 6 and 7.
    _retranslate_account_and_cache(tr);
    // 6. About page.
    if (_about_name_lbl) _about_name_lbl->setText(QStringLiteral("orvu Player"));
    if (_about_version_lbl) _about_version_lbl->setText(settings_ui::version_text());
    if (_about_tagline_lbl) _about_tagline_lbl->setText(t(QStringLiteral("settings_about_tagline")));
    const char* row_keys[3] = {"settings_about_publisher", "settings_about_engine", "settings_about_copyright"};
    for (int i = 0; i < 3; ++i)
        if (_about_row_labels[i]) _about_row_labels[i]->setText(t(QString::fromLatin1(row_keys[i])));
    if (_about_copyright_val)
        _about_copyright_val->setText(pick("© 2026 orvu. Tüm hakları saklıdır.", "© 2026 orvu. All rights reserved."));
}

// ---- dragging and closing --------------------------------------------------------------------

void ModernSettingsDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Stores where in the window the press fell. With the window at (100, 80) and a press at
        // (150, 100) this is (50, 20); moving the pointer to (400, 300) then puts the window at
        // (350, 280).
        _drag_pos = event->globalPos() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void ModernSettingsDialog::mouseMoveEvent(QMouseEvent* event) {
    // The comparison is exact, so holding a second button as well stops the move. Without a stored
    // press position there is nothing to measure from.
    if (event->buttons() == Qt::LeftButton && _drag_pos) {
        move(event->globalPos() - *_drag_pos);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void ModernSettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Placing the window again then would undo the user's drag.
    if (!event->spontaneous()) place_over_owner(this);
}

void ModernSettingsDialog::closeEvent(QCloseEvent* event) {
    // Each running worker gets a bounded wait, one after the other, and the window closes whether
    // or not it finished. One that is still running is left to the destructor to detach.
    if (_calc_worker && _calc_worker->is_running()) _calc_worker->wait(500);
    if (_clear_worker && _clear_worker->is_running()) _clear_worker->wait(500);
    QDialog::closeEvent(event);
}

}  // namespace orvu
