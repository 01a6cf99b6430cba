#pragma once
// Episode labels for many episodes of one series (see _clean_episode_label in
// item_text.h for the rules).
#include "core/item_text.h"

#include <QRegularExpression>
#include <QString>

namespace orvu {

// The series name's pattern is compiled once here, and the episode number's
// patterns are fixed ones that compare the number they find, so cleaning
// compiles nothing per episode. Safe to use from one thread at a time.
class EpisodeLabelCleaner final {
public:
    explicit EpisodeLabelCleaner(const QString& series_name);
    EpisodeLabel clean(const QString& episode_num, const QString& raw_title) const;

private:
    QRegularExpression _series;
    bool _has_series = false;
};

}  // namespace orvu
