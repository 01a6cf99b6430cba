#pragma once
// Data of the search page: the popular search terms and the quick-genre
// presets. No widget headers here.
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace orvu {

// A quick-genre search: keywords in search-key form (lower-case ASCII).
struct SearchPreset {
    std::map<QString, QStringList> categories;  // mode -> category-name keywords
    std::map<QString, QStringList> names;       // mode -> item-name keywords
    QString first_tab;                          // "vod_res", "series_res" or "live_res"

    QStringList category_keywords(const QString& mode) const;
    QStringList name_keywords(const QString& mode) const;
    // Neither kind of keyword for |mode|: the preset search skips it.
    bool skips(const QString& mode) const;
};

struct QuickGenre {
    QString label_key;  // translation key of the chip label
    QString icon;       // line-icon key of the chip
    SearchPreset preset;
};

// Shown as they stand, in every language.
const QStringList& POPULAR_SEARCHES();
// Icon of every popular-search chip.
inline QString popular_search_icon() { return QStringLiteral("trending"); }

const std::vector<QuickGenre>& SEARCH_QUICK_GENRES();
// The genre of a label key, or null.
const QuickGenre* quick_genre(const QString& label_key);

}  // namespace orvu
