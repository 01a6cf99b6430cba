#pragma once
// What the playback controller needs of the window that hosts the player:
// its browse state, services and watch records, page switching, and the
// player page's controls. The main window's player page implements it;
// tests use a small fake. Operations a host lacks keep their default
// (nothing happens).
// No widget headers.
#include "core/json_io.h"
#include "core/watch_records.h"
#include "player/episode_nav.h"

#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvu {

class HistoryManager;
class XtreamAPI;
struct ConnectionState;

class PlaybackHost {
public:
    virtual ~PlaybackHost() = default;

    // ---- browse state -------------------------------------------------------
    virtual ordered_json current_active_item() const = 0;
    virtual void set_current_active_item(const ordered_json& item) = 0;
    virtual bool series_view_active() const { return false; }
    virtual QString active_season() const { return QStringLiteral("1"); }
    // The season whose episode cards the card list holds; differs from
    // active_season() after next/previous crossed into another season while
    // the player was shown (the dropdown follows at once, the cards do not).
    virtual QString card_list_season() const { return active_season(); }
    // The lists (season -> episodes) shared read-only, never copied; null: none.
    virtual std::shared_ptr<const ordered_json> current_episodes_data() const { return nullptr; }
    // The series whose lists current_episodes_data() holds; "" when unknown.
    virtual QString current_series_id() const { return {}; }
    virtual QString browse_mode() const { return {}; }
    virtual void set_drill_down_on_load(bool on) {}
    virtual void build_season_dropdown() {}
    virtual void select_season(const QString& season_key) {}
    virtual void request_item_details(const ordered_json& item) {}
    // The open routing's return target for the next start, read and cleared:
    // home (true) or a library page key ("favorites", "history").
    struct PendingReturn {
        bool home = false;
        QString library;
    };
    virtual PendingReturn take_pending_return() { return {}; }

    // ---- services ---------------------------------------------------------------
    virtual const XtreamAPI* api() const = 0;
    virtual HistoryManager* history_manager() const { return nullptr; }
    virtual void on_library_data_changed(const QString& kind) {}

    // ---- watch records (the host keeps the table and its lock) ----
    // Where |item|'s record lives when it plays |url| (never holds
    // credentials): the key of a record the item already has, or the
    // address's own key.
    virtual QString record_key_for(const QString& url, const ordered_json& item) const = 0;
    // The record under |key|; none when the table holds nothing there.
    virtual std::optional<ordered_json> watch_record(const QString& key) const = 0;
    // The touch at a start (core/watch_records.h) of the record under |key|.
    virtual void touch_record(const QString& key, const ordered_json& item, qint64 now_s) = 0;
    // |record| becomes the record under |key|.
    virtual void store_record(const QString& key, const ordered_json& record) = 0;
    // A restart from the beginning: the record map under |key|, when there is
    // one, back at 0, not finished, stamped |now_s|.
    virtual void rewind_record(const QString& key, qint64 now_s) = 0;
    virtual void save_resume_state(bool sync) = 0;
    // The item's progress by the product's one lookup (core/watch_records.h)
    // over the host's table and provider client.
    virtual WatchProgress get_watch_progress(const ordered_json& item) const = 0;

    // ---- pages ------------------------------------------------------------------
    virtual bool player_page_current() const = 0;
    // The player page becomes current; flyouts close, the window chrome is
    // hidden and the page takes the keyboard focus.
    virtual void show_player_page() {}
    // The arrow cursor, the browse page current, the window chrome re-applied.
    virtual void show_browse_page() {}
    virtual void switch_mode(const QString& key) {}
    virtual bool has_card_list() const { return false; }
    virtual void repaint_card_list() {}
    virtual void update_hero_details(const ordered_json& item) {}

    // ---- full screen ----------------------------------------------------------------
    virtual bool is_fullscreen() const { return false; }
    virtual void exit_fullscreen() {}
    // The full-screen button back to its "fullscreen" icon and tip.
    virtual void reset_fullscreen_button() {}

    // ---- the video page -----------------------------------------------------------
    // The native window of the video frame (X11 window id); 0 when none.
    virtual quintptr video_window_id() { return 0; }
    virtual QSize video_page_size() const { return {}; }
    virtual void set_aspect_ratio_mode(const QString& mode) {}

    // ---- controls ---------------------------------------------------------------------
    virtual void set_header_title(const QString& title) {}
    virtual QString header_title() const { return {}; }
    // Both bars at full opacity, placed, shown and raised; the controls count
    // as visible and the pointer as just moved.
    virtual void show_controls_at_full_opacity() {}
    // Fades stopped; header bar, control bar and the seek preview bubble hidden.
    virtual void hide_player_overlays() {}
    virtual void wake_player_controls() {}
    virtual void set_play_button_playing(bool playing) {}
    virtual void set_speed_button_rate(double rate) {}
    // The controls of a live channel (episode buttons hidden) or of a film or
    // episode (the controller sets the episode buttons afterwards).
    virtual void apply_control_set(bool live) {}
    // The seek bar without duration and its preview bubble hidden.
    virtual void reset_seek_bar() {}
    virtual void set_seek_duration(qint64 ms) {}
    virtual void set_seek_value(double value) {}
    virtual bool seek_bar_dragging() const { return false; }
    virtual void set_current_time_text(const QString& text) {}
    virtual void set_duration_text(const QString& text) {}
    // Time labels hidden, live badge shown, seek bar full without duration.
    virtual void show_live_state() {}
    // The time line's value 0..1.
    virtual double seek_bar_value() const { return 0.0; }
    // The resolution badge: the tick decides it while it is hidden.
    virtual bool resolution_badge_visible() const { return true; }
    virtual void show_resolution_badge(const QString& text, const QString& style_sheet) {}
    virtual void hide_resolution_badge() {}
    // The volume bar's value 0..1; below 0 when there is no bar.
    virtual double volume_slider_value() const { return -1.0; }
    // The volume bar holds a drag (its changes are one gesture until released).
    virtual bool volume_slider_dragging() const { return false; }
    virtual void set_volume_slider_value(double value) {}
    // The window's mute state and the level an unmute returns to.
    virtual bool is_muted() const { return false; }
    virtual void set_muted(bool muted) {}
    virtual int pre_mute_volume() const { return 80; }
    virtual void set_pre_mute_volume(int volume) {}
    // The volume button's glyph; a level below 0 keeps the level it has.
    virtual void show_volume_state(bool muted, double level) {}
    // The volume slider's value bubble for a moment.
    virtual void show_volume_bubble() {}
    // The 100 ms pointer poll (auto-hide of the controls).
    virtual void poll_global_mouse() {}

    // ---- resume offer ---------------------------------------------------------------------
    // The modal question; true resumes at the point, false starts over.
    virtual bool ask_resume(const QString& time_text) { return false; }
    virtual void show_toast(const QString& text) {}
    // A play whose stream address cannot be built: the host says so where
    // the user is (never silence).
    virtual void show_unplayable() {}
    // A stream that cannot be opened: a message over the video area that
    // stays (short toasts pass over it) until it is cleared.
    virtual void show_stream_failure(const QString& text) {}
    virtual void clear_stream_failure() {}
    // The waiting state over the video (a spinner with |text|: buffering,
    // reconnecting) from a start until the first picture and whenever the
    // stream waits for data; it stays until it is cleared.
    virtual void show_stream_waiting(const QString& text) {}
    virtual void clear_stream_waiting() {}
    // Asks the panel how it stands, off the GUI thread, and gives the fresh
    // state to |done| on the GUI thread; a host without a panel never calls it.
    virtual void check_connection(std::function<void(const ConnectionState&)> done) {}

    // ---- track menus ----------------------------------------------------------------------------
    // The settings window on one of its pages (1 subtitles, 2 audio); modal.
    virtual void open_settings_page(int page) {}
    // An open-file dialog for a subtitle file with |caption|; "" when none
    // was chosen. Modal: the caller re-checks its objects afterwards.
    virtual QString pick_subtitle_file(const QString& caption) { return {}; }

    // ---- episodes ---------------------------------------------------------------------------------
    // The season of a neighbouring episode becomes the active one; the season
    // dropdown shows it without reloading the card list.
    virtual void set_active_season_quietly(const QString& season_key) {}
    // The previous and next episode buttons: hidden, or shown with their
    // enabled state and tips.
    virtual void show_episode_buttons(const EpisodeNavState& buttons) {}
};

}  // namespace orvu
