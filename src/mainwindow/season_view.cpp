/*
 * Shows a series' episodes in the card grid one season at a time, from lists built out of the
 * series' details answer. An answer's lists are handed over first and claimed when the answer is
 * applied; without a match they come from a cache or are built on the spot. Selecting a season
 * fills the grid and shows the season combo, back button and counter. Card pictures follow in
 * batches, which stop when the view closes or a newer fill raises the generation number.
 */
#include "mainwindow/season_view.h"

#include "catalogue/content_item.h"
#include "catalogue/episode_model.h"
#include "catalogue/item_details.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "core/text_case.h"
#include "ui/combo_delegate.h"
#include "ui/eliding_combo.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace orvu {

namespace {

// (series id, series name): the key of a series' kept episode lists.
std::pair<QString, QString> episode_lists_key(const ordered_json& series) {
    // The name is part of the key, so the same id under another name is a separate entry;
    // take_answer_lists therefore erases by id alone.
    const SeriesRef ref = series_ref(series);
    return {ref.key_id, ref.name};
}

// Whether one season of |lists| holds at least one episode.
bool has_episodes(const ordered_json& lists) {
    if (!lists.is_object()) return false;
    // An empty season does not count: {"1": [], "2": []} gives false, and one episode in either
    // gives true.
    for (const auto& season : lists)
        if (season.is_array() && !season.empty()) return true;
    return false;
}

}  // namespace


// The grid is held by reference and must outlive the view. Hooks may be left empty; each is tested
// before it is called.
SeasonView::SeasonView(GridSurface& grid, Hooks hooks, QWidget* widget_parent)
    : QObject(widget_parent), _grid(grid), _hooks(std::move(hooks)) {
    _back_btn = new QPushButton(QString::fromUtf8("‹  Tüm Diziler"), widget_parent);
    _back_btn->setObjectName(QStringLiteral("BackToSeriesBtn"));
    _back_btn->setCursor(Qt::PointingHandCursor);
    _back_btn->setFixedHeight(36);
    _back_btn->hide();
    connect(_back_btn, &QPushButton::clicked, this, &SeasonView::back_to_series_list);

    _season_combo = new ElidingComboBox(widget_parent);
    _season_combo->setObjectName(QStringLiteral("SeasonCombo"));
    _season_combo->setItemDelegate(new ModernComboDelegate(_season_combo));
    _season_combo->setCursor(Qt::PointingHandCursor);
    _season_combo->setFixedSize(125, 36);
    _season_combo->hide();
    // This signal fires for changes made by code as well, so the methods that fill or move the
    // combo block it.
    connect(_season_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SeasonView::_on_season_combo_changed);

    _counter_label = new QLabel(QString(), widget_parent);
    _counter_label->setObjectName(QStringLiteral("EpCounterLabel"));
    _counter_label->setFixedHeight(36);
    _counter_label->hide();
}

// ---- the series and its lists ----------------------------------------------------------------

QString SeasonView::series_id() const { return _current_series_id.is_null() ? QString() : id_text_of(_current_series_id); }

const ordered_json& SeasonView::episodes() const {
    // A static empty object gives the returned reference something to point at when no lists are
    // held. Otherwise the reference is good only while _lists keeps the same lists.
    static const ordered_json none = ordered_json::object();
    return _lists ? *_lists : none;
}

void SeasonView::forget_lists() {
    _current_series_id = nullptr;
    // Only this view's hold is released; the cache keeps its entries for the next visit.
    _lists.reset();
}

void SeasonView::expect_lists_of(const QString& id) {
    // Compared before the id is overwritten. The same id keeps the lists already held; another id
    // drops them, so an earlier series' episodes cannot appear under the new one.
    if (_current_series_id.is_null() || id_text_of(_current_series_id) != id) _lists.reset();
    _current_series_id = id.toStdString();
}

std::shared_ptr<const ordered_json> SeasonView::episode_lists_of(const ordered_json& reply, const ordered_json& series) {
    // A reply not worth keeping neither reads nor fills the cache: its lists are built anew on
    // each call.
    const bool kept = details_answer_worth_keeping(reply);
    if (kept) {
        const auto it = _episode_lists_cache.find(episode_lists_key(series));
        if (it != _episode_lists_cache.end()) return it->second;
    }
    auto lists = std::make_shared<const ordered_json>(build_episode_lists(reply, series));
    // A kept answer is the one the details cache holds for the series.
    if (kept) _episode_lists_cache.put(episode_lists_key(series), lists);
    return lists;
}

void SeasonView::take_answer_lists(const ordered_json& series, std::shared_ptr<const ordered_json> lists, bool kept) {
    const std::pair<QString, QString> key = episode_lists_key(series);
    if (kept && lists) {
        // A new answer for the series: lists built from its older answer go.
        _episode_lists_cache.erase_keys_if(
            [&](const std::pair<QString, QString>& held) { return held.first == key.first; });
        _episode_lists_cache.put(key, lists);
    }
    // There is one waiting place, filled whether or not the answer is kept, and a newer answer
    // replaces one not yet claimed. The key lets the claim check that the lists belong to the
    // current series.
    _incoming_episode_lists = {key, std::move(lists)};
}

std::shared_ptr<const ordered_json> SeasonView::kept_lists_of(const ordered_json& series) const {
    const auto it = _episode_lists_cache.find(episode_lists_key(series));
    return it != _episode_lists_cache.end() ? it->second : nullptr;
}

void SeasonView::apply_series_episode_lists(const ordered_json& reply) {
    // Waiting lists are used only if they were built for the series now shown; those of another
    // series fall through to the cache or a fresh build.
    if (_incoming_episode_lists.second && _incoming_episode_lists.first == episode_lists_key(_series)) {
        // The lists built on the pool with the answer: shared, not copied.
        _lists = std::move(_incoming_episode_lists.second);
    } else {
        _lists = episode_lists_of(reply, _series);
    }
    // Emptied on both paths, so lists that did not match are not picked up by a later call.
    _incoming_episode_lists = {};
    if (_series.is_null()) {
        _current_series_id = nullptr;
    } else {
        _current_series_id = series_ref(_series).id_text.toStdString();
    }

    if (_drill_down_on_load) {
        // The request counts once; it is cleared before the season opens, so the next answer does
        // not open one again.
        _drill_down_on_load = false;
        if (has_episodes(episodes())) {
            // The combo is filled first, because select_season looks up the season's row in it.
            build_season_dropdown();
            const QStringList seasons = season_keys_in_order(episodes());
            if (!seasons.isEmpty()) select_season(seasons.first());
        } else if (_hooks.no_episodes) {
            // "Hemen İzle" on a series without episodes (`episodes` [] or
            // only empty seasons) says so instead of doing nothing.
            _hooks.no_episodes(t(QStringLiteral("series_no_episodes_title")), t(QStringLiteral("series_no_episodes")));
        }
    }
    if (_hooks.lists_changed) {
        // The new lists are already in place here, so an exception from the hook is swallowed and
        // does not reach the caller.
        try {
            _hooks.lists_changed();
        } catch (...) {
        }
    }
}

// ---- the episode view ---------------------------------------------------------------------------

void SeasonView::build_season_dropdown() {
    if (!_season_combo) return;
    {
        // Clearing the combo and adding its first item both change the current index, which would
        // otherwise open a season in the middle of the fill.
        const QSignalBlocker block(_season_combo);
        _season_combo->clear();
        // The bare key travels as item data and the label is for display: "Sezon 2" carries "2".
        for (const QString& key : season_keys_in_order(episodes()))
            _season_combo->addItem(QStringLiteral("Sezon ") + key, key);
    }
    _season_combo->show();
}

void SeasonView::_on_season_combo_changed(int index) {
    // The index is -1 when the combo has no current item.
    if (!_season_combo || index < 0) return;
    const QString key = _season_combo->itemData(index).toString();
    if (!key.isEmpty()) select_season(key);
}

void SeasonView::set_active_season_quietly(const QString& season_key) {
    // Changes the remembered season and the combo's row without filling the grid. A key the combo
    // does not hold is still remembered, and the row stays where it was.
    _active_season = season_key;
    QComboBox* combo = _season_combo;
    if (!combo || combo->count() == 0) return;
    const QSignalBlocker block(combo);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == season_key) {
            combo->setCurrentIndex(i);
            break;
        }
    }
}

void SeasonView::select_season(const QString& season_key) {
    // Seasons without a single episode: the view says so instead of opening empty.
    if (_lists && _lists->is_object() && !_lists->empty() && !has_episodes(*_lists)) {
        if (_hooks.no_episodes)
            _hooks.no_episodes(t(QStringLiteral("series_no_episodes_title")), t(QStringLiteral("series_no_episodes")));
        return;
    }
    _active_season = season_key;
    // Has to be true before the pictures are requested, since a batch returns at once while the
    // view is inactive.
    _series_view_active = true;

    if (_back_btn) _back_btn->show();
    _grid.set_list_controls_visible(false);
    if (_hooks.episode_view_shown) _hooks.episode_view_shown();

    if (_season_combo) {
        {
            // Without the block, moving the row would call select_season again from inside itself.
            const QSignalBlocker block(_season_combo);
            const int row = _season_combo->findData(season_key);
            if (row >= 0) _season_combo->setCurrentIndex(row);
        }
        _season_combo->show();
    }

    QString title;
    if (!_series.is_null()) {
        // A blank name becomes "Dizi"; without a series the title stays empty.
        title = series_ref(_series).name.trimmed();
        if (title.isEmpty()) title = QStringLiteral("Dizi");
    }
    _grid.set_row_title(display_upper(title));

    // The lists are held for the whole fill (shared): a season can hold a
    // thousand episodes, read in place.
    const std::shared_ptr<const ordered_json> held = _lists;
    static const ordered_json no_episodes = ordered_json::array();
    const ordered_json* found = &no_episodes;
    if (held && held->is_object()) {
        // A season that is missing or not an array leaves the empty list in use, so the counter
        // reads "0 Bölüm".
        const auto it = held->find(season_key.toStdString());
        if (it != held->end() && it->is_array()) found = &*it;
    }
    const ordered_json& season = *found;
    if (_counter_label) {
        _counter_label->setTextFormat(Qt::PlainText);
        _counter_label->setText(QString::number(season.size()) + QStringLiteral(" Bölüm"));
        _counter_label->show();
    }

    _grid.set_wide_cards(true);
    // If the grid declines the cards, the season is not recorded as the listed one and no pictures
    // are asked for.
    if (!_grid.show_episode_cards(season)) return;
    _card_list_season = season_key;
    // Every card is in the grid at once; their pictures are asked for a batch
    // per turn of the event loop, so a season of a thousand episodes never
    // holds the window while its cards are drawn.
    _request_episode_cards(++_episode_cards_generation, 0);
}

void SeasonView::_request_episode_cards(int generation, int from) {
    // A batch left over from an earlier season carries an older number and ends here, as does one
    // that arrives after the view has closed.
    if (generation != _episode_cards_generation || !_series_view_active) return;
    constexpr int kBatch = 24;
    const int count = _grid.card_count();
    // Sixty cards load as 0 to 23, 24 to 47 and 48 to 59; then |end| equals the count and no
    // further turn is queued. The count is read again each turn.
    const int end = std::min(count, from + kBatch);
    for (int i = from; i < end; ++i) _grid.load_episode_picture(i);
    if (end < count)
        QTimer::singleShot(0, this, [this, generation, end] { _request_episode_cards(generation, end); });
}

void SeasonView::leave_episode_view() {
    ++_episode_cards_generation;  // no more of the season's card pictures are asked for
    _card_list_season.clear();
    close_view();
    _grid.set_list_controls_visible(true);
}

void SeasonView::back_to_series_list() {
    leave_episode_view();
    // Leaving does not clear _series, so the hook can still be told which series the user came
    // from. The grid shows its list again last.
    if (!_series.is_null() && _hooks.list_shown) _hooks.list_shown(_series);
    _grid.show_list_again();
}

void SeasonView::close_view() {
    // Clearing this flag also stops picture batches that are still queued.
    _series_view_active = false;
    _drill_down_on_load = false;
    for (QWidget* w : std::initializer_list<QWidget*>{_season_combo, _back_btn, _counter_label})
        if (w) w->hide();
}

void SeasonView::reset() {
    close_view();
    // Unlike closing the view, this forgets the series and its lists too; the cached lists stay.
    _series = nullptr;
    forget_lists();
}

void SeasonView::hide_season_combo() {
    if (_season_combo) _season_combo->hide();
}

void SeasonView::retranslate() {
    // The button is made with a fixed text, and the translated one arrives with the first call
    // here.
    if (_back_btn) _back_btn->setText(QString::fromUtf8("‹  ") + t(QStringLiteral("back_to_list")));
}

}  // namespace orvu
