// VlcEngine: the video surface and the choice of player (kept apart from
// the transport calls). The settings of the player itself are kept in
// _surface as well, so a player that becomes current gets them before its
// stream starts.
#include "player/subtitle_restyle.h"
#include "player/vlc_engine.h"

#include "platform/memory.h"

#include <QByteArray>
#include <vlc/vlc.h>

namespace orvu {

// ---- the video surface ----------------------------------------------------------------------

void VlcEngine::set_window(quintptr native_id) {
    if (_slots.empty()) return;
    _slots.front()->window = native_id;
    const quintptr window = _slots[_current]->window;
    _call([window](libvlc_media_player_t* p) { libvlc_media_player_set_xwindow(p, static_cast<uint32_t>(window)); },
          false);
}

void VlcEngine::set_spare_windows(const QList<quintptr>& ids, std::function<void(quintptr)> bring_to_front) {
    _spare_windows = ids;
    _spare_windows.removeAll(0);
    _bring_to_front = std::move(bring_to_front);
    // Players already made keep their windows; more come when needed.
    for (size_t i = 1; i < _slots.size() && static_cast<int>(i) <= _spare_windows.size(); ++i)
        _slots[i]->window = _spare_windows[static_cast<int>(i) - 1];
}

size_t VlcEngine::_pick_slot() {
    if (_slots.empty()) return 0;
    auto free = [](const Slot& slot) {
        if (slot.queue->busy()) return false;
        switch (libvlc_media_player_get_state(slot.player)) {
            case libvlc_Opening:
            case libvlc_Buffering:
            case libvlc_Playing:
            case libvlc_Paused: return false;
            default: return true;
        }
    };
    if (free(*_slots[_current])) return _current;
    // Without its own window a further player would open a window of libVLC.
    if (_slots.front()->window == 0) return _current;
    for (size_t i = 0; i < _slots.size(); ++i)
        if (i != _current && _slots[i]->window != 0 && free(*_slots[i])) return i;
    if (static_cast<int>(_slots.size()) <= _spare_windows.size() &&
        _add_slot(_spare_windows[static_cast<int>(_slots.size()) - 1]))
        return _slots.size() - 1;
    size_t oldest = _current;
    for (size_t i = 0; i < _slots.size(); ++i)
        if (i != _current && _slots[i]->window != 0 &&
            (oldest == _current || _slots[i]->retired < _slots[oldest]->retired))
            oldest = i;
    return oldest;
}

void VlcEngine::_switch_to(size_t index) {
    Slot& old = *_slots[_current];
    // The old stream stops on its own worker; whatever was still queued for
    // it goes. Its latch opens once the stop has finished, connection closed.
    std::shared_ptr<VlcStopRelease> release = old.arm_stop();
    old.queue->push_stream_start({[player = old.player, release, rate = _requested.rate] {
                                      stop_at_once(player, rate);
                                      release_free_memory();  // what the stream's threads freed
                                  },
                                  false});
    old.retired = ++_retire_count;
    _current = index;
    _player = _slots[index]->player;
    // The player becoming current takes the window and the settings of the
    // player before, ahead of its new stream.
    const quintptr window = _slots[index]->window;
    const Surface surface = _surface;
    const Requested requested = _requested;
    libvlc_instance_t* instance = _instance;
    _queue().push({[player = _player, window, surface, requested, instance] {
                       libvlc_media_player_set_xwindow(player, static_cast<uint32_t>(window));
                       if (surface.input) {
                           libvlc_video_set_mouse_input(player, surface.input->first ? 1 : 0);
                           libvlc_video_set_key_input(player, surface.input->second ? 1 : 0);
                       }
                       if (surface.aspect)
                           libvlc_video_set_aspect_ratio(player,
                                                         surface.aspect->isEmpty() ? nullptr : surface.aspect->constData());
                       if (surface.scale) libvlc_video_set_scale(player, *surface.scale);
                       if (surface.crop)
                           libvlc_video_set_crop_geometry(player,
                                                          surface.crop->isEmpty() ? nullptr : surface.crop->constData());
                       if (surface.deinterlace)
                           libvlc_video_set_deinterlace(
                               player, surface.deinterlace->isEmpty() ? nullptr : surface.deinterlace->constData());
                       if (requested.volume >= 0) libvlc_audio_set_volume(player, requested.volume);
                       libvlc_audio_set_mute(player, requested.muted ? 1 : 0);
                       if (surface.style) apply_subtitle_styles_to_vlc(instance, player, *surface.style);
                   },
                   false});
}

void VlcEngine::set_input_enabled(bool mouse, bool keys) {
    _surface.input = std::make_pair(mouse, keys);
    _call(
        [mouse, keys](libvlc_media_player_t* p) {
            libvlc_video_set_mouse_input(p, mouse ? 1 : 0);
            libvlc_video_set_key_input(p, keys ? 1 : 0);
        },
        false);
}

void VlcEngine::set_aspect_ratio(const QString& ratio) {
    const QByteArray r = ratio.toUtf8();
    _surface.aspect = r;
    _call([r](libvlc_media_player_t* p) { libvlc_video_set_aspect_ratio(p, r.isEmpty() ? nullptr : r.constData()); },
          false);
}

void VlcEngine::set_scale(float factor) {
    _surface.scale = factor;
    _call([factor](libvlc_media_player_t* p) { libvlc_video_set_scale(p, factor); }, false);
}

void VlcEngine::set_crop_geometry(const QString& geometry) {
    const QByteArray g = geometry.toUtf8();
    _surface.crop = g;
    _call([g](libvlc_media_player_t* p) { libvlc_video_set_crop_geometry(p, g.isEmpty() ? nullptr : g.constData()); },
          false);
}

void VlcEngine::set_deinterlace(const QString& mode) {
    const QByteArray m = mode.toUtf8();
    _surface.deinterlace = m;
    _call([m](libvlc_media_player_t* p) { libvlc_video_set_deinterlace(p, m.isEmpty() ? nullptr : m.constData()); },
          false);
}

}  // namespace orvu
