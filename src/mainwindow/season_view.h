#pragma once
// Seasons and the episode view of the browse page. A series' details become
// one list of episodes per season, built once per answer and shared
// read-only (the season view, the kept lists and the player hold the same
// lists, never a copy); the card grid shows one season at a time with the
// season dropdown, the episode counter and the way back to the list.
#include "core/bounded_map.h"
#include "core/json_io.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace orvu {

// What the season view draws on: the browse page's card grid and its row
// header, as the window passes them on.
class GridSurface {
public:
    virtual ~GridSurface() = default;
    // The cards become the episodes of |season| (one card per episode, its
    // record in the card, no picture yet) and the card grid becomes the
    // page's current content; false, and nothing changes, while the grid has
    // no card list.
    virtual bool show_episode_cards(const ordered_json& season) = 0;
    // How many cards the grid holds; the picture of the episode card |row| asked for.
    virtual int card_count() const = 0;
    virtual void load_episode_picture(int row) = 0;
    virtual void set_row_title(const QString& text) = 0;
    virtual void set_wide_cards(bool wide) = 0;
    // The sort and the in-category box of a list (hidden in the episode view).
    virtual void set_list_controls_visible(bool visible) = 0;
    // The list again: its card shape and its cards, filtered and sorted.
    virtual void show_list_again() = 0;
};

class SeasonView final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SeasonView)

public:
    // Series whose built episode lists are kept at most.
    static constexpr size_t EPISODE_LISTS_CACHE_MAX = 40;
    struct Hooks {
        std::function<void()> episode_view_shown;                      // the hero's heart goes
        std::function<void(const ordered_json& series)> list_shown;    // the series' heart comes back
        std::function<void()> lists_changed;                           // the player's episode buttons follow
        // A play of a series whose answer holds no episode: the view says so
        // (title, text) instead of doing nothing.
        std::function<void(const QString& title, const QString& text)> no_episodes;
    };

    // The dropdown, counter and back button are made with |widget_parent|
    // (the row header places them).
    SeasonView(GridSurface& grid, Hooks hooks, QWidget* widget_parent);

    QPushButton* back_button() const { return _back_btn; }
    QComboBox* season_combo() const { return _season_combo; }
    QLabel* counter_label() const { return _counter_label; }

    // ---- the series and its lists ----
    // The series whose episodes are shown or asked for (null: none).
    const ordered_json& series() const { return _series; }
    void set_series(const ordered_json& series) { _series = series; }
    // The series the held lists belong to ("" when unknown).
    QString series_id() const;
    // The held lists (season -> episodes), read-only; an empty object when none.
    const ordered_json& episodes() const;
    std::shared_ptr<const ordered_json> lists() const { return _lists; }
    // The held lists go (another series, another mode).
    void forget_lists();
    // Lists of series |id| are expected: lists of another series go now, so
    // nothing takes them for its episodes before its own details arrive.
    void expect_lists_of(const QString& id);
    // The episode lists of |reply| for |series|: the kept ones when there are,
    // else built here (and kept with a kept answer).
    std::shared_ptr<const ordered_json> episode_lists_of(const ordered_json& reply, const ordered_json& series);
    // The lists built with |series|' answer on the pool: kept (when the answer
    // is), and taken by the next apply_series_episode_lists of that series.
    void take_answer_lists(const ordered_json& series, std::shared_ptr<const ordered_json> lists, bool answer_kept);
    // A series answer for the current series: its lists are held, and the
    // first season opens when a drill-down was asked for.
    void apply_series_episode_lists(const ordered_json& reply);

    // ---- the episode view ----
    bool series_view_active() const { return _series_view_active; }
    bool drill_down_on_load() const { return _drill_down_on_load; }
    void set_drill_down_on_load(bool on) { _drill_down_on_load = on; }
    QString active_season() const { return _active_season; }
    // The season whose episode cards the card list holds.
    QString card_list_season() const { return _card_list_season; }
    void set_active_season_quietly(const QString& season_key);
    void build_season_dropdown();
    void select_season(const QString& season_key);
    void back_to_series_list();
    // The first steps of back_to_series_list: the episode view's controls go,
    // the list's come back and paging is on again (the grid is left as it is).
    void leave_episode_view();
    // Another category: the view is off and its controls go (the grid is the list's).
    void close_view();
    // Another mode: the view is off, the series and its lists are let go.
    void reset();
    void hide_season_combo();
    void retranslate();

    // ---- read by tests ----
    size_t kept_lists_count() const { return _episode_lists_cache.size(); }
    std::shared_ptr<const ordered_json> kept_lists_of(const ordered_json& series) const;
    // Test seam: |lists| held as if an answer had brought them.
    void set_lists_for_tests(ordered_json lists) { _lists = std::make_shared<const ordered_json>(std::move(lists)); }

private:
    void _on_season_combo_changed(int index);
    // Asks the artwork loader for the season view's cards [from, from + a batch)
    // and schedules the next batch; a newer season view (generation) stops it.
    void _request_episode_cards(int generation, int from);

    GridSurface& _grid;
    Hooks _hooks;
    QPushButton* _back_btn = nullptr;
    QComboBox* _season_combo = nullptr;
    QLabel* _counter_label = nullptr;

    bool _series_view_active = false;
    bool _drill_down_on_load = false;
    ordered_json _series;                    // null: none
    ordered_json _current_series_id;         // null: none
    std::shared_ptr<const ordered_json> _lists;  // null: none
    QString _active_season = QStringLiteral("1");
    QString _card_list_season;
    int _episode_cards_generation = 0;
    // The episode lists of the kept series answers, built once per answer:
    // (series id, series name) -> lists.
    // Lists built from kept answers, the oldest dropped past EPISODE_LISTS_CACHE_MAX.
    BoundedMap<std::pair<QString, QString>, std::shared_ptr<const ordered_json>> _episode_lists_cache{
        EPISODE_LISTS_CACHE_MAX};
    // The lists that came with the answer being applied.
    std::pair<std::pair<QString, QString>, std::shared_ptr<const ordered_json>> _incoming_episode_lists;
};

}  // namespace orvu
