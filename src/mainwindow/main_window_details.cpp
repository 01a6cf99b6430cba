// MainWindow: the details pane (hero). Fills the text block for a film,
// series, episode or channel, cross-fades it on every change, fetches film
// and series details under a request token into a cache that lives as long
// as the window, picks the artwork and sizes the text column.
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "core/background_task.h"
#include "core/id_form.h"
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/stores.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "ui/artwork_loader.h"
#include "mainwindow/details_widgets.h"
#include "mainwindow/details_text.h"
#include "mainwindow/live_guide_card.h"
#include "mainwindow/season_view.h"
#include "mainwindow/watch_sync.h"
#include "catalogue/episode_model.h"
#include "player/playback_controller.h"
#include "ui/hero_backdrop.h"
#include "ui/hero_widgets.h"
#include "ui/smooth_list.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListWidgetItem>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace orvu {

namespace {

// Shows the chosen film, series, episode or channel in the details pane. A new item is parked as a
// fill function, the old text fades out, the fill writes the new text and picture, and the block
// fades in again. Films and series are filled from the item's own fields first and completed when
// their details arrive, or at once from _details_cache. Answers carry the _detail_request_token
// they were asked under; a stale one may still be cached and handed to the player but leaves the
// pane alone. _pending_poster_token guards the delayed poster in the same way.
constexpr int GRACE_POSTER_MS = 240;

bool anim_running(const QVariantAnimation* a) { return a && a->state() == QAbstractAnimation::Running; }

// The identity of an item for the stores: `id`, else `stream_id`, else `series_id`.
QString item_identity(const ordered_json& item) {
    for (const char* key : {"id", "stream_id", "series_id"}) {
        const QString v = id_normal_form(json_member(item, key));
        if (!v.isEmpty()) return v;
    }
    return QString();
}

// No picture, and no backdrop still expected from the loader.
void show_no_picture(MainWindow& w, bool is_live) {
    if (!w.hero_container) return;
    // With a loader the empty address goes through it, as a real picture would. Without one, the
    // awaited address and the pixmap are cleared here by hand, so the previous item's picture does
    // not stay behind the new text.
    if (w.artwork_loader) {
        w.artwork_loader->load_backdrop(w.hero_container, QString(), is_live);
    } else {
        w.hero_container->_expected_backdrop_url.clear();
        w.hero_container->set_artwork(QPixmap(), is_live);
    }
}

void load_picture(MainWindow& w, const QString& url, const QString& fallback, bool is_live) {
    if (!w.hero_container) return;
    // An item without a usable address clears the picture instead of keeping the last one. The
    // fallback is tested separately below and is passed on as empty when it is not a web address.
    if (!is_web_address(url)) {
        show_no_picture(w, is_live);
        return;
    }
    if (w.artwork_loader)
        w.artwork_loader->load_backdrop(w.hero_container, url, is_live, is_web_address(fallback) ? fallback : QString());
}

void set_visible(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* widget : widgets)
        if (widget) widget->setVisible(on);
}

void set_plot(MainWindow& w, const QString& plot) {
    // The full text is kept beside the label because the label holds a version cut to three lines.
    // _on_hero_resized cuts again from this copy, so a wider pane can bring back words that a
    // narrow one dropped.
    w._current_hero_raw_plot = plot;
    if (w.hero_plot) _elide_multiline(w.hero_plot, plot, 3);
}

void set_credit(QLabel* label, const char* label_key, const QString& names) {
    if (!label) return;
    const QString html = credit_line_html(t(QString::fromLatin1(label_key)), names);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    // Empty credits hide the label, and a later item with names shows it again through the same
    // line, so callers need not restore visibility.
    label->setVisible(!html.isEmpty());
}

void set_progress_pill(MainWindow& w, const ordered_json& item) {
    if (!w.hero_progress_badge) return;
    const ProgressPill pill = progress_pill_for(w.watch()->get_watch_progress(item));
    w.hero_progress_badge->set_progress(pill.text, pill.finished);
}

void set_meta(MainWindow& w, const QString& text) {
    if (!w.hero_meta) return;
    w.hero_meta->setText(text);  // an empty text hides the chips
}

QString series_plot_of(const MainWindow& w) { return _first_text({json_member(w.seasons()->series(), "plot")}); }

// The live category of a channel (see the channel fill).
QString live_category_for(MainWindow& w, const ordered_json& item) {
    // The sources are tried from the most specific to the least: the item's own category name, the
    // window's catalogue, the client's cached lists, then the selected row. Live lists are
    // searched before film and series lists, so if an id occurs in several of them the live name
    // wins.
    QString category = json_text(item, "category_name").trimmed();
    if (category.isEmpty()) {
        const QString id = json_text(item, "category_id").trimmed();
        auto find_in = [&id](const ordered_json& list) -> QString {
            if (!list.is_array()) return QString();
            for (const auto& cat : list)
                if (json_text(cat, "category_id").trimmed() == id) return json_text(cat, "category_name");
            return QString();
        };
        // Without this test an item with no category id would match the first record that also
        // lacks one, since both read as empty text.
        if (!id.isEmpty()) {
            if (w._catalogue) {
                for (const char* m : {"live", "vod", "series"}) {
                    if (CategoryList list = w._catalogue->categories(QString::fromLatin1(m))) {
                        category = find_in(*list).trimmed();
                        if (!category.isEmpty()) break;
                    }
                }
            }
            if (category.isEmpty() && w.api) {
                for (const char* kind : {"live", "vod", "series"}) {
                    category = find_in(w.api->cached_categories(QString::fromLatin1(kind))).trimmed();
                    if (!category.isEmpty()) break;
                }
            }
        }
        // In search mode the rows are result tabs rather than categories, so the selected row's
        // text would be a wrong category name.
        if (category.isEmpty() && w.mode != QLatin1String("search") && w.category_list) {
            if (QListWidgetItem* row = w.category_list->currentItem()) category = row->text();
        }
    }
    return clean_live_category(category);
}

void update_heart(MainWindow& w, const ordered_json& item) {
    if (!w.fav_btn) return;
    if (w.seasons()->series_view_active()) {
        w.fav_btn->hide();
        return;
    }
    const QString type = json_text(item, "type");
    // Types that have no favourites list of their own, such as "episode", are looked up under the
    // window's mode.
    const QString bucket = (type == QLatin1String("vod") || type == QLatin1String("series") ||
                            type == QLatin1String("live"))
                               ? type
                               : w.mode;
    const bool fav = w.favorites_manager && w.favorites_manager->is_favorite(bucket, item_identity(item));
    w.fav_btn->set_favorite(fav);
    w.fav_btn->show();
}

void fill_channel(MainWindow& w, const ordered_json& item, const ChannelNameParts& parts) {
    set_meta(w, QString());
    if (w.hero_progress_badge) w.hero_progress_badge->set_progress(QString());
    // The fill functions share one set of widgets, so each has to hide what another kind of item
    // may have left visible. A widget added for one kind needs hiding in the other fills as well.
    set_visible({w.hero_meta, w.hero_progress_badge, w.hero_cast, w.hero_director, w.hero_plot}, false);
    w._current_hero_raw_plot.clear();

    if (w.live_indicator_badge) w.live_indicator_badge->show();
    if (w.live_quality_badge) {
        w.live_quality_badge->setTextFormat(Qt::PlainText);
        w.live_quality_badge->setText(parts.quality_label);
        w.live_quality_badge->setVisible(!parts.quality_label.isEmpty());
    }
    if (w.live_category_badge) {
        w.live_category_badge->setTextFormat(Qt::PlainText);
        w.live_category_badge->setText(live_category_badge_text(parts.country_tag, live_category_for(w, item)));
        w.live_category_badge->show();
    }
    // The card goes to its waiting state before the fetch at the end of this function, so the
    // previous channel's programme is not shown under the new name in the meantime.
    if (w.epg_card) w.epg_card->_show_epg_waiting_state();
    w.seasons()->hide_season_combo();

    if (w.fav_btn) {
        w.fav_btn->set_favorite(w.favorites_manager &&
                                w.favorites_manager->is_favorite(QStringLiteral("live"), item_identity(item)));
        w.fav_btn->show();
    }

    // Nothing of a film or series still under way may land on the channel.
    ++w._detail_request_token;
    w._pending_poster_token = 0;
    load_picture(w, json_text(item, "artwork_url").trimmed(), QString(), true);
    if (w.epg_card) w.epg_card->_fetch_live_epg(json_text(item, "id").trimmed());
}

// Unlike the channel fill, this leaves _detail_request_token alone: a series answer still under
// way keeps its validity and can deliver its episode lists, while hero_shows keeps its text off
// the episode.
void fill_episode(MainWindow& w, const ordered_json& item) {
    set_visible({w.live_indicator_badge, w.live_quality_badge, w.live_category_badge, w.hero_cast, w.hero_director,
                 w.epg_card},
                false);
    if (w.hero_plot) w.hero_plot->show();
    set_meta(w, episode_meta_text(item));
    set_progress_pill(w, item);
    set_plot(w, episode_plot_text(item, series_plot_of(w)));
    w._pending_poster_token = 0;
    load_picture(w, json_text(item, "artwork_url").trimmed(), QString(), false);
}

void fill_film_or_series(MainWindow& w, const ordered_json& item, const QString& type) {
    set_visible({w.live_indicator_badge, w.live_quality_badge, w.live_category_badge, w.epg_card}, false);
    if (w.hero_progress_badge) w.hero_progress_badge->set_progress(QString());
    if (w.hero_plot) w.hero_plot->show();

    // Type and id together form the key, because a film and a series may carry the same id.
    // _request_item_details builds its key in the same way, and the two must stay alike for the
    // cache to be found.
    const std::pair<QString, QString> key{type, id_normal_form(json_member(item, "id"))};
    const auto cached_it = w._details_cache.find(key);
    const bool cached = cached_it != w._details_cache.end();
    ordered_json reply;
    if (cached) {
        reply = cached_it->second;
        if (type == QLatin1String("vod")) {
            w.seasons()->hide_season_combo();
            // Called with the current token, so the staleness test in the apply step passes for a
            // reply that comes straight from the cache.
            w._apply_vod_details(reply, w._detail_request_token);
        } else {
            w.seasons()->set_series(item);
            w._apply_series_details(reply, w._detail_request_token);
        }
    } else {
        // Until details arrive, the item's own fields stand in for the text. The credits are
        // hidden so that the previous film's cast is not read as this one's.
        set_visible({w.hero_cast, w.hero_director}, false);
        set_meta(w, item_meta_text(item));
        set_plot(w, _first_text({json_member(item, "plot"), json_member(item, "description")}));
    }

    const HeroArtwork art = fill_artwork(type, item, cached ? &reply : nullptr);
    if (!art.main.isEmpty()) {
        w._pending_poster_token = 0;
        load_picture(w, art.main, art.fallback, false);
    } else if (cached) {
        w._pending_poster_token = 0;
        show_no_picture(w, false);
    } else {
        // Grace poster: the item's own poster 240 ms later, unless details,
        // another fill or a list change cancel it first.
        show_no_picture(w, false);
        // One ahead of the counter, because _request_item_details below raises it by one. With the
        // counter at 7 the poster waits under 8 and the request also runs under 8. When that
        // answer is applied it sets the pending token to 0, and the timer then finds 0 instead of
        // 8 and does nothing.
        const int token = w._detail_request_token + 1;
        w._pending_poster_token = token;
        // Worked out now and captured by value, since the item reference may no longer be valid
        // when the timer fires.
        const QString poster = item_artwork(item);
        QPointer<MainWindow> self(&w);
        QTimer::singleShot(GRACE_POSTER_MS, &w, [self, token, poster] {
            if (!self || self->_pending_poster_token != token || !is_web_address(poster)) return;
            load_picture(*self, poster, QString(), false);
        });
    }
    // Has to come after the block above, which counts on the counter not having moved yet.
    w._request_item_details(item);
}

// The late-details fade-in, unless a cross-fade is under way.
void late_details_fade_in(MainWindow& w) {
    // Starting another fade here would stop a fade-out whose fill is still parked in
    // _pending_hero_swap_fn, or make a running fade-in jump back to 0.35.
    if (anim_running(w._hero_fade_out_anim) || anim_running(w._hero_fade_in_anim)) return;
    w._trigger_hero_content_fade_in(0.35, 240);
}

// Whether the block shows the kind of item whose details arrived: details of
// a film or series never go onto an episode or channel shown meanwhile.
bool hero_shows(const MainWindow& w, const char* type) {
    return json_text(w.current_active_item, "type") == QLatin1String(type);
}

}  // namespace

// ---- cross-fade ------------------------------------------------------------------------------

void MainWindow::_update_hero_details_instant(const ordered_json& item) {
    // The fill may run only after the fade-out, when the caller's item may be gone, so it works on
    // its own copy.
    const ordered_json copy = item;
    _smooth_transition_hero_content([this, copy] { _do_update_hero_details(copy); });
}

void MainWindow::_smooth_transition_hero_content(std::function<void()> fill) {
    // One slot, not a queue: if a second item is chosen while the first is still fading out, its
    // fill replaces the first one, which then never runs. Quick movement through a list thus fills
    // the pane for the item it stops on.
    _pending_hero_swap_fn = std::move(fill);
    // Without the effect or its animations the fill still has to run, so the swap is made
    // directly.
    if (!hero_content_opacity || !_hero_fade_out_anim || !_hero_fade_in_anim) {
        _on_hero_fade_out_finished();
        return;
    }
    hero_content_opacity->setEnabled(true);
    _hero_fade_out_anim->stop();
    _hero_fade_in_anim->stop();
    const double current = hero_content_opacity->opacity();
    // A block that is already nearly invisible is swapped at once. A change arriving at opacity
    // 0.05 fills immediately, while one arriving at 0.6 fades from 0.6 to 0, so the text does not
    // flash back to full strength first.
    if (current <= 0.08) {
        _on_hero_fade_out_finished();
        return;
    }
    _hero_fade_out_anim->setStartValue(current);
    _hero_fade_out_anim->setEndValue(0.0);
    _hero_fade_out_anim->start();
}

void MainWindow::_on_hero_fade_out_finished() {
    // Taken out of the slot before it runs, so a new fill parked during the call is not wiped
    // afterwards. The explicit nullptr is needed because a moved-from std::function has no
    // guaranteed state, and a second call must find nothing to run.
    std::function<void()> fill = std::move(_pending_hero_swap_fn);
    _pending_hero_swap_fn = nullptr;
    if (fill) {
        // An exception from the fill ends here so that the fade-in below still starts; otherwise
        // the block would stay at zero opacity after a fade-out.
        try {
            fill();
        } catch (...) {
        }
    }
    if (!hero_content_opacity || !_hero_fade_in_anim) return;
    hero_content_opacity->setEnabled(true);
    // A cached reply applied inside the fill may already have begun the short fade from 0.35. It
    // is stopped and its settings are replaced, so the swap gets the full fade from 0 to 1 in 280
    // ms.
    _hero_fade_in_anim->stop();
    _hero_fade_in_anim->setDuration(280);
    _hero_fade_in_anim->setEasingCurve(QEasingCurve::OutQuad);
    _hero_fade_in_anim->setStartValue(0.0);
    _hero_fade_in_anim->setEndValue(1.0);
    hero_content_opacity->setOpacity(0.0);
    _hero_fade_in_anim->start();
}

void MainWindow::_on_hero_content_fade_finished() {
    if (!hero_content_opacity) return;
    // The opacity is set to 1.0 before the effect is switched off, because the next transition
    // reads it as its starting value. Switching the effect off at rest spares the block the extra
    // offscreen drawing that a graphics effect brings.
    hero_content_opacity->setOpacity(1.0);
    hero_content_opacity->setEnabled(false);
}

void MainWindow::_on_hero_content_opacity_step(const QVariant& value) {
    if (hero_content_opacity) hero_content_opacity->setOpacity(value.toDouble());
}

void MainWindow::_trigger_hero_content_fade_in(double start, int duration_ms) {
    if (!hero_content_opacity || !_hero_fade_in_anim) return;
    if (_hero_fade_out_anim) _hero_fade_out_anim->stop();
    _hero_fade_in_anim->stop();
    hero_content_opacity->setEnabled(true);
    // Applied by hand before the animation starts, so the new text is not painted at the old
    // opacity first.
    hero_content_opacity->setOpacity(start);
    _hero_fade_in_anim->setDuration(duration_ms);
    _hero_fade_in_anim->setEasingCurve(QEasingCurve::OutQuad);
    _hero_fade_in_anim->setStartValue(start);
    _hero_fade_in_anim->setEndValue(1.0);
    _hero_fade_in_anim->start();
}

// ---- fill ------------------------------------------------------------------------------------

void MainWindow::_set_hero_title_text(const QString& text, bool is_live) {
    if (!hero_title) return;
    const QString trimmed = text.trimmed();
    const HeroTitleStyle style = hero_title_style(trimmed, is_live);
    // Plain text, so that angle brackets in a name are shown as typed and not read as markup. The
    // style depends on the trimmed text, which is why trimming comes first.
    hero_title->setTextFormat(Qt::PlainText);
    hero_title->setText(trimmed);
    hero_title->setStyleSheet(hero_title_qss(style));
    hero_title->setMaximumHeight(style.max_height);
}

void MainWindow::_do_update_hero_details(const ordered_json& item) {
    QString name = json_text(item, "name").trimmed();
    if (name.isEmpty()) name = QStringLiteral("İçerik");
    const QString type = json_text(item, "type");
    const bool live = type == QLatin1String("live");

    ChannelNameParts parts;
    if (live) {
        parts = parse_channel_name(name);
        // If parsing leaves nothing of the channel name, the whole name is shown instead of an
        // empty title.
        _set_hero_title_text(parts.clean_name.trimmed().isEmpty() ? name : parts.clean_name, true);
    } else {
        _set_hero_title_text(name, false);
    }
    format_hero_rating_badge(rating_badge, json_text(item, "rating"));
    if (play_btn) play_btn->show();

    if (live)
        fill_channel(*this, item, parts);
    else if (type == QLatin1String("episode"))
        fill_episode(*this, item);
    else
        fill_film_or_series(*this, item, type);

    // Runs after the fill so that it has the last word on the heart: while the episode view is
    // open the button is hidden, even if the fill has just shown it.
    update_heart(*this, item);
}

// ---- details requests --------------------------------------------------------------------------

void MainWindow::_request_item_details(const ordered_json& item) {
    // Raised before any of the early returns, so that even an item answered from the cache, or one
    // that needs no request, makes the answers still under way for earlier items stale.
    const int token = ++_detail_request_token;
    const QString type = json_text(item, "type");
    const QString id = id_normal_form(json_member(item, "id"));
    const std::pair<QString, QString> key{type, id};

    const auto cached = _details_cache.find(key);
    if (cached != _details_cache.end()) {
        const ordered_json reply = cached->second;
        if (type == QLatin1String("vod")) {
            _seasons->hide_season_combo();
            _apply_vod_details(reply, token);
        } else if (type == QLatin1String("series")) {
            _seasons->set_series(item);
            _offer_episodes_to_player(id, reply);
            _apply_series_details(reply, token);
        }
        return;
    }
    const bool vod = type == QLatin1String("vod");
    if (!vod && type != QLatin1String("series")) return;
    if (vod) {
        _seasons->hide_season_combo();
    } else {
        _seasons->set_series(item);
    }
    // The season picker has already been adjusted at this point. With no request sent, no answer
    // comes to cancel the grace poster, so the item's own poster can still appear.
    if (!api || id.trimmed().isEmpty()) return;

    std::shared_ptr<XtreamAPI> client = api;
    // A series' episode lists are built with its answer, on the pool: a series
    // of thousands of episodes takes long enough to stall the window.
    const ordered_json series = vod ? ordered_json() : item;
    // Both kinds of answer travel as one QVariant, and the captured vod flag tells the receiver
    // which type to unpack. The reply is held through a non-const pointer so that the receiver can
    // move the JSON out of it.
    auto* task = new BackgroundTask([client, id, vod, series]() -> QVariant {
        if (vod) return QVariant::fromValue(client->get_vod_info(id));
        SeriesAnswer answer;
        auto reply = std::make_shared<ordered_json>(client->get_series_info(id));
        answer.lists = std::make_shared<const ordered_json>(build_episode_lists(*reply, series));
        answer.reply = std::move(reply);
        return QVariant::fromValue(answer);
    });
    connect(task->task_signals(), &TaskSignals::result, this, [this, token, key, vod, series](const QVariant& v) {
        if (vod) {
            _on_vod_details_fetched(v.value<ordered_json>(), token, key);
            return;
        }
        const SeriesAnswer answer = v.value<SeriesAnswer>();
        if (!answer.reply) return;
        ordered_json& reply = *answer.reply;
        // The test for a usable reply must come before the move below, after which the contents of
        // reply can no longer be relied on.
        _seasons->take_answer_lists(series, answer.lists, (reply.is_object() || reply.is_array()) && !reply.empty());
        // Moved, not copied: a long series' answer is large.
        _on_series_details_fetched(std::move(reply), token, key);
    });
    // A failed request takes the same road with an empty object: it is not cached, so the next
    // selection asks again, but the apply step still cancels the grace poster and picks a picture
    // with the item at hand.
    connect(task->task_signals(), &TaskSignals::error, this, [this, token, key, vod](const QString&) {
        if (vod)
            _on_vod_details_fetched(ordered_json::object(), token, key);
        else
            _on_series_details_fetched(ordered_json::object(), token, key);
    });
    _start_task(task);
}

void MainWindow::_on_vod_details_fetched(const ordered_json& reply, int token, const std::pair<QString, QString>& key) {
    // Cached before the token is checked in the apply step. An answer for an item that has been
    // left is kept under its own key and is ready when the user returns to it.
    if ((reply.is_object() || reply.is_array()) && !reply.empty()) _details_cache[key] = reply;
    _apply_vod_details(reply, token);
}

void MainWindow::_on_series_details_fetched(ordered_json answer, int token, const std::pair<QString, QString>& key) {
    const bool keep = (answer.is_object() || answer.is_array()) && !answer.empty();
    // Both branches are lvalues, so the reference binds to the cache entry or to the parameter
    // without copying the large reply. The keep flag is worked out first because the move empties
    // the parameter.
    const ordered_json& reply = keep ? (_details_cache[key] = std::move(answer)) : answer;
    _offer_episodes_to_player(key.second, reply);
    _apply_series_details(reply, token);
}

// The playing episode's series answered: its lists reach the player even when
// the details pane has moved on to another item and drops the answer.
void MainWindow::_offer_episodes_to_player(const QString& series_id, const ordered_json& reply) {
    if (!_playback || !_playback->awaits_episodes_of(series_id)) return;
    // The series record is put together from the playing item and the requested id, as the pane
    // may be showing something else by now.
    const ordered_json& playing = _playback->playing().item;
    ordered_json series = ordered_json::object();
    series["type"] = "series";
    series["id"] = series_id.toStdString();
    series["name"] = json_text(playing, "series_name").toStdString();
    _playback->offer_series_episodes(series_id, _seasons->_episode_lists_of(reply, series));
}

void MainWindow::_apply_vod_details(const ordered_json& reply, int token) {
    // Drops answers meant for an earlier item, and those that arrive when no item is active.
    if (token != _detail_request_token || current_active_item.is_null()) return;
    // Details have arrived, so a grace poster still waiting must not replace the picture chosen
    // below.
    _pending_poster_token = 0;
    if (!hero_shows(*this, "vod")) return;
    const ordered_json info = json_object(reply, "info");
    const ordered_json movie_data = json_object(reply, "movie_data");

    set_meta(*this, vod_meta_text(info, movie_data));
    set_progress_pill(*this, current_active_item);
    set_credit(hero_cast, "hero_cast_label", vod_cast_names(info, movie_data));
    set_credit(hero_director, "hero_director_label", vod_director_names(info, movie_data));
    set_plot(*this, vod_plot_text(info, movie_data));
    // The new credits and plot need the column width for the present pane size. The call also cuts
    // the plot again, so it comes after set_plot has stored the full text.
    if (hero_container) _on_hero_resized(hero_container->width(), hero_container->height());
    late_details_fade_in(*this);

    const HeroArtwork art = applied_artwork(QStringLiteral("vod"), reply, current_active_item);
    load_picture(*this, art.main, art.fallback, false);
}

void MainWindow::_apply_series_details(const ordered_json& reply, int token) {
    if (token != _detail_request_token || current_active_item.is_null()) return;
    _pending_poster_token = 0;
    if (hero_shows(*this, "series")) {
        const ordered_json info = json_object(reply, "info");
        set_meta(*this, series_meta_text(info, series_season_count(reply)));
        if (hero_progress_badge) hero_progress_badge->set_progress(QString());
        set_credit(hero_cast, "hero_cast_label", series_cast_names(info));
        set_credit(hero_director, "hero_director_label", series_director_names(info));
        set_plot(*this, series_plot_text(info, series_plot_of(*this)));
        if (hero_container) _on_hero_resized(hero_container->width(), hero_container->height());
        late_details_fade_in(*this);
        const HeroArtwork art = applied_artwork(QStringLiteral("series"), reply, current_active_item);
        load_picture(*this, art.main, art.fallback, false);
    }
    // Outside the type test on purpose of the token rule alone: if the user has opened an episode
    // meanwhile, the text above is skipped but the episode view still receives its lists.
    _seasons->_apply_series_episode_lists(reply);
}

// ---- text column -----------------------------------------------------------------------------

void MainWindow::_on_hero_resized(int width, int height) {
    if (!hero_container) return;
    // A pane that has no width yet falls back to the window's width, but to no less than 900. A
    // window 700 wide therefore gives 900, and one 1280 wide gives 1280.
    if (width <= 0) width = std::max(this->width(), 900);
    // Either sign is enough: the pane may still be marked for a film when the window has already
    // switched to live mode.
    const bool live = hero_container->_is_live_mode || mode == QLatin1String("live");
    const bool portrait = hero_container->_is_portrait;
    int column = 0;
    if (live) {
        column = hero_live_column_width(width);
        if (epg_card) epg_card->setMaximumWidth(column);
    } else {
        column = hero_text_column_width(width, portrait);
    }
    if (hero_content_widget) hero_content_widget->setMaximumWidth(column);
    for (QWidget* label : std::initializer_list<QWidget*>{hero_cast, hero_director, hero_plot})
        if (label) label->setMaximumWidth(column);
    // Cut from the stored full text, since the shortened text in the label could not grow again
    // when the column widens.
    if (!_current_hero_raw_plot.isEmpty() && hero_plot) _elide_multiline(hero_plot, _current_hero_raw_plot, 3);
}

}  // namespace orvu
