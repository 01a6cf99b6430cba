// HomePage: what the cards and the showcase ask of the page (favourites,
// play and open, the film pop-up, a series card's latest episode) and the
// continue-watching rail.
#include "home/home_page.h"

#include "catalogue/continue_watching.h"
#include "catalogue/home_rules.h"
#include "core/item_text.h"
#include "core/api.h"
#include "core/stores.h"
#include "home/hero_carousel.h"
#include "home/home_cache.h"
#include "home/home_cards.h"
#include "home/home_jobs.h"
#include "home/home_page_types.h"
#include "home/image_service.h"
#include "home/popup/movie_detail_modal.h"
#include "home/rail.h"
#include "ui/page_host.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace orvu {

namespace {

QString text_of(const ordered_json& item, const char* key) { return _value_text(home::field(item, key)); }
QString id_of(const ordered_json& item) { return home::id_text(home::field(item, "id")); }
bool is_film_or_series(const QString& type) { return type == QLatin1String("vod") || type == QLatin1String("series"); }

// Both the cached detail and the fresh answer pass through this function, so the pop-up gets the
// same keys either way. The ok flag is not copied: _on_movie_details tests it before it stores or
// shows a detail.
ordered_json detail_json(const home::VodDetail& d) {
    ordered_json genres = ordered_json::array();
    for (const QString& g : d.genres) genres.push_back(g.toStdString());
    return ordered_json{{"plot", d.plot.toStdString()},         {"genres", genres},
                        {"director", d.director.toStdString()}, {"cast", d.cast.toStdString()},
                        {"duration", d.duration.toStdString()}, {"year", d.year.toStdString()},
                        {"rating", d.rating.toStdString()},     {"backdrop", d.backdrop.toStdString()},
                        {"poster", d.poster.toStdString()}};
}

// Called inside the job lambdas, so a missing client surfaces as an exception of the job instead
// of a null dereference.
XtreamAPI& require(const std::shared_ptr<XtreamAPI>& api) {
    if (!api) throw std::runtime_error("no provider client");
    return *api;
}

}  // namespace

// ---- favourites --------------------------------------------------------------------------

bool HomePage::is_favorite(const ordered_json& item) const {
    try {
        FavoritesManager* store = _host ? _host->page_favorites_manager() : nullptr;
        const QString type = text_of(item, "type");
        // Only "vod" and "series" items can be favourites here; another type gets false without
        // the store being asked. A missing host or store and an exception of any kind give false
        // too, so callers can use this while painting.
        if (!store || !is_film_or_series(type)) return false;
        return store->is_favorite(type, home::field(item, "id"));
    } catch (...) {
        return false;
    }
}

void HomePage::toggle_favorite(const ordered_json& item) {
    try {
        FavoritesManager* store = _host ? _host->page_favorites_manager() : nullptr;
        const QString type = text_of(item, "type");
        if (store && is_film_or_series(type) && item.is_object()) {
            ordered_json payload = ordered_json::object();
            // Keys that start with an underscore are page-side additions, such as the _display and
            // _image_url that _collect_continue writes, and must not be stored with the favourite.
            // An empty key is tested first, because it has no first character to compare, and is
            // kept.
            for (auto it = item.begin(); it != item.end(); ++it)
                if (it.key().empty() || it.key()[0] != '_') payload[it.key()] = *it;
            // Added after the filter, which would otherwise drop it; a _norm_name that came with
            // the item is replaced by one computed from the current name.
            payload["_norm_name"] = home::normalize_text(text_of(item, "name")).toStdString();
            store->toggle_favorite(type, payload);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] favori değiştirilemedi: %s\n", e.what());
    }
    // Runs after a failed toggle as well, so the cards are redrawn whatever the outcome.
    _repaint_cards();
}

// Redraws the whole film and series rails and not just the clicked card, since the same title may
// be shown in more than one place. Both rails and the showcase must exist by the time this is
// called.
void HomePage::_repaint_cards() {
    for (Rail* rail : {_movie_rail, _series_rail})
        for (CardBase* card : rail->cards()) card->update();
    _hero->update();
}

// ---- open and play -----------------------------------------------------------------------

void HomePage::open_item(const ordered_json& item) {
    if (!item.is_object() || item.empty()) return;
    try {
        // A series item cannot be opened directly: the resolver first has to find its latest
        // episode, and play_item takes the same route. For other types the flag passed to the host
        // is the only difference between opening (false) and playing (true).
        if (text_of(item, "type") == QLatin1String("series"))
            _resolver->play(item);
        else if (_host)
            _host->open_item_from_home(item, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] açılamadı: %s\n", e.what());
    }
}

void HomePage::play_item(const ordered_json& item) {
    if (!item.is_object() || item.empty()) return;
    try {
        if (text_of(item, "type") == QLatin1String("series"))
            _resolver->play(item);
        else if (_host)
            _host->open_item_from_home(item, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] oynatılamadı: %s\n", e.what());
    }
}

// Asks for the series' episodes on behalf of the resolver and brings either outcome back to it.
// The client is captured as a shared pointer, so it outlives the job even if the host lets go of
// it, and the item is captured by value because the caller's reference may be gone when the answer
// comes.
void HomePage::_start_latest_request(const ordered_json& series_item, const QString& id) {
    const std::shared_ptr<XtreamAPI> api = _host ? _host->page_api_shared() : nullptr;
    _run(
        [api, id]() -> QVariant {
            return QVariant::fromValue(home::parse_series_info(require(api).get_series_info(id)));
        },
        [this, series_item, id](const QVariant& v) {
            _resolver->resolved(series_item, id, v.value<home::SeriesInfoSummary>());
            // Must follow resolved(): series metadata is one source of a continue card's picture,
            // so the rail looks its pictures up again once the answer has been taken in.
            _refresh_continue_images();
        },
        [this, series_item] { _resolver->failed(series_item); });
}

// ---- film pop-up ---------------------------------------------------------------------------

MovieDetailModal* HomePage::movie_modal() const { return _movie_modal.data(); }

// Builds the pop-up on first use and returns early while it exists. That also keeps the signals
// connected once; a second connection would run each favourite toggle twice and so cancel it.
void HomePage::_ensure_movie_modal() {
    if (_movie_modal) return;
    QWidget* top = window();
    _movie_modal = new MovieDetailModal(top, image_service(),
                                        [this](const ordered_json& item) { return is_favorite(item); });
    connect(_movie_modal.data(), &MovieDetailModal::play_requested, this,
            [this](const ordered_json& item) { _on_movie_modal_play(item); });
    connect(_movie_modal.data(), &MovieDetailModal::favorite_toggled, this,
            [this](const ordered_json& item) { _on_movie_modal_favorite(item); });
}

// Opens the pop-up at once with what is known, then fills in the details from the cache or a
// request. If the pop-up cannot be built or opened, the film goes to open_item so that the click
// still has an effect.
void HomePage::open_movie_modal(const ordered_json& film) {
    if (!film.is_object() || film.empty()) return;
    try {
        _ensure_movie_modal();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] film detay penceresi kurulamadı, doğrudan oynatılıyor: %s\n", e.what());
        open_item(film);
        return;
    }
    // Numbers this opening so that late answers can be told apart. If film A opens as 1 and film B
    // as 2 before A's answer arrives, that answer carries 1, differs from _modal_seq and leaves
    // B's pop-up alone.
    const int seq = ++_modal_seq;
    const QString key = id_of(film);
    const std::optional<home::VodDetail> cached = _vod_details.take(key);
    try {
        // A null JSON value stands for details not yet known; set_details delivers them later.
        _movie_modal->open_movie(film, cached ? detail_json(*cached) : ordered_json());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] film detay penceresi açılamadı, doğrudan oynatılıyor: %s\n", e.what());
        open_item(film);
        return;
    }
    if (cached) return;
    // Without an id there is nothing to request, so the pop-up is told right away that no details
    // will follow.
    if (key.isEmpty()) {
        _movie_modal->set_details(ordered_json(), false);
        return;
    }
    const std::shared_ptr<XtreamAPI> api = _host ? _host->page_api_shared() : nullptr;
    _run([api, key]() -> QVariant { return QVariant::fromValue(home::parse_vod_detail(require(api).get_vod_info(key))); },
         [this, key, seq](const QVariant& v) { _on_movie_details(key, seq, v.value<home::VodDetail>()); },
         [this, seq] { _on_movie_details_failed(seq); });
}

void HomePage::_on_movie_details(const QString& key, int seq, const home::VodDetail& detail) {
    // An answer that parsed as not ok takes the failure path and is not cached, so the next
    // opening asks again.
    if (!detail.ok) {
        _on_movie_details_failed(seq);
        return;
    }
    // Stored before the sequence test: an answer too late for its own pop-up still serves the next
    // opening of that film.
    _vod_details.put(key, detail);
    if (_movie_modal && seq == _modal_seq) _movie_modal->set_details(detail_json(detail), true);
}

void HomePage::_on_movie_details_failed(int seq) {
    // The failure of a superseded request is dropped, so it cannot wipe the details of the film
    // now on show.
    if (_movie_modal && seq == _modal_seq) _movie_modal->set_details(ordered_json(), false);
}

void HomePage::_on_movie_modal_play(const ordered_json& item) {
    try {
        if (_host) _host->open_item_from_home(item, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] film oynatılamadı: %s\n", e.what());
    }
}

void HomePage::_on_movie_modal_favorite(const ordered_json& item) {
    toggle_favorite(item);
    // The state is read back from the store and not simply flipped, so the pop-up shows the truth
    // even when the toggle failed.
    if (_movie_modal) _movie_modal->set_favorite(is_favorite(item));
}

// Returns true only when a visible pop-up was told to close, which lets the caller know whether
// the request was used up here.
bool HomePage::close_movie_modal(bool animated) {
    if (!_movie_modal || !_movie_modal->isVisible()) return false;
    _movie_modal->close_modal(animated);
    return true;
}

// ---- continue watching --------------------------------------------------------------------

QString HomePage::_continue_image(const ordered_json& entry) {
    // The lookups are passed as callables, so the choice between them stays in continue_image. An
    // unknown series name yields an empty string, which means no picture from that source.
    home::ContinueImageSources sources;
    sources.cached_backdrop = [this](const QString& key) { return cache()->get_backdrop(key); };
    sources.series_backdrop = [this](const QString& folded) {
        const auto it = _series_by_name.constFind(folded);
        if (it == _series_by_name.constEnd()) return QString();
        return _series_meta_for(id_of(*it)).backdrop;
    };
    return home::continue_image(entry, sources);
}

std::vector<ordered_json> HomePage::_collect_continue() {
    HistoryManager* history = _host ? _host->page_history_manager() : nullptr;
    if (!history) return {};
    const ordered_json records = _host->page_watch_history();
    std::vector<ordered_json> entries =
        home::collect_continue(records, history->get_history(QStringLiteral("vod")),
                               history->get_history(QStringLiteral("series")));
    // The computed text and picture address travel inside the entry itself.
    // _refresh_continue_images later compares against this _image_url to see whether a card needs
    // a new picture.
    for (ordered_json& entry : entries) {
        entry["_display"] = home::continue_display(entry).toStdString();
        entry["_image_url"] = _continue_image(entry).toStdString();
    }
    return entries;
}

void HomePage::reload_continue() {
    std::vector<ordered_json> entries;
    try {
        entries = _collect_continue();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] devam et okunamadı: %s\n", e.what());
        // A failed read counts as an empty list, so the code below still runs and clears a rail
        // that had cards.
        entries.clear();
    }
    const QStringList sig = home::continue_signature(entries);
    // The same signature means the same rail: the cards stay as they are and the backdrop requests
    // below are skipped too. On the first call no signature is set, so even an empty list reaches
    // set_cards.
    if (_continue_sig && *_continue_sig == sig) return;
    _continue_sig = sig;
    QVector<CardBase*> cards;
    for (const ordered_json& entry : entries) cards << new ContinueCard(entry, this, _metrics);
    _continue_rail->set_cards(cards);

    const std::shared_ptr<XtreamAPI> api = _host ? _host->page_api_shared() : nullptr;
    for (const ordered_json& entry : entries) {
        // Only films lacking a backdrop of their own are looked up, and only if the cache has none
        // under their key; id 42 is kept as "vod:42". The cards are already showing, so the
        // answers improve them in place through _on_backdrop.
        if (text_of(entry, "type") != QLatin1String("vod") || !text_of(entry, "backdrop_url").isEmpty()) continue;
        const QString id = id_of(entry);
        const QString key = QStringLiteral("vod:") + id;
        if (id.isEmpty() || !cache()->get_backdrop(key).isEmpty()) continue;
        _jobs->submit([api, id]() -> QVariant { return QVariant::fromValue(home::parse_vod_info(require(api).get_vod_info(id))); },
                      [this, key](const QVariant& v) { _on_backdrop(key, v.value<home::VodInfoSummary>().backdrop); },
                      {}, this);
    }
}

void HomePage::_on_backdrop(const QString& key, const QString& address) {
    // An empty address is not cached, so the film stays eligible for another lookup at the next
    // rebuild.
    if (address.isEmpty()) return;
    cache()->set_backdrop(key, address);
    _restart_save_timer();
    _refresh_continue_images();
}

// Updates cards in place, because a new picture does not call for a rebuilt rail.
void HomePage::_refresh_continue_images() {
    for (CardBase* card : _continue_rail->cards()) {
        auto* cont = qobject_cast<ContinueCard*>(card);
        if (!cont || !cont->item().is_object()) continue;
        const QString address = _continue_image(cont->item());
        // An empty result leaves the current picture alone, and an equal address is skipped to
        // avoid loading it again.
        if (address.isEmpty() || address == text_of(cont->item(), "_image_url")) continue;
        // The entry has to record the new address, or the next pass would see a difference again
        // and reload the same picture.
        cont->set_item_field("_image_url", address.toStdString());
        cont->set_image_url(address);
    }
}

bool HomePage::_remove_continue_item(const ordered_json& entry) {
    if (!entry.is_object() || entry.empty() || !_host) return false;
    try {
        // The record is removed before the card: if this throws, the rail is left untouched and
        // still matches the history.
        _host->remove_from_continue_watching(entry);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] devam listesinden kaldırılamadı: %s\n", e.what());
        return false;
    }
    CardBase* target = nullptr;
    // Compares addresses first, because a card usually passes its own item and this finds exactly
    // that card. A copied entry matches no address, so the loop below falls back to the first card
    // with the same type and id.
    for (CardBase* card : _continue_rail->cards())
        if (&card->item() == &entry) target = card;
    if (!target)
        for (CardBase* card : _continue_rail->cards())
            if (text_of(card->item(), "type") == text_of(entry, "type") && id_of(card->item()) == id_of(entry)) {
                target = card;
                break;
            }
    if (!target) {
        // No card matched, so the remembered signature can no longer be relied on; clearing it
        // forces the next reload_continue to rebuild.
        _continue_sig.reset();
        return true;
    }
    // Records the list as it will be after the removal. With cards A, B and C and B removed, the
    // signature becomes A, C, so a following reload_continue finds no change and does not replace
    // the cards while B is leaving. Cards already on their way out are left out for the same
    // reason.
    QStringList sig;
    for (CardBase* card : _continue_rail->cards())
        if (card != target && !card->removing() && card->item().is_object())
            sig << home::continue_signature_part(card->item());
    _continue_sig = sig;
    _continue_rail->remove_card(target, isVisible());
    return true;
}

}  // namespace orvu
