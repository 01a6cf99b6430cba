#pragma once
// Texts of the painted player buttons: the playback-rate display and its
// tip, and the skip buttons' tips. No widget headers.
#include <QString>

namespace orvu {

// A rate within 0.05 of 1 counts as normal speed (the gauge glyph).
bool is_normal_playback_rate(double rate);
// The rate in its shortest form, up to six significant digits, no trailing
// zeros: 1.5 -> "1.5", 2 -> "2", 0.75 -> "0.75".
QString playback_rate_text(double rate);
// The speed button's tip: "Oynatma Hızı (1.5x)", or "Oynatma Hızı" at
// normal speed.
QString playback_rate_tip(double rate);
// "30 saniye geri", "10 saniye ileri".
QString skip_button_tip(int seconds, bool is_forward);

}  // namespace orvu
