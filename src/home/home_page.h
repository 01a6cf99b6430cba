#pragma once
// The home page: a showcase of five of the newest films with its dots, then
// the rails "İzlemeye Devam Et", "Son Eklenen Filmler" and the current series.
// Its two feeds (films, series) load in the background on the home pool; the
// showcase details, the series' latest episodes and the continue films'
// backdrops come through the job queue, four at a time. It keeps its own
// picture memory (ImageService) and home_cache.json, answers the start-up
// reveal when its first screen is complete (when_ready), and routes clicks
// into the main window (PageHost). Texts are fixed Turkish literals.
//
// The feed and detail rules live in catalogue/home_feeds.h and
// catalogue/continue_watching.h; readiness and the refresh policy in
// home/home_readiness.h; this class only glues them to the widgets.
#include "catalogue/home_parsers.h"
#include "core/json_io.h"
#include "home/home_actions.h"
#include "home/home_host.h"
#include "home/home_readiness.h"
#include "home/paint_kit.h"
#include "ui/reveal_gate.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

class QLabel;

namespace orvu {

class PageHost;
class ImageService;
class HomeCache;
class JobQueue;
class HeroCarousel;
class DotIndicator;
class Rail;
class PageScroll;
class PageCanvas;
class CardBase;
class PosterCard;
class MovieDetailModal;
namespace home {
class HomeFeeds;
}

class HomePage final : public QWidget, public RevealReadyPage, public HomeHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomePage)

public:
    static constexpr int WARMUP_TIMEOUT_MS = 15000;
    static constexpr int SAVE_DELAY_MS = 1200;

    explicit HomePage(PageHost* host, QWidget* parent = nullptr);
    ~HomePage() override;

    // Every entry to the Home tab: rebuilds the continue rail, repaints the
    // cards, and loads the feeds on the first entry, when forced, or when the
    // last load is older than REFRESH_INTERVAL_S (never while one runs).
    void refresh(bool force = false);
    void when_ready(std::function<void(bool)> callback, int timeout_ms) override;
    void when_ready(std::function<void(bool)> callback) { when_ready(std::move(callback), WARMUP_TIMEOUT_MS); }
    void prepare_reveal() override;

    // ---- HomeHost (called by the cards and the showcase) ----
    HomeImageSource* images() override;
    bool is_favorite(const ordered_json& item) const override;
    void toggle_favorite(const ordered_json& item) override;
    void open_movie_modal(const ordered_json& item) override;
    void open_item(const ordered_json& item) override;
    void play_item(const ordered_json& item) override;
    void remove_continue_item(const ordered_json& item) override { _remove_continue_item(item); }
    void glow_update() override;

    ImageService* image_service();
    HomeCache* cache();
    // The continue rail from the watch records (skipped when its signature is unchanged).
    void reload_continue();
    // Repaints every card of the page (a favourite or watch change elsewhere).
    void repaint_cards() { _repaint_cards(); }
    bool close_movie_modal(bool animated = false);

    // ---- state read by tests ----
    int refresh_count() const { return _refresh_count; }
    const FeedRefreshPolicy& refresh_policy() const { return _policy; }
    HomeReadiness* readiness() const { return _readiness; }
    FirstView first_view() const;
    QSet<QString> series_done() const { return _series_done; }
    std::optional<home::SeriesLatestMeta> series_meta(const QString& id);
    MovieDetailModal* movie_modal() const;
    int vod_details_cached() const { return _vod_details.size(); }
    // No feed and no detail job of the page is running or waiting.
    bool background_idle() const;
    void set_random_seed_for_tests(std::uint32_t seed) { _rng.seed(seed); }
    void set_refresh_clock_for_tests(FeedRefreshPolicy::Clock clock) { _policy = FeedRefreshPolicy(std::move(clock)); }

    HeroCarousel* hero() const { return _hero; }
    DotIndicator* dots() const { return _dots; }
    Rail* continue_rail() const { return _continue_rail; }
    Rail* movie_rail() const { return _movie_rail; }
    Rail* series_rail() const { return _series_rail; }
    PageScroll* scroll() const { return _scroll; }
    PageCanvas* canvas() const { return _canvas; }
    QLabel* state_label() const { return _state_label; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    HeroCarousel* _hero = nullptr;
    DotIndicator* _dots = nullptr;
    Rail* _continue_rail = nullptr;
    Rail* _movie_rail = nullptr;
    Rail* _series_rail = nullptr;
    PageScroll* _scroll = nullptr;
    PageCanvas* _canvas = nullptr;
    QLabel* _state_label = nullptr;
    void _align_top_bar();
    void _repaint_cards();
    void _refresh_continue_images();
    void _on_series_meta(const QString& series_id, const home::SeriesInfoSummary& summary);
    bool _remove_continue_item(const ordered_json& item);
    void _apply_metrics();
    void _place_state_label();
    void _show_state(const QString& text);
    void _hide_state();
    void _maybe_empty(const QString& text = QString());

    // Feeds.
    void _start_feeds();
    void _on_vod_items(const ordered_json& items);
    void _on_vod_error();
    void _on_series_items(const ordered_json& feed);
    void _on_series_error();
    void _set_hero(const std::vector<ordered_json>& picks);
    // Showcase and dots hide while the showcase holds nothing.
    void _hide_empty_showcase();
    void _on_hero_details(const QString& id, const home::VodInfoSummary& summary);
    void _on_hero_details_failed(const QString& id, int generation);
    void _submit_series_meta(const QString& id);
    void _on_series_meta_failed(const QString& id);
    void _apply_series_meta(PosterCard* card, const home::SeriesLatestMeta& meta);
    home::SeriesLatestMeta _series_meta_for(const QString& id);
    void _restart_save_timer();

    // Actions.
    void _start_latest_request(const ordered_json& series_item, const QString& id);
    void _ensure_movie_modal();
    void _on_movie_details(const QString& key, int seq, const home::VodDetail& detail);
    void _on_movie_details_failed(int seq);
    void _on_movie_modal_play(const ordered_json& item);
    void _on_movie_modal_favorite(const ordered_json& item);
    std::vector<ordered_json> _collect_continue();
    QString _continue_image(const ordered_json& entry);
    void _on_backdrop(const QString& key, const QString& address);
    void _run(std::function<QVariant()> fn, std::function<void(const QVariant&)> on_result,
              std::function<void()> on_error);

    PageHost* _host;
    int _refresh_count = 0;
    ImageService* _images = nullptr;
    std::unique_ptr<HomeCache> _cache;
    Metrics _metrics{1200};
    std::optional<std::tuple<int, int, int, int>> _metrics_key;
    FeedRefreshPolicy _policy;
    std::shared_ptr<home::HomeFeeds> _feeds;
    JobQueue* _jobs = nullptr;
    HomeReadiness* _readiness = nullptr;
    QTimer _save_timer;
    std::mt19937 _rng;

    QHash<QString, home::SeriesLatestMeta> _series_meta;
    QSet<QString> _series_done;
    std::vector<ordered_json> _series_items;
    QHash<QString, ordered_json> _series_by_name;

    std::optional<QStringList> _continue_sig;
    std::unique_ptr<LatestEpisodeResolver> _resolver;
    QPointer<MovieDetailModal> _movie_modal;
    bool _modal_failed = false;
    int _modal_seq = 0;
    VodDetailCache _vod_details;
};

}  // namespace orvu
