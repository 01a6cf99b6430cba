#pragma once
// Texts the home cards and the showcase show, taken from loosely typed panel
// records: first usable value, year, title with year, quality, date.
// No widget headers here.
#include "core/json_io.h"

#include <QString>
#include <initializer_list>

namespace orvu::card_text {

// The first value whose trimmed text is usable (not empty, not "none",
// "null", "0", "0.0"); a list stands for its first usable element.
QString _first(std::initializer_list<ordered_json> values);
// Four leading digits of the year text, else "(19dd)"/"(20dd)" in the name.
QString _year_of(const QString& name, const QString& year);
// The name, white space collapsed, with " (year)" added when it holds no year.
QString _title_with_year(const QString& name, const QString& year);
// "4K UHD", "1080p FHD" or "720p HD" from markers in the name.
QString _extract_quality(const QString& name);
// "dd.MM.yyyy" in local time; "" for a value that is not positive.
QString _fmt_date(qint64 unix_seconds);
// A rating text read as a number (comma as decimal point); 0 when not one.
double rating_number(const QString& text);

}  // namespace orvu::card_text
