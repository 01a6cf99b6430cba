#pragma once
// The player page as the playback controller's and the video page's host:
// they reach the page's bars and the window's browse state, stores and pages
// (through the page's Shell) here. Kept apart from the page itself so that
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
    void set_drill_down_on_load(bool on) override;
    void build_season_dropdown() override;
    void select_season(const QString& season_key) override;
    void request_item_details(const ordered_json& item) override;
    PendingReturn take_pending_return() override;
    const XtreamAPI* api() const override;
    HistoryManager* history_manager() const override;
    void on_library_data_changed(const QString& kind) override;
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
    bool is_fullscreen() const override;
    void exit_fullscreen() override;
    void reset_fullscreen_button() override;
    quintptr video_window_id() override;
    QSize video_page_size() const override;
    void set_aspect_ratio_mode(const QString& mode) override;
    void set_header_title(const QString& title) override;
    QString header_title() const override;
    void show_controls_at_full_opacity() override;
    void hide_player_overlays() override;
    void wake_player_controls() override;
    void set_play_button_playing(bool playing) override;
    void set_speed_button_rate(double rate) override;
    void apply_control_set(bool live) override;
    void reset_seek_bar() override;
    void set_seek_duration(qint64 ms) override;
    void set_seek_value(double value) override;
    void set_current_time_text(const QString& text) override;
    void set_duration_text(const QString& text) override;
    void show_live_state() override;
    double seek_bar_value() const override;
    bool resolution_badge_visible() const override;
    void show_resolution_badge(const QString& text, const QString& style_sheet) override;
    void hide_resolution_badge() override;
    double volume_slider_value() const override;
    bool volume_slider_dragging() const override;
    void set_volume_slider_value(double value) override;
    bool is_muted() const override;
    void set_muted(bool muted) override;
    int pre_mute_volume() const override;
    void set_pre_mute_volume(int volume) override;
    void show_volume_state(bool muted, double level) override;
    void show_volume_bubble() override;
    void poll_global_mouse() override;
    bool ask_resume(const QString& time_text) override;
    void show_toast(const QString& text) override;
    void show_unplayable() override;
    void show_stream_failure(const QString& text) override;
    void clear_stream_failure() override;
    void show_stream_waiting(const QString& text) override;
    void clear_stream_waiting() override;
    void check_connection(std::function<void(const ConnectionState&)> done) override;
    void open_settings_page(int page) override;
    QString pick_subtitle_file(const QString& caption) override;
    void set_active_season_quietly(const QString& season_key) override;
    void show_episode_buttons(const EpisodeNavState& buttons) override;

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
