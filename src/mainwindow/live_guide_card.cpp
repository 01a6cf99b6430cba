/*
 * Shows what a channel is broadcasting and keeps that in step with the clock. A fetch takes the
 * listing from the cache or from a background task; it is applied only while its token is the
 * newest, then kept in _shown_reply. From there a timer recomputes the whole card while it is
 * visible. A null _shown_reply means there is no listing to follow, and the timer handling relies
 * on that. The waiting state has to come before the fetch: a cached listing is applied during the
 * fetch call itself, and a later waiting state would wipe it.
 */
#include "mainwindow/live_guide_card.h"

#include "catalogue/epg_guide.h"
#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "core/text_case.h"
#include "mainwindow/browse_widgets.h"
#include "mainwindow/details_widgets.h"
#include "mainwindow/task_runner.h"
#include "ui/svg_pixmap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <tuple>

namespace orvu {

LiveGuideCard::LiveGuideCard(TaskRunner& tasks, std::shared_ptr<XtreamAPI> api, QWidget* parent)
    : QFrame(parent), _tasks(tasks), _api(std::move(api)) {
    setObjectName(QStringLiteral("EpgGlassCard"));
    setStyleSheet(
        QStringLiteral("QFrame#EpgGlassCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 rgba(16, 24, 44, 0.90), stop:0.5 rgba(10, 15, 28, 0.94), stop:1 rgba(6, 9, 18, 0.98)); "
                       "border: 1px solid rgba(241, 245, 249, 0.24); border-radius: 16px; }"));
    setMaximumWidth(500);
    setMinimumHeight(115);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 12, 18, 12);
    v->setSpacing(7);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One pill of the header: an icon and a label on a rounded frame.
    auto add_pill = [this, header](const QString& name, const QString& background, const QString& border,
                                   const char* svg, int icon_px, const QString& text, const QString& text_style) {
        auto* pill = new QFrame(this);
        pill->setObjectName(name);
        // The rule names the pill by its id because QLabel derives from QFrame: a plain QFrame
        // rule would also draw the border around the icon and the text inside.
        pill->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 7px; }")
                                .arg(name, background, border));
        auto* row = new QHBoxLayout(pill);
        row->setContentsMargins(8, 4, 10, 4);
        row->setSpacing(6);
        QLabel* icon = icon_label(svg, icon_px, pill);
        row->addWidget(icon);
        QLabel* label = styled_label(text, text_style, pill);
        row->addWidget(label);
        header->addWidget(pill);
        return std::make_pair(icon, label);
    };
    // add_pill returns the icon and the label. Both are kept here because show_state changes them;
    // of the time pill just the label is kept.
    std::tie(_icon_label, _tag_label) =
        add_pill(QStringLiteral("EpgTagPill"), QStringLiteral("rgba(203, 213, 225, 0.12)"),
                 QStringLiteral("rgba(241, 245, 249, 0.38)"), SVG_EPG_BROADCAST, 15,
                 QString::fromUtf8("CANLI YAYIN REHBERİ"),
                 QStringLiteral("font-size: 11px; font-weight: 800; color: #f1f5f9; "
                                "letter-spacing: 0.8px; background: transparent; border: none;"));
    // The clock never changes: it is drawn here once.
    _time_label = add_pill(QStringLiteral("EpgTimePill"), QStringLiteral("rgba(255, 255, 255, 0.06)"),
                           QStringLiteral("rgba(255, 255, 255, 0.12)"), SVG_EPG_CLOCK, 13,
                           QStringLiteral("17:00 - 18:30"),
                           QStringLiteral("font-size: 11.5px; font-weight: 700; color: #e2e8f0; "
                                          "background: transparent; border: none;"))
                      .second;
    header->addStretch(1);
    v->addLayout(header);

    // This text and the other starting texts stand until the first show_state replaces them.
    _now_title = styled_label(QString::fromUtf8("Yayın akışı yükleniyor..."),
                              QStringLiteral("font-size: 15px; font-weight: 800; color: #ffffff; "
                                             "letter-spacing: 0.2px; background: transparent; border: none;"),
                              this);
    _now_title->setWordWrap(true);
    // A long title wraps, but this cap stops it from stretching the card.
    _now_title->setMaximumHeight(38);
    v->addWidget(_now_title);

    _prog_bar = new EpgProgressWidget(this);
    v->addWidget(_prog_bar);

    _sub_container = new QFrame(this);
    _sub_container->setObjectName(QStringLiteral("EpgSubRow"));
    _sub_container->setStyleSheet(QStringLiteral("QFrame#EpgSubRow { background: transparent; border: none; }"));
    auto* sub = new QHBoxLayout(_sub_container);
    sub->setContentsMargins(0, 0, 0, 0);
    sub->setSpacing(8);
    sub->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _sub_icon = icon_label(SVG_EPG_SIGNAL, 13, _sub_container);
    sub->addWidget(_sub_icon);
    _next_title = styled_label(QString::fromUtf8("Canlı yayın sinyali aktif • Kesintisiz akış"),
                               QStringLiteral("font-size: 12px; font-weight: 600; color: #94a3b8; "
                                              "background: transparent; border: none;"),
                               _sub_container);
    _next_title->setWordWrap(false);
    sub->addWidget(_next_title, 1);
    v->addWidget(_sub_container);

    // Not started here: the clock runs only once a listing is applied and the card is visible.
    _clock = new QTimer(this);
    _clock->setInterval(CLOCK_STEP_MS);
    connect(_clock, &QTimer::timeout, this, &LiveGuideCard::follow_clock);

    // An explicit hide keeps the card hidden when its parent is shown; show_epg_waiting_state
    // brings it up.
    hide();
}

// Raising the token makes replies still under way fail the check in _apply_epg_data. Their tasks
// are not cancelled, and a storable reply still reaches the cache. Clearing the listing keeps
// showEvent from starting the clock again. The card's texts and visibility stay as they are.
void LiveGuideCard::drop_pending_replies() {
    ++_epg_request_token;
    _shown_reply = nullptr;
    _clock->stop();
}

void LiveGuideCard::set_clock_step_for_tests(int ms) { _clock->setInterval(ms); }

void LiveGuideCard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Without a listing, as in the waiting state, there is nothing to recompute and the timer
    // stays off.
    if (!_shown_reply.is_null()) _clock->start();
}

void LiveGuideCard::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // _shown_reply is kept, so showEvent can resume the same listing.
    _clock->stop();
}

void LiveGuideCard::follow_clock() {
    // This guard is for timer ticks. follow_clock_now has none, so a listing that arrives while
    // the card is hidden still fills it.
    if (!isVisible()) return;
    follow_clock_now();
}

void LiveGuideCard::follow_clock_now() {
    if (_shown_reply.is_null()) return;
    // Without an API the state is computed from the default flags. With one they are read again at
    // each step, so a change shows at the next tick.
    EpgClientState client;
    if (_api) {
        client.is_ip_banned = _api->is_ip_banned();
        client.is_cache_mode = _api->is_cache_mode();
    }
    show_state(epg_card_state(_shown_reply, epg_now(), client));
}

void LiveGuideCard::retranslate() {
    // Holds until the next show_state, which writes the tag of its own state.
    if (_tag_label) _tag_label->setText(display_upper(t(QStringLiteral("hero_now_playing"))));
}

// Both the waiting state and the listing are drawn through here, so each one replaces all that the
// other left on the card.
void LiveGuideCard::show_state(const EpgCardState& s) {
    if (_icon_label) _icon_label->setPixmap(make_svg_icon_pixmap(epg_icon_svg(s.tag_icon), 15));
    if (_tag_label) {
        _tag_label->setTextFormat(Qt::PlainText);
        _tag_label->setText(s.tag);
    }
    if (_now_title) {
        // The format is set before the text: left to detect it, QLabel could take a programme
        // title containing tags for rich text.
        _now_title->setTextFormat(Qt::PlainText);
        _now_title->setText(s.now_title);
    }
    if (_time_label) {
        _time_label->setTextFormat(Qt::PlainText);
        _time_label->setText(s.time_text);
    }
    if (_prog_bar) _prog_bar->setProgress(s.progress);
    if (_sub_icon) _sub_icon->setPixmap(make_svg_icon_pixmap(epg_icon_svg(s.sub_icon), 13));
    if (_next_title) {
        // The next line is rich text only with its pieces escaped (epg_card_state).
        _next_title->setTextFormat(s.next_is_rich ? Qt::RichText : Qt::PlainText);
        _next_title->setText(s.next_text);
    }
    if (_sub_container) _sub_container->setVisible(s.sub_visible);
}

void LiveGuideCard::show_epg_waiting_state() {
    // Cleared before drawing, or the next tick would paint the previous channel's listing over the
    // waiting text. The token is not touched: an earlier request stays valid until fetch_live_epg
    // or drop_pending_replies raises it.
    _shown_reply = nullptr;
    _clock->stop();
    show_state(epg_waiting_state(epg_now()));
    show();
}

void LiveGuideCard::fetch_live_epg(const QString& stream_id) {
    // Returns before the token is raised, so a blank id does not invalidate a request under way.
    if (stream_id.trimmed().isEmpty()) return;
    // Raised even when the cache answers, so an older request cannot overwrite the newer channel:
    // if A was asked with token 7 and B with 8, A's reply arrives with 7 and is not shown.
    const int token = ++_epg_request_token;
    const auto cached = _epg_cache.find(stream_id);
    // An entry holds the time it was stored, in seconds, and the reply. A stale one is not removed
    // here; the channel is simply asked for again.
    if (cached != _epg_cache.end() && epg_cache_fresh(cached->second.first, epg_now_secs())) {
        _apply_epg_data(cached->second.second, token);
        return;
    }
    if (!_api) return;
    // The task holds its own share of the API and does not capture the card, so its work does not
    // depend on the card still existing.
    std::shared_ptr<XtreamAPI> client = _api;
    auto* task = new BackgroundTask([client, stream_id]() -> ordered_json { return client->get_short_epg(stream_id); });
    // Passing the card as context ends the connection when the card is destroyed and runs the
    // handler in the card's thread. Both connections are made before the task starts, so a quick
    // answer is not missed.
    connect(task->task_signals(), &TaskSignals::result, this, [this, token, stream_id](const QVariant& v) {
        _on_epg_fetched(token, stream_id, v.value<ordered_json>());
    });
    // A failure takes the same path as an answer, with a null reply.
    connect(task->task_signals(), &TaskSignals::error, this,
            [this, token, stream_id](const QString&) { _on_epg_fetched(token, stream_id, ordered_json()); });
    _tasks.start(task);
}

void LiveGuideCard::_on_epg_fetched(int token, const QString& stream_id, const ordered_json& reply) {
    // Stored before the token is checked and under the id it was requested with, so a late reply
    // for a channel already left can still serve the next visit.
    if (epg_reply_storable(reply)) _epg_cache.put(stream_id, {epg_now_secs(), reply});
    _apply_epg_data(reply, token);
}

void LiveGuideCard::_apply_epg_data(const ordered_json& reply, int token) {
    if (token != _epg_request_token) return;
    // The card follows the clock from this listing while it is shown.
    _shown_reply = reply.is_null() ? ordered_json::object() : reply;
    // A failed request was turned into an empty object above, because a null would make this call
    // return at once and leave the waiting text standing.
    follow_clock_now();
    // For a hidden card the start is left to showEvent.
    if (isVisible()) _clock->start();
}

}  // namespace orvu
