#pragma once
// The notice that store files were found damaged and repaired (see
// StoreDamageNotice in core/store_file.h).
#include <functional>

class QWidget;

namespace orvu {

// Tells the user over |window|, in one notice, of every store file found
// damaged since the last telling: what was found before the window existed
// once the window shows, damage found later as it comes. Nothing is told
// once |closing| returns true. Lives as long as |window|.
void tell_store_damage_over(QWidget* window, std::function<bool()> closing);

}  // namespace orvu
