#pragma once
// What the film detail pop-up shows, merged from the film's card item and,
// when they have arrived, its details; the text rules behind it and the
// card width rule. No widget headers here.
#include "core/json_io.h"

#include <QString>
#include <QStringList>

namespace orvu {

struct MovieFields {
    QString title;
    QString rating;
    QString year;
    QString duration;
    QString quality;
    QStringList genres;
    QString plot;
    QString director;
    QString cast;
    QString backdrop_url;
    QString poster_url;
};

// Card width over a window |window_width| wide: 62 % kept within 750..850,
// then at most width - 32 and never below 320.
int modal_card_width(double window_width);

// Names of a credits value (text or list): separators / ; | and ",", parts of
// one letter and repeats (any case) dropped; more than |max_names| end in "…";
// "" for none, "none", "null" or "n/a".
QString clean_credits(const ordered_json& raw, int max_names = 8);
// At most |limit| genre names (text split at , / ; | •, or a list), repeats and
// "null"/"none"/"n/a" dropped.
QStringList split_genres(const ordered_json& raw, int limit = 3);
// The first value that reads as a number above 0, on a 0..10 scale (11..100
// divided by 10, above 100 gives 10), with one decimal; "" for none.
QString rating_text(std::initializer_list<ordered_json> values);

// A four-digit year 19xx / 20xx standing apart from other digits, "" for none.
QString find_year(const QString& text);
// |name| without a bracketed year at its very end ("Dune (2021)" -> "Dune").
QString strip_title_year(const QString& name);

// Non-map |item| counts as empty, non-map |details| as none.
MovieFields compose_movie(const ordered_json& item, const ordered_json& details = ordered_json());

}  // namespace orvu
