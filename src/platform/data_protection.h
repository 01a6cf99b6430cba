#pragma once
// Per-user data protection: seals small secrets (the account token) so that
// the files holding them never carry them in the clear. The seal is a
// libsodium secretbox under a random key of this user, kept in a 0600 file in
// the user's configuration area (a 0700 folder named after the program).
#include <QByteArray>
#include <QString>
#include <optional>

namespace orvu {

// The key file: $XDG_CONFIG_HOME (or ~/.config) / "orvu Player" / "seal.key",
// or the folder set by set_protection_key_dir().
QString protection_key_path();

// Test seam: keeps the key in |dir| instead; empty restores the default.
void set_protection_key_dir(const QString& dir);

// Nonce followed by the sealed bytes; nullopt when no key could be made or read.
std::optional<QByteArray> protect_data(const QByteArray& plain);

// The plain bytes, or nullopt when |sealed| was not sealed with this user's key
// (wrong key, too short, altered).
std::optional<QByteArray> unprotect_data(const QByteArray& sealed);

}  // namespace orvu
