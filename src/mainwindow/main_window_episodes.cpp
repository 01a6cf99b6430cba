// MainWindow: seasons and the episode view. A series' details become one
// list of episodes per season; the card grid shows one season at a time with
// the season dropdown, the episode counter and the way back to the list.
#include "mainwindow/main_window.h"

#include "core/background_task.h"
#include "core/id_form.h"
#include "core/item_text.h"
#include "core/stores.h"
#include "core/text_case.h"
#include "player/video_page.h"
#include "ui/artwork_loader.h"
#include "mainwindow/details_text.h"
#include "catalogue/episode_model.h"
#include "ui/hero_widgets.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace orvu {

// Turns a series' details into lists of episodes per season and shows one season at a time in the
// card grid. _apply_series_episode_lists fills _current_episodes_data from a copy prepared on the
// pool, from the cache or from a fresh build; the dropdown and _select_season then read that data.
// Cached lists are keyed by the series' normal-form id plus its name. Pictures follow in batches
// tied to _episode_cards_generation, which _select_season and _leave_episode_view raise so that
// older batches stop.
std::pair<QString, QString> _episode_lists_key(const ordered_json& series) {
    QString id = id_normal_form(json_member(series, "id"));
    if (id.isEmpty()) id = id_normal_form(json_member(series, "series_id"));
    return {id, json_text(series, "name")};
}

// Null lists leave the cache untouched. Entries are dropped by id alone, whatever their name: with
// (5, A) and (5, B) kept, storing (5, C) removes both.
void _keep_episode_lists(std::map<std::pair<QString, QString>, std::shared_ptr<const ordered_json>>& cache,
                         const ordered_json& series, std::shared_ptr<const ordered_json> lists) {
    if (!lists) return;
    const std::pair<QString, QString> key = _episode_lists_key(series);
    // A new answer for the series: lists built from its older answer go.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->first.first == key.first ? cache.erase(it) : std::next(it);
    cache[key] = std::move(lists);
}

std::shared_ptr<const ordered_json> MainWindow::_episode_lists_of(const ordered_json& reply, const ordered_json& series) {
    // An empty or non-container reply is built anew each time and not cached, so its result can't
    // hide a later real answer under the same key.
    const bool kept = (reply.is_object() || reply.is_array()) && !reply.empty();
    if (kept) {
        const auto it = _episode_lists_cache.find(_episode_lists_key(series));
        // A hit is returned without comparing replies, so a newer answer shows only after
        // _keep_episode_lists has replaced the entry.
        if (it != _episode_lists_cache.end()) return it->second;
    }
    auto lists = std::make_shared<const ordered_json>(build_episode_lists(reply, series));
    // A kept answer is the one _details_cache holds for the series.
    if (kept) _episode_lists_cache[_episode_lists_key(series)] = lists;
    return lists;
}

void MainWindow::_apply_series_episode_lists(const ordered_json& reply) {
    // The prepared copy counts only if its key matches the series active now; one made for a
    // series since left is ignored.
    if (_incoming_episode_lists.second && _incoming_episode_lists.first == _episode_lists_key(current_active_series)) {
        // The copy made on the pool with the answer: moved in, not copied here.
        _current_episodes_data = std::move(*_incoming_episode_lists.second);
    } else {
        // A real copy: the cached lists are shared and const, while the window's own data may be
        // replaced at any time.
        _current_episodes_data = *_episode_lists_of(reply, current_active_series);
    }
    // Cleared on both paths, so neither a moved-from copy nor one for another series is used by
    // the next call.
    _incoming_episode_lists = {};
    const QString series_id = current_active_series.is_null()
                                  ? QString()
                                  : (json_text(current_active_series, "id").isEmpty()
                                         ? json_text(current_active_series, "series_id")
                                         : json_text(current_active_series, "id"));
    // No active series is stored as null, distinct from the empty string of a series that has no
    // id.
    if (current_active_series.is_null())
        _current_series_id = nullptr;
    else
        _current_series_id = series_id.toStdString();

    // The request is used up only by non-empty lists; an empty answer leaves it waiting. Later
    // answers then refresh the data without moving the user back to the first season.
    if (_drill_down_on_load && !_current_episodes_data.empty()) {
        _drill_down_on_load = false;
        _build_season_dropdown();
        const QStringList seasons = season_keys_in_order(_current_episodes_data);
        if (!seasons.isEmpty()) _select_season(seasons.first());
    }
    if (main_stack && video_page && main_stack->currentWidget() == video_page) {
        try {
            _update_player_episode_nav();
        } catch (...) {
        }
    }
}

void MainWindow::_build_season_dropdown() {
    if (!season_combo) return;
    {
        // Clearing the box and adding its first item both change the current index, which must not
        // count as the user choosing a season.
        const QSignalBlocker block(season_combo);
        season_combo->clear();
        for (const QString& key : season_keys_in_order(_current_episodes_data))
            season_combo->addItem(QStringLiteral("Sezon ") + key, key);
    }
    season_combo->show();
}

void MainWindow::_on_season_combo_changed(int index) {
    // A combo box without a selection reports index -1.
    if (!season_combo || index < 0) return;
    const QString key = season_combo->itemData(index).toString();
    if (!key.isEmpty()) _select_season(key);
}

void MainWindow::_select_season(const QString& season_key) {
    _active_season = season_key;
    series_view_active = true;

    if (back_to_series_btn) back_to_series_btn->show();
    if (sort_combo) sort_combo->hide();
    if (cat_search_frame) cat_search_frame->hide();
    if (fav_btn) fav_btn->hide();

    if (season_combo) {
        {
            // The change handler calls _select_season, so setting the row here unblocked would
            // enter this method again.
            const QSignalBlocker block(season_combo);
            const int row = season_combo->findData(season_key);
            if (row >= 0) season_combo->setCurrentIndex(row);
        }
        season_combo->show();
    }

    QString title;
    if (!current_active_series.is_null()) {
        title = json_text(current_active_series, "name").trimmed();
        if (title.isEmpty()) title = QStringLiteral("Dizi");
    }
    _set_row_title(display_upper(title));

    static const ordered_json no_episodes = ordered_json::array();
    // Points either at the static empty array or into _current_episodes_data, so that data must
    // not be replaced while the rows are built. An unknown season shows zero episodes.
    const ordered_json* found = &no_episodes;  // read in place: a season can hold a thousand episodes
    if (_current_episodes_data.is_object()) {
        const auto it = _current_episodes_data.find(season_key.toStdString());
        if (it != _current_episodes_data.end() && it->is_array()) found = &*it;
    }
    const ordered_json& episodes = *found;
    if (ep_counter_label) {
        ep_counter_label->setTextFormat(Qt::PlainText);
        ep_counter_label->setText(QString::number(episodes.size()) + QStringLiteral(" Bölüm"));
        ep_counter_label->show();
    }

    _set_card_dimensions_widescreen();
    if (!card_list) return;
    if (content_stack) content_stack->setCurrentWidget(card_list);
    _card_list_season = season_key;
    // Painting is held back while the rows are swapped and must be switched on again afterwards.
    card_list->setUpdatesEnabled(false);
    card_list->clear();
    for (const ordered_json& ep : episodes) {
        auto* row = new QListWidgetItem(card_list);
        // Each row carries its own episode, so later picture batches don't depend on
        // _current_episodes_data staying the same.
        row->setData(Qt::UserRole, QVariant::fromValue(ep));
        row->setSizeHint(QSize(276, 174));
    }
    card_list->setUpdatesEnabled(true);
    // Every card is in the grid at once; their pictures are asked for a batch
    // per turn of the event loop, so a season of a thousand episodes never
    // holds the window while its cards are drawn.
    _request_episode_cards(++_episode_cards_generation, 0);
}

void MainWindow::_request_episode_cards(int generation, int from) {
    // Checked at the start of every batch: a newer season or leaving the view ends the chain here,
    // before old row numbers are applied to a refilled list.
    if (generation != _episode_cards_generation || !series_view_active || !card_list || !artwork_loader) return;
    constexpr int kBatch = 24;
    // With 60 episodes the batches cover rows 0-23, 24-47 and 48-59; the end then equals the count
    // and no further turn is queued.
    const int end = std::min(card_list->count(), from + kBatch);
    const QSize icon(252, 142);
    for (int i = from; i < end; ++i) {
        QListWidgetItem* row = card_list->item(i);
        const ordered_json ep = row->data(Qt::UserRole).value<ordered_json>();
        artwork_loader->load_item_card(row, json_text(ep, "artwork_url"), icon, json_text(ep, "name"), QString(),
                                       QStringLiteral("episode"));
    }
    // Having the window as context object drops the pending call if the window is destroyed first.
    if (end < card_list->count())
        QTimer::singleShot(0, this, [this, generation, end] { _request_episode_cards(generation, end); });
}

void MainWindow::_leave_episode_view() {
    ++_episode_cards_generation;  // no more of the season's card pictures are asked for
    series_view_active = false;
    _card_list_season.clear();
    // Cancels a drill-down still waiting for its answer, so late details don't pull the user back
    // into a season.
    _drill_down_on_load = false;
    for (QWidget* w : std::initializer_list<QWidget*>{season_combo, back_to_series_btn, ep_counter_label})
        if (w) w->hide();
    if (sort_combo) sort_combo->show();
    if (cat_search_frame) cat_search_frame->show();
}

void MainWindow::_back_to_series_list() {
    _leave_episode_view();

    // The favourite button, hidden by _select_season, returns only here because its state depends
    // on the active series. An id of blanks counts as missing, and without a favourites manager
    // the button shows as not set.
    if (!current_active_series.is_null() && fav_btn) {
        QString id = json_text(current_active_series, "id").trimmed();
        if (id.isEmpty()) id = json_text(current_active_series, "series_id").trimmed();
        fav_btn->set_favorite(favorites_manager && favorites_manager->is_favorite(QStringLiteral("series"), id));
        fav_btn->show();
    }

    // Search results under the live_res tab use widescreen cards; other tabs and modes go back to
    // posters.
    bool wide = false;
    if (mode == QLatin1String("search") && category_list) {
        if (QListWidgetItem* tab = category_list->currentItem())
            wide = tab->data(Qt::UserRole).toString() == QLatin1String("live_res");
    }
    if (wide)
        _set_card_dimensions_widescreen();
    else
        _set_card_dimensions_poster();
    _apply_active_filter_and_sort();
}

}  // namespace orvu
