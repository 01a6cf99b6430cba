#pragma once
// A get_series_info answer of a long series: |seasons| seasons of |per_season|
// episodes each, listed last to first. Odd seasons come as lists, even ones as
// maps keyed by episode id (both forms panels send). Titles carry the series
// name, an S..E.. code or a "N. Bölüm" and a sub-title; every fifth episode
// has no number of its own in the title, only `episode_num`.
#include "core/json_io.h"

#include <QString>

namespace orvu::test {

inline constexpr const char* BIG_SERIES_NAME = "Uzak Şehir";

ordered_json big_series_reply(int seasons, int per_season);
// The sub-title that episode |n| of |season| carries in big_series_reply.
QString big_series_sub_title(int season, int n);

}  // namespace orvu::test
