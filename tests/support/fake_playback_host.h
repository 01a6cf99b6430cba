#pragma once
// A PlaybackHost for the player tests and benchmarks (header only; link
// orvu_player): plain members for the browse state,
// a real provider client (addresses only) and history store, the watch
// records in memory, and a log of the page calls it received. Once it
// watches the controller's PlayerState (watch()), it keeps what the state
// publishes as a page would show it (the time texts, the messages, the
// buttons) and logs the bars' moments in the same log.
#include "core/api.h"
#include "core/stores.h"
#include "player/playback_host.h"
#include "player/player_state.h"
#include "player/resolution_badge.h"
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
    bool seek_held = false;  // the user holds the time line
    bool fullscreen = false;
    bool card_list = true;
    QString picked_file;  // what the subtitle file dialog answers
    QSize page_size{1280, 720};
    quintptr window = 0;

    // ---- what happened (the state's part once watch() ran) ----
    bool muted = false;
    double slider = -1.0;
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
    bool badge_visible = false;
    QString badge_text;
    bool volume_button_muted = false;
    double volume_button_level = -1.0;
    int volume_bubbles = 0;
    int unplayable = 0;  // plays whose address could not be built

    int count(const QString& line) const { return log.count(line); }

    // Keeps what |state| publishes from now on, and puts the page's volume
    // bar at 0.8 as a built page has it.
    void watch(PlayerState& state) {
        QObject::connect(&state, &PlayerState::title_changed, [this](const QString& t) {
            title = t;
            log << QStringLiteral("set_header_title");
        });
        QObject::connect(&state, &PlayerState::playing_changed, [this](bool p) { play_button_playing = p; });
        QObject::connect(&state, &PlayerState::rate_changed, [this](double r) { speed_rate = r; });
        QObject::connect(&state, &PlayerState::stream_began, [this](bool live) {
            badge_visible = false;
            log << QStringLiteral("show_controls");
            log << QStringLiteral("control_set %1").arg(live ? "live" : "vod");
        });
        QObject::connect(&state, &PlayerState::live_timeline_shown, [this] {
            seek_value = 1.0;
            seek_duration = 0;
            log << QStringLiteral("live_state");
        });
        QObject::connect(&state, &PlayerState::position_changed, [this](double v) { seek_value = v; });
        QObject::connect(&state, &PlayerState::length_changed, [this](qint64 ms) {
            seek_duration = ms;
            if (ms == 0) log << QStringLiteral("reset_seek_bar");
        });
        QObject::connect(&state, &PlayerState::time_text_changed, [this](const QString& t) { current_time_text = t; });
        QObject::connect(&state, &PlayerState::length_text_changed, [this](const QString& t) { duration_text = t; });
        QObject::connect(&state, &PlayerState::picture_size_changed, [this](const QSize& size) {
            badge_visible = !size.isEmpty();
            if (const std::optional<ResolutionBadge> badge = resolution_badge_for(size.width(), size.height()))
                badge_text = badge->text;
        });
        QObject::connect(&state, &PlayerState::volume_changed, [this](double v) { slider = v; });
        QObject::connect(&state, &PlayerState::muted_changed, [this](bool m) { muted = m; });
        QObject::connect(&state, &PlayerState::volume_button_changed, [this](bool m, double level) {
            volume_button_muted = m;
            if (level >= 0) volume_button_level = level;
        });
        QObject::connect(&state, &PlayerState::volume_flashed, [this] { ++volume_bubbles; });
        QObject::connect(&state, &PlayerState::failure_changed, [this](const QString& text) {
            failure_text = text;
            if (!text.isEmpty()) log << QStringLiteral("stream_failure");
        });
        QObject::connect(&state, &PlayerState::waiting_changed, [this](const QString& text) {
            waiting_text = text;
            waiting_log << text;
        });
        QObject::connect(&state, &PlayerState::toasted, [this](const QString& text) { toasts << text; });
        QObject::connect(&state, &PlayerState::episode_nav_changed,
                         [this](const EpisodeNavState& b) { episode_buttons = b; });
        QObject::connect(&state, &PlayerState::aspect_mode_changed,
                         [this](const QString& m) { log << QStringLiteral("aspect_mode ") + m; });
        QObject::connect(&state, &PlayerState::controls_woken, [this] { log << QStringLiteral("wake"); });
        QObject::connect(&state, &PlayerState::left, [this] {
            log << QStringLiteral("reset_fullscreen_button");
            log << QStringLiteral("hide_overlays");
        });
        state.set_volume(0.8);
    }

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
    void open_series_details(const ordered_json&) override {
        log << QStringLiteral("drill_down 1");
        log << QStringLiteral("request_item_details");
    }
    void build_season_dropdown() override { log << QStringLiteral("build_season_dropdown"); }
    void select_season(const QString& key) override {
        season = key;
        cards_season = key;
        log << QStringLiteral("select_season ") + key;
    }
    void set_active_season_quietly(const QString& key) override {
        season = key;
        log << QStringLiteral("active_season ") + key;
    }
    PendingReturn take_pending_return() override {
        PendingReturn p = pending;
        pending = {};
        return p;
    }
    const XtreamAPI* api() const override { return client.get(); }
    void add_to_history(const QString& history_mode, const ordered_json& i) override {
        history->add_to_history(history_mode, i);
        log << QStringLiteral("library_changed history");
    }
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
    void save_resume_state(bool) override {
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
    void leave_fullscreen() override {
        if (!fullscreen) return;
        fullscreen = false;
        log << QStringLiteral("exit_fullscreen");
    }
    quintptr video_window_id() override { return window; }
    QSize video_page_size() const override { return page_size; }
    bool seek_bar_held() const override { return seek_held; }
    bool ask_resume(const QString& time_text) override {
        resume_questions << time_text;
        if (while_asking) while_asking();
        return answer_resume;
    }
    void show_unplayable() override { ++unplayable; }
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
};

}  // namespace orvu::test
