// MainWindow: the live now/next guide card of a channel in the details pane.
// Replies are reused for 300 s per channel; a request token keeps late
// replies of channels left behind off the card.
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "core/background_task.h"
#include "mainwindow/details_pane.h"
#include "catalogue/epg_guide.h"
#include "ui/svg_pixmap.h"

#include <QFrame>
#include <QLabel>

namespace orvu {

namespace {

// Draws the live guide card and fetches what it shows. Every state, waiting or answered, is turned
// into an EpgCardState first and put on the widgets by one function, which skips widgets that do
// not exist. A fetch takes a new value of _epg_request_token, then answers from _epg_cache at once
// or from a background task. Both ways end in _apply_epg_data, which draws only if the token it
// was given is still the newest.
void show_state(MainWindow& w, const EpgCardState& s) {
    if (w.epg_icon_label) w.epg_icon_label->setPixmap(_make_svg_icon_pixmap(epg_icon_svg(s.tag_icon), 15));
    if (w.epg_tag_label) {
        w.epg_tag_label->setTextFormat(Qt::PlainText);
        w.epg_tag_label->setText(s.tag);
    }
    if (w.epg_now_title) {
        w.epg_now_title->setTextFormat(Qt::PlainText);
        w.epg_now_title->setText(s.now_title);
    }
    if (w.epg_clock_icon) w.epg_clock_icon->setPixmap(_make_svg_icon_pixmap(SVG_EPG_CLOCK, 13));
    if (w.epg_time_label) {
        w.epg_time_label->setTextFormat(Qt::PlainText);
        w.epg_time_label->setText(s.time_text);
    }
    if (w.epg_prog_bar) w.epg_prog_bar->setProgress(s.progress);
    if (w.epg_sub_icon) w.epg_sub_icon->setPixmap(_make_svg_icon_pixmap(epg_icon_svg(s.sub_icon), 13));
    if (w.epg_next_title) {
        // The next line is rich text only with its pieces escaped (epg_card_state).
        w.epg_next_title->setTextFormat(s.next_is_rich ? Qt::RichText : Qt::PlainText);
        w.epg_next_title->setText(s.next_text);
    }
    if (w.epg_sub_container) w.epg_sub_container->setVisible(s.sub_visible);
}

}  // namespace

void MainWindow::_show_epg_waiting_state() {
    show_state(*this, epg_waiting_state(epg_now()));
    if (epg_container) epg_container->show();
}

// A blank id returns before the token moves, so a request already under way stays the current one.
// From there on every call, cached or not, outdates the earlier requests.
void MainWindow::_fetch_live_epg(const QString& stream_id) {
    if (stream_id.trimmed().isEmpty()) return;
    const int token = ++_epg_request_token;
    const auto cached = _epg_cache.find(stream_id);
    if (cached != _epg_cache.end() && epg_cache_fresh(cached->second.first, epg_now_secs())) {
        _apply_epg_data(cached->second.second, token);
        return;
    }
    if (!api) return;
    // The task holds its own shared pointer, so the client outlives the request even if the
    // window's api is replaced meanwhile.
    std::shared_ptr<XtreamAPI> client = api;
    auto* task = new BackgroundTask([client, stream_id]() -> ordered_json { return client->get_short_epg(stream_id); });
    connect(task->task_signals(), &TaskSignals::result, this, [this, token, stream_id](const QVariant& v) {
        _on_epg_fetched(token, stream_id, v.value<ordered_json>());
    });
    // A failed request takes the same path with a null reply, so the card is redrawn by
    // epg_card_state and not left as it was.
    connect(task->task_signals(), &TaskSignals::error, this,
            [this, token, stream_id](const QString&) { _on_epg_fetched(token, stream_id, ordered_json()); });
    _start_task(task);
}

void MainWindow::_on_epg_fetched(int token, const QString& stream_id, const ordered_json& reply) {
    // Stored before the token is checked, so a late reply still serves its own channel later. With
    // channel A asked under token 4 and B under 5, A's reply is cached under A's id, then
    // _apply_epg_data drops it because 4 is not 5.
    if (epg_reply_storable(reply)) _epg_cache[stream_id] = {epg_now_secs(), reply};
    _apply_epg_data(reply, token);
}

void MainWindow::_apply_epg_data(const ordered_json& reply, int token) {
    if (token != _epg_request_token) return;
    EpgClientState client;
    if (api) {
        client.is_ip_banned = api->is_ip_banned();
        client.is_cache_mode = api->is_cache_mode();
    }
    show_state(*this, epg_card_state(reply, epg_now(), client));
}

}  // namespace orvu
