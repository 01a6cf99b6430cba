#pragma once
// The notices about the program's own files: store files found damaged and
// repaired (StoreDamageNotice in core/store_file.h), and changes that cannot
// be saved (SaveFailureNotice).
#include <functional>

class QWidget;

namespace orvu {

// Tells the user over |window|, in one notice, of every store file found
// damaged since the last telling: what was found before the window existed
// once the window shows, damage found later as it comes. Nothing is told
// once |closing| returns true. Lives as long as |window|.
void tell_store_damage_over(QWidget* window, std::function<bool()> closing);

// Tells the user over |window|, once the window is on screen, that changes
// cannot be saved (a failure before the window existed included); the notice
// closes by itself once every file whose save failed has been written. A
// failure after that is told again. Lives as long as |window|.
void tell_save_failure_over(QWidget* window, std::function<bool()> closing);

}  // namespace orvu
