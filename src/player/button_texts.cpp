/*
 * Builds the Turkish tips of the speed and skip buttons; the tip takes its number from the same
 * formatter as the rate display, so the two agree.
 */
#include "player/button_texts.h"

#include <cmath>

namespace orvu {

bool is_normal_playback_rate(double rate) { return std::fabs(rate - 1.0) <= 0.05; }

QString playback_rate_text(double rate) { return QString::number(rate, 'g', 6); }

QString playback_rate_tip(double rate) {
    const QString base = QString::fromUtf8("Oynatma Hızı");
    // 1.04 gives the bare text, 1.25 gives "(1.25x)".
    if (is_normal_playback_rate(rate)) return base;
    return base + QStringLiteral(" (") + playback_rate_text(rate) + QStringLiteral("x)");
}

QString skip_button_tip(int seconds, bool is_forward) {
    return QString::number(seconds) + QStringLiteral(" saniye ") +
           (is_forward ? QStringLiteral("ileri") : QStringLiteral("geri"));
}

}  // namespace orvu
