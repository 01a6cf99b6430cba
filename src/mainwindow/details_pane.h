#pragma once
// The details pane (hero) of the browse page: the text block for a film,
// series, episode or channel with its artwork, cross-faded on every change;
// film and series details fetched under a request token into a cache of
// answers kept (and shared read-only) as long as the window; the live guide
// card of a channel; the play button and the heart.
#include "catalogue/catalogue_index.h"
#include "core/bounded_map.h"
#include "core/json_io.h"
#include "core/watch_records.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QVariantAnimation;
class QWidget;

namespace orvu {

class ArtworkLoader;
class HeroBackdrop;
class HeroFavoriteButton;
class HeroMetaChipsWidget;
class HeroPlayButton;
class HeroProgressBadge;
class HeroRatingBadge;
class HoverableHeroPlot;
class LiveGuideCard;
class TaskRunner;
class XtreamAPI;
struct ChannelNameParts;
struct ItemDetails;

// A series' details answer with its episode lists, both built on the pool.
struct SeriesAnswer {
    std::shared_ptr<ordered_json> reply;
    std::shared_ptr<const ordered_json> lists;  // kept for the series and shared with the season view
};

// What the details pane reads of the window around it.
class DetailsHost {
public:
    virtual ~DetailsHost() = default;
    virtual QString browse_mode() const = 0;
    virtual int window_width() const = 0;
    // The category row shown in the panel ("" when none).
    virtual QString shown_category_name() const = 0;
    virtual bool is_favorite(const QString& bucket, const QString& id) const = 0;
    virtual WatchProgress watch_progress(const ordered_json& item) const = 0;
    // The season view: its series (an episode's plot falls back to it), its
    // dropdown, whether the episode view is open (no heart there).
    virtual const ordered_json& shown_series() const = 0;
    virtual void set_shown_series(const ordered_json& series) = 0;
    virtual void hide_season_combo() = 0;
    virtual bool episode_view_active() const = 0;
};

class DetailsPane final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailsPane)

public:
    // Details answers kept at most (a series' answer holds all its episodes).
    static constexpr size_t DETAILS_CACHE_MAX = 200;
    struct Parts {
        std::shared_ptr<XtreamAPI> api;
        TaskRunner* tasks = nullptr;
        ArtworkLoader* artwork = nullptr;
        std::shared_ptr<CatalogueCache> catalogue;  // category names of a channel
    };

    // Builds the hero (a child of |parent|).
    DetailsPane(Parts parts, DetailsHost& host, QWidget* parent);

    HeroBackdrop* widget() const { return _hero_container; }
    LiveGuideCard* guide() const { return _epg_card; }

    // ---- the item shown ----
    const ordered_json& current_item() const { return _current_item; }
    void set_current_item(const ordered_json& item);
    // Cross-fades to |item| (the fill runs once the old text has faded out).
    void update_hero_details_instant(const ordered_json& item);
    // Film or series details: a kept answer at once, else asked for.
    void request_item_details(const ordered_json& item);

    // ---- states of the pane ----
    void reset_details_loading();
    void show_message(const QString& title, const QString& plot);
    // A list with nothing to show (|query|: the filter that found nothing).
    void show_nothing_found(const QString& query);
    void reset_search_hero();
    // Another mode: late details and guide replies are dropped, the backdrop
    // and the kind's badges go.
    void reset_for_mode();
    // A category was chosen: the list's details come back.
    void show_list_details();
    // The grace poster still waiting goes.
    void cancel_grace_poster() { _pending_poster_token = 0; }
    void hide_heart();
    void show_heart(bool favorite);
    // The heart of |identity| after a toggle, when the pane shows that item.
    void heart_follows(const QString& identity, bool favorite);
    // The text column follows the window's size.
    void refit();

    // ---- read and set by tests ----
    QLabel* hero_title() const { return _hero_title; }
    HeroMetaChipsWidget* hero_meta() const { return _hero_meta; }
    QLabel* hero_cast() const { return _hero_cast; }
    QLabel* hero_director() const { return _hero_director; }
    HeroRatingBadge* rating_badge() const { return _rating_badge; }
    HeroProgressBadge* hero_progress_badge() const { return _hero_progress_badge; }
    QLabel* live_indicator_badge() const { return _live_indicator_badge; }
    QLabel* live_quality_badge() const { return _live_quality_badge; }
    QLabel* live_category_badge() const { return _live_category_badge; }
    HoverableHeroPlot* hero_plot() const { return _hero_plot; }
    HeroPlayButton* play_btn() const { return _play_btn; }
    HeroFavoriteButton* fav_btn() const { return _fav_btn; }
    QGraphicsOpacityEffect* hero_content_opacity() const { return _hero_content_opacity; }
    QVariantAnimation* fade_in_anim() const { return _hero_fade_in_anim; }
    bool fill_pending() const { return static_cast<bool>(_pending_hero_swap_fn); }
    int pending_poster_token() const { return _pending_poster_token; }
    int detail_request_token() const { return _detail_request_token; }
    const QString& raw_plot() const { return _current_hero_raw_plot; }
    size_t details_cached(const std::pair<QString, QString>& key) const { return _details_cache.count(key); }
    size_t details_cache_size() const { return _details_cache.size(); }
    void keep_details_for_tests(const std::pair<QString, QString>& key, ordered_json reply) {
        _details_cache.put(key, std::make_shared<const ordered_json>(std::move(reply)));
    }
    void set_pending_poster_token_for_tests(int token) { _pending_poster_token = token; }

Q_SIGNALS:
    void play_requested();
    void heart_clicked();
    // A series answer arrived or was reused (the player may wait for its lists).
    void series_answer(const QString& series_id, std::shared_ptr<const ordered_json> reply);
    // The lists built with a series' answer on the pool.
    void series_lists_built(const orvu::ordered_json& series, std::shared_ptr<const ordered_json> lists, bool kept);
    // A series answer was applied for the item shown (the season view takes its lists).
    void series_details_applied(std::shared_ptr<const ordered_json> reply);

private:
    // The plot line (plain text).
    void _set_hero_plot(const QString& text);
    void _clear_hero_for_text();
    void _smooth_transition_hero_content(std::function<void()> fill);
    void _do_update_hero_details(const ordered_json& item);
    void _set_hero_title_text(const QString& text, bool is_live = false);
    void _on_vod_details_fetched(std::shared_ptr<const ordered_json> reply, int token,
                                 const std::pair<QString, QString>& key);
    void _on_series_details_fetched(std::shared_ptr<const ordered_json> reply, int token,
                                    const std::pair<QString, QString>& key);
    void _apply_vod_details(const ordered_json& reply, int token);
    void _apply_series_details(const std::shared_ptr<const ordered_json>& reply, int token);
    void _trigger_hero_content_fade_in(double start = 0.25, int duration_ms = 260);
    void _on_hero_resized(int width, int height);
    void _on_hero_fade_out_finished();
    void _on_hero_content_fade_finished();
    void _on_hero_content_opacity_step(const QVariant& value);
    // fill helpers
    void show_no_picture(bool is_live);
    void load_picture(const QString& url, const QString& fallback, bool is_live);
    void set_plot(const QString& plot);
    void set_progress_pill(const ordered_json& item);
    void set_meta(const QString& text);
    QString live_category_for(const ItemDetails& channel);
    void update_heart(const ItemDetails& item);
    void fill_channel(const ItemDetails& channel, const ChannelNameParts& parts);
    void fill_episode(const ordered_json& item, const ItemDetails& details);
    void fill_film_or_series(const ordered_json& item, const ItemDetails& details);
    void forget_current_item();
    void late_details_fade_in();
    bool hero_shows(const char* type) const;

    Parts _parts;
    DetailsHost& _host;
    ordered_json _current_item;  // null: none
    int _detail_request_token = 0;
    int _pending_poster_token = 0;
    // Film and series answers, (type, id) -> answer, shared read-only.
    // Details answers kept, the oldest dropped past DETAILS_CACHE_MAX.
    BoundedMap<std::pair<QString, QString>, std::shared_ptr<const ordered_json>> _details_cache{DETAILS_CACHE_MAX};
    QString _current_hero_raw_plot;
    std::function<void()> _pending_hero_swap_fn;

    HeroBackdrop* _hero_container = nullptr;
    QWidget* _hero_content_widget = nullptr;
    QGraphicsOpacityEffect* _hero_content_opacity = nullptr;
    QVariantAnimation* _hero_fade_out_anim = nullptr;
    QVariantAnimation* _hero_fade_in_anim = nullptr;
    QLabel* _hero_title = nullptr;
    HeroRatingBadge* _rating_badge = nullptr;
    HeroMetaChipsWidget* _hero_meta = nullptr;
    HeroProgressBadge* _hero_progress_badge = nullptr;
    QLabel* _live_indicator_badge = nullptr;
    QLabel* _live_quality_badge = nullptr;
    QLabel* _live_category_badge = nullptr;
    LiveGuideCard* _epg_card = nullptr;
    HoverableHeroPlot* _hero_plot = nullptr;
    QLabel* _hero_cast = nullptr;
    QLabel* _hero_director = nullptr;
    QWidget* _action_row = nullptr;
    QHBoxLayout* _action_layout = nullptr;
    HeroPlayButton* _play_btn = nullptr;
    HeroFavoriteButton* _fav_btn = nullptr;
};

}  // namespace orvu

Q_DECLARE_METATYPE(orvu::SeriesAnswer)
