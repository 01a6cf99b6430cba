/*
 * Builds a made-up series reply as JSON from just the season and episode counts, mixing title
 * forms and container types within one reply.
 */
#include "support/big_series.h"

#include <string>

namespace orvu::test {

QString big_series_sub_title(int season, int n) { return QStringLiteral("Yol %1-%2").arg(season).arg(n); }

ordered_json big_series_reply(int seasons, int per_season) {
    ordered_json episodes = ordered_json::object();
    const std::string name = BIG_SERIES_NAME;
    for (int s = 1; s <= seasons; ++s) {
        ordered_json list = ordered_json::array();
        ordered_json map = ordered_json::object();
        // Counts down, and ordered_json keeps insertion order, so either container lists the
        // highest episode first.
        for (int n = per_season; n >= 1; --n) {
            // Unique while per_season stays below 100000: season 2, episode 7 gives 200007.
            const int id = s * 100000 + n;
            const std::string sub = big_series_sub_title(s, n).toStdString();
            // Multiples of five are tested first, so 10 gets the bare subtitle; in season 1, 4
            // gives "S01E4", its episode number unpadded.
            std::string title;
            if (n % 5 == 0)
                title = sub;
            else if (n % 2 == 0)
                title = name + " S" + (s < 10 ? "0" : "") + std::to_string(s) + "E" + std::to_string(n) + " - " + sub;
            else
                title = name + " " + std::to_string(n) + ". Bölüm: " + sub;
            ordered_json ep = {{"id", std::to_string(id)},
                               {"episode_num", n},
                               {"title", title},
                               {"container_extension", "mkv"},
                               {"season", s},
                               {"info", {{"duration_secs", 2400}, {"plot", "Bölümün özeti."}, {"rating", "7.5"}}}};
            // Odd seasons fill an array, even ones an object keyed by id.
            if (s % 2 == 1)
                list.push_back(std::move(ep));
            else
                map[std::to_string(id)] = std::move(ep);
        }
        // With per_season 0 the season keeps its key, holding an empty container.
        episodes[std::to_string(s)] = s % 2 == 1 ? std::move(list) : std::move(map);
    }
    return {{"seasons", ordered_json::array()},
            {"info", {{"name", name}, {"plot", "Uzun bir dizi."}, {"backdrop_path", ordered_json::array()}}},
            {"episodes", std::move(episodes)}};
}

}  // namespace orvu::test
