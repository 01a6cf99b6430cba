#pragma once
// Pure rules of the track menus: the automatic subtitle choice by language,
// the delay steps and their texts, the speed labels, and the fixed entry
// tables of the subtitle, aspect and speed menus. No widget headers.
#include "player/engine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace orvu {

// The keywords that name a language in a track's name, in order ("tr" ->
// "turkish", "türkçe", "turkce", "tur", "tr"); any other code: itself.
QStringList subtitle_language_keywords(const QString& language);

// Whether one of |keywords| is a whole word of |name| (compared lower-cased):
// "tr" matches "Altyazı [tr]" but not "Track 1".
bool track_name_has_keyword(const QString& name, const QStringList& keywords);

// The subtitle track to select for |language|: among the tracks (id -1
// skipped) whose name has a keyword, an ordinary one (score 2) before a
// "forced" one (score 1), the first in engine order on a tie; none when no
// track matches.
std::optional<int> choose_subtitle_track(const QList<TrackDescription>& tracks, const QString& language);

// The engine delay after a step: 0 resets, any other change adds change ms.
qint64 stepped_delay_us(qint64 current_us, int change_ms);
// A delay shown in whole ms (floor): "0 ms", "+300 ms", "-200 ms".
QString delay_text_ms(qint64 delay_us);

// "0.5x Hız", "1x Hız", "1.25x Hız".
QString speed_entry_label(double rate);
// The rate with at least one decimal: "1.0", "1.25", "0.5".
QString speed_osd_value(double rate);

struct StepEntry {
    QString label;
    int change_ms;
};
const std::vector<StepEntry>& subtitle_delay_steps();
const std::vector<StepEntry>& audio_delay_steps();
const std::vector<std::pair<int, QString>>& subtitle_quick_sizes();
const std::vector<std::pair<QString, QString>>& subtitle_quick_colors();  // value, label
const std::vector<std::pair<QString, QString>>& aspect_entries();          // key, label
const std::vector<double>& speed_entries();

}  // namespace orvu
