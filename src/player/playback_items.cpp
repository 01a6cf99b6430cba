/*
 * Turns loosely typed item records, browse state and engine facts into decisions for playback:
 * what to start, where to resume, which message a failure gets. Fields are read leniently, so a
 * missing or malformed value becomes an empty text, zero or false instead of an error.
 * choose_stream picks an action and has the provider client build the address, where an empty
 * address means it could not. A failure passes through stream_trouble first, then its result
 * through stream_trouble_text, which uses the panel's state for unknown trouble alone. Callers
 * keep the state; the functions here hold no mutable data.
 */
#include "player/playback_items.h"

#include "core/api.h"
#include "core/i18n.h"
#include "core/id_form.h"
#include "core/item_text.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <vector>

namespace orvu {

namespace {

// Accepts a number or its text form, so 95000 and " 95000 " read alike. Missing keys, other types,
// unparsable text and non-finite values give 0, which resume_point then treats as no position or
// an unknown duration.
double number_field(const ordered_json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) return 0.0;
    double d = 0.0;
    if (it->is_number()) {
        d = it->get<double>();
    } else if (it->is_string()) {
        bool ok = false;
        d = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) d = 0.0;
    }
    return std::isfinite(d) ? d : 0.0;
}

// A text value counts as false, even "true" or "1"; booleans and non-zero numbers alone can set
// the flag.
bool flag_field(const ordered_json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0.0;
    return false;
}

// A blank extension is replaced, but a malformed one passes through unchanged; if the client then
// returns no address, choose_stream reports Unplayable.
QString ext_or_mp4(const ordered_json& item) {
    const QString ext = item_field_text(item, "ext");
    return ext.isEmpty() ? QStringLiteral("mp4") : ext;
}

// The text key of the panel's connection state that a failure message
// names; "" when |state| is not known or names none of them.
QString panel_status_key(const ConnectionState* state) {
    if (!state) return QString();
    // The ban is tested first, so a banned panel that is also in cache mode is named as banned.
    if (state->is_ip_banned) return QStringLiteral("status_ip_banned");
    if (state->is_cache_mode || state->connection_status == QLatin1String("offline_cache"))
        return QStringLiteral("status_offline_cache");
    if (state->connection_status == QLatin1String("online")) return QStringLiteral("status_online");
    return QString();
}

}  // namespace

// Trimming makes a field of spaces count as empty, so the fallbacks that test isEmpty() apply to
// it too, and " live " still matches as a type.
QString item_field_text(const ordered_json& item, const char* key) { return record_field_text(item, key).trimmed(); }

QString item_id_text(const ordered_json& item) {
    if (!item.is_object()) return QString();
    const auto id_of = [&](const char* key) {
        const auto it = item.find(key);
        return it == item.end() ? QString() : id_normal_form(*it);
    };
    // The fallback depends on the normal form, not on the key: an `id` that is present but
    // normalises to nothing still yields to `stream_id`.
    const QString id = id_of("id");
    return id.isEmpty() ? id_of("stream_id") : id;
}

bool is_live_item(const ordered_json& item) { return item_field_text(item, "type") == QLatin1String("live"); }

QStringList sorted_season_keys(const ordered_json& episodes_by_season) {
    if (!episodes_by_season.is_object()) return {};
    std::vector<std::pair<long long, QString>> keys;
    for (auto it = episodes_by_season.begin(); it != episodes_by_season.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        bool digits = !key.isEmpty();
        // Digits are checked by hand because toLongLong also accepts signs and surrounding spaces;
        // "-1" or "+2" must rank with the named seasons.
        for (const QChar c : key) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        const long long n = digits ? key.toLongLong(&ok) : 9999;
        // A digit key too long for long long fails the conversion and takes the same rank as a
        // named one.
        keys.emplace_back(digits && ok ? n : 9999, key);
    }
    // Numeric ranks put "10" after "2", where text order would not: "10", "Specials", "2" becomes
    // "2", "10", "Specials". The sort must be stable, or several named seasons could swap places.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& k : keys) out << k.second;
    return out;
}

QString _resolve_history_mode(const ordered_json& item, const QString& browse_mode) {
    const QString type = item_field_text(item, "type");
    if (type == QLatin1String("episode")) return QStringLiteral("series");
    if (type == QLatin1String("vod") || type == QLatin1String("series") || type == QLatin1String("live")) return type;
    return browse_mode;
}

// Each early return leaves a choice whose action tells the caller what happened; url and title are
// meaningful with Play alone. A series has no address of its own, so it either asks for its season
// view or plays an episode from it.
PlayChoice choose_stream(const ordered_json& item, const BrowseState& state, const XtreamAPI& api) {
    PlayChoice choice;
    if (!item.is_object()) return choice;
    QString title = item_field_text(item, "name");
    if (title.isEmpty()) title = QStringLiteral("Oynatılıyor");
    const QString type = item_field_text(item, "type");
    // The const operator[] needs an existing key, so a missing id is passed on as JSON null.
    const ordered_json id = item.contains("id") ? item["id"] : ordered_json();

    if (type == QLatin1String("live")) {
        choice.url = api.get_stream_url(id, state.stream_format.isEmpty() ? QStringLiteral("ts") : state.stream_format);
    } else if (type == QLatin1String("vod")) {
        choice.url = api.get_vod_url(id, ext_or_mp4(item));
    } else if (type == QLatin1String("series")) {
        static const ordered_json no_lists = ordered_json::object();
        const ordered_json& lists = state.episodes_data ? *state.episodes_data : no_lists;
        // Outside the season view nothing plays yet: lists already held open directly, otherwise
        // the details must be requested first.
        if (!state.series_view_active) {
            const bool held = lists.is_object() && !lists.empty();
            choice.action = held ? PlayChoice::Action::OpenFirstSeason : PlayChoice::Action::RequestSeriesDetails;
            return choice;
        }
        // A missing, empty or malformed season leaves the action at Nothing, not Unplayable, since
        // no episode was found to build an address for.
        const auto season = lists.is_object() ? lists.find(state.active_season.toStdString()) : lists.end();
        if (season == lists.end() || !season->is_array() || season->empty() ||
            !season->front().is_object())
            return choice;
        const ordered_json& ep = season->front();
        choice.episode = ep;
        choice.url = api.get_series_episode_url(ep.contains("id") ? ep["id"] : ordered_json(), ext_or_mp4(ep));
        const QString full = item_field_text(ep, "full_title");
        if (!full.isEmpty()) {
            title = full;
        } else {
            const QString name = item_field_text(ep, "name");
            // Here title still holds the series name or its placeholder: "Show" with episode
            // "Pilot" gives "Show - Pilot".
            title = title + QStringLiteral(" - ") + (name.isEmpty() ? QStringLiteral("Bölüm") : name);
        }
    } else if (type == QLatin1String("episode")) {
        choice.url = api.get_series_episode_url(id, ext_or_mp4(item));
        title = item_field_text(item, "full_title");
        if (title.isEmpty()) title = item_field_text(item, "name");
        if (title.isEmpty()) title = QStringLiteral("Bölüm");
    } else {
        return choice;
    }
    if (choice.url.isEmpty()) {
        // The series branch may already have set its episode; clearing it keeps a failed choice
        // from carrying one.
        choice.episode = nullptr;
        choice.action = PlayChoice::Action::Unplayable;
        return choice;
    }
    choice.action = PlayChoice::Action::Play;
    choice.title = title;
    return choice;
}

std::optional<qint64> resume_point(qint64 position, qint64 duration, bool finished, const ordered_json& stored,
                                   const QString& resume_mode) {
    // The stored record is a fallback for a progress without a position. An object replaces
    // position, duration and finished together, so values of two sources do not mix; a bare number
    // supplies the position alone.
    if (position <= 0) {
        position = 0;
        if (stored.is_object()) {
            position = static_cast<qint64>(number_field(stored, "time"));
            duration = static_cast<qint64>(number_field(stored, "duration"));
            finished = flag_field(stored, "finished");
        } else if (stored.is_number()) {
            position = static_cast<qint64>(stored.get<double>());
        }
    }
    // Less than 30 s before the end counts as finished: 3580000 of 3600000 leaves 20000, so no
    // resume is offered, while exactly 30000 left still is. An unknown duration (0) skips this
    // test, as the difference would be negative.
    if (duration > 0 && duration - position < 30000) finished = true;
    if (finished || position <= 10000 || resume_mode == QLatin1String("never")) return std::nullopt;
    return position;
}

QString stream_failure_text(const ConnectionState* state) {
    const QString status_key = panel_status_key(state);
    // A panel that answers says nothing about the stream's server: only a
    // state that explains the failure (offline, banned) is named.
    if (status_key.isEmpty() || status_key == QLatin1String("status_online"))
        return t(QStringLiteral("osd_stream_failed"));
    return t(QStringLiteral("osd_stream_failed_state"), {{QStringLiteral("state"), t(status_key)}});
}

bool is_refusal_status(int http_status) { return http_status == 401 || http_status == 403; }

bool is_gone_status(int http_status) { return http_status == 404 || http_status == 410; }

// The order of the tests is the rule. A telling status wins over the flags, so a 404 on a
// reconnect reads as NotFound although the stream had played.
StreamTrouble stream_trouble(int http_status, bool unopenable, bool got_data, bool ended_unopened, bool timed_out,
                             bool interrupted, bool reconnect_tried) {
    if (is_gone_status(http_status)) return StreamTrouble::NotFound;
    if (is_refusal_status(http_status)) return StreamTrouble::Refused;
    if (http_status == 429 || (http_status >= 500 && http_status <= 599)) return StreamTrouble::Busy;
    // Tested before 416, because a range refused after playback began does not show that the file
    // is empty.
    if (interrupted) return reconnect_tried ? StreamTrouble::Interrupted : StreamTrouble::CutOff;
    // A range the file does not have, asked at its start: the file is empty.
    if (http_status == 416) return StreamTrouble::NotPlayable;
    // Remaining error statuses stop here, so that an error page the engine could not open is not
    // reported as broken media.
    if (http_status >= 400) return StreamTrouble::Unknown;
    // An answer came and was no media: empty, or bytes no demuxer reads.
    if (unopenable || ended_unopened || (timed_out && got_data)) return StreamTrouble::NotPlayable;
    // Nothing came before the open time-out.
    if (timed_out) return StreamTrouble::NoAnswer;
    return StreamTrouble::Unknown;
}

// The other messages ignore the panel's state, so a check for them would change nothing.
bool stream_trouble_needs_panel_state(StreamTrouble trouble) { return trouble == StreamTrouble::Unknown; }

QString stream_trouble_text(StreamTrouble trouble, int http_status, const ConnectionState* state) {
    const QString status = QString::number(http_status);
    switch (trouble) {
        case StreamTrouble::NotFound: return t(QStringLiteral("osd_stream_not_found"), {{QStringLiteral("code"), status}});
        case StreamTrouble::Refused: return t(QStringLiteral("osd_stream_refused"), {{QStringLiteral("code"), status}});
        case StreamTrouble::Busy: return t(QStringLiteral("osd_stream_busy"), {{QStringLiteral("code"), status}});
        case StreamTrouble::NotPlayable: return t(QStringLiteral("osd_stream_not_playable"));
        case StreamTrouble::NoAnswer: return t(QStringLiteral("osd_stream_no_answer"));
        case StreamTrouble::Interrupted: return t(QStringLiteral("osd_stream_interrupted"));
        case StreamTrouble::CutOff: return t(QStringLiteral("osd_stream_cut_off"));
        // Leaves the switch for the panel-based text below; without a default, the compiler can
        // warn about a newly added kind.
        case StreamTrouble::Unknown: break;
    }
    return stream_failure_text(state);
}

QString stream_account(const QString& url) {
    const QUrl u(url);
    QString account = u.scheme() + QStringLiteral("://") + u.host() + QLatin1Char(':') + QString::number(u.port());
    const QStringList parts = u.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Four parts are required, so that parts[1] is a user name and not a file in a shorter path.
    // "/movie/ann/pw/7.mkv" adds "/ann" and the later parts stay out; other paths are told apart
    // by server alone.
    if (parts.size() >= 4 && (parts[0] == QLatin1String("live") || parts[0] == QLatin1String("movie") ||
                              parts[0] == QLatin1String("series")))
        account += QLatin1Char('/') + parts[1];
    return account;
}

}  // namespace orvu
