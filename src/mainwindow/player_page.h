#pragma once
// The player page of the main window: the libVLC engine and the playback
// controller that drives it, the video page with its toast, the header and
// control bars over it (their wiring, fading and full screen), the track
// menus and the subtitle calls of the settings window, and the player's keys
// and double clicks that the window's event filter hands over. It is the
// controller's and the video page's host (player_page_host.h); what it needs
// of the window around it it asks through its Shell.
//
// The implementation is split by role:
//   player_page.cpp         the engine, the page and its bars, the entry points to the controller
//   player_page_host.cpp    the page as the controller's and the video page's host
//   player_page_view.cpp    the bars bound to the controller's state
//   player_page_keys.cpp    the player's keys, double clicks and full screen
//   player_page_tracks.cpp  the track menus and the subtitle calls
#include "core/json_io.h"
#include "player/playback_host.h"
#include "player/control_bar.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QEvent;
class QKeyEvent;
class QPropertyAnimation;
class QTimer;
class QWidget;

struct libvlc_instance_t;
struct libvlc_media_player_t;

namespace orvu {

class BackgroundTask;
class ControlsAutoHide;
class FullscreenSwitch;
class PlaybackController;
class PlayerOsdToast;
class PlayerState;
class VideoPlayerContainer;
class VlcEngine;
class XtreamAPI;

class PlayerPage final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayerPage)

public:
    struct Parts {
        std::shared_ptr<XtreamAPI> api;
        // The main window: the bars are its tool windows, it goes full screen,
        // its keys are the player's while it has the keyboard.
        QWidget* window = nullptr;
    };
    // What the player asks of the window around it, in four narrow parts;
    // none hands over another part of the window or its widgets. The window
    // builds its parts after the player; the player asks once they exist.
    //
    // What plays comes from: the browse page's current item, the series
    // view's season and episode lists (as the controller asks for them).
    class Browse : public PlaybackBrowse {
    public:
        // A message in the details pane (the browse page's own place).
        virtual void show_browse_message(const QString& title, const QString& text) = 0;
        // The episode lists (season -> episodes) of |series| in its details
        // answer |reply|.
        virtual std::shared_ptr<const ordered_json> episode_lists_of(const ordered_json& reply,
                                                                     const ordered_json& series) = 0;
    };
    // The watch records and the history, as the controller asks for them.
    using Records = PlaybackRecords;
    // The window's text boxes whose Esc the player's keys serve.
    enum class TextBox { CategorySearch, CategoryFilter, GlobalSearch };
    class TextBoxes {
    public:
        virtual ~TextBoxes() = default;
        // |box| exists and is |target| (the receiver of a key: it has the keyboard).
        virtual bool text_box_is(TextBox box, const QObject* target) const = 0;
        // |box| emptied and the keyboard taken from it.
        virtual void clear_text_box(TextBox box) = 0;
    };
    // The page to show, the window's questions and its task runner.
    class Window {
    public:
        virtual ~Window() = default;
        // The page stack shows the player page.
        virtual bool player_page_current() const = 0;
        // |page| (the player's own) becomes the stack's current page, popovers
        // closed and the chrome (top bar, sidebar, category panel) following.
        virtual void show_stack_page(QWidget* page) = 0;
        // The same with the browse page.
        virtual void show_browse_page() = 0;
        virtual void open_settings(int page) = 0;
        // The modal resume question; true resumes.
        virtual bool ask_resume(const QString& time_text) = 0;
        // Runs |task| on the window's task runner.
        virtual void start_task(BackgroundTask* task) = 0;
        // The connection badge follows the client's state.
        virtual void sync_network_status() = 0;
    };
    class Shell : public Browse, public Records, public TextBoxes, public Window {};

    // Starts libVLC with the settings' arguments (and the test seam's), sets
    // the saved volume and mute state, makes the controller. Throws when
    // libVLC cannot be started.
    PlayerPage(Parts parts, Shell& shell, QObject* parent = nullptr);
    ~PlayerPage() override;

    // Test seams: extra engine arguments (e.g. a quiet audio output) appended
    // to those of the settings; what the connection check runs on the pool
    // instead of the client's connection test.
    static void set_extra_vlc_args_for_tests(const QStringList& args);
    void set_connection_test_for_tests(std::function<void(XtreamAPI&)> test) { _connection_test = std::move(test); }
    // The engine arguments passed to libVLC.
    QStringList vlc_args_used() const { return _vlc_args_used; }

    // Builds the video page (a page of |stack|) and the two bars; returns the page.
    QWidget* build_page(QWidget* stack);

    // ---- the page's parts ---------------------------------------------------
    VideoPlayerContainer* video_page() const { return _video_page; }
    QWidget* video_frame() const { return _video_frame; }
    PlayerOsdToast* osd_toast() const { return _osd_toast; }
    const PlayerHeaderWidgets& header() const { return _header; }
    const PlayerControlWidgets& controls() const { return _controls; }
    QPropertyAnimation* header_anim() const { return _header_anim; }
    QPropertyAnimation* fade_anim() const { return _fade_anim; }
    PlaybackController* controller() const { return _playback; }
    // The controller's host (this page's own).
    PlaybackHost* host() const;
    const std::shared_ptr<VlcEngine>& engine() const { return _vlc_engine; }
    libvlc_instance_t* vlc_instance() const { return _vlc_instance; }
    libvlc_media_player_t* media_player() const { return _media_player; }
    ControlsAutoHide* autohide() const { return _autohide; }
    FullscreenSwitch* fullscreen_switch() const { return _fullscreen.get(); }
    QTimer* seek_timer() const { return _seek_timer; }
    QTimer* mouse_poll_timer() const { return _mouse_poll_timer; }
    // What the player shows (the controller's state the bars bind to).
    PlayerState* player_state() const;
    bool is_muted() const;
    int pre_mute_volume() const;

    // ---- the controller's entry points ---------------------------------------
    void play_current_item();
    void start_playback(const QString& url, const QString& title);
    // Stops the stream (its watch record saved); without a controller the
    // watch records are saved alone.
    void stop_playback();
    void exit_player_to_browse();
    void toggle_play();
    void restart_playback();
    void seek_bar_moved(double ratio);
    void seek_bar_changed(double ratio);
    void seek_relative(qint64 delta_ms);
    void volume_bar_changed(double ratio);
    void toggle_mute();
    void volume_step(int step);
    void update_player_episode_nav();
    // Episode navigation; true when an episode was started.
    bool play_next_episode();
    bool play_prev_episode();
    // The playing episode's series answered: its lists reach the player.
    void offer_episodes_to_player(const QString& series_id, const ordered_json& reply);
    bool stream_loaded() const;
    // A toast over the video.
    void show_toast(const QString& text);

    // ---- full screen (player_page_keys.cpp) ------------------------------------
    void toggle_fullscreen();
    void exit_fullscreen();
    bool is_fullscreen() const;

    // ---- auto-hide of the bars ---------------------------------------------------
    void wake_player_controls();

    // ---- track menus and subtitles (player_page_tracks.cpp; the operations
    // are the playback controller's TrackActions) ----
    void show_subtitle_menu();
    void show_audio_track_menu();
    void show_aspect_ratio_menu();
    void show_playback_speed_menu();
    // Subtitle track by id (-1 switches subtitles off and writes
    // `subtitles.enabled` false); |name| is shown in the toast.
    void set_spu_track(int track_id, const QString& name = QString());
    // The subtitle track of |language| on the playing stream, looking again
    // every 500 ms while it has no tracks yet.
    void auto_select_subtitle_track(const QString& language, int retries = 4);
    // Subtitle size, colour and outline from the settings now, on the playing
    // stream at once (the shown track is switched off and on again 35 ms
    // later). Call it after changing `subtitles.font_size`, `subtitles.color`
    // or `subtitles.outline`; nothing happens without an engine.
    void apply_subtitle_styles_live();
    // An engine exists for the settings window's live calls.
    bool has_media_player() const;

    // ---- the window's events -----------------------------------------------------
    // The application-wide key filter's player keys: true when the key was taken.
    bool filter_key(QObject* receiver, QKeyEvent* event);
    // The keys that reach the window's own key handler: true when taken.
    bool handle_window_key(QKeyEvent* event);
    // A left double click on the player page toggles full screen: true when taken.
    bool route_double_click(QObject* watched, QEvent* event);
    // The window moved or was resized: the bars follow while the page shows.
    void sync_overlays_if_shown();
    // The window was minimised or lost activation (|away|), or came back.
    void window_state_changed(bool away);
    // The control bar's tips after a language change.
    void retranslate();

    // ---- closing ------------------------------------------------------------------
    // The volume and mute state go to the settings (written in the background).
    void apply_volume_at_close();
    // The tick and the pointer poll stop.
    void stop_timers();
    // Silences, stops and releases the libVLC player, then releases the instance.
    void release_engine();

private:
    // A play whose address cannot be built: a toast over the video, or the
    // details pane's message on the browse page.
    void say_unplayable();
    class StreamHost;

    void _init_engine();
    // The bars follow the controller's state (player_page_view.cpp).
    void _bind_player_state();
    QWidget* _build_player_controls();
    bool _run_player_key(int action);
    // A modal dialog, a pop-up menu or the film pop-up holds the keyboard.
    static bool _modal_open();
    // The window or one of the player's bars over it.
    bool _is_player_window(const QWidget* window) const;

    Parts _parts;
    Shell& _shell;
    std::function<void(XtreamAPI&)> _connection_test;

    libvlc_instance_t* _vlc_instance = nullptr;
    libvlc_media_player_t* _media_player = nullptr;
    // The engine the two pointers above belong to, and the playback controller
    // that drives it (stream start, tick, pause, restart, stop, return page);
    // the player's own state (current address, return targets, seek lock)
    // lives there.
    std::shared_ptr<VlcEngine> _vlc_engine;
    std::unique_ptr<StreamHost> _playback_host;
    PlaybackController* _playback = nullptr;
    QStringList _vlc_args_used;

    QTimer* _seek_timer = nullptr;        // the controller's 500 ms tick
    QTimer* _mouse_poll_timer = nullptr;  // the controller's 100 ms pointer poll
    // The bars' fading (pointer poll, wake, fade-out; holds _is_controls_visible
    // and the last pointer activity) and the full-screen switch (holds
    // _fullscreen_active and _was_maximized_before_fs).
    ControlsAutoHide* _autohide = nullptr;
    std::unique_ptr<FullscreenSwitch> _fullscreen;

    VideoPlayerContainer* _video_page = nullptr;
    QWidget* _video_frame = nullptr;
    PlayerOsdToast* _osd_toast = nullptr;
    PlayerHeaderWidgets _header;
    PlayerControlWidgets _controls;
    QPropertyAnimation* _header_anim = nullptr;
    QPropertyAnimation* _fade_anim = nullptr;
};

}  // namespace orvu
