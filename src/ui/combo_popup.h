#pragma once
// The drop-down list of the painted combo boxes: a frameless, see-through
// window, so that only the list's own rounded panel shows (no square frame
// or window corners around it).
class QComboBox;

namespace orvu {

// Makes |combo|'s pop-up window frameless and see-through. Once per combo.
void round_combo_popup(QComboBox* combo);

}  // namespace orvu
