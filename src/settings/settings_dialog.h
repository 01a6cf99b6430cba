#pragma once
// The settings window: a modal, frameless window with nine pages (general and
// language, subtitles, audio, player, playback, parental lock, provider
// account, image cache, about), a navigation column and a logout entry. Every
// control stores its setting the moment it changes; subtitle changes also
// reach a playing video through the parent's SettingsHost.
//
// The implementation is split by role:
//   settings_dialog.cpp    construction, shell, navigation, logout, language, drag, close
//   settings_pages.cpp     information tiles and pages 0 to 4 and 8
//   settings_parental.cpp  page 5, the parental lock
//   settings_account.cpp   page 6, the provider account and its refresh
//   settings_cache.cpp     page 7, the image cache and its workers
#include "core/background_task.h"  // ordered_json as a signal argument
#include "core/json_io.h"
#include "settings/settings_logic.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>
#include <map>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvu {

class CacheJob;
class LanguageCardButton;
class ModernSegmentedControl;
class ModernStatusBadge;
class ModernSwitchButton;
class SettingsHost;
class SettingsNavButton;
class SubtitleLivePreview;
class XtreamAPI;

// One information tile with the labels that later steps rewrite.
struct SpecTile {
    QFrame* frame = nullptr;
    QLabel* title = nullptr;
    QLabel* value = nullptr;
    QLabel* badge = nullptr;
};

class ModernSettingsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModernSettingsDialog)

public:
    static constexpr int WIDTH = 900;
    static constexpr int HEIGHT = 630;
    static constexpr int PAGE_COUNT = 9;
    enum Page {
        PAGE_GENERAL = 0,
        PAGE_SUBTITLES = 1,
        PAGE_AUDIO = 2,
        PAGE_PLAYER = 3,
        PAGE_PLAYBACK = 4,
        PAGE_PARENTAL = 5,
        PAGE_ACCOUNT = 6,
        PAGE_CACHE = 7,
        PAGE_ABOUT = 8
    };

    // |api| may be null. |initial_tab| is the page shown first (0 to 8).
    ModernSettingsDialog(std::shared_ptr<XtreamAPI> api, QWidget* parent = nullptr, int initial_tab = 0);
    ~ModernSettingsDialog() override;

    // Runs the window modally and returns when it closes.
    int exec_() { return exec(); }

    int current_page() const;
    // The control that writes |key| (switch, segment row or combo box); null when none.
    QWidget* control_for(const QString& key) const;
    ModernSwitchButton* switch_for(const QString& key) const;
    ModernSegmentedControl* segments_for(const QString& key) const;
    QComboBox* combo_for(const QString& key) const;
    // The parent as a SettingsHost; null when it is missing or none.
    SettingsHost* host() const;

    // The folder the cache page measures and empties: image_cache in the data directory.
    static QString cache_folder() { return image_cache_folder(); }

    // ---- state --------------------------------------------------------------------
    // The cache page's size has been measured (or cleared) at least once.
    bool cache_ready() const { return _cache_ready; }

    // ---- operations -----------------------------------------------------------------
    // Shows page |index| (as its navigation button does).
    void set_active_tab(int index) { _set_active_tab(index); }
    void retranslate_ui();
    // The cache page's clear button: empties the image cache in the background.
    void clear_cache() { _clear_cache(); }

    // Test seams: the cache page's current jobs, whether a clearing's result
    // is still to be handled, and whether a window drag is under way.
    CacheJob* calc_job_for_tests() const;
    CacheJob* clear_job_for_tests() const;
    bool clear_pending_for_tests() const { return _clear_pending; }
    bool dragging_for_tests() const { return _drag_pos.has_value(); }

    // The client, the account record, the measurements started (for the
    // page-7 rules) and the window's widgets.
    const std::shared_ptr<XtreamAPI>& api() const { return _api; }
    const ordered_json& user_info() const { return _user_info; }
    int cache_calc_starts() const { return _cache_calc_starts; }
    const QVector<SettingsNavButton*>& nav_buttons() const { return _nav_buttons; }
    SettingsNavButton* logout_btn() const { return _logout_btn; }
    QStackedWidget* stack() const { return _stack; }
    QPushButton* close_btn() const { return _close_btn; }
    QLabel* title_lbl() const { return _title_lbl; }
    QLabel* info_lbl() const { return _info_lbl; }
    LanguageCardButton* card_tr() const { return _card_tr; }
    LanguageCardButton* card_en() const { return _card_en; }
    SubtitleLivePreview* sub_live_preview() const { return _sub_live_preview; }
    ModernSwitchButton* par_enable_switch() const { return _par_enable_switch; }
    QPushButton* change_pin_btn() const { return _change_pin_btn; }
    ModernStatusBadge* acc_status_badge() const { return _acc_status_badge; }
    QLabel* acc_user_lbl() const { return _acc_user_lbl; }
    QLabel* acc_address_lbl() const { return _acc_address_lbl; }
    QLabel* cache_size_lbl() const { return _cache_size_lbl; }
    QLabel* cache_title_lbl() const { return _cache_title_lbl; }
    QLabel* tip_title_lbl() const { return _tip_title_lbl; }
    QPushButton* cache_clear_btn() const { return _cache_clear_btn; }
    QPushButton* resync_btn() const { return _resync_btn; }
    // The general page's tiles (0 to 3) and the about page's row labels (0 to 2).
    const SpecTile& sys_tile(int i) const { return _sys_tiles[i]; }
    QLabel* about_row_label(int i) const { return _about_row_labels[i]; }
    // The account page's four tiles.
    const SpecTile& acc_expiry_tile() const { return _acc_expiry_tile; }
    const SpecTile& acc_conn_tile() const { return _acc_conn_tile; }
    const SpecTile& acc_server_tile() const { return _acc_server_tile; }
    const SpecTile& acc_source_tile() const { return _acc_source_tile; }

Q_SIGNALS:
    void logout_requested();
    void resync_requested();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Over the main window, below its title bar, inside the screen's work area.
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void _set_active_tab(int index);
    void _on_sub_lang_changed(int row);
    void _on_sub_enable_toggled(bool on);
    void _on_sub_size_changed(const QVariant& size);
    void _on_sub_color_changed(const QVariant& colour);
    void _on_sub_outline_changed(const QVariant& outline);
    void _on_parental_enabled_toggled(bool on);
    void _on_adult_switch_toggled(ModernSwitchButton* sw, const QString& key, bool on);
    void _open_change_pin_dialog();
    void _update_lang_buttons();
    void _on_lang_changed(const QString& code);
    void _resync_data();
    void _handle_logout();
    SpecTile _make_spec_tile(const QString& icon_type, const QString& title, const QString& value,
                             const QString& badge, const QString& badge_colour = QStringLiteral("#34d399"));
    // page 6
    void _load_user_info();
    void _on_user_info_refreshed(const ordered_json& record);
    void _update_user_info_labels();
    // page 7
    void _start_cache_calc();
    void _on_cache_calc_done(const QString& text);
    void _clear_cache();
    void _on_cache_cleared(const QString& text);

    void _build_ui(int initial_tab);
    QWidget* _build_page_general();
    QWidget* _build_preference_page(int page);
    QWidget* _build_page_parental();
    QWidget* _build_page_account();
    QWidget* _build_page_cache();
    QWidget* _build_page_about();
    QWidget* _build_preference_control(const PreferenceControl& c, QWidget* parent);
    void _on_preference_changed(const PreferenceControl& c, const QVariant& value);
    void _retranslate_account_and_cache(bool tr);
    QString _server_state_text(bool tr, QString* colour) const;
    bool _ask_pin(const QString& mode);

    bool _cache_ready = false;
    QString _cached_size_val;
    std::optional<QPoint> _drag_pos;
    QPointer<CacheJob> _calc_worker;
    QPointer<CacheJob> _clear_worker;
    bool _calc_pending = false;   // a measurement's result has not been handled yet
    bool _clear_pending = false;  // the same for a clearing
    bool _refresh_started = false;
    std::map<QString, QWidget*> _controls;  // dotted key -> control
    std::shared_ptr<XtreamAPI> _api;
    ordered_json _user_info = ordered_json::object();
    int _cache_calc_starts = 0;
    QVector<SettingsNavButton*> _nav_buttons;
    SettingsNavButton* _logout_btn = nullptr;
    QStackedWidget* _stack = nullptr;
    QPushButton* _close_btn = nullptr;
    QLabel* _title_lbl = nullptr;
    QLabel* _info_lbl = nullptr;
    LanguageCardButton* _card_tr = nullptr;
    LanguageCardButton* _card_en = nullptr;
    QLabel* _lang_heading_lbl = nullptr;
    QLabel* _lang_desc_lbl = nullptr;
    QLabel* _sys_heading_lbl = nullptr;
    QLabel* _sys_desc_lbl = nullptr;
    SubtitleLivePreview* _sub_live_preview = nullptr;
    ModernSwitchButton* _par_enable_switch = nullptr;
    ModernSwitchButton* _par_hide_switch = nullptr;
    ModernSwitchButton* _par_lock_switch = nullptr;
    QPushButton* _change_pin_btn = nullptr;
    ModernStatusBadge* _acc_status_badge = nullptr;
    QLabel* _acc_user_lbl = nullptr;
    QLabel* _acc_address_lbl = nullptr;
    QLabel* _cache_size_lbl = nullptr;
    QLabel* _cache_sub_lbl = nullptr;
    QLabel* _cache_title_lbl = nullptr;
    QLabel* _cache_desc_lbl = nullptr;
    QLabel* _tip_title_lbl = nullptr;
    QLabel* _tip_desc_lbl = nullptr;
    QPushButton* _cache_clear_btn = nullptr;
    QPushButton* _resync_btn = nullptr;
    QLabel* _about_name_lbl = nullptr;
    QLabel* _about_version_lbl = nullptr;
    QLabel* _about_tagline_lbl = nullptr;
    QLabel* _about_copyright_val = nullptr;
    SpecTile _sys_tiles[4];
    SpecTile _acc_expiry_tile, _acc_conn_tile, _acc_server_tile, _acc_source_tile;
    QLabel* _about_row_labels[3] = {nullptr, nullptr, nullptr};
};

// Helpers shared by the page files.
namespace settings_ui {
QLabel* label(const QString& text, const QString& style, QWidget* parent = nullptr, bool wrap = false);
QFrame* content_box(QWidget* parent = nullptr);
QString heading_style();
QString description_style(double px);
QString row_label_style(double px = 12);
// A page: margins 4 left and right, its boxes one under the other.
QWidget* page(QVBoxLayout** layout);
// "v" followed by the program version.
QString version_text();
// The upper-case form of a tile title in the interface language.
QString upper_title(const QString& text);
}  // namespace settings_ui

}  // namespace orvu
