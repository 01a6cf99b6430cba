#pragma once
// Number reading for the home cards' texts. The other card texts (year, title
// with year, quality, date) are the catalogue's home rules
// (catalogue/home_rules.h). No widget headers here.
#include <QString>

namespace orvu::card_text {

// A rating text read as a number (comma as decimal point); 0 when not one or
// when the number is no rating (below 0, above 100).
double rating_number(const QString& text);

}  // namespace orvu::card_text
