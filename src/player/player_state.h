#pragma once
// What the player knows, published for the widgets that show it: the
// stream's title, whether it plays, its rate, its time line (position,
// length and their texts), the live state, the picture's size for the
// resolution badge, the volume and mute state, the waiting and failure
// messages over the video, the episode buttons and the aspect mode; and the
// moments the bars act on (a start, a gesture of the user, the player left,
// a toast, the volume bubble).
//
// The playback controller owns it and is its only writer; the player page's
// widgets bind to its signals and render what they carry (as a media
// player's controller keeps apart from the widgets that watch it). Every
// set is published, also of the value it already holds: the seek bar and
// the volume bar are moved by the user too, and a set puts them back where
// the player stands. GUI thread only. No widget headers.
#include "player/episode_nav.h"

#include <QObject>
#include <QSize>
#include <QString>

namespace orvu {

class PlayerState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayerState)

public:
    explicit PlayerState(QObject* parent = nullptr) : QObject(parent) {}

    // ---- the header ------------------------------------------------------------
    const QString& title() const { return _title; }
    void set_title(const QString& title) {
        _title = title;
        Q_EMIT title_changed(_title);
    }

    // ---- play button and speed -----------------------------------------------------
    bool playing() const { return _playing; }
    void set_playing(bool playing) {
        _playing = playing;
        Q_EMIT playing_changed(_playing);
    }
    double rate() const { return _rate; }
    void set_rate(double rate) {
        _rate = rate;
        Q_EMIT rate_changed(_rate);
    }

    // ---- the start and the live state -----------------------------------------------
    // A stream starts with the controls of a live channel (episode buttons
    // hidden) or of a film or episode (the episode buttons follow); the
    // resolution badge is hidden until its picture is measured.
    bool live() const { return _live; }
    void begin_stream(bool live) {
        _live = live;
        _picture_size = QSize();
        Q_EMIT stream_began(_live);
    }
    // A live channel's time line: full and without length, its time labels
    // hidden and the live badge shown (every tick of a live stream).
    void show_live_timeline() {
        _live = true;
        _position = 1.0;
        _length_ms = 0;
        Q_EMIT live_timeline_shown();
    }

    // ---- the time line -------------------------------------------------------------------
    // Where the stream stands, 0..1.
    double position() const { return _position; }
    void set_position(double position) {
        _position = position;
        Q_EMIT position_changed(_position);
    }
    // The user moved the time line to |position| (the bar shows it already).
    void note_user_position(double position) { _position = position; }
    // The stream's length; 0 while it is not known (no length: the seek
    // bar's preview bubble goes).
    qint64 length_ms() const { return _length_ms; }
    void set_length_ms(qint64 ms) {
        _length_ms = ms;
        Q_EMIT length_changed(_length_ms);
    }
    const QString& time_text() const { return _time_text; }
    void set_time_text(const QString& text) {
        _time_text = text;
        Q_EMIT time_text_changed(_time_text);
    }
    const QString& length_text() const { return _length_text; }
    void set_length_text(const QString& text) {
        _length_text = text;
        Q_EMIT length_text_changed(_length_text);
    }

    // ---- the resolution badge -------------------------------------------------------------
    // The picture's size the badge names; empty while the badge is hidden.
    QSize picture_size() const { return _picture_size; }
    bool resolution_shown() const { return !_picture_size.isEmpty(); }
    void set_picture_size(const QSize& size) {
        _picture_size = size;
        Q_EMIT picture_size_changed(_picture_size);
    }

    // ---- volume ---------------------------------------------------------------------------------
    // The volume bar's value 0..1; below 0 while there is no bar.
    double volume() const { return _volume; }
    void set_volume(double volume) {
        _volume = volume;
        Q_EMIT volume_changed(_volume);
    }
    // The user moved the volume bar to |volume| (the bar shows it already).
    void note_user_volume(double volume) { _volume = volume; }
    // The player's mute state and the level an unmute returns to.
    bool muted() const { return _muted; }
    void set_muted(bool muted) {
        _muted = muted;
        Q_EMIT muted_changed(_muted);
    }
    int pre_mute_volume() const { return _pre_mute_volume; }
    void set_pre_mute_volume(int volume) { _pre_mute_volume = volume; }
    // The volume button's glyph: muted or not, at |level| (below 0: the
    // level it shows stays).
    void set_volume_button(bool muted, double level) { Q_EMIT volume_button_changed(muted, level); }
    // The volume bar's value bubble for a moment.
    void flash_volume() { Q_EMIT volume_flashed(); }

    // ---- over the video ------------------------------------------------------------------------
    // A stream that cannot be opened: the message that stays over the video
    // until it is cleared; "" when none.
    const QString& failure_text() const { return _failure_text; }
    void set_failure_text(const QString& text) {
        _failure_text = text;
        Q_EMIT failure_changed(_failure_text);
    }
    // The waiting state (a spinner with its text: buffering, reconnecting);
    // "" when none.
    const QString& waiting_text() const { return _waiting_text; }
    void set_waiting_text(const QString& text) {
        _waiting_text = text;
        Q_EMIT waiting_changed(_waiting_text);
    }
    // A short notice over the video.
    void toast(const QString& text) { Q_EMIT toasted(text); }

    // ---- episodes and the picture ----------------------------------------------------------------
    // The previous and next episode buttons: hidden, or shown with their
    // enabled state and tips.
    const EpisodeNavState& episode_nav() const { return _episode_nav; }
    void set_episode_nav(const EpisodeNavState& nav) {
        _episode_nav = nav;
        Q_EMIT episode_nav_changed(_episode_nav);
    }
    // The `player.aspect_ratio` mode the video page draws in.
    const QString& aspect_mode() const { return _aspect_mode; }
    void set_aspect_mode(const QString& mode) {
        _aspect_mode = mode;
        Q_EMIT aspect_mode_changed(_aspect_mode);
    }

    // ---- the bars -------------------------------------------------------------------------------
    // The user acted on the player (a seek, a step, play or pause): the bars wake.
    void wake_controls() { Q_EMIT controls_woken(); }
    // The player is left: the full-screen button back to its "fullscreen"
    // icon and tip, the bars and the seek preview hidden.
    void leave() { Q_EMIT left(); }

Q_SIGNALS:
    void title_changed(const QString& title);
    void playing_changed(bool playing);
    void rate_changed(double rate);
    // Both bars at full opacity, placed, shown and raised, with the controls
    // of |live|.
    void stream_began(bool live);
    void live_timeline_shown();
    void position_changed(double position);
    void length_changed(qint64 ms);
    void time_text_changed(const QString& text);
    void length_text_changed(const QString& text);
    void picture_size_changed(const QSize& size);
    void volume_changed(double volume);
    void muted_changed(bool muted);
    void volume_button_changed(bool muted, double level);
    void volume_flashed();
    void failure_changed(const QString& text);
    void waiting_changed(const QString& text);
    void toasted(const QString& text);
    void episode_nav_changed(const EpisodeNavState& nav);
    void aspect_mode_changed(const QString& mode);
    void controls_woken();
    void left();

private:
    QString _title;
    bool _playing = false;
    double _rate = 1.0;
    bool _live = false;
    double _position = 0.0;
    qint64 _length_ms = 0;
    QString _time_text;
    QString _length_text;
    QSize _picture_size;
    double _volume = -1.0;
    bool _muted = false;
    int _pre_mute_volume = 80;
    QString _failure_text;
    QString _waiting_text;
    EpisodeNavState _episode_nav;
    QString _aspect_mode;
};

}  // namespace orvu
