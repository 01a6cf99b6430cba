#pragma once
// The track menus' operations on the running stream: subtitle and audio
// tracks, delays, external subtitle files, quick subtitle size and colour,
// aspect ratio and speed; the automatic subtitle choice by language; and the
// live restyle of the shown subtitles. It works through the playback
// controller's engine and host, so it runs on the fake engine too. The menus
// themselves are built as MenuEntry lists. GUI thread only; no widget headers.
#include "player/engine.h"
#include "player/track_menu_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

namespace orvu {

class PlaybackController;

class TrackActions final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrackActions)

public:
    struct Timings {
        int subtitle_retry_ms = 500;   // the automatic choice looks again this often
        int restore_spu_ms = 35;       // the restyle's off/on toggle
        int slave_poll_ms = 100;       // an external subtitle file: how often to look for its track
        int slave_wait_ms = 4000;      // ... and for how long
    };

    explicit TrackActions(PlaybackController& controller);

    void set_timings(const Timings& timings) { _timings = timings; }

    // ---- menus -----------------------------------------------------------------------
    MenuEntries subtitle_menu();
    MenuEntries audio_menu();
    MenuEntries aspect_menu();
    // Empty for a live item (the toast says why).
    MenuEntries speed_menu();

    // ---- operations ------------------------------------------------------------------
    // Subtitle track by id (-1 switches subtitles off); |name| is shown in the toast.
    void set_spu_track(int track_id, const QString& name = QString()) { _set_spu_track(track_id, name); }
    // Asks the host for a file, then load_external_subtitle.
    void open_external_subtitle_dialog() { _open_external_subtitle_dialog(); }
    // Adds the file to the playing stream; the toast comes once the engine
    // shows a new subtitle track. False when the file does not exist.
    bool load_external_subtitle(const QString& path);
    void set_subtitle_size_quick(int size) { _set_subtitle_size_quick(size); }
    void set_subtitle_color_quick(const QString& value, const QString& label) { _set_subtitle_color_quick(value, label); }
    void set_playback_speed(double rate) { _set_playback_speed(rate); }
    // The subtitle track of |language|, looking again while the stream has no tracks yet.
    void auto_select_subtitle_track(const QString& language, int retries = 4) {
        _auto_select_subtitle_track(language, retries);
    }
    void apply_subtitle_styles_live();
    // The subtitle track last chosen (-1: none).
    int last_selected_spu() const { return _last_selected_spu; }

Q_SIGNALS:
    // An external subtitle file's track appeared.
    void external_subtitle_loaded(const QString& file_name);

private:
    // ---- the operations' own work (names as the window's) ----
    void _set_spu_track(int track_id, const QString& name = QString());
    void _open_external_subtitle_dialog();
    void _adjust_subtitle_delay(int change_ms);
    void _adjust_audio_delay(int change_ms);
    void _set_subtitle_size_quick(int size);
    void _set_subtitle_color_quick(const QString& value, const QString& label);
    void _set_audio_track(int track_id);
    void _set_aspect_ratio(const QString& key, const QString& label);
    void _set_playback_speed(double rate);
    void _auto_select_subtitle_track(const QString& language, int retries = 4);
    void _restore_current_spu();

    int _last_selected_spu = -1;
    QTimer* _sub_restore_timer = nullptr;  // made on first use

    PlaybackEngine* engine() const;
    void toast(const QString& text);
    void _watch_for_new_track(QList<int> before, const QString& file_name, quint64 serial, int waited_ms);

    PlaybackController& _pc;
    Timings _timings;
    quint64 _restore_serial = 0;  // the stream whose track the restyle switched off
};

}  // namespace orvu
