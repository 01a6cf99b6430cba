#include "mainwindow/details_text.h"

#include "core/item_text.h"
#include "core/text_case.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace orvu {

bool details_answer_worth_keeping(const ordered_json& reply) {
    return (reply.is_object() || reply.is_array()) && !reply.empty();
}

// ---- small readers ---------------------------------------------------------------------

const ordered_json& json_member(const ordered_json& obj, const char* key) {
    static const ordered_json null_value;
    if (!obj.is_object()) return null_value;
    const auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

QString json_text(const ordered_json& obj, const char* key) { return _value_text(json_member(obj, key)); }

const ordered_json& json_object(const ordered_json& obj, const char* key) {
    static const ordered_json empty_object = ordered_json::object();
    const ordered_json& v = json_member(obj, key);
    return v.is_object() ? v : empty_object;
}

namespace {

QString join_parts(const QStringList& parts, const QString& sep) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) kept << p.trimmed();
    return kept.join(sep);
}

const QString kBullet = QStringLiteral(" • ");

}  // namespace

// ---- title ----------------------------------------------------------------------------

HeroTitleStyle hero_title_style(const QString& text, bool is_live) {
    const int n = text.trimmed().size();
    if (is_live) {
        if (n > 34) return {24, -0.4, 80};
        if (n >= 23) return {28, -0.5, 80};
        if (n >= 15) return {32, -0.6, 80};
        return {36, -0.7, 80};
    }
    if (n > 40) return {29, -0.5, 96};
    if (n >= 26) return {33, -0.6, 96};
    return {38, -0.7, 96};
}

QString hero_title_qss(const HeroTitleStyle& style) {
    return QStringLiteral("QLabel#HeroTitle { font-size: %1px; font-weight: 700; color: #ffffff; "
                          "letter-spacing: %2px; background: transparent; }")
        .arg(style.font_px)
        .arg(style.letter_spacing_px);
}

// ---- meta lines -------------------------------------------------------------------------

QString episode_meta_text(const ordered_json& episode) {
    const QString series = json_text(episode, "series_name").trimmed();
    const QString season = json_text(episode, "season").trimmed();
    const QString num = json_text(episode, "episode_num").trimmed();
    QStringList parts;
    if (!season.isEmpty()) {
        const QString se = season + QStringLiteral(". Sezon ") + num + QStringLiteral(". Bölüm");
        if (!series.isEmpty()) parts << series;
        parts << se;
    }
    const ordered_json& secs_value = json_member(episode, "duration_secs");
    long long secs = 0;
    if (secs_value.is_number()) {
        // Bounded before the conversion: a panel's 1e308 shows no length.
        const double d = secs_value.get<double>();
        if (std::isfinite(d) && d > 0 && d <= 1e12) secs = static_cast<long long>(d);
    } else if (secs_value.is_string()) {
        secs = QString::fromStdString(secs_value.get<std::string>()).trimmed().toLongLong();
    }
    if (secs > 0) parts << QString::number(std::max<long long>(1, secs / 60)) + QStringLiteral(" dk");
    return join_parts(parts, QStringLiteral("  •  "));
}

QString item_meta_text(const ordered_json& item) {
    return join_parts({_extract_year({json_member(item, "year"), json_member(item, "releasedate")}),
                       _first_text({json_member(item, "genre")})},
                      kBullet);
}

QString year_of_added(const ordered_json& added) {
    const QString s = _sanitize_text(added);
    bool digits = s.size() >= 9;
    for (QChar c : s) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digits) {
        bool ok = false;
        const qint64 secs = s.toLongLong(&ok);
        if (!ok) return QString();
        const QDateTime t = QDateTime::fromSecsSinceEpoch(secs);
        return t.isValid() ? QString::number(t.date().year()) : QString();
    }
    return _extract_year({added});
}

QString vod_meta_text(const ordered_json& info, const ordered_json& movie_data) {
    QString year = _extract_year({json_member(info, "releasedate"), json_member(info, "year")});
    if (year.isEmpty()) year = year_of_added(json_member(movie_data, "added"));
    const QString duration = _format_duration({json_member(info, "duration"), json_member(info, "duration_secs")});
    const QString genre = _first_text({json_member(info, "genre"), json_member(movie_data, "genre")});
    return join_parts({year, duration, genre}, kBullet);
}

QString series_meta_text(const ordered_json& info, int season_count) {
    const QString year = _extract_year({json_member(info, "releaseDate"), json_member(info, "year")});
    const QString seasons = season_count > 0 ? QString::number(season_count) + QStringLiteral(" Sezon") : QString();
    const QString genre = _first_text({json_member(info, "genre")});
    return join_parts({year, seasons, genre}, kBullet);
}

ordered_json series_info_or_list(const ordered_json& info, const ordered_json& item, const ordered_json& series) {
    ordered_json out = info.is_object() ? info : ordered_json::object();
    static const char* const keys[] = {"plot",    "description", "genre",     "cast",     "actors",  "director",
                                       "releaseDate", "releasedate", "release_date", "year", "rating", "rating_5based"};
    auto has_text = [](const ordered_json& rec, const char* key) {
        if (!rec.is_object()) return false;
        const auto it = rec.find(key);
        if (it == rec.end() || it->is_null()) return false;
        if (it->is_string()) return !QString::fromStdString(it->get<std::string>()).trimmed().isEmpty();
        return !(it->is_array() || it->is_object()) || !it->empty();
    };
    for (const char* key : keys) {
        if (has_text(out, key)) continue;
        if (has_text(item, key)) out[key] = item[key];
        else if (has_text(series, key)) out[key] = series[key];
    }
    return out;
}

// ---- watch progress --------------------------------------------------------------------

ProgressPill progress_pill_for(const WatchProgress& p) {
    if (p.finished) return {QStringLiteral("Tamamı İzlendi"), true};
    if (p.position_ms > 10000) {
        const QString at = _format_time_ms(p.position_ms);
        if (p.duration_ms > 0) {
            const qint64 left_min = std::max<qint64>(1, (p.duration_ms - p.position_ms) / 60000);
            return {QString::number(left_min) + QStringLiteral(" dk kaldı  •  Kaldığın yer: ") + at, false};
        }
        return {QStringLiteral("Kaldığın yer: ") + at, false};
    }
    return {};
}

// ---- plot ------------------------------------------------------------------------------

QString episode_plot_text(const ordered_json& episode, const QString& series_plot) {
    return _first_text({json_member(episode, "plot"), json_member(episode, "sub_title"), series_plot.toStdString()},
                       QStringLiteral("Bölüm detayı bulunmuyor."));
}

QString vod_plot_text(const ordered_json& info, const ordered_json& movie_data) {
    return _first_text({json_member(info, "plot"), json_member(info, "description"), json_member(info, "overview"),
                        json_member(info, "summary"), json_member(movie_data, "plot")},
                       QStringLiteral("Konu bilgisi bulunmuyor."));
}

QString series_plot_text(const ordered_json& info, const QString& series_plot) {
    return _first_text({json_member(info, "plot"), json_member(info, "description"), json_member(info, "overview"),
                        json_member(info, "summary"), series_plot.toStdString()},
                       QStringLiteral("Konu bilgisi bulunmuyor."));
}

// ---- credits ---------------------------------------------------------------------------

QString credit_line_html(const QString& label, const QString& names) {
    if (names.trimmed().isEmpty()) return QString();
    QString tag = display_upper(label.trimmed());
    if (tag.endsWith(QLatin1Char(':'))) tag.chop(1);
    tag = tag.trimmed();
    return QStringLiteral("<span style='background-color: rgba(255, 255, 255, 0.06); border: 1px solid rgba(255, "
                          "255, 255, 0.12); border-radius: 4px; padding: 2px 7px; font-size: 11px; font-weight: "
                          "700; color: #94a3b8; letter-spacing: 0.5px;'>&nbsp;%1&nbsp;</span> "
                          "<span style='color: #f1f5f9; font-size: 13.5px; font-weight: 500; margin-left: "
                          "6px;'>%2</span>")
        .arg(tag.toHtmlEscaped(), names.toHtmlEscaped());
}

QString vod_cast_names(const ordered_json& info, const ordered_json& movie_data) {
    return _clean_credits(_first_text({json_member(info, "cast"), json_member(info, "actors"),
                                       json_member(movie_data, "cast"), json_member(movie_data, "actors"),
                                       json_member(info, "starring")}),
                          HERO_CAST_MAX);
}

QString vod_director_names(const ordered_json& info, const ordered_json& movie_data) {
    return _clean_credits(_first_text({json_member(info, "director"), json_member(movie_data, "director"),
                                       json_member(info, "directors"), json_member(info, "creator"),
                                       json_member(info, "writer")}),
                          HERO_DIRECTOR_MAX);
}

QString series_cast_names(const ordered_json& info) {
    return _clean_credits(
        _first_text({json_member(info, "cast"), json_member(info, "actors"), json_member(info, "starring")}),
        HERO_CAST_MAX);
}

QString series_director_names(const ordered_json& info) {
    return _clean_credits(_first_text({json_member(info, "director"), json_member(info, "directors"),
                                       json_member(info, "creator"), json_member(info, "writer")}),
                          HERO_DIRECTOR_MAX);
}

// ---- live badges -----------------------------------------------------------------------

QString clean_live_category(const QString& text) {
    QString s = text;
    for (const char* mark : {"📡", "📺", "🎬", "⭐", "♥", "❤"}) s.remove(QString::fromUtf8(mark));
    s.remove(QChar(0xFE0F));  // the emoji form selector that may follow ❤ or ⭐
    return s.trimmed();
}

QString live_category_badge_text(const QString& tag, const QString& category) {
    const QString tg = tag.trimmed();
    const QString cat = category.trimmed();
    if (!tg.isEmpty() && !cat.isEmpty()) {
        if (fold_case(cat).contains(fold_case(tg))) return cat;
        return tg + kBullet + cat;
    }
    if (!tg.isEmpty()) return tg;
    if (!cat.isEmpty()) return cat;
    return QStringLiteral("CANLI");
}

// ---- artwork ---------------------------------------------------------------------------

bool is_web_address(const QString& url) { return url.startsWith(QLatin1String("http")); }

namespace {

QString first_web(const ordered_json& record, const QStringList& keys) {
    const QString url = _pick_artwork(record, keys);
    return is_web_address(url) ? url : QString();
}

const QStringList kBackdropKeys = {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")};

}  // namespace

QString reply_backdrop(const QString& type, const ordered_json& reply) {
    const ordered_json& info = json_object(reply, "info");
    QString url = first_web(info, kBackdropKeys);
    if (url.isEmpty() && type == QLatin1String("vod")) url = first_web(json_object(reply, "movie_data"), kBackdropKeys);
    return url;
}

QString reply_cover(const QString& type, const ordered_json& reply) {
    const ordered_json& info = json_object(reply, "info");
    if (type == QLatin1String("vod")) {
        const QStringList keys = {QStringLiteral("cover_big"), QStringLiteral("movie_image"), QStringLiteral("cover"),
                                  QStringLiteral("stream_icon")};
        QString url = first_web(info, keys);
        if (url.isEmpty()) url = first_web(json_object(reply, "movie_data"), keys);
        return url;
    }
    return first_web(info, {QStringLiteral("cover_big"), QStringLiteral("cover"), QStringLiteral("stream_icon")});
}

QString item_backdrop(const ordered_json& item) {
    return first_web(item, {QStringLiteral("backdrop_url"), QStringLiteral("backdrop_path"), QStringLiteral("backdrop")});
}

QString item_artwork(const ordered_json& item) {
    const QString url = json_text(item, "artwork_url").trimmed();
    return is_web_address(url) ? url : QString();
}

HeroArtwork fill_artwork(const QString& type, const ordered_json& item, const ordered_json* reply) {
    HeroArtwork a;
    if (reply) {
        a.main = reply_backdrop(type, *reply);
        if (a.main.isEmpty()) a.main = item_backdrop(item);
        a.fallback = reply_cover(type, *reply);
        if (a.fallback.isEmpty()) a.fallback = item_artwork(item);
        if (a.main.isEmpty()) {
            a.main = a.fallback;
            a.fallback.clear();
        }
        return a;
    }
    a.main = item_backdrop(item);
    if (!a.main.isEmpty()) a.fallback = item_artwork(item);
    return a;
}

HeroArtwork applied_artwork(const QString& type, const ordered_json& reply, const ordered_json& item) {
    HeroArtwork a;
    a.main = reply_backdrop(type, reply);
    a.fallback = reply_cover(type, reply);
    if (a.fallback.isEmpty()) a.fallback = item_artwork(item);
    if (a.main.isEmpty()) {
        a.main = a.fallback;
        a.fallback.clear();
    }
    return a;
}

// ---- text column -----------------------------------------------------------------------

int hero_live_column_width(int width) { return std::min(560, std::max(380, width - 368 - 36 - 2 * PAGE_PAD_X)); }

}  // namespace orvu
