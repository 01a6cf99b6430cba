/*
 * Builds the track menus and carries out what their entries do on the current stream. Each menu
 * call takes a snapshot of engine and settings, and a later click leads to one of the underscore
 * methods, which asks for the engine again and reports through a toast. Work that must wait, such
 * as finding an external file's track, retrying the automatic choice or switching a restyled track
 * back on, runs on timers that compare stream serials so that it does not reach a newer stream.
 * _last_selected_spu links the user's choice with the restyle's restore step.
 */
#include "player/track_actions.h"

#include "core/i18n.h"
#include "player/playback_controller.h"
#include "player/playback_steps.h"
#include "player/subtitle_restyle.h"
#include "player/track_choice.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <cmath>

namespace orvu {

namespace {

const QString kMuted = QStringLiteral("#94a3b8");
const QString kSoft = QStringLiteral("#cbd5e1");
const QString kBright = QStringLiteral("#f1f5f9");

// Id -1 stands for subtitles off and is dropped, so an empty result means the stream has no real
// track even if the engine lists that entry.
QList<int> ids_of(const QList<TrackDescription>& tracks) {
    QList<int> ids;
    for (const TrackDescription& t : tracks)
        if (t.id != -1) ids << t.id;
    return ids;
}

}  // namespace

TrackActions::TrackActions(PlaybackController& controller) : QObject(&controller), _pc(controller) {}

// May be null; callers test it each time and do not keep it across a timer or a dialog.
PlaybackEngine* TrackActions::engine() const { return _pc.engine(); }

void TrackActions::toast(const QString& text) { _pc.player_state()->toast(text); }

// ---- menus -------------------------------------------------------------------------------------

MenuEntries TrackActions::subtitle_menu() {
    MenuEntries menu;
    PlaybackEngine* e = engine();
    const QList<TrackDescription> tracks = e ? e->spu_tracks() : QList<TrackDescription>();
    // Without an engine the track is taken as -1, so the menu still opens with the off entry
    // ticked.
    const int current = e ? e->current_spu() : -1;
    menu.push_back(MenuEntry::action(QString::fromUtf8("Altyazıyı Kapat"), QStringLiteral("off"), kMuted,
                                     [this] { _set_spu_track(-1); }, current == -1));
    if (!ids_of(tracks).isEmpty()) {
        menu.push_back(MenuEntry::separator());
        for (const TrackDescription& track : tracks) {
            if (track.id == -1) continue;
            const int id = track.id;
            const QString name = track.name;
            menu.push_back(MenuEntry::action(name, QStringLiteral("track"), kSoft,
                                             [this, id, name] { _set_spu_track(id, name); }, id == current));
        }
    }
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::action(t(QStringLiteral("player_sub_external")), QStringLiteral("external"), kBright,
                                     [this] { _open_external_subtitle_dialog(); }));

    MenuEntries delays;
    for (const StepEntry& step : subtitle_delay_steps()) {
        const int change = step.change_ms;
        delays.push_back(MenuEntry::action(step.label, QString(), QString(), [this, change] {
            _adjust_subtitle_delay(change);
        }));
    }
    menu.push_back(MenuEntry::submenu(t(QStringLiteral("player_sub_delay")), QStringLiteral("delay"), std::move(delays)));

    const int size_now = settings().get_int(QStringLiteral("subtitles.font_size"), 24);
    MenuEntries sizes;
    for (const auto& [px, label] : subtitle_quick_sizes()) {
        // A structured binding cannot be captured by a lambda before C++20, hence the named copy;
        // the colour and aspect loops do the same.
        const int size = px;
        // A size set elsewhere, say 20, equals none of the quick sizes and leaves them all
        // unticked.
        sizes.push_back(MenuEntry::action(label, QStringLiteral("size"), kMuted,
                                          [this, size] { _set_subtitle_size_quick(size); }, size == size_now));
    }
    menu.push_back(MenuEntry::submenu(t(QStringLiteral("player_sub_size")), QStringLiteral("size"), std::move(sizes)));

    const QString color_now = settings().get_string(QStringLiteral("subtitles.color"), QStringLiteral("#ffffff")).toLower();
    MenuEntries colors;
    for (const auto& [value, label] : subtitle_quick_colors()) {
        const QString v = value;
        const QString l = label;
        colors.push_back(MenuEntry::action(l, QStringLiteral("color"), v,
                                           [this, v, l] { _set_subtitle_color_quick(v, l); }, v == color_now));
    }
    menu.push_back(MenuEntry::submenu(QString::fromUtf8("Altyazı Rengi"), QStringLiteral("color"), std::move(colors)));

    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::action(t(QStringLiteral("settings_tab_subtitles")) + QStringLiteral("..."),
                                     QStringLiteral("gear"), kSoft, [this] { _pc.host().open_settings_page(1); }));
    return menu;
}

MenuEntries TrackActions::audio_menu() {
    MenuEntries menu;
    PlaybackEngine* e = engine();
    const QList<TrackDescription> tracks = e ? e->audio_tracks() : QList<TrackDescription>();
    const int current = e ? e->current_audio_track() : -1;
    // Becomes true at the first track with a real id; a list holding just the -1 entry still gets
    // the inert line.
    bool any = false;
    for (const TrackDescription& track : tracks) {
        if (track.id == -1) continue;
        any = true;
        const int id = track.id;
        menu.push_back(MenuEntry::action(track.name, QStringLiteral("audio"), kSoft, [this, id] { _set_audio_track(id); },
                                         id == current));
    }
    if (!any) menu.push_back(MenuEntry::inert(QString::fromUtf8("Ses Dili Bulunamadı")));
    menu.push_back(MenuEntry::separator());
    MenuEntries delays;
    for (const StepEntry& step : audio_delay_steps()) {
        const int change = step.change_ms;
        delays.push_back(MenuEntry::action(step.label, QString(), QString(), [this, change] {
            _adjust_audio_delay(change);
        }));
    }
    menu.push_back(MenuEntry::submenu(t(QStringLiteral("player_audio_delay")), QStringLiteral("delay"), std::move(delays)));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::action(t(QStringLiteral("settings_tab_audio")) + QStringLiteral("..."),
                                     QStringLiteral("gear"), kSoft, [this] { _pc.host().open_settings_page(2); }));
    return menu;
}

MenuEntries TrackActions::aspect_menu() {
    MenuEntries menu;
    const QString now = settings().get_string(QStringLiteral("player.aspect_ratio"), QStringLiteral("default"));
    for (const auto& [key, label] : aspect_entries()) {
        const QString k = key;
        const QString l = label;
        menu.push_back(MenuEntry::action(l, QStringLiteral("aspect"), kMuted, [this, k, l] { _set_aspect_ratio(k, l); },
                                         k == now));
    }
    return menu;
}

MenuEntries TrackActions::speed_menu() {
    if (_pc.is_live()) {
        toast(QString::fromUtf8("Canlı yayınlarda oynatma hızı değiştirilemez"));
        return {};
    }
    MenuEntries menu;
    PlaybackEngine* e = engine();
    const double now = e ? e->rate() : 1.0;
    for (double rate : speed_entries()) {
        // The rate is compared with a tolerance because it goes to the engine as a float. The
        // entries lie at least 0.25 apart, so 0.05 can tick one at most; a rate of 1.1 ticks none.
        menu.push_back(MenuEntry::action(speed_entry_label(rate), QStringLiteral("speed"), kMuted,
                                         [this, rate] { _set_playback_speed(rate); }, std::fabs(rate - now) <= 0.05));
    }
    return menu;
}

// ---- subtitles -------------------------------------------------------------------------------------

void TrackActions::_set_spu_track(int track_id, const QString& name) {
    // Stored before the engine is asked, and read by _restore_current_spu() when its timer fires.
    // A track picked during a restyle's short wait is therefore the one brought back, and picking
    // -1 then keeps subtitles off.
    _last_selected_spu = track_id;
    PlaybackEngine* e = engine();
    // The preference is saved only when the engine accepts the change.
    if (e && e->set_spu(track_id)) settings().set(QStringLiteral("subtitles.enabled"), track_id != -1);
    if (track_id == -1)
        toast(QString::fromUtf8("Altyazı Kapatıldı"));
    else if (!name.isEmpty())
        toast(QString::fromUtf8("Altyazı: ") + name);
    else
        toast(QString::fromUtf8("Altyazı Parçası Değiştirildi"));
}

void TrackActions::_open_external_subtitle_dialog() {
    // This object can be destroyed while the dialog is open; the guard then turns null and must be
    // tested before any member is touched.
    QPointer<TrackActions> self(this);
    const QString path = _pc.host().pick_subtitle_file(t(QStringLiteral("player_sub_external")));
    if (!self || path.isEmpty()) return;  // the file dialog ran an event loop
    load_external_subtitle(path);
}

bool TrackActions::load_external_subtitle(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) return false;
    PlaybackEngine* e = engine();
    if (!e) return false;
    // The ids must be taken before the file is added, or its own track could count as already
    // known and never be announced.
    const QList<int> before = ids_of(e->spu_tracks());
    // The slave call takes a URI, so a name like "a b.srt" is passed as "a%20b.srt" behind the
    // file scheme; the fallback below takes the plain path.
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    bool accepted = e->add_subtitle_slave(uri);
    if (!accepted) accepted = e->set_subtitle_file(info.absoluteFilePath());
    if (!accepted) return true;
    // Both calls only queue the file: it counts as loaded once its track shows.
    _watch_for_new_track(before, info.fileName(), _pc.stream_serial(), 0);
    return true;
}

void TrackActions::_watch_for_new_track(QList<int> before, const QString& file_name, quint64 serial, int waited_ms) {
    if (serial != _pc.stream_serial()) return;
    PlaybackEngine* e = engine();
    if (!e) return;
    // The look comes before the time test, so a track that shows up during the last wait is still
    // announced. With the default timings the looks fall at 0, 100 and so on up to 4000 ms, 41 in
    // all, and then the watch ends without a message.
    for (int id : ids_of(e->spu_tracks())) {
        if (!before.contains(id)) {
            toast(t(QStringLiteral("osd_sub_loaded"), {{QStringLiteral("name"), file_name}}));
            Q_EMIT external_subtitle_loaded(file_name);
            return;
        }
    }
    if (waited_ms >= _timings.slave_wait_ms) return;
    // Passing this as the context drops the pending call if the object is destroyed first.
    QTimer::singleShot(_timings.slave_poll_ms, this, [this, before, file_name, serial, waited_ms] {
        _watch_for_new_track(before, file_name, serial, waited_ms + _timings.slave_poll_ms);
    });
}

void TrackActions::_adjust_subtitle_delay(int change_ms) {
    PlaybackEngine* e = engine();
    if (!e) return;
    // The step is added to what the engine reports now, so clicks add up: two of +200 ms from zero
    // give 400000 microseconds.
    const qint64 value = stepped_delay_us(e->spu_delay(), change_ms);
    e->set_spu_delay(value);
    toast(t(QStringLiteral("osd_sub_delay"), {{QStringLiteral("val"), delay_text_ms(value)}}));
}

void TrackActions::_adjust_audio_delay(int change_ms) {
    PlaybackEngine* e = engine();
    if (!e) return;
    const qint64 value = stepped_delay_us(e->audio_delay(), change_ms);
    e->set_audio_delay(value);
    toast(t(QStringLiteral("osd_audio_delay"), {{QStringLiteral("val"), delay_text_ms(value)}}));
}

void TrackActions::_set_subtitle_size_quick(int size) {
    settings().set(QStringLiteral("subtitles.font_size"), size);
    toast(QString::fromUtf8("Altyazı Boyutu: ") + QString::number(size) + QStringLiteral("px"));
    // Comes after the setting is stored, because the restyle reads size and colour back from the
    // settings.
    apply_subtitle_styles_live();
}

void TrackActions::_set_subtitle_color_quick(const QString& value, const QString& label) {
    settings().set(QStringLiteral("subtitles.color"), value.toStdString());
    toast(QString::fromUtf8("Altyazı Rengi: ") + label);
    apply_subtitle_styles_live();
}

void TrackActions::_auto_select_subtitle_track(const QString& language, int retries) {
    PlaybackEngine* e = engine();
    if (!e) return;
    const QString lang = language.trimmed().toLower();
    if (lang == QLatin1String("off")) {
        // Goes to the engine directly: neither the saved preference nor _last_selected_spu changes
        // on an automatic choice.
        e->set_spu(-1);
        return;
    }
    const QList<TrackDescription> tracks = e->spu_tracks();
    if (ids_of(tracks).isEmpty()) {
        // Tracks can appear some time after playback starts. With 4 retries at 500 ms there are up
        // to five looks over about two seconds; the chain stops early when the stream is not
        // playing at that moment or its serial has changed.
        if (retries > 0 && e->is_playing()) {
            const quint64 serial = _pc.stream_serial();
            QTimer::singleShot(_timings.subtitle_retry_ms, this, [this, language, retries, serial] {
                if (serial == _pc.stream_serial()) _auto_select_subtitle_track(language, retries - 1);
            });
        }
        return;
    }
    // Without a match the engine keeps whatever track it has.
    if (const std::optional<int> chosen = choose_subtitle_track(tracks, lang)) e->set_spu(*chosen);
}

// ---- live restyle -------------------------------------------------------------------------------------

void TrackActions::apply_subtitle_styles_live() {
    PlaybackEngine* e = engine();
    if (!e) return;
    e->apply_subtitle_style(subtitle_style_variables(settings()));
    const int shown = e->current_spu();
    // With no track shown the new values are written but there is nothing to switch off and on. A
    // repeat inside the wait that already sees -1 also ends here and leaves the running timer to
    // restore the track.
    if (shown == -1) return;
    // Saved before the switch-off, since this is the id the timer will bring back.
    _last_selected_spu = shown;
    _restore_serial = _pc.stream_serial();
    e->set_spu(-1);
    if (!_sub_restore_timer) {
        _sub_restore_timer = new QTimer(this);
        _sub_restore_timer->setSingleShot(true);
        connect(_sub_restore_timer, &QTimer::timeout, this, &TrackActions::_restore_current_spu);
    }
    // One timer serves every call, so restarting it merges a quick series into a single restore
    // after the last.
    _sub_restore_timer->stop();
    _sub_restore_timer->start(_timings.restore_spu_ms);
}

void TrackActions::_restore_current_spu() {
    PlaybackEngine* e = engine();
    if (!e || _last_selected_spu == -1) return;
    if (_restore_serial != _pc.stream_serial()) return;  // the track belongs to a stream that has gone
    // In any other state the track is not switched back on.
    if (e->is_playing() || e->state() == EngineState::Paused) e->set_spu(_last_selected_spu);
}

// ---- audio, aspect, speed ------------------------------------------------------------------------------

void TrackActions::_set_audio_track(int track_id) {
    if (PlaybackEngine* e = engine()) e->set_audio_track(track_id);
    toast(QString::fromUtf8("Ses Parçası Seçildi"));
}

void TrackActions::_set_aspect_ratio(const QString& key, const QString& label) {
    // Stored first, because apply_aspect_ratio() is given no value.
    settings().set(QStringLiteral("player.aspect_ratio"), key.toStdString());
    _pc.apply_aspect_ratio();
    toast(t(QStringLiteral("osd_aspect_ratio"), {{QStringLiteral("val"), label}}));
}

void TrackActions::_set_playback_speed(double rate) {
    // Tested here as well as in the menu, because set_playback_speed() reaches this method without
    // going through the menu.
    if (_pc.is_live()) {
        toast(QString::fromUtf8("Canlı yayınlarda oynatma hızı değiştirilemez"));
        return;
    }
    if (PlaybackEngine* e = engine()) e->set_rate(static_cast<float>(rate));
    settings().set(QStringLiteral("player.playback_speed"), rate);
    _pc.player_state()->set_rate(rate);
    toast(t(QStringLiteral("osd_speed"), {{QStringLiteral("val"), speed_osd_value(rate)}}));
}

}  // namespace orvu
