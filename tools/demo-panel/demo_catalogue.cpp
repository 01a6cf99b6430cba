/*
 * Builds the whole demo catalogue in memory from fixed tables of categories and titles. For each
 * film, episode and channel it writes three things that must agree: the JSON record a client
 * reads, the artwork to be drawn for the link in that record, and the stream to be served under
 * its id. Series add a poster and a backdrop of their own, but no stream. Ids, ratings, years and
 * colours are computed from table positions, so they stay the same from run to run, while the
 * "added" and "last_modified" times count back from the current time.
 */
#include "demo_catalogue.h"

#include "demo_media.h"

#include <ctime>

namespace orvu::demo {

namespace {

using test::panel_json;

// One category row. |id| must be a decimal number in text form: the records carry it as a string
// and also pass it through std::stoi, which throws on anything else. |colour| is the base from
// which the artwork of the category's titles is shaded. |genre| is empty for live categories,
// whose records have no such field.
struct CategoryDef {
    const char* id;
    const char* name;
    const char* genre;
    QColor colour;
};

// Row i here goes with row i of kFilms. The loops count the categories and index the titles with
// the same number, so a new category needs its row of titles in the same place. The series and
// live tables are paired in the same way.
const std::vector<CategoryDef> kVodCats = {
    {"1", "Aksiyon", "Aksiyon, Gerilim", QColor(0xb9, 0x3a, 0x32)},
    {"2", "Komedi", "Komedi", QColor(0xd9, 0x8e, 0x04)},
    {"3", "Bilim Kurgu", "Bilim Kurgu, Macera", QColor(0x25, 0x63, 0xeb)},
    {"4", "Belgesel", "Belgesel", QColor(0x05, 0x96, 0x69)},
};
// A row may hold at most ten titles, because ids are built as category * 10 + position: an
// eleventh film in the first row would get the id of the first film in the second. The order
// matters too, since moving a title changes its id, rating and colours.
const std::vector<std::vector<const char*>> kFilms = {
    {"Gece Yarısı Operasyonu", "Son Kaçış", "Kırmızı Hat", "Demir Yumruk", "Sessiz Takip", "Fırtına Günü"},
    {"Komşular Fena", "Yanlış Düğün", "Tatil Kaosu", "Patron Kim?", "Bizim Aile", "Şans Kapıda"},
    {"Yıldız Yolcuları", "Mars'ta Bir Gün", "Zaman Kırığı", "Son Sinyal", "Derin Boşluk", "Yapay Kalp"},
    {"Anadolu'nun Kuşları", "Okyanusun Derinlikleri", "Kapadokya Gökyüzü", "Buzul Çağı Sonrası",
     "Şehirlerin Hikâyesi", "Arıların Dünyası"},
};

const std::vector<CategoryDef> kSeriesCats = {
    {"11", "Yerli Diziler", "Dram", QColor(0x9d, 0x17, 0x4d)},
    {"12", "Yabancı Diziler", "Gerilim, Suç", QColor(0x47, 0x55, 0x69)},
};
const std::vector<std::vector<const char*>> kSeries = {
    {"Boğaz Rüzgârı", "Eski Mahalle", "Kayıp Miras", "Köy Doktoru"},
    {"Northern Lights", "The Last Harbor", "Signal Lost", "City of Glass"},
};

const std::vector<CategoryDef> kLiveCats = {
    {"21", "Ulusal", "", QColor(0x1d, 0x4e, 0xd8)},
    {"22", "Haber", "", QColor(0xdc, 0x26, 0x26)},
    {"23", "Spor", "", QColor(0x16, 0xa3, 0x4a)},
    {"24", "Müzik", "", QColor(0x93, 0x33, 0xea)},
};
const std::vector<std::vector<const char*>> kChannels = {
    {"Demo 1 HD", "Demo Aile", "Demo Sinema"},
    {"Demo Haber", "Ekonomi 24", "Dünya Haber"},
    {"Demo Spor HD", "Futbol TV", "Basket Plus"},
    {"Demo Müzik", "Pop Kanal", "Caz Gecesi"},
};

// _cast counts this list itself, but the director fields index it with a literal 8, so it must
// keep at least eight names.
const char* const kPeople[] = {"Ayşe Yılmaz", "Mehmet Demir", "Elif Kaya", "Can Öztürk", "Zeynep Arslan",
                               "Emre Çelik", "Selin Aydın", "Burak Şahin"};

// Varies only the brightness, in four steps of 18, so the titles of a category differ but keep its
// hue. A colour of value 220 at step 2 becomes 184; step 4 is the same as step 0. The lower bound
// of 60 keeps dark colours from turning black.
QColor _shade(const QColor& c, int step) {
    return QColor::fromHsv(c.hsvHue(), c.hsvSaturation(), qBound(60, c.value() - 18 * (step % 4), 255));
}

// The offsets 0, 3 and 5 differ modulo the eight names, so no one is listed twice: seed 6 picks
// entries 6, 1 and 3. |seed| must not be negative, or the remainder would index before the array.
std::string _cast(int seed) {
    const int n = static_cast<int>(sizeof kPeople / sizeof kPeople[0]);
    return std::string(kPeople[seed % n]) + ", " + kPeople[(seed + 3) % n] + ", " + kPeople[(seed + 5) % n];
}

// Works in tenths with integers, so the text has exactly one decimal. Seed 0 gives 55, "5.5"; seed
// 3 gives 55 + 111 % 40 = 86, "8.6". As 37 and 40 share no factor, forty seeds in a row give forty
// different ratings.
std::string _rating(int seed) {
    const int r10 = 55 + (seed * 37) % 40;  // 5.5 .. 9.4
    return std::to_string(r10 / 10) + "." + std::to_string(r10 % 10);
}

panel_json _categories(const std::vector<CategoryDef>& defs) {
    // Made an array explicitly, so that an empty table still gives an empty list.
    panel_json out = panel_json::array();
    for (const auto& d : defs)
        out.push_back({{"category_id", d.id}, {"category_name", d.name}, {"parent_id", 0}});
    return out;
}

// Hours, minutes and seconds with two digits each: 3725 gives "01:02:05". snprintf never writes
// past the 16 bytes.
std::string _clip_duration(int seconds) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return buf;
}

}  // namespace

// |base_url| is joined directly to "/art", so it should come without a trailing slash.
// |clip_seconds| is reported as the length of each film and episode alike.
DemoCatalogue build_demo_catalogue(const std::string& base_url, int clip_seconds) {
    DemoCatalogue out;
    // A reference into |out|, so whatever is added to |c| is part of the returned catalogue.
    test::PanelCatalogue& c = out.panel;
    // Read once, so all the times in one catalogue are measured from the same moment.
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::string art = base_url + "/art";

    // Films.
    c.vod_categories = _categories(kVodCats);
    // The running number goes on across the categories of one type and starts again for series and
    // for channels.
    int num = 0;
    for (size_t ci = 0; ci < kVodCats.size(); ++ci) {
        for (size_t fi = 0; fi < kFilms[ci].size(); ++fi) {
            // Position within the whole table, leaving ten places per category: film 3 of category
            // 2 (both from 0) has seed 23 and id 10024. Films, series and channels start at 10001,
            // 20001 and 30001, which keeps their ids apart.
            const int seed = static_cast<int>(ci * 10 + fi);
            const int id = 10001 + seed;
            const std::string sid = std::to_string(id);
            const std::string name = kFilms[ci][fi];
            const std::string year = std::to_string(2012 + (seed * 7) % 14);
            const std::string poster = art + "/poster/vod_" + sid + ".jpg";
            const std::string backdrop = art + "/backdrop/vod_" + sid + ".jpg";
            // The list entry. "added" goes back seven hours for each seed, so seed 0 is the newest
            // film at 7 hours and seed 23 is 168 hours old. "rating_5based" is half of the same
            // rating, for example 2.75 for "5.5".
            c.vod_streams.push_back({{"num", ++num},
                                     {"name", name + " (" + year + ")"},
                                     {"title", name},
                                     {"year", year},
                                     {"stream_type", "movie"},
                                     {"stream_id", id},
                                     {"stream_icon", poster},
                                     {"rating", _rating(seed)},
                                     {"rating_5based", std::stod(_rating(seed)) / 2.0},
                                     {"added", std::to_string(now - 3600LL * (seed + 1) * 7)},
                                     {"category_id", kVodCats[ci].id},
                                     {"category_ids", panel_json::array({std::stoi(kVodCats[ci].id)})},
                                     {"container_extension", "mkv"},
                                     {"custom_sid", ""},
                                     {"direct_source", ""}});
            // The detail record, with the same poster link and rating as the list entry. The
            // release month is 1 + seed % 9, which stays a single digit, so the fixed "0" before
            // it always forms a valid month: seed 23 gives 06.
            panel_json info = {{"movie_image", poster},
                               {"cover_big", poster},
                               {"backdrop_path", panel_json::array({backdrop})},
                               {"youtube_trailer", ""},
                               {"genre", kVodCats[ci].genre},
                               {"plot", name + ", demo panelinin kısa örnek filmlerinden biri. Oynatıcıyı, devam "
                                               "noktalarını ve kart görünümünü denemek için hazırlandı."},
                               {"cast", _cast(seed)},
                               {"director", kPeople[(seed + 1) % 8]},
                               {"rating", _rating(seed)},
                               {"releasedate", year + "-0" + std::to_string(1 + seed % 9) + "-15"},
                               {"duration_secs", clip_seconds},
                               {"duration", _clip_duration(clip_seconds)},
                               {"name", name},
                               {"o_name", name},
                               {"age", "13+"},
                               {"country", "Türkiye"}};
            // Repeats the id, category, extension and "added" time of the list entry; a change to
            // one of these must be made in both places.
            panel_json data = {{"stream_id", id},
                               {"name", name},
                               {"added", std::to_string(now - 3600LL * (seed + 1) * 7)},
                               {"category_id", kVodCats[ci].id},
                               {"container_extension", "mkv"},
                               {"custom_sid", ""},
                               {"direct_source", ""}};
            // Keyed by the id as text, the same digits as "stream_id".
            c.vod_info[sid] = {{"info", info}, {"movie_data", data}};
            // The path is the poster link without |base_url|, so the two must change together or
            // the link will point at no picture. The ending is .jpg because encode_artwork writes
            // posters and backdrops as JPEG.
            out.artwork.push_back({ArtworkSpec::Kind::Poster, "/art/poster/vod_" + sid + ".jpg",
                                   QString::fromStdString(name), QString::fromStdString(year),
                                   _shade(kVodCats[ci].colour, static_cast<int>(fi))});
            // Same shade as the poster, so both pictures of a film match. The category name is the
            // subtitle, which a backdrop shows at its top right.
            out.artwork.push_back({ArtworkSpec::Kind::Backdrop, "/art/backdrop/vod_" + sid + ".jpg",
                                   QString::fromStdString(name), QString::fromUtf8(kVodCats[ci].name),
                                   _shade(kVodCats[ci].colour, static_cast<int>(fi))});
            // The id and extension repeat "stream_id" and "container_extension" from the record,
            // from which a client forms its play address.
            out.streams.push_back({"movie", sid, "mkv", MEDIA_FILM});
        }
    }

    // Series, with their seasons and episodes.
    c.series_categories = _categories(kSeriesCats);
    num = 0;
    for (size_t ci = 0; ci < kSeriesCats.size(); ++ci) {
        for (size_t si = 0; si < kSeries[ci].size(); ++si) {
            // The same ten places per category as for films: the second series of the second
            // category has seed 11 and id 20012.
            const int seed = static_cast<int>(ci * 10 + si);
            const int id = 20001 + seed;
            const std::string sid = std::to_string(id);
            const std::string name = kSeries[ci][si];
            const std::string year = std::to_string(2015 + (seed * 3) % 10);
            const std::string cover = art + "/poster/series_" + sid + ".jpg";
            const std::string backdrop = art + "/backdrop/series_" + sid + ".jpg";
            // Computed once and shared by the poster, the backdrop and all the episode stills of
            // the series.
            const QColor colour = _shade(kSeriesCats[ci].colour, static_cast<int>(si));
            // Kept in a variable because it serves twice: as the list entry and, trimmed, as the
            // "info" of the detail record. The seeds are shifted (+2, +4, +5) so that a series
            // does not get the cast, director and rating of the film with the same seed. The run
            // time is in whole minutes but at least 1, so a 45 second clip does not report 0.
            panel_json rec = {{"num", ++num},
                              {"name", name},
                              {"title", name},
                              {"year", year},
                              {"stream_type", "series"},
                              {"series_id", id},
                              {"cover", cover},
                              {"plot", name + " demo dizisi: her sezonda birkaç kısa bölüm."},
                              {"cast", _cast(seed + 2)},
                              {"director", kPeople[(seed + 4) % 8]},
                              {"genre", kSeriesCats[ci].genre},
                              {"release_date", year + "-09-01"},
                              {"releaseDate", year + "-09-01"},
                              {"last_modified", std::to_string(now - 86400LL * (seed + 1))},
                              {"rating", _rating(seed + 5)},
                              {"rating_5based", std::stod(_rating(seed + 5)) / 2.0},
                              {"backdrop_path", panel_json::array({backdrop})},
                              {"youtube_trailer", ""},
                              {"episode_run_time", std::to_string(std::max(1, clip_seconds / 60))},
                              {"category_id", kSeriesCats[ci].id},
                              {"category_ids", panel_json::array({std::stoi(kSeriesCats[ci].id)})}};
            c.series.push_back(rec);

            // Alternates between two and three seasons along the row, so both lengths occur in
            // each category.
            const int seasons = 2 + static_cast<int>(si % 2);
            panel_json season_list = panel_json::array();
            // An object and not an array: the episode lists are looked up by season number as
            // text.
            panel_json episodes = panel_json::object();
            for (int s = 1; s <= seasons; ++s) {
                const int count = 4;
                // The season id appends the season digit to the series id: series 20012, season 2
                // gives 200122. This and the "-09-0" date hold for season numbers up to 9.
                season_list.push_back({{"air_date", year + "-09-0" + std::to_string(s)},
                                       {"episode_count", count},
                                       {"id", id * 10 + s},
                                       {"name", "Sezon " + std::to_string(s)},
                                       {"overview", ""},
                                       {"season_number", s},
                                       {"cover", cover},
                                       {"cover_big", cover}});
                panel_json eps = panel_json::array();
                for (int e = 1; e <= count; ++e) {
                    // Series id, season digit, episode digit: season 2, episode 3 of series 20012
                    // gives 2001223. It stays unique as long as seasons and episodes have one
                    // digit; a tenth episode would take the id of episode 0 of the next season.
                    const std::string eid = std::to_string(id * 100 + s * 10 + e);
                    char label[16];
                    std::snprintf(label, sizeof label, "S%02dE%02d", s, e);
                    // Without |base_url| here, because the artwork list needs the bare path; the
                    // record below puts the base in front.
                    const std::string still = "/art/still/ep_" + eid + ".jpg";
                    // The id goes out as text, unlike the numeric "series_id". Later episodes are
                    // newer: episode 1 was added 9 days ago and episode 4 6 days ago, in each
                    // season alike. Ratings rise from 7.2 to 7.8. The month is "1" followed by s %
                    // 3, so it stays between 10 and 12.
                    eps.push_back({{"id", eid},
                                   {"episode_num", e},
                                   {"title", name + " - " + label + " - Bölüm " + std::to_string(e)},
                                   {"container_extension", "mp4"},
                                   {"info",
                                    {{"movie_image", base_url + still},
                                     {"plot", "Bölüm " + std::to_string(e) + ": kısa bir demo bölümü."},
                                     {"duration_secs", clip_seconds},
                                     {"duration", _clip_duration(clip_seconds)},
                                     {"rating", 7.0 + 0.2 * e},
                                     {"season", s},
                                     {"releasedate", year + "-1" + std::to_string(s % 3) + "-0" + std::to_string(e)}}},
                                   {"custom_sid", ""},
                                   {"added", std::to_string(now - 86400LL * (10 - e))},
                                   {"season", s},
                                   {"direct_source", ""}});
                    // The still shows the series name large and the label, such as "S02E03", as
                    // its subtitle.
                    out.artwork.push_back({ArtworkSpec::Kind::Still, still, QString::fromStdString(name),
                                           QString::fromLatin1(label), colour});
                    // Streams are registered per episode, under the episode's id; the series id
                    // itself plays nothing.
                    out.streams.push_back({"series", eid, "mp4", MEDIA_EPISODE});
                }
                // Stored only after the inner loop has filled |eps|, under the same number as
                // "season_number" in the season list.
                episodes[std::to_string(s)] = eps;
            }
            // A copy, so removing the two fields leaves the entry already added to |c.series|
            // whole. The detail record is found by its key, |sid|, which carries the id instead.
            panel_json info = rec;
            info.erase("series_id");
            info.erase("num");
            c.series_info[sid] = {{"seasons", season_list}, {"info", info}, {"episodes", episodes}};
            // The poster and backdrop paths must match |cover| and |backdrop| above, which the
            // list entry, the seasons and the detail record all refer to.
            out.artwork.push_back({ArtworkSpec::Kind::Poster, "/art/poster/series_" + sid + ".jpg",
                                   QString::fromStdString(name), QString::number(seasons) + QStringLiteral(" Sezon"),
                                   colour});
            out.artwork.push_back({ArtworkSpec::Kind::Backdrop, "/art/backdrop/series_" + sid + ".jpg",
                                   QString::fromStdString(name), QString::fromUtf8(kSeriesCats[ci].name), colour});
        }
    }

    // Live channels (the panel answers their short guide around the current time).
    c.live_categories = _categories(kLiveCats);
    num = 0;
    for (size_t ci = 0; ci < kLiveCats.size(); ++ci) {
        for (size_t li = 0; li < kChannels[ci].size(); ++li) {
            // Channel 1 of category 2, both from 0, gets id 30022 and with it the guide id
            // "demo30022.tr".
            const int id = 30001 + static_cast<int>(ci * 10 + li);
            const std::string sid = std::to_string(id);
            const std::string name = kChannels[ci][li];
            // The icon ends in .png because logos are encoded as PNG. All channels share one
            // "added" time, 30 days back, and both archive fields are 0, so no channel offers past
            // programmes.
            c.live_streams.push_back({{"num", ++num},
                                      {"name", name},
                                      {"stream_type", "live"},
                                      {"stream_id", id},
                                      {"stream_icon", art + "/logo/live_" + sid + ".png"},
                                      {"epg_channel_id", "demo" + sid + ".tr"},
                                      {"added", std::to_string(now - 86400LL * 30)},
                                      {"is_adult", "0"},
                                      {"category_id", kLiveCats[ci].id},
                                      {"category_ids", panel_json::array({std::stoi(kLiveCats[ci].id)})},
                                      {"custom_sid", ""},
                                      {"tv_archive", 0},
                                      {"direct_source", ""},
                                      {"tv_archive_duration", 0}});
            // The subtitle is empty because a logo draws only the initials of the channel's name.
            out.artwork.push_back({ArtworkSpec::Kind::Logo, "/art/logo/live_" + sid + ".png",
                                   QString::fromStdString(name), QString(),
                                   _shade(kLiveCats[ci].colour, static_cast<int>(li))});
            // The "ts" extension is set only here: a live record, unlike a film or an episode, has
            // no "container_extension".
            out.streams.push_back({"live", sid, "ts", MEDIA_LIVE});
        }
    }
    return out;
}

}  // namespace orvu::demo
