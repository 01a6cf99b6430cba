#pragma once
// A PlaybackHost for the player tests and benchmarks (header only; link
// orvu_player): plain members for the browse state,
// a real provider client (addresses only) and history store, the watch
// records in memory, and a log of the page and control calls it received.
#include "core/api.h"
#include "core/stores.h"
#include "player/playback_host.h"
#include "core/watch_records.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orvu::test {

class FakePlaybackHost final : public PlaybackHost {
public:
    FakePlaybackHost(const QString& base_url, const QString& user, const QString& pass, const QString& history_file)
        : client(std::make_unique<XtreamAPI>(base_url, user, pass)),
          history(std::make_unique<HistoryManager>(history_file)) {}

    // ---- scripted state ----
    ordered_json item;  // null: none
    bool series_view = false;
    QString season = QStringLiteral("1");
    QString cards_season;  // the card list's season once select_season ran; empty: follows `season`
    ordered_json episodes = ordered_json::object();
    QString series_id;  // the series |episodes| belong to; "" when unknown
    QString mode = QStringLiteral("vod");
    PendingReturn pending;
    std::unique_ptr<XtreamAPI> client;
    std::unique_ptr<HistoryManager> history;
    ordered_json records = ordered_json::object();  // the watch records (the fake's own table, no lock)
    bool answer_resume = true;
    std::function<void()> while_asking;  // runs while the resume question is open
    bool muted = false;
    double slider = 0.8;
    bool slider_dragging = false;
    bool fullscreen = false;
    bool card_list = true;
    QString picked_file;  // what the subtitle file dialog answers
    QSize page_size{1280, 720};
    quintptr window = 0;

    // ---- what happened ----
    QStringList log;  // one line per call, e.g. "switch_mode home"
    int saves = 0;
    QString page = QStringLiteral("browse");
    QString title;
    bool play_button_playing = false;
    double speed_rate = 0.0;
    QStringList toasts;
    QString failure_text;  // the message of a stream that cannot be opened; "" when none is shown
    QString waiting_text;  // the waiting state shown; "" when none
    QStringList waiting_log;  // every change of it ("" for cleared)
    QString duration_text;
    QStringList resume_questions;
    QString current_time_text;
    qint64 seek_duration = -1;
    double seek_value = -1.0;
    EpisodeNavState episode_buttons;
    bool badge_visible = true;
    QString badge_text;
    int pre_mute = 80;
    bool volume_button_muted = false;
    double volume_button_level = -1.0;
    int volume_bubbles = 0;

    int count(const QString& line) const { return log.count(line); }

    // ---- PlaybackHost ----
    ordered_json current_active_item() const override { return item; }
    void set_current_active_item(const ordered_json& i) override { item = i; }
    bool series_view_active() const override { return series_view; }
    QString active_season() const override { return season; }
    QString card_list_season() const override { return cards_season.isEmpty() ? season : cards_season; }
    std::shared_ptr<const ordered_json> current_episodes_data() const override {
        return std::make_shared<const ordered_json>(episodes);
    }
    QString current_series_id() const override { return series_id; }
    QString browse_mode() const override { return mode; }
    void set_drill_down_on_load(bool on) override { log << QStringLiteral("drill_down %1").arg(on); }
    void build_season_dropdown() override { log << QStringLiteral("build_season_dropdown"); }
    void select_season(const QString& key) override {
        season = key;
        cards_season = key;
        log << QStringLiteral("select_season ") + key;
    }
    void request_item_details(const ordered_json&) override { log << QStringLiteral("request_item_details"); }
    PendingReturn take_pending_return() override {
        PendingReturn p = pending;
        pending = {};
        return p;
    }
    const XtreamAPI* api() const override { return client.get(); }
    HistoryManager* history_manager() const override { return history.get(); }
    void on_library_data_changed(const QString& kind) override { log << QStringLiteral("library_changed ") + kind; }
    QString record_key_for(const QString& url, const ordered_json& i) const override {
        return record_key_for_stream(url, client.get(), i, records);
    }
    std::optional<ordered_json> watch_record(const QString& key) const override {
        const auto it = records.find(key.toStdString());
        if (it == records.end()) return std::nullopt;
        return *it;
    }
    void touch_record(const QString& key, const ordered_json& i, qint64 now_s) override {
        touch_watch_record(records, key, i, now_s, client.get());
    }
    void store_record(const QString& key, const ordered_json& record) override { records[key.toStdString()] = record; }
    void rewind_record(const QString& key, qint64 now_s) override {
        rewind_watch_record(records, key, now_s);
    }
    WatchProgress get_watch_progress(const ordered_json& i) const override {
        return compute_watch_progress(records, client.get(), i);
    }
    void save_resume_state(bool sync) override {
        ++saves;
        log << QStringLiteral("save_resume_state");
    }
    bool player_page_current() const override { return page == QLatin1String("player"); }
    void show_player_page() override {
        page = QStringLiteral("player");
        log << QStringLiteral("show_player_page");
    }
    void show_browse_page() override {
        page = QStringLiteral("browse");
        log << QStringLiteral("show_browse_page");
    }
    void switch_mode(const QString& key) override {
        page = key;
        log << QStringLiteral("switch_mode ") + key;
    }
    bool has_card_list() const override { return card_list; }
    void repaint_card_list() override { log << QStringLiteral("repaint_card_list"); }
    void update_hero_details(const ordered_json&) override { log << QStringLiteral("update_hero_details"); }
    bool is_fullscreen() const override { return fullscreen; }
    void exit_fullscreen() override {
        fullscreen = false;
        log << QStringLiteral("exit_fullscreen");
    }
    void reset_fullscreen_button() override { log << QStringLiteral("reset_fullscreen_button"); }
    quintptr video_window_id() override { return window; }
    QSize video_page_size() const override { return page_size; }
    void set_aspect_ratio_mode(const QString& m) override { log << QStringLiteral("aspect_mode ") + m; }
    void set_header_title(const QString& t) override {
        title = t;
        log << QStringLiteral("set_header_title");
    }
    QString header_title() const override { return title; }
    void show_controls_at_full_opacity() override { log << QStringLiteral("show_controls"); }
    void hide_player_overlays() override { log << QStringLiteral("hide_overlays"); }
    void wake_player_controls() override { log << QStringLiteral("wake"); }
    void set_play_button_playing(bool p) override { play_button_playing = p; }
    void set_speed_button_rate(double r) override { speed_rate = r; }
    void apply_control_set(bool live) override { log << QStringLiteral("control_set %1").arg(live ? "live" : "vod"); }
    void reset_seek_bar() override {
        seek_duration = 0;
        log << QStringLiteral("reset_seek_bar");
    }
    void set_seek_duration(qint64 ms) override { seek_duration = ms; }
    void set_seek_value(double v) override { seek_value = v; }
    void set_current_time_text(const QString& text) override { current_time_text = text; }
    void set_duration_text(const QString& text) override { duration_text = text; }
    void show_live_state() override { log << QStringLiteral("live_state"); }
    double seek_bar_value() const override { return seek_value < 0 ? 0.0 : seek_value; }
    bool resolution_badge_visible() const override { return badge_visible; }
    void show_resolution_badge(const QString& text, const QString&) override {
        badge_text = text;
        badge_visible = true;
    }
    void hide_resolution_badge() override { badge_visible = false; }
    double volume_slider_value() const override { return slider; }
    bool volume_slider_dragging() const override { return slider_dragging; }
    void set_volume_slider_value(double v) override { slider = v; }
    bool is_muted() const override { return muted; }
    void set_muted(bool m) override { muted = m; }
    int pre_mute_volume() const override { return pre_mute; }
    void set_pre_mute_volume(int v) override { pre_mute = v; }
    void show_volume_state(bool m, double level) override {
        volume_button_muted = m;
        if (level >= 0) volume_button_level = level;
    }
    void show_volume_bubble() override { ++volume_bubbles; }
    bool ask_resume(const QString& time_text) override {
        resume_questions << time_text;
        if (while_asking) while_asking();
        return answer_resume;
    }
    void show_toast(const QString& text) override { toasts << text; }
    void show_stream_failure(const QString& text) override {
        failure_text = text;
        log << QStringLiteral("stream_failure");
    }
    void clear_stream_failure() override { failure_text.clear(); }
    void show_stream_waiting(const QString& text) override {
        waiting_text = text;
        waiting_log << text;
    }
    void clear_stream_waiting() override {
        waiting_text.clear();
        waiting_log << QString();
    }
    // Asks the panel at once (the tests' panels answer on loopback).
    bool checks_connection = false;
    void check_connection(std::function<void(const ConnectionState&)> done) override {
        if (!checks_connection) return;
        client->test_connection();
        done(client->connection_state());
    }
    void open_settings_page(int p) override { log << QStringLiteral("open_settings_page %1").arg(p); }
    QString pick_subtitle_file(const QString& caption) override {
        log << QStringLiteral("pick_subtitle_file ") + caption;
        return picked_file;
    }
    void set_active_season_quietly(const QString& key) override {
        season = key;
        log << QStringLiteral("active_season ") + key;
    }
    void show_episode_buttons(const EpisodeNavState& b) override { episode_buttons = b; }
};

}  // namespace orvu::test
