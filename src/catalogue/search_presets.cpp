/*
 * Supplies two fixed tables, search terms and genre presets, each built on the first call and then
 * kept until the program ends. A preset holds two keyword maps keyed by mode ("vod", "series",
 * "live"), and its methods read them through one shared lookup. quick_genre hands out pointers
 * into the genre table, so callers must not free them.
 */
#include "catalogue/search_presets.h"

namespace orvu {

namespace {

// A mode absent from the map gives an empty list, which skips() relies on; find() also works on a
// const map, where operator[] would not compile.
QStringList lookup(const std::map<QString, QStringList>& m, const QString& mode) {
    const auto it = m.find(mode);
    return it == m.end() ? QStringList() : it->second;
}

SearchPreset preset(std::map<QString, QStringList> categories, std::map<QString, QStringList> names,
                    const char* first_tab) {
    SearchPreset p;
    p.categories = std::move(categories);
    p.names = std::move(names);
    p.first_tab = QString::fromLatin1(first_tab);
    return p;
}

}  // namespace

QStringList SearchPreset::category_keywords(const QString& mode) const { return lookup(categories, mode); }
QStringList SearchPreset::name_keywords(const QString& mode) const { return lookup(names, mode); }
// Both lists must be empty: the genre_4k_movies preset gives false for "vod" and true for
// "series".
bool SearchPreset::skips(const QString& mode) const {
    return category_keywords(mode).isEmpty() && name_keywords(mode).isEmpty();
}

const QStringList& POPULAR_SEARCHES() {
    static const QStringList terms = {QStringLiteral("Netflix"),      QStringLiteral("Marvel"),
                                      QStringLiteral("Disney"),       QStringLiteral("Türkçe Dublaj"),
                                      QStringLiteral("Harry Potter"), QStringLiteral("Star Wars"),
                                      QStringLiteral("Yerli Film")};
    return terms;
}

const std::vector<QuickGenre>& SEARCH_QUICK_GENRES() {
    // The lambda runs once, when the static is initialised, so the vector never regrows afterwards
    // and element addresses stay valid.
    static const std::vector<QuickGenre> genres = [] {
        const QString vod = QStringLiteral("vod"), series = QStringLiteral("series"), live = QStringLiteral("live");
        const QStringList action = {QStringLiteral("aksiyon"), QStringLiteral("action")};
        const QStringList comedy = {QStringLiteral("komedi"), QStringLiteral("comedy")};
        const QStringList uhd = {QStringLiteral("4k"), QStringLiteral("uhd")};
        std::vector<QuickGenre> g;
        g.push_back({QStringLiteral("genre_action"), QStringLiteral("zap"),
                     preset({{vod, action}, {series, action}}, {}, "vod_res")});
        g.push_back({QStringLiteral("genre_local_series"), QStringLiteral("tv"),
                     preset({{series, {QStringLiteral("yerli"), QStringLiteral("turk dizi"), QStringLiteral("tr dizi")}}},
                            {}, "series_res")});
        g.push_back({QStringLiteral("genre_comedy"), QStringLiteral("smile"),
                     preset({{vod, comedy}, {series, comedy}}, {}, "vod_res")});
        // The one entry with name keywords too, using the same two words for both maps.
        g.push_back({QStringLiteral("genre_4k_movies"), QStringLiteral("film"), preset({{vod, uhd}}, {{vod, uhd}}, "vod_res")});
        g.push_back({QStringLiteral("genre_sports_channels"), QStringLiteral("trophy"),
                     preset({{live, {QStringLiteral("spor"), QStringLiteral("sport")}}}, {}, "live_res")});
        return g;
    }();
    return genres;
}

// Matches the whole key, case included; an unknown key gives null, so check before use.
const QuickGenre* quick_genre(const QString& label_key) {
    for (const QuickGenre& g : SEARCH_QUICK_GENRES())
        if (g.label_key == label_key) return &g;
    return nullptr;
}

}  // namespace orvu
