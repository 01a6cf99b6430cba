#pragma once
// The player page as the playback controller's and the video page's host:
// what the controller asks of the window (its browse state, records, pages,
// full screen and the questions to the user, through the page's Shell) is
// answered here; what the controller shows reaches the page's bars through
// its PlayerState (player_page_view.cpp). Kept apart from the page itself so that
// the controller's operation names do not meet the page's entry points of
// the same names. Only the player page's own files include it.
#include "mainwindow/player_page.h"
#include "player/playback_host.h"
#include "player/video_page.h"

namespace orvu {

class PlayerPage::StreamHost final : public PlaybackHost, public VideoPageHost {
public:
    explicit StreamHost(PlayerPage& page) : _p(page) {}

    // ---- PlaybackHost ----
    ordered_json current_active_item() const override;
    void set_current_active_item(const ordered_json& item) override;
    bool series_view_active() const override;
    QString active_season() const override;
    QString card_list_season() const override;
    std::shared_ptr<const ordered_json> current_episodes_data() const override;
    QString current_series_id() const override;
    QString browse_mode() const override;
    void open_series_details(const ordered_json& series) override;
    void build_season_dropdown() override;
    void select_season(const QString& season_key) override;
    void set_active_season_quietly(const QString& season_key) override;
    PendingReturn take_pending_return() override;
    const XtreamAPI* api() const override;
    void add_to_history(const QString& mode, const ordered_json& item) override;
    QString record_key_for(const QString& url, const ordered_json& item) const override;
    std::optional<ordered_json> watch_record(const QString& key) const override;
    void touch_record(const QString& key, const ordered_json& item, qint64 now_s) override;
    void store_record(const QString& key, const ordered_json& record) override;
    void rewind_record(const QString& key, qint64 now_s) override;
    void save_resume_state(bool sync) override;
    WatchProgress get_watch_progress(const ordered_json& item) const override;
    bool player_page_current() const override;
    void show_player_page() override;
    void show_browse_page() override;
    void switch_mode(const QString& key) override;
    bool has_card_list() const override;
    void repaint_card_list() override;
    void update_hero_details(const ordered_json& item) override;
    void leave_fullscreen() override;
    quintptr video_window_id() override;
    QSize video_page_size() const override;
    bool seek_bar_held() const override;
    bool ask_resume(const QString& time_text) override;
    void show_unplayable() override;
    void check_connection(std::function<void(const ConnectionState&)> done) override;
    void open_settings_page(int page) override;
    QString pick_subtitle_file(const QString& caption) override;

    // ---- VideoPageHost ----
    void video_toggle_play() override;
    void video_toggle_fullscreen() override;
    void video_wake_controls() override;
    void video_hide_seek_preview() override;
    PlayerOsdToast* video_osd_toast() const override;

private:
    PlayerPage& _p;
};

}  // namespace orvu
