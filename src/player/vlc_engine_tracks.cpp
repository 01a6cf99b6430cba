// VlcEngine: subtitle and audio tracks, delays, external subtitle files and
// the live subtitle style (kept apart from the transport calls). Setters go
// through _call(); while the worker is busy with a transport call the
// readers answer for the latest request (no track lists: they belong to a
// stream that is not there yet).
#include "player/subtitle_restyle.h"
#include "player/vlc_engine.h"

#include <QByteArray>
#include <QTextCodec>
#include <vlc/vlc.h>

namespace orvu {

namespace {

// Track lists longer than this are cut (a hostile file can declare many).
constexpr int kMaxTracks = 256;

// Track names are UTF-8; bytes that do not decode are dropped.
QString track_name(const char* raw) {
    if (!raw) return {};
    // Only the first 1024 bytes are decoded. A multi-byte character split by that cut stays in the
    // converter state below as an unfinished sequence and adds nothing to the text.
    const QByteArray bytes = QByteArray(raw).left(1024);
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    if (!utf8) return QString::fromUtf8(bytes);
    // Undecodable bytes become U+0000 here instead of the usual replacement character, so the
    // remove() below can find them: the bytes 41 FF 42 end up as "AB". The name itself has no zero
    // character to lose, since the copy of |raw| ended at its first zero byte.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader | QTextCodec::ConvertInvalidToNull);
    QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    text.remove(QChar(QChar::Null));
    return text;
}

// Takes ownership of |list|, which may be null (an empty result).
QList<TrackDescription> tracks_of(libvlc_track_description_t* list) {
    QList<TrackDescription> out;
    for (libvlc_track_description_t* d = list; d && out.size() < kMaxTracks; d = d->p_next)
        out.push_back({d->i_id, track_name(d->psz_name)});
    // Frees the whole chain from its head, including entries past the cut: of 300 tracks 256 are
    // copied and all 300 released. The names were copied above, so nothing returned points into
    // it.
    if (list) libvlc_track_description_list_release(list);
    return out;
}

}  // namespace

QList<TrackDescription> VlcEngine::spu_tracks() const {
    if (!_player || _busy()) return {};
    return tracks_of(libvlc_video_get_spu_description(_player));
}

int VlcEngine::current_spu() const {
    if (!_player) return -1;
    // libVLC would still answer for the stream being replaced.
    if (_busy()) return _requested.spu;
    return libvlc_video_get_spu(_player);
}

bool VlcEngine::set_spu(int track_id) {
    if (!_player) return false;
    // Noted before the queue is looked at, so current_spu() has an answer if a transport call
    // makes the queue busy later.
    _requested.spu = track_id;
    // Idle, the result is libVLC's own; queued, true only means that the request was accepted, as
    // its outcome comes after the return.
    if (!_busy()) return libvlc_video_set_spu(_player, track_id) == 0;
    _call([track_id](libvlc_media_player_t* p) { libvlc_video_set_spu(p, track_id); }, true);
    return true;
}

QList<TrackDescription> VlcEngine::audio_tracks() const {
    if (!_player || _busy()) return {};
    return tracks_of(libvlc_audio_get_track_description(_player));
}

int VlcEngine::current_audio_track() const {
    if (!_player) return -1;
    if (_busy()) return _requested.audio_track;
    return libvlc_audio_get_track(_player);
}

bool VlcEngine::set_audio_track(int track_id) {
    if (!_player) return false;
    _requested.audio_track = track_id;
    if (!_busy()) return libvlc_audio_set_track(_player, track_id) == 0;
    _call([track_id](libvlc_media_player_t* p) { libvlc_audio_set_track(p, track_id); }, true);
    return true;
}

qint64 VlcEngine::spu_delay() const {
    if (!_player) return 0;
    if (_busy()) return _requested.spu_delay_us;
    return static_cast<qint64>(libvlc_video_get_spu_delay(_player));
}

qint64 VlcEngine::audio_delay() const {
    if (!_player) return 0;
    if (_busy()) return _requested.audio_delay_us;
    return static_cast<qint64>(libvlc_audio_get_delay(_player));
}

void VlcEngine::set_spu_delay(qint64 us) {
    // Microseconds, as libVLC takes them: 1.5 seconds is 1500000.
    _requested.spu_delay_us = us;
    _call([us](libvlc_media_player_t* p) { libvlc_video_set_spu_delay(p, static_cast<int64_t>(us)); }, true);
}

void VlcEngine::set_audio_delay(qint64 us) {
    _requested.audio_delay_us = us;
    _call([us](libvlc_media_player_t* p) { libvlc_audio_set_delay(p, static_cast<int64_t>(us)); }, true);
}

bool VlcEngine::add_subtitle_slave(const QString& uri) {
    if (!_player || uri.isEmpty()) return false;
    const QByteArray u = uri.toUtf8();
    // The last argument selects the new subtitle track once it is loaded. Zero means success here.
    if (!_busy())
        return libvlc_media_player_add_slave(_player, libvlc_media_slave_type_subtitle, u.constData(), true) == 0;
    // The command holds its own copy of the bytes, as it may run on the worker after this call has
    // returned.
    _call([u](libvlc_media_player_t* p) { libvlc_media_player_add_slave(p, libvlc_media_slave_type_subtitle, u.constData(), true); },
          true);
    return true;
}

bool VlcEngine::set_subtitle_file(const QString& path) {
    if (!_player || path.isEmpty()) return false;
    const QByteArray file = path.toUtf8();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Takes a plain path, not a URI as add_subtitle_slave() does, and its result reads the other
    // way round: nonzero is success.
    if (!_busy()) return libvlc_video_set_subtitle_file(_player, file.constData()) != 0;
    _call([file](libvlc_media_player_t* p) { libvlc_video_set_subtitle_file(p, file.constData()); }, true);
#pragma GCC diagnostic pop
    return true;
}

bool VlcEngine::apply_subtitle_style(const std::vector<SubtitleStyleVariable>& variables) {
    if (!_instance || !_player) return false;
    // Kept even when applying fails or waits, so _switch_to() can give the style to the next
    // player.
    _surface.style = variables;
    if (!_busy()) return apply_subtitle_styles_to_vlc(_instance, _player, variables);
    // Behind the transport calls, so the input it reaches is the requested one.
    libvlc_instance_t* instance = _instance;
    _call([instance, variables](libvlc_media_player_t* p) { apply_subtitle_styles_to_vlc(instance, p, variables); },
          false);
    // The queued call's result is not known yet, so the answer is only whether restyling is
    // possible at all.
    return subtitle_restyle_available();
}

std::optional<qint64> VlcEngine::player_style_variable(const char* name) const {
    // None can therefore also mean a busy queue, not just an unset variable.
    if (!_player || _busy()) return std::nullopt;
    return read_player_style_variable(_player, name);
}

std::optional<qint64> VlcEngine::input_style_variable(const char* name) const {
    if (!_player || _busy()) return std::nullopt;
    return read_input_style_variable(_player, name);
}

}  // namespace orvu
