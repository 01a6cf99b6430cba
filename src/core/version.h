#pragma once
// Program identity, version comparison and where things live: the install
// directory, the data directory and the maker's status and update endpoints.
#include <QString>
#include <QVector>

namespace orvu {

extern const char* const APP_NAME;     // "orvu Player"
extern const char* const APP_VERSION;  // "1.0.12"

// Folder of the running program file (or the test override).
QString get_app_dir();

// Test seam: makes |dir| the install directory; empty restores the real one.
void set_app_dir_override(const QString& dir);

// A file of this name in the install directory marks a portable install.
extern const char* const PORTABLE_MARKER;  // "portable"

// The data directory, evaluated anew on every call: the install directory when
// it holds the file PORTABLE_MARKER and a probe file can be written there,
// else the per-user folder named APP_NAME ($XDG_DATA_HOME/orvu Player, by
// default ~/.local/share/orvu Player; LOCALAPPDATA comes first when set).
QString get_user_data_dir();

// True in a development run: the endpoint overrides in config.json /
// settings.json are honoured. Packaged builds define ORVU_PACKAGED.
bool is_development_run();

// Test seam: forces the development-run answer (0 = off, 1 = on, -1 = build default).
void set_development_run_override(int mode);

// Built-in status, update and account addresses (the build settings
// ORVU_STATUS_URL, ORVU_UPDATE_URL, ORVU_ACCOUNT_API_URL), unscrambled; empty
// when the build sets none, and on failure.
QString get_embedded_remote_url();
QString get_embedded_update_url();
QString get_embedded_account_url();

// Unscrambles one stored address (Base64 of the bytes, each XORed with |key|);
// empty when the Base64 or the UTF-8 is bad.
QString unscramble_address(const QByteArray& base64_text, unsigned char key);
// The same over the scrambled bytes themselves.
QString unscramble_bytes(QByteArray bytes, unsigned char key);
// The inverse, used to produce the stored form.
QByteArray scramble_address(const QString& address, unsigned char key);

// The address to use: the built-in one, or a development override
// (`remote_status_url` / `update_url`).
QString get_remote_status_url();
QString get_update_url();
// The maker account service's base address (ends in "/api"), or the
// development override `account_api_url`.
QString get_account_api_url();

// Every run of decimal digits in |text|, in order; (0) when there is none.
QVector<long long> parse_version(const QString& text);

// True only when |remote| is newer than |current| (shorter tuple padded with zeros).
bool is_version_outdated(const QString& current, const QString& remote);

}  // namespace orvu
