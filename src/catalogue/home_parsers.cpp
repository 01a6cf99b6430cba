/*
 * Reduces the panel's series and film replies to flat summaries, trying several key names for a
 * value because replies differ in shape. For a series, _flatten_episodes lists the raw episodes,
 * _norm_episode fills in their season, number and date, _compare_episodes finds the latest and
 * _episode_label names it. SeriesLatestMeta then carries that result to and from JSON. The film
 * parsers read the "info" and "movie_data" sections directly. Nothing is fetched or cached here,
 * and absent values mostly show up as empty text or 0.
 */
#include "catalogue/home_parsers.h"

#include "catalogue/home_rules.h"

#include <QRegularExpression>

namespace orvu::home {

namespace {

// The first value among |values| whose _to_int is above 0, or 0.
qint64 first_positive(std::initializer_list<const ordered_json*> values) {
    // Zero and negative numbers count as absent, so a "season" of 0 does not hide a good value
    // under a later key.
    for (const ordered_json* v : values) {
        const qint64 n = _to_int(*v);
        if (n > 0) return n;
    }
    return 0;
}

qint64 digits_of(const QRegularExpressionMatch& m, int group = 1) {
    bool ok = false;
    // A group that did not take part in the match, or a number too large for qint64, gives 0,
    // which callers treat as unknown.
    const qint64 n = m.captured(group).toLongLong(&ok);
    return ok ? n : 0;
}

QString year_from(const ordered_json& info) {
    // The empty name keeps the year to the date fields, with no title to read one from.
    return _year_of(QString(), _first({field(info, "year"), field(info, "releasedate"), field(info, "releaseDate"),
                                       field(info, "release_date")}));
}

}  // namespace

// Accepts both an object keyed by season and an array. {"2": [a, b]} gives ("2", a) and ("2", b),
// while [a, b] and [[a], [b]] give both episodes with an empty key.
std::vector<std::pair<QString, ordered_json>> _flatten_episodes(const ordered_json& reply) {
    std::vector<std::pair<QString, ordered_json>> out;
    const ordered_json& episodes = field(as_map(reply), "episodes");
    if (episodes.is_object()) {
        for (auto it = episodes.begin(); it != episodes.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            // A season may hold its episodes as an array or as an object; for an object the loop
            // takes the values and ignores the inner keys.
            if (it->is_array() || it->is_object())
                for (const ordered_json& ep : *it) out.emplace_back(key, ep);
        }
    } else if (episodes.is_array()) {
        // The position in the array is not taken as a season, so _norm_episode has to find the
        // season in the episode itself.
        for (const ordered_json& el : episodes) {
            if (el.is_array())
                for (const ordered_json& ep : el) out.emplace_back(QString(), ep);
            else if (el.is_object())
                out.emplace_back(QString(), el);
        }
    }
    return out;
}

std::optional<NormalisedEpisode> _norm_episode(const QString& season_key, const ordered_json& ep) {
    // Anything but an object is rejected, which also keeps it out of the episode count.
    if (!ep.is_object()) return std::nullopt;
    const ordered_json& inf = as_map(field(ep, "info"));
    NormalisedEpisode out;
    // Read first, because the season and number searches below fall back on the title.
    out.title = _first({field(ep, "title"), field(inf, "name"), field(inf, "title"), field(ep, "name")});

    // Season.
    qint64 season = first_positive(
        {&field(ep, "season"), &field(inf, "season"), &field(ep, "season_num"), &field(inf, "season_num")});
    // The key from _flatten_episodes comes after the episode's own fields and before the title.
    if (season <= 0) season = _to_int(season_key);
    if (season <= 0) {
        // "S02E05" and "2. Sezon" both give 2; the second pattern is tried only when the first
        // finds nothing.
        static const QRegularExpression s_digits(QStringLiteral("[Ss](\\d{1,2})"));
        static const QRegularExpression sezon(QStringLiteral("(\\d{1,2})\\s*\\.?\\s*[Ss]ezon"));
        QRegularExpressionMatch m = s_digits.match(out.title);
        if (!m.hasMatch()) m = sezon.match(out.title);
        if (m.hasMatch()) season = digits_of(m);
    }
    // An unknown season becomes 1, so a normalised episode has a season of at least 1.
    out.season = season > 0 ? season : 1;

    // Episode number.
    qint64 num = first_positive({&field(ep, "episode_num"), &field(inf, "episode_num"), &field(ep, "episode"),
                                 &field(inf, "episode"), &field(ep, "ep"), &field(inf, "ep")});
    if (num <= 0 && !out.title.isEmpty()) {
        // Tried in this order, and the first match ends the search even if it reads 0. "S02E05"
        // gives 5 by the first pattern, "12. Bölüm" gives 12 by the third, "Bölüm 7" gives 7 by
        // the fourth and "Episode 12" gives 12 by the last.
        static const QRegularExpression patterns[] = {
            QRegularExpression(QStringLiteral("[Ss]\\d+\\s*[Ee](\\d{1,3})")),
            QRegularExpression(QStringLiteral("[Ee](\\d{1,3})")),
            QRegularExpression(QString::fromUtf8("(\\d{1,3})\\s*\\.?\\s*[Bb]ölüm")),
            QRegularExpression(QString::fromUtf8("[Bb]ölüm\\s*(\\d{1,3})")),
            QRegularExpression(QStringLiteral("(?:Episode|episode|Ep|ep)\\.?\\s*(\\d{1,3})")),
        };
        num = 0;
        for (const QRegularExpression& p : patterns) {
            const QRegularExpressionMatch m = p.match(out.title);
            if (m.hasMatch()) {
                num = digits_of(m);
                break;
            }
        }
    }
    // 0 stands for an unknown number; _compare_episodes ranks it below a known one in the same
    // season.
    out.episode_num = num > 0 ? num : 0;

    out.id = _first({field(ep, "id"), field(ep, "stream_id"), field(ep, "episode_id"), field(inf, "id"),
                     field(inf, "stream_id")});
    const QString ext = _first({field(ep, "container_extension"), field(inf, "container_extension")});
    out.ext = ext.isEmpty() ? QStringLiteral("mp4") : ext;
    const QString added =
        _first({field(ep, "added"), field(inf, "added"), field(ep, "added_date"), field(ep, "date")});
    out.added = _date_secs(added);
    out.image = _first({field(inf, "movie_image"), field(ep, "movie_image"), field(inf, "cover"), field(ep, "cover")});
    return out;
}

// Positive when |a| is the later episode. Season, number, date and id are compared in turn, each
// by value only when both sides have it, so season 2 episode 1 beats season 1 episode 9.
int _compare_episodes(const NormalisedEpisode& a, const NormalisedEpisode& b) {
    auto cmp = [](qint64 x, qint64 y) { return x < y ? -1 : 1; };
    if (a.season > 0 && b.season > 0 && a.season != b.season) return cmp(a.season, b.season);
    if (a.episode_num > 0 && b.episode_num > 0 && a.episode_num != b.episode_num)
        return cmp(a.episode_num, b.episode_num);
    // A known number beats an unknown one before dates are looked at; the date test below works
    // the same way.
    if ((a.episode_num > 0) != (b.episode_num > 0)) return a.episode_num > 0 ? 1 : -1;
    if (a.added != 0 && b.added != 0 && a.added != b.added) return cmp(a.added, b.added);
    if ((a.added != 0) != (b.added != 0)) return a.added != 0 ? 1 : -1;
    const qint64 ia = _to_int(a.id);
    const qint64 ib = _to_int(b.id);
    // Ids decide last and only as numbers. Ids without a positive numeric value leave the episodes
    // equal.
    if (ia > 0 && ib > 0 && ia != ib) return cmp(ia, ib);
    return 0;
}

QString _episode_label(const NormalisedEpisode& ep) {
    auto both = [](qint64 s, qint64 e) { return QString::fromUtf8("%1. Sezon %2. Bölüm").arg(s).arg(e); };
    auto only = [](qint64 e) { return QString::fromUtf8("%1. Bölüm").arg(e); };
    if (ep.season > 0 && ep.episode_num > 0) return both(ep.season, ep.episode_num);
    if (ep.episode_num > 0) return only(ep.episode_num);
    // Reached without an episode number, so the title is searched for one, and an episode 0 is not
    // accepted. "S01E00" with season 1 therefore falls through to "1. Sezon".
    static const QRegularExpression se(QStringLiteral("[Ss](\\d{1,2})\\s*[Ee](\\d{1,3})"));
    QRegularExpressionMatch m = se.match(ep.title);
    if (m.hasMatch()) {
        const qint64 s = digits_of(m, 1);
        const qint64 e = digits_of(m, 2);
        if (e > 0) return s > 0 ? both(s, e) : only(e);
    }
    static const QRegularExpression tr(
        QString::fromUtf8("(?:(\\d{1,2})\\s*\\.?\\s*[Ss]ezon\\s*)?(\\d{1,3})\\s*\\.?\\s*[Bb]ölüm"));
    m = tr.match(ep.title);
    if (m.hasMatch()) {
        const qint64 e = digits_of(m, 2);
        if (e > 0) {
            // The season part of the pattern is optional. When the title names only the episode,
            // the season already known is used.
            const qint64 s = m.capturedLength(1) > 0 ? digits_of(m, 1) : ep.season;
            return s > 0 ? both(s, e) : only(e);
        }
    }
    if (ep.season > 0) return QStringLiteral("%1. Sezon").arg(ep.season);
    return QString();
}

// Copies what identifies and shows the latest episode; the summary's title and episode count are
// left behind.
SeriesLatestMeta SeriesLatestMeta::from_summary(const SeriesInfoSummary& s) {
    SeriesLatestMeta m;
    m.label = s.label;
    m.episode_id = s.episode_id;
    m.ext = s.ext;
    m.added = s.added;
    m.cover = s.cover;
    m.backdrop = s.backdrop;
    m.season = s.season;
    m.episode_num = s.episode_num;
    return m;
}

SeriesLatestMeta SeriesLatestMeta::from_json(const ordered_json& value) {
    const ordered_json& v = as_map(value);
    // Strings are taken as they stand and other values go through id_text, so an id stored as a
    // number can still be read.
    auto text = [&v](const char* key) {
        const ordered_json& f = field(v, key);
        return f.is_string() ? QString::fromStdString(f.get<std::string>()) : id_text(f);
    };
    SeriesLatestMeta m;
    m.label = text("label");
    m.episode_id = text("episode_id");
    const QString ext = text("ext");
    m.ext = ext.isEmpty() ? QStringLiteral("mp4") : ext;
    m.added = _to_int(field(v, "added"));
    m.cover = text("cover");
    m.backdrop = text("backdrop");
    m.season = _to_int(field(v, "season"));
    m.episode_num = _to_int(field(v, "episode_num"));
    return m;
}

// The keys must match those in from_json. An empty ext is written as "" but read back as "mp4", so
// such a record does not compare equal after the round trip.
ordered_json SeriesLatestMeta::to_json() const {
    ordered_json o = ordered_json::object();
    o["label"] = label.toStdString();
    o["episode_id"] = episode_id.toStdString();
    o["ext"] = ext.toStdString();
    o["added"] = added;
    o["cover"] = cover.toStdString();
    o["backdrop"] = backdrop.toStdString();
    o["season"] = season;
    o["episode_num"] = episode_num;
    return o;
}

// A field added to the struct has to be added here and in the three conversions above, or changes
// to it go unnoticed or get lost.
bool SeriesLatestMeta::operator==(const SeriesLatestMeta& o) const {
    return label == o.label && episode_id == o.episode_id && ext == o.ext && added == o.added && cover == o.cover &&
           backdrop == o.backdrop && season == o.season && episode_num == o.episode_num;
}

SeriesInfoSummary parse_series_info(const ordered_json& reply) {
    SeriesInfoSummary out;
    const ordered_json& info = as_map(field(as_map(reply), "info"));
    std::vector<NormalisedEpisode> episodes;
    for (const auto& pair : _flatten_episodes(reply))
        if (auto ep = _norm_episode(pair.first, pair.second)) episodes.push_back(std::move(*ep));
    out.count = int(episodes.size());
    out.cover = pick_artwork(info, {QStringLiteral("cover"), QStringLiteral("cover_big"), QStringLiteral("movie_image")});
    out.backdrop = pick_artwork(info, {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")});
    // A series without episodes still returns its pictures, with a count of 0 and the episode
    // fields at their defaults.
    if (episodes.empty()) return out;
    // One pass is enough to find the latest, and the strict test keeps the first of equal
    // episodes. The pointer refers into |episodes|, which must not change until the fields are
    // copied.
    const NormalisedEpisode* latest = &episodes.front();
    for (const NormalisedEpisode& ep : episodes)
        if (_compare_episodes(ep, *latest) > 0) latest = &ep;
    out.label = _episode_label(*latest);
    out.episode_id = latest->id;
    out.ext = latest->ext;
    out.added = latest->added;
    out.title = latest->title;
    out.season = latest->season;
    out.episode_num = latest->episode_num;
    return out;
}

VodInfoSummary parse_vod_info(const ordered_json& reply) {
    const ordered_json& root = as_map(reply);
    const ordered_json& info = as_map(field(root, "info"));
    const ordered_json& movie = as_map(field(root, "movie_data"));
    VodInfoSummary out;
    // "info" is asked first and "movie_data" fills in; pictures, rating, year and duration come
    // from "info" alone.
    out.plot = _first({field(info, "plot"), field(info, "description"), field(movie, "plot")});
    out.genre = _clean_genre(_first({field(info, "genre"), field(movie, "genre")}));
    out.backdrop = pick_artwork(info, {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")});
    out.poster =
        pick_artwork(info, {QStringLiteral("movie_image"), QStringLiteral("cover_big"), QStringLiteral("cover")});
    out.rating = format_rating({field(info, "rating"), field(info, "rating_5based")});
    out.year = year_from(info);
    out.duration = _fmt_duration(_first({field(info, "duration"), field(info, "duration_secs")}));
    return out;
}

VodDetail parse_vod_detail(const ordered_json& reply) {
    const ordered_json& root = as_map(reply);
    const ordered_json& info = as_map(field(root, "info"));
    const ordered_json& movie = as_map(field(root, "movie_data"));
    VodDetail out;
    // True as soon as either section holds something, even if none of the fields read below is
    // among it.
    out.ok = !info.empty() || !movie.empty();
    out.year = year_from(info);
    if (out.year.isEmpty()) {
        // Second try, for dates year_from found no year in. The year must stand free of other
        // digits: "12.05.2019" gives 2019, while "120195" gives nothing. Only the first non-empty
        // date field is searched.
        static const QRegularExpression year(QStringLiteral("(?<!\\d)(?:19|20)\\d{2}(?!\\d)"));
        const QString text =
            _first({field(info, "releasedate"), field(info, "releaseDate"), field(info, "release_date")});
        const QRegularExpressionMatch m = year.match(text);
        if (m.hasMatch()) out.year = m.captured(0);
    }
    out.plot = _first({field(info, "plot"), field(info, "description"), field(info, "overview"), field(info, "summary"),
                       field(movie, "plot")});
    const QString genre_text = _first({field(info, "genre"), field(movie, "genre")});
    // _split_names takes a JSON value, so the chosen text is wrapped again before it is split.
    out.genres = _split_names(ordered_json(genre_text.toStdString()), 3);
    out.director = _first({field(info, "director"), field(movie, "director"), field(info, "directors")});
    out.cast = _first({field(info, "cast"), field(info, "actors"), field(movie, "cast"), field(movie, "actors"),
                       field(info, "starring")});
    out.duration = _fmt_duration(_first({field(info, "duration"), field(info, "duration_secs")}));
    out.rating = format_rating({field(info, "rating"), field(info, "rating_5based")});
    out.backdrop = pick_artwork(info, {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")});
    out.poster =
        pick_artwork(info, {QStringLiteral("movie_image"), QStringLiteral("cover_big"), QStringLiteral("cover")});
    return out;
}

}  // namespace orvu::home
