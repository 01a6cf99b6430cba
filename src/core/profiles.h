#pragma once
// Saved provider profiles (profiles.json): one object per profile name, in the
// order the profiles were first added. Every writer goes through
// update_profiles_file(), which re-reads the file under one process-wide lock
// and changes only the profiles it is asked to, so a profile another part of
// the program added in the meantime is never lost. The file holds passwords:
// it is written atomically and with mode 0600.
#include "core/json_io.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orvu {

inline constexpr char PROFILES_FILE_NAME[] = "profiles.json";

// profiles.json in the data directory (where every save goes).
QString profiles_file_path();
// The read-only copy in the install directory.
QString profiles_fallback_path();
// The file to read: the data-directory file when it exists, else the install copy.
QString profiles_read_path();

// The profiles held by |bytes|; an empty object when they are not a JSON object.
ordered_json parse_profiles(const QByteArray& bytes);
// The saved profiles (profiles_read_path()); an empty object when the file is
// missing, unreadable, not JSON or not an object.
ordered_json load_profiles();

// What can still be kept of damaged profiles (|salvaged| read with the
// profile objects' complete members, see salvage_json_object): every profile
// whose url, username and password are whole, non-empty texts, with its other
// whole fields; a cut user_info (the cached extras) is simply left out.
void keep_whole_profiles(ordered_json& salvaged);
// At load of a damaged profiles file (the caller holds profiles_file_mutex):
// sets it aside and takes back its whole profiles (keep_whole_profiles),
// reported as set_aside_unreadable_store does.
struct StoreSalvage;
StoreSalvage salvage_profiles_file(const QString& path, const char* who);

// A ProviderProfile: name, url, username, password and, when |user_info| is a
// non-empty object, user_info.
ordered_json make_provider_profile(const QString& name, const QString& url, const QString& username,
                                   const QString& password, const ordered_json& user_info = nullptr);

// A text field of a profile: the string as it is, a number as its JSON text,
// anything else (absent, null, object...) as "".
QString profile_field(const ordered_json& profile, const char* key);

// One panel account as a text: the panel address (blanks and every trailing
// "/" removed, scheme and host lower-cased) and the user name (blanks
// removed). Two profiles, or a profile and a client, name the same account
// exactly when their keys are equal. No password goes into it.
QString panel_account_key(const QString& url, const QString& username);
// The account key of a saved profile (its url and username).
QString profile_account_key(const ordered_json& profile);
// The account key as a hex SHA-256 digest: how the offline cache records
// whose catalogue it holds (an identity only, nothing to test a password with).
std::string panel_account_digest(const QString& url, const QString& username);

// Whose entries a favourite, a history entry or a watch record is: one
// provider account as a short text, made of what stays the same for it: the
// panel the user signed in to and the user name (its account key). Two
// accounts on one panel, or one user name on two panels, are two providers;
// whatever the panel's stamps do between two answers, an account stays
// itself. No password goes into it; "" without a user name.
QString provider_identity(const QString& url, const QString& username);

// The name that earlier builds gave an account whose panel sends a creation
// stamp (`created_at` in user_info): the user name and that stamp. Panels
// that compute the stamp anew at every answer, or re-create a line at its
// renewal, moved it between sign-ins, so it is only read now, to find again
// what was filed under it. "" without a user name or a stamp.
QString stamped_provider_identity(const QString& username, const ordered_json& user_info);

// The stamp-based names a profile was known by before its user_info was
// replaced are kept in the profile ("former_providers", at most this many).
inline constexpr size_t kMaxFormerProviders = 8;
// Before |profile|'s user_info is replaced by |new_user_info|: notes the
// stamp-based name of the one it holds when the new one names it otherwise.
// True when the profile changed.
bool note_former_provider(ordered_json& profile, const ordered_json& new_user_info);
// The names under which entries of the account (|url|, |username|) may have
// been filed by earlier builds: the stamp-based name of |user_info| (the
// sign-in's answer), and of every saved profile of that account, with the
// names those profiles noted. Never the account's own provider_identity.
QStringList former_providers(const ordered_json& profiles, const QString& url, const QString& username,
                             const ordered_json& user_info);

// The profile that an automatic sign-in may use.
struct AutoLoginCandidate {
    QString name;
    ordered_json profile;
    QString url;
    QString username;
    QString password;
};

// Chooses the automatic sign-in profile. |active_profile| is the setting
// auth.active_profile as stored (null when absent or null). None when there
// are no profiles; "" (logged out, or the active profile was deleted) gives
// none; null gives the first profile in file order; a name that is not a
// saved profile (or any other value) gives none. The chosen profile's url,
// username and password, blanks removed, must all be non-empty.
std::optional<AutoLoginCandidate> _auto_login_candidate(const ordered_json& profiles,
                                                        const ordered_json& active_profile);

// Held by every reader-modifier-writer of profiles.json in this process.
std::mutex& profiles_file_mutex();

struct ProfilesUpdate {
    SaveResult saved;       // ok also when nothing needed writing
    bool written = false;   // the file was rewritten
    ordered_json profiles;  // the profiles as they now stand (file content after the edit)
};

// Re-reads the profiles (as load_profiles(), but under the lock), lets |edit|
// change them, and writes the result to the data-directory file when |edit|
// returns true. When the current file exists but cannot be read as an object
// of profiles, |fallback| (the caller's last known copy) stands in for it, and
// the unreadable data-directory file is first moved aside as
// "profiles.json.broken" (".broken.2", ... see store_file.h) and logged; when
// that move fails nothing is written and the result says so.
using ProfilesEdit = std::function<bool(ordered_json& profiles)>;
ProfilesUpdate update_profiles_file(const ProfilesEdit& edit, const ordered_json& fallback = ordered_json::object());

// Adds the profile under |name|, or replaces the profile of that name in place.
ProfilesUpdate store_profile(const QString& name, const ordered_json& profile,
                             const ordered_json& fallback = ordered_json::object());
// Removes the profile |name|; nothing is written when there is none.
ProfilesUpdate remove_profile(const QString& name, const ordered_json& fallback = ordered_json::object());
// Sets user_info of the saved profile |name|; nothing is written when the file
// holds no such profile (or it is not an object) or |user_info| is not a
// non-empty object.
ProfilesUpdate set_profile_user_info(const QString& name, const ordered_json& user_info,
                                     const ordered_json& fallback = ordered_json::object());

}  // namespace orvu
