#pragma once
// What the playback controller must ask of the window that hosts the
// player: its browse state and item lists, the watch records, page
// switching, full screen and the video surface, and the questions it puts to
// the user. Each call is pure virtual: a host answers all of them. What the
// controller knows of the stream it publishes as its PlayerState
// (player/player_state.h), which the page's widgets bind to; it hands
// nothing of that through here. The main window's player page implements
// it; tests use a small fake.
// No widget headers.
#include "core/json_io.h"
#include "core/watch_records.h"

#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvu {

class XtreamAPI;
struct ConnectionState;

// The browse state a stream is chosen from and the browse page it returns
// to: the current item, the series view's season and episode lists, the
// card list, the mode.
class PlaybackBrowse {
public:
    virtual ~PlaybackBrowse() = default;
    virtual ordered_json current_active_item() const = 0;
    virtual void set_current_active_item(const ordered_json& item) = 0;
    virtual bool series_view_active() const = 0;
    virtual QString active_season() const = 0;
    // The season whose episode cards the card list holds; differs from
    // active_season() after next/previous crossed into another season while
    // the player was shown (the dropdown follows at once, the cards do not).
    virtual QString card_list_season() const = 0;
    // The lists (season -> episodes) shared read-only, never copied; null: none.
    virtual std::shared_ptr<const ordered_json> current_episodes_data() const = 0;
    // The series whose lists current_episodes_data() holds; "" when unknown.
    virtual QString current_series_id() const = 0;
    virtual QString browse_mode() const = 0;
    // A series without its lists yet: its details are asked for, and the
    // season view opens its first season when they arrive.
    virtual void open_series_details(const ordered_json& series) = 0;
    virtual void build_season_dropdown() = 0;
    virtual void select_season(const QString& season_key) = 0;
    // The season of a neighbouring episode becomes the active one; the season
    // dropdown shows it without reloading the card list.
    virtual void set_active_season_quietly(const QString& season_key) = 0;
    // The open routing's return target for the next start, read and cleared:
    // home (true) or a library page key ("favorites", "history").
    struct PendingReturn {
        bool home = false;
        QString library;
    };
    virtual PendingReturn take_pending_return() = 0;
    // The browse mode's dispatcher (the home page, a library page, ...).
    virtual void switch_mode(const QString& key) = 0;
    // The card list exists; it repaints; the details pane shows |item| at once.
    virtual bool has_card_list() const = 0;
    virtual void repaint_card_list() = 0;
    virtual void update_hero_details(const ordered_json& item) = 0;
};

// The watch records and the history as the player reaches them (the window
// keeps the table and its lock).
class PlaybackRecords {
public:
    virtual ~PlaybackRecords() = default;
    // |item| enters the watch history as |mode| (the library pages follow);
    // nothing without a history store.
    virtual void add_to_history(const QString& mode, const ordered_json& item) = 0;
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
};

class PlaybackHost : public PlaybackBrowse, public PlaybackRecords {
public:
    ~PlaybackHost() override = default;

    // ---- services -------------------------------------------------------------------
    virtual const XtreamAPI* api() const = 0;

    // ---- pages ------------------------------------------------------------------
    virtual bool player_page_current() const = 0;
    // The player page becomes current; flyouts close, the window chrome is
    // hidden and the page takes the keyboard focus.
    virtual void show_player_page() = 0;
    // The arrow cursor, the browse page current, the window chrome re-applied.
    virtual void show_browse_page() = 0;
    // Full screen ends when it is on.
    virtual void leave_fullscreen() = 0;

    // ---- the video page -----------------------------------------------------------
    // The native window of the video frame (X11 window id); 0 when none.
    virtual quintptr video_window_id() = 0;
    // The area the picture is drawn in, in the aspect mode last published.
    virtual QSize video_page_size() const = 0;
    // The user holds the time line (the tick leaves it where it is dragged).
    virtual bool seek_bar_held() const = 0;

    // ---- questions and messages to the user ------------------------------------------
    // The modal question; true resumes at the point, false starts over.
    virtual bool ask_resume(const QString& time_text) = 0;
    // A play whose stream address cannot be built: the host says so where
    // the user is (never silence).
    virtual void show_unplayable() = 0;
    // Asks the panel how it stands, off the GUI thread, and gives the fresh
    // state to |done| on the GUI thread.
    virtual void check_connection(std::function<void(const ConnectionState&)> done) = 0;
    // The settings window on one of its pages (1 subtitles, 2 audio); modal.
    virtual void open_settings_page(int page) = 0;
    // An open-file dialog for a subtitle file with |caption|; "" when none
    // was chosen. Modal: the caller re-checks its objects afterwards.
    virtual QString pick_subtitle_file(const QString& caption) = 0;
};

}  // namespace orvu
