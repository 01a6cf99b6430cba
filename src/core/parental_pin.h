#pragma once
// The parental PIN: its format, the protected form kept in the settings
// (a salted one-way hash, never the digits) and the check of an entered PIN.
#include "core/json_io.h"

#include <QString>

namespace orvu {

// The PIN that stands in while none is stored.
inline constexpr const char DEFAULT_PARENTAL_PIN[] = "7391";
// Settings key of the stored PIN.
inline constexpr const char PARENTAL_PIN_KEY[] = "parental_control.pin";

// Exactly four ASCII digits.
bool is_pin_format(const QString& text);

// The protected form of |pin|: an Argon2id hash text that carries its own
// random salt and cost ("$argon2id$v=19$m=...,t=...,p=1$<salt>$<hash>").
// Empty when hashing failed.
QString make_protected_pin(const QString& pin);

// True for a text in the protected form (as opposed to plain digits).
bool is_protected_pin(const QString& stored);

// Whether |entered| is the PIN that |stored| holds: plain four digits (the
// default or a file of an earlier version) compare as text, the protected form
// through the hash. A missing (null) value stands for the default PIN.
bool pin_matches(const QString& entered, const ordered_json& stored);

// Whether |stored| holds a PIN of the user's: the protected form, or four
// plain digits other than the built-in default (a file of an earlier
// version). The default, a missing or unreadable value mean none was ever set:
// the user then chooses one before anything relies on it.
bool pin_was_chosen(const ordered_json& stored);

// The stored value of the PIN setting.
ordered_json stored_parental_pin();

// Stores |pin|'s protected form in the settings and saves them. On failure
// (bad format, hashing or the file could not be written) the previous value
// is put back and the error is returned; ok only once the file holds the PIN.
SaveResult store_parental_pin(const QString& pin);

}  // namespace orvu
