// HomePage: construction, metrics, the state label, the refresh policy, the
// two feeds, the showcase details and the series' latest-episode data.
#include "home/home_page.h"

#include "catalogue/home_feeds.h"
#include "catalogue/home_rules.h"
#include "core/item_text.h"
#include "core/api.h"
#include "core/version.h"
#include "home/ambient_glow.h"
#include "home/hero_carousel.h"
#include "home/home_cache.h"
#include "home/home_cards.h"
#include "home/home_jobs.h"
#include "home/home_page_types.h"
#include "home/image_service.h"
#include "home/popup/movie_detail_modal.h"
#include "home/page_scroll.h"
#include "home/rail.h"
#include "ui/artwork_loader.h"
#include "ui/page_host.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace orvu {

namespace {

QString text_of(const ordered_json& item, const char* key) { return _value_text(home::field(item, key)); }
QString id_of(const ordered_json& item) { return home::id_text(home::field(item, "id")); }

// Taken on the GUI thread before work is queued. The shared pointer is then captured by the job,
// which keeps the client alive for as long as the worker needs it; it may be null.
std::shared_ptr<XtreamAPI> client_of(PageHost* host) {
    std::shared_ptr<XtreamAPI> api = host ? host->page_api_shared() : nullptr;
    return api;
}

// Called inside the job functions, so a missing client becomes an exception on the worker instead
// of a null dereference.
XtreamAPI& require(const std::shared_ptr<XtreamAPI>& api) {
    if (!api) throw std::runtime_error("no provider client");
    return *api;
}

}  // namespace

// The order of the steps matters: the showcase and the rails must exist before the callbacks, the
// glow and _apply_metrics use them, which is why the metrics come last.
HomePage::HomePage(PageHost* host, QWidget* parent)
    : QWidget(parent),
      _host(host),
      _feeds(std::make_shared<home::HomeFeeds>()),
      _rng(std::random_device{}()),
      _vod_details(home::VOD_DETAIL_CACHE_MAX) {
    register_home_result_types();
    setObjectName(QStringLiteral("HomePage"));
    _jobs = new JobQueue(host ? host->page_task_owner() : nullptr, home::META_CONCURRENCY, this);
    _save_timer.setSingleShot(true);
    _save_timer.setInterval(SAVE_DELAY_MS);
    connect(&_save_timer, &QTimer::timeout, this, [this] {
        if (_cache) _cache->save();
    });

    // 1. Root layout with the page scroll.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _scroll = new PageScroll(this);
    root->addWidget(_scroll);

    // 2. The canvas with the showcase, the dots and the three rails.
    _canvas = new PageCanvas;
    auto* lay = new QVBoxLayout(_canvas);
    lay->setContentsMargins(0, 6, 0, 56);
    lay->setSpacing(10);
    _hero = new HeroCarousel(this, _canvas);
    _dots = new DotIndicator(_canvas);
    lay->addWidget(_hero);
    lay->addWidget(_dots);
    lay->addSpacing(14);
    _continue_rail = new Rail(QString::fromUtf8("İzlemeye Devam Et"), QStringLiteral("continue"), this, _canvas);
    _movie_rail = new Rail(QStringLiteral("Son Eklenen Filmler"), QStringLiteral("movie"), this, _canvas);
    _series_rail = new Rail(QString::fromUtf8("Güncel Diziler"), QStringLiteral("series"), this, _canvas);
    lay->addWidget(_continue_rail);
    lay->addWidget(_movie_rail);
    lay->addWidget(_series_rail);
    lay->addStretch();
    _scroll->setWidget(_canvas);

    // 3. Showcase and dots follow each other.
    QPointer<DotIndicator> dots_ref(_dots);
    // The showcase and the dots hold each other only through QPointers, because either may be
    // destroyed first while the canvas deletes its children.
    _hero->set_on_pos_changed([dots_ref](double pos) {
        if (dots_ref) dots_ref->set_pos(pos);
    });
    QPointer<HeroCarousel> hero_ref(_hero);
    _dots->set_callback([hero_ref](int index) {
        if (hero_ref) hero_ref->go_to(index, true);
    });

    // 4. The ambient glow behind the showcase.
    _canvas->set_glow(std::make_unique<AmbientGlow>(_canvas, _hero));

    // 5. The state label above the scroll area.
    _state_label = new QLabel(this);
    _state_label->setAlignment(Qt::AlignCenter);
    _state_label->setTextFormat(Qt::PlainText);
    _state_label->setStyleSheet(QStringLiteral("color:#94a3b8; font-size:14px; background: transparent;"));
    _state_label->hide();

    _readiness = new HomeReadiness([this] { return first_view(); },
                                   [this](const QString& url) { return image_service()->is_settled(url); }, this);

    // The resolver reaches the page only through these hooks. They capture the bare page pointer,
    // which works because the page owns the resolver.
    LatestEpisodeResolver::Hooks hooks;
    hooks.meta_for = [this](const QString& id) { return _series_meta_for(id); };
    // True only once the series has been answered during this page's life; an entry that merely
    // sits in the home cache does not count.
    hooks.is_current = [this](const QString& id) { return _series_done.contains(id); };
    hooks.start_request = [this](const ordered_json& item, const QString& id) { _start_latest_request(item, id); };
    hooks.launch = [this](const ordered_json& episode) {
        try {
            if (_host) _host->open_item_from_home(episode, true);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[HomePage] açılamadı: %s\n", e.what());
        }
    };
    hooks.open_series = [this](const ordered_json& series) {
        if (_host) _host->open_item_from_home(series, false);
    };
    // Answers fetched by the resolver take the same path as queued ones, so they also reach the
    // cache, the rail card and _series_done.
    hooks.store_meta = [this](const QString& id, const home::SeriesInfoSummary& s) { _on_series_meta(id, s); };
    // Qt keeps override cursors on a stack, so each push needs exactly one matching pop.
    hooks.push_busy = [] { QApplication::setOverrideCursor(Qt::BusyCursor); };
    hooks.pop_busy = [] { QApplication::restoreOverrideCursor(); };
    hooks.page_visible = [this] { return isVisible(); };
    _resolver = std::make_unique<LatestEpisodeResolver>(std::move(hooks));

    // 6. Metrics for the current width.
    _apply_metrics();
}

HomePage::~HomePage() {
    // An active timer means that changes are still unwritten. The timer dies with the page, so
    // they are saved here.
    if (_save_timer.isActive() && _cache) _cache->save();
    // The pop-up lives on the top-level window; it goes with the page.
    if (_movie_modal) delete _movie_modal.data();
}

// ---- services ----------------------------------------------------------------------------

ImageService* HomePage::image_service() {
    if (!_images) _images = new ImageService(_host ? _host->page_artwork_loader() : nullptr, this);
    return _images;
}

HomeImageSource* HomePage::images() { return image_service(); }

// Opened at first use. Without a user data folder the file goes beside the artwork cache: a cache
// folder of /x/art gives /x/home_cache.json. With no loader either, the current directory is used.
HomeCache* HomePage::cache() {
    if (_cache) return _cache.get();
    QString dir = get_user_data_dir();
    if (dir.isEmpty()) {
        ArtworkLoader* loader = _host ? _host->page_artwork_loader() : nullptr;
        dir = loader ? QFileInfo(loader->disk_cache_dir()).absolutePath() : QDir::currentPath();
    }
    _cache = std::make_unique<HomeCache>(QDir(dir).filePath(QStringLiteral("home_cache.json")));
    return _cache.get();
}

// Starting a running timer begins its delay again, so a burst of answers is written once. With the
// 1200 ms delay, changes at 0, 500 and 1000 ms lead to one save at about 2200 ms.
void HomePage::_restart_save_timer() { _save_timer.start(); }

// Starts work directly on the home pool, outside the limit and the counters of _jobs. The page is
// the context object of both connections, so neither handler runs after the page is gone, and both
// are connected before run_bg as it requires.
void HomePage::_run(std::function<QVariant()> fn, std::function<void(const QVariant&)> on_result,
                    std::function<void()> on_error) {
    auto* task = new BackgroundTask(std::move(fn));
    connect(task->task_signals(), &TaskSignals::result, this,
            [on_result = std::move(on_result)](const QVariant& v) {
                if (on_result) on_result(v);
            });
    connect(task->task_signals(), &TaskSignals::error, this, [on_error = std::move(on_error)](const QString&) {
        if (on_error) on_error();
    });
    run_bg(_host ? _host->page_task_owner() : nullptr, task);
}

// ---- geometry ----------------------------------------------------------------------------

void HomePage::_apply_metrics() {
    // Widths under 320 are laid out as 320, which also covers a page that has not been given its
    // real size yet.
    const int w = std::max(320, width());
    // Set before the early return below, since the height follows the exact width even when the
    // rail metrics stay the same.
    _hero->setFixedHeight(HeroCarousel::natural_height(w));
    const Metrics m(w);
    // The rails are laid out again only when one of these four values changes, so a small resize
    // usually ends at the comparison. The key is empty at first, which makes the first call go
    // through.
    const auto key = std::make_tuple(m.margin, m.poster_w, m.cont_w, m.title_px);
    if (_metrics_key && *_metrics_key == key) return;
    _metrics = m;
    _metrics_key = key;
    for (Rail* rail : {_continue_rail, _movie_rail, _series_rail}) rail->apply_metrics(m);
}

// The top bar belongs to the host and is shared with other pages, so its margins are touched only
// while this page is visible and is the stack's current widget. Showing, resizing and refreshing
// all repeat the attempt, as an earlier one may have come too soon.
void HomePage::_align_top_bar() {
    try {
        if (!_host || !isVisible()) return;
        QStackedWidget* stack = _host->page_main_stack();
        QFrame* bar = _host->page_top_bar();
        if (!stack || !bar || stack->currentWidget() != this || !bar->layout()) return;
        const QMargins wanted(PAGE_PAD_X, PAGE_PAD_TOP, PAGE_PAD_X, 0);
        if (bar->layout()->contentsMargins() != wanted) bar->layout()->setContentsMargins(wanted);
    } catch (...) {
    }
}

// The label is in no layout and must be placed by hand at each resize. It is 40 pixels high and
// centred: a height of 600 puts its top at 280, and heights under 40 are held at 0.
void HomePage::_place_state_label() { _state_label->setGeometry(0, std::max(0, height() / 2 - 20), width(), 40); }

void HomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _align_top_bar();
}

void HomePage::hideEvent(QHideEvent* event) {
    // The pop-up lives on the top-level window, so hiding the page would not hide it.
    close_movie_modal(false);
    QWidget::hideEvent(event);
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _apply_metrics();
    _align_top_bar();
    _place_state_label();
}

void HomePage::glow_update() {
    if (_canvas && _canvas->glow()) _canvas->glow()->request_update();
}

// ---- state label -------------------------------------------------------------------------

void HomePage::_show_state(const QString& text) {
    _state_label->setText(text);
    _place_state_label();
    _state_label->show();
    _state_label->raise();
}

void HomePage::_hide_state() { _state_label->hide(); }

// The message needs the showcase, the film rail and the series rail all to be empty; the continue
// rail is not considered. If the film feed fails first, the message may appear and is hidden again
// when series arrive.
void HomePage::_maybe_empty(const QString& text) {
    if (!_hero->items().isEmpty() || !_movie_rail->cards().isEmpty() || !_series_rail->cards().isEmpty()) return;
    _show_state(text.isEmpty() ? QString::fromUtf8("Gösterilecek içerik bulunamadı.") : text);
}

// ---- readiness ---------------------------------------------------------------------------

FirstView HomePage::first_view() const {
    // Builds a fresh snapshot of flags and picture addresses, with no widget pointers, so the
    // readiness check can judge it without touching the page.
    FirstView v;
    v.refresh_started = _policy.refresh_started();
    v.loading_vod = _policy.loading_vod();
    v.loading_series = _policy.loading_series();
    const int slides = std::min<int>(home::WARMUP_HERO_SLIDES, _hero->items().size());
    for (int i = 0; i < slides; ++i) {
        FirstView::Slide s;
        s.details_done = _hero->details_done().contains(i);
        const ordered_json& item = _hero->items()[i];
        s.pictures << text_of(item, "backdrop_url") << text_of(item, "artwork_url");
        const auto d = _hero->details().constFind(i);
        // A slide whose details failed is marked done but may have no entry here; then only the
        // pictures from its list item are reported.
        if (d != _hero->details().constEnd()) s.pictures << d->backdrop << d->poster;
        v.slides.push_back(s);
    }
    const int page_w = width();
    // Only cards that fit the page width are reported, so those further along a rail cannot hold
    // up the first view. With room for 6 cards and 4 in the rail, 4 are reported. The loading list
    // is filled only for the series rail, whose cards wait for episode data.
    auto first_cards = [page_w](Rail* rail, int card_w, std::vector<bool>* settled, std::vector<bool>* loading) {
        const int n = std::min<int>(visible_card_count(page_w, card_w), rail->cards().size());
        for (int i = 0; i < n; ++i) {
            CardBase* card = rail->cards()[i];
            settled->push_back(card->settled());
            if (loading)
                if (auto* poster = qobject_cast<PosterCard*>(card)) loading->push_back(poster->meta_loading());
        }
    };
    first_cards(_continue_rail, _metrics.cont_w, &v.continue_settled, nullptr);
    first_cards(_movie_rail, _metrics.poster_w, &v.films_settled, nullptr);
    first_cards(_series_rail, _metrics.poster_w, &v.series_settled, &v.series_meta_loading);
    return v;
}

// The feeds run through _run and never enter _jobs, so the policy's loading flags have to be
// checked beside the queue's counts.
bool HomePage::background_idle() const {
    return !_policy.loading_vod() && !_policy.loading_series() && _jobs->running() == 0 && _jobs->waiting() == 0;
}

void HomePage::when_ready(std::function<void(bool)> callback, int timeout_ms) {
    _readiness->when_ready(std::move(callback), timeout_ms);
}

void HomePage::prepare_reveal() {
    try {
        _hero->go_to(0, false);
    } catch (...) {
    }
}

// ---- refresh and feeds -----------------------------------------------------------------

void HomePage::refresh(bool force) {
    // The steps up to the policy check happen at every entry, even when no feed load follows.
    ++_refresh_count;
    _align_top_bar();
    reload_continue();
    _repaint_cards();
    // Each load begun here must be answered by one vod_finished and one series_finished. The four
    // feed handlers call theirs first, ahead of any early return.
    if (!_policy.begin(force)) return;
    _start_feeds();
}

// The two feeds are independent and may arrive in either order. The worker functions capture
// shared pointers and not the page, so the page may be destroyed during a fetch; only the
// handlers, which run under the page's connections, use it.
void HomePage::_start_feeds() {
    const std::shared_ptr<XtreamAPI> api = client_of(_host);
    const std::shared_ptr<home::HomeFeeds> feeds = _feeds;
    _run(
        [api, feeds]() -> QVariant {
            ordered_json items = ordered_json::array();
            for (ordered_json& item : feeds->fetch_vod_items(require(api)).items) items.push_back(std::move(item));
            return QVariant::fromValue(items);
        },
        [this](const QVariant& v) { _on_vod_items(v.value<ordered_json>()); }, [this] { _on_vod_error(); });
    _run(
        [api, feeds]() -> QVariant {
            home::SeriesFeed feed = feeds->fetch_series_items(require(api));
            // The title and the items travel in one JSON object because a task reports a single
            // QVariant.
            ordered_json out = ordered_json::object();
            out["title"] = feed.title.toStdString();
            out["items"] = ordered_json::array();
            for (ordered_json& item : feed.items) out["items"].push_back(std::move(item));
            return QVariant::fromValue(out);
        },
        [this](const QVariant& v) { _on_series_items(v.value<ordered_json>()); }, [this] { _on_series_error(); });
}

void HomePage::_on_vod_items(const ordered_json& items) {
    // An empty list still counts as a successful load. It returns before the rail is rebuilt, so
    // film cards from an earlier load stay.
    _policy.vod_finished(true);
    if (!items.is_array() || items.empty()) {
        // A provider without films: no empty showcase frame.
        _hide_empty_showcase();
        _maybe_empty();
        return;
    }
    _hide_state();
    const std::vector<ordered_json> list(items.begin(), items.end());
    // Slides are picked only while the showcase is empty, so a later reload does not swap them
    // under the viewer.
    if (_hero->items().isEmpty()) _set_hero(home::pick_hero_items(list, _rng));
    // Read back from the showcase after _set_hero, because after a reload the slides on show may
    // come from an older list than this one.
    std::vector<ordered_json> showcase(_hero->items().begin(), _hero->items().end());
    QVector<CardBase*> cards;
    for (const ordered_json& film : home::films_rail_items(list, showcase))
        cards << new PosterCard(film, QStringLiteral("movie"), this, _metrics);
    _movie_rail->set_cards(cards);
}

void HomePage::_on_vod_error() {
    _policy.vod_finished(false);
    _hide_empty_showcase();
    _maybe_empty(QString::fromUtf8("İçerik yüklenemedi. Bağlantınızı kontrol edip sayfaya tekrar girin."));
}

// Slides from an earlier load stay on show when a later one fails or comes back empty.
void HomePage::_hide_empty_showcase() {
    if (!_hero->items().isEmpty()) return;
    _hero->hide();
    _dots->hide();
}

void HomePage::_set_hero(const std::vector<ordered_json>& picks) {
    _hero->set_items(QVector<ordered_json>(picks.begin(), picks.end()));
    _dots->set_count(int(picks.size()));
    // The showcase is there only with something to show.
    _hero->setVisible(!picks.empty());
    _dots->setVisible(!picks.empty());
    const std::shared_ptr<XtreamAPI> api = client_of(_host);
    for (const ordered_json& pick : picks) {
        const QString id = id_of(pick);
        // Read after set_items, so it names the set these picks belong to. A late failure from an
        // older set can then be told apart in _on_hero_details_failed.
        const int generation = _hero->items_generation();
        _jobs->submit(
            [api, id]() -> QVariant { return QVariant::fromValue(home::parse_vod_info(require(api).get_vod_info(id))); },
            [this, id](const QVariant& v) { _on_hero_details(id, v.value<home::VodInfoSummary>()); },
            [this, id, generation] { _on_hero_details_failed(id, generation); }, this);
    }
}

void HomePage::_on_hero_details(const QString& id, const home::VodInfoSummary& summary) {
    // The slide is looked up by id, since the showcase may have changed while the request ran; a
    // negative index means the film is no longer there. No generation check is needed, as details
    // for the same film fit in any set.
    const int index = _hero->index_of(id);
    if (index < 0) return;
    // Details go in before the slide is marked done, so a slide seen as done already carries its
    // extra pictures.
    _hero->set_details(index, summary);
    _hero->mark_details_done(index);
}

// A failed request also marks its slide done, so nothing keeps waiting for an answer that will not
// come. If the set was replaced meanwhile, the failure is ignored, because the same film may have
// a new request pending.
void HomePage::_on_hero_details_failed(const QString& id, int generation) {
    if (generation != _hero->items_generation()) return;
    const int index = _hero->index_of(id);
    if (index >= 0) _hero->mark_details_done(index);
}

void HomePage::_on_series_items(const ordered_json& feed) {
    _policy.series_finished(true);
    const ordered_json& items = home::field(feed, "items");
    // Nothing has been cleared at this point, so an empty answer keeps the series already shown.
    if (!items.is_array() || items.empty()) return;
    _hide_state();
    _series_items.clear();
    _series_by_name.clear();
    for (const ordered_json& item : items) {
        if (int(_series_items.size()) >= home::RAIL_MAX_ITEMS) break;
        _series_items.push_back(item);
        // The key is the normalised name, and inserting replaces: of two series with the same key,
        // the later one wins. Items beyond the rail's limit are not indexed.
        _series_by_name.insert(home::_norm_tr(home::field(item, "name")), item);
    }
    const QString title = text_of(feed, "title");
    _series_rail->set_title(title.isEmpty() ? QString::fromUtf8("Güncel Diziler") : title);

    QVector<CardBase*> cards;
    QStringList to_ask;
    for (const ordered_json& item : _series_items) {
        auto* card = new PosterCard(item, QStringLiteral("series"), this, _metrics);
        const QString id = id_of(item);
        // Three cases follow: known data is shown at once, a series answered with nothing useful
        // gets empty data so its card stops waiting, and an unanswered series without data is left
        // waiting for its request.
        const std::optional<home::SeriesLatestMeta> known = series_meta(id);
        if (known)
            _apply_series_meta(card, *known);
        else if (_series_done.contains(id))
            _apply_series_meta(card, home::SeriesLatestMeta());  // answered before with nothing to show
        // Data from the home cache only gives the card a head start: the
        // series is asked once in this page's life, so new episodes show.
        if (!_series_done.contains(id)) to_ask << id;
        cards << card;
    }
    _series_rail->set_cards(cards);
    // Requests go out after the cards are in the rail, because the answer handlers search the rail
    // for the card to update.
    for (const QString& id : to_ask) _submit_series_meta(id);
    _refresh_continue_images();
}

void HomePage::_on_series_error() { _policy.series_finished(false); }

// Fetching and parsing both happen on the worker, so only the short summary crosses to the GUI
// thread. Success and failure both come back with the id, not a card pointer, since a reload may
// replace the cards meanwhile.
void HomePage::_submit_series_meta(const QString& id) {
    const std::shared_ptr<XtreamAPI> api = client_of(_host);
    _jobs->submit(
        [api, id]() -> QVariant {
            return QVariant::fromValue(home::parse_series_info(require(api).get_series_info(id)));
        },
        [this, id](const QVariant& v) { _on_series_meta(id, v.value<home::SeriesInfoSummary>()); },
        [this, id] { _on_series_meta_failed(id); }, this);
}

// Memory is tried before the home cache, as it holds the answers of this session. An empty result
// means nothing is stored, not that the series has never been asked.
std::optional<home::SeriesLatestMeta> HomePage::series_meta(const QString& id) {
    const auto it = _series_meta.constFind(id);
    if (it != _series_meta.constEnd()) return *it;
    return cache()->get_series(id);
}

home::SeriesLatestMeta HomePage::_series_meta_for(const QString& id) {
    const std::optional<home::SeriesLatestMeta> meta = series_meta(id);
    return meta ? *meta : home::SeriesLatestMeta();
}

void HomePage::_on_series_meta(const QString& id, const home::SeriesInfoSummary& summary) {
    // Recorded even when the answer holds nothing useful, so the next feed load does not ask
    // again. A failure leaves the set alone.
    _series_done.insert(id);
    const home::SeriesLatestMeta meta = home::SeriesLatestMeta::from_summary(summary);
    // An answer not worth storing replaces neither the entry in memory nor the one in the cache.
    if (meta.worth_storing()) {
        _series_meta.insert(id, meta);
        cache()->set_series(id, meta);
        _restart_save_timer();
    }
    // The loop does not stop at the first match, so each card showing this series is updated.
    for (CardBase* card : _series_rail->cards())
        if (auto* poster = qobject_cast<PosterCard*>(card))
            if (id_of(poster->item()) == id) _apply_series_meta(poster, meta);
    _refresh_continue_images();
}

// Only cards still waiting are changed; one already filled from the home cache keeps its label and
// date.
void HomePage::_on_series_meta_failed(const QString& id) {
    // The card stops waiting and shows its list date; the series is asked
    // again at the next feed load.
    for (CardBase* card : _series_rail->cards())
        if (auto* poster = qobject_cast<PosterCard*>(card))
            if (id_of(poster->item()) == id && poster->meta_loading()) _apply_series_meta(poster, home::SeriesLatestMeta());
}

// The date comes from the latest episode, or from the list item's _modified when that formats to
// nothing.
void HomePage::_apply_series_meta(PosterCard* card, const home::SeriesLatestMeta& meta) {
    QString date = home::_fmt_date(meta.added);
    if (date.isEmpty()) date = home::_fmt_date(home::_to_int(home::field(card->item(), "_modified")));
    card->set_meta(meta.label, date);
    // The cover only fills a gap and never replaces artwork from the list. It is written into the
    // item as well, so a second call finds artwork_url set and skips this step, and later readers
    // of the item see the same picture.
    if (text_of(card->item(), "artwork_url").isEmpty() && !meta.cover.isEmpty()) {
        card->set_item_field("artwork_url", meta.cover.toStdString());
        card->set_artwork_url(meta.cover);
    }
}

}  // namespace orvu
