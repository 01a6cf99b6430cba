/*
 * Turns a JSON file of sign-ins into profile objects and back, and derives from address and user
 * name the texts that tell accounts apart. Loading and updating pick a path, read it through one
 * helper and hold the same mutex throughout, so a load that repairs a damaged file cannot overlap
 * an update. Edits come as callbacks whose result says whether to write. The identity functions
 * touch no file; they build on one another, from plain fields to an account key to a hash of it.
 */
#include "core/profiles.h"

#include "core/store_file.h"
#include "core/version.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvu {

namespace {

// The profiles in |path|: nullopt when the file exists but does not hold an
// object (or cannot be read, or is no regular file); an empty object when it
// does not exist. |error| gets the reason of a nullopt.
std::optional<ordered_json> _read_profiles_file(const QString& path, QString* error = nullptr) {
    const LocalFile file = read_local_file(path);
    // Missing is kept apart from the failures: a first start has no file, and a nullopt here would
    // send load_profiles into its repair branch.
    if (file.outcome == LocalFileOutcome::Missing)
        return ordered_json::object();
    std::optional<ordered_json> doc;
    // Without good bytes doc stays empty and falls through to the error below. Valid JSON can fail
    // too: [1] parses but is refused by the object test.
    if (file.outcome == LocalFileOutcome::Ok)
        doc = parse_json(file.bytes);
    if (doc && doc->is_object())
        return doc;
    if (error)
        *error = file.outcome == LocalFileOutcome::Unreadable ? file.error
                                                               : QStringLiteral("the file does not hold a JSON object");
    return std::nullopt;
}

// A value of blanks only becomes empty, so _auto_login_candidate treats it like an absent one.
QString _trimmed_field(const ordered_json& profile, const char* key) {
    return profile_field(profile, key).trimmed();
}

}  // namespace

QString profiles_file_path() {
    return QDir(get_user_data_dir()).filePath(QString::fromLatin1(PROFILES_FILE_NAME));
}

QString profiles_fallback_path() {
    return QDir(get_app_dir()).filePath(QString::fromLatin1(PROFILES_FILE_NAME));
}

QString profiles_read_path() {
    const QString data_file = profiles_file_path();
    // Existence decides, not content: a damaged data file still wins over the install copy, so the
    // callers see the damage and can act on it.
    if (QFileInfo::exists(data_file))
        return data_file;
    return profiles_fallback_path();
}

ordered_json parse_profiles(const QByteArray& bytes) {
    std::optional<ordered_json> doc = parse_json(bytes);
    if (!doc || !doc->is_object())
        return ordered_json::object();
    // The move is spelled out because *doc is a part of a local, which a plain return would copy.
    return std::move(*doc);
}

ordered_json load_profiles() {
    // A load needs the lock because its repair branch rewrites the file. The mutex is not
    // recursive: a thread that already holds it must not call this.
    std::lock_guard<std::mutex> lock(profiles_file_mutex());
    const QString path = profiles_read_path();
    QString error;
    std::optional<ordered_json> doc = _read_profiles_file(path, &error);
    if (!doc) {
        log_unreadable_store("[Profiles] ", path, error);
        // The data directory's own file is set aside at once (kept) and the
        // profiles that can still be read of the copy (whole ones only) are
        // written back as the file; the install copy is only read.
        if (path == profiles_file_path()) {
            StoreSalvage salvage = salvage_profiles_file(path, "[Profiles] ");
            // The file is written over only when the damaged one has been kept under another name;
            // otherwise the load ends with an empty object and no save.
            if (!salvage.kept_as.isEmpty()) {
                const SaveResult saved = save_json_atomic(path, salvage.doc, 2, /*private_file=*/true);
                if (!saved.ok)
                    log_unreadable_store("[Profiles] ", path, saved.error);
                // The salvaged profiles are returned even when saving them failed, so they can be
                // used in this run.
                return std::move(salvage.doc);
            }
        }
    }
    return doc ? std::move(*doc) : ordered_json::object();
}

void keep_whole_profiles(ordered_json& salvaged) {
    if (!salvaged.is_object()) {
        salvaged = ordered_json::object();
        return;
    }
    ordered_json kept = ordered_json::object();
    for (auto it = salvaged.begin(); it != salvaged.end(); ++it) {
        const ordered_json& p = it.value();
        if (!p.is_object()) continue;
        // Stricter than profile_field: a number does not count as whole here. With url and
        // username present but a password of "  ", the profile is dropped.
        const auto whole = [&p](const char* key) {
            const auto f = p.find(key);
            return f != p.end() && f->is_string() && !QString::fromStdString(f->get<std::string>()).trimmed().isEmpty();
        };
        if (!whole("url") || !whole("username") || !whole("password")) continue;
        kept[it.key()] = p;
    }
    // Replaced only after the loop, since p and the iterator refer into the old object until then.
    salvaged = std::move(kept);
}

StoreSalvage salvage_profiles_file(const QString& path, const char* who) {
    // Level 1 (each profile) keeps its complete members though the profile
    // itself was cut; deeper values (user_info) count only when whole.
    return set_aside_unreadable_store(path, 2, who, StoreEntries::Members, keep_whole_profiles);
}

ordered_json make_provider_profile(const QString& name, const QString& url, const QString& username,
                                   const QString& password, const ordered_json& user_info) {
    ordered_json p = ordered_json::object();
    p["name"] = name.toStdString();
    p["url"] = url.toStdString();
    p["username"] = username.toStdString();
    p["password"] = password.toStdString();
    // Without usable extras the key is left out rather than set to null, so a lookup finds
    // nothing.
    if (user_info.is_object() && !user_info.empty())
        p["user_info"] = user_info;
    return p;
}

QString profile_field(const ordered_json& profile, const char* key) {
    if (!profile.is_object())
        return QString();
    const auto it = profile.find(key);
    if (it == profile.end())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get_ref<const std::string&>());
    // A number and its text thus read alike: a stamp of 1500 and one of "1500" lead to the same
    // identity.
    if (it->is_number())
        return QString::fromStdString(it->dump());
    return QString();
}

QString panel_account_key(const QString& url, const QString& username) {
    QString address = url.trimmed();
    // The slashes must go before the host is looked for. Host/Path// becomes Host/Path, host_from
    // is 0, host_end is 4, and the result starts with host/Path.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    // Scheme and host name are case-insensitive; the path is not.
    const int scheme_end = address.indexOf(QLatin1String("://"));
    // The search starts behind the "://", or its own slashes would end the host. With a
    // four-letter scheme, scheme_end is 4 and host_from is 7.
    const int host_from = scheme_end >= 0 ? scheme_end + 3 : 0;
    int host_end = address.indexOf(QLatin1Char('/'), host_from);
    // Without a path the host runs to the end, and the whole address is lower-cased.
    if (host_end < 0)
        host_end = address.size();
    address = address.left(host_end).toLower() + address.mid(host_end);
    // A line break cannot be part of either, so the pair reads back one way only.
    return address + QLatin1Char('\n') + username.trimmed();
}

// A value that is no object gives a key of just the line break, equal to that of any profile
// lacking both fields, so callers test the type first.
QString profile_account_key(const ordered_json& profile) {
    return panel_account_key(profile_field(profile, "url"), profile_field(profile, "username"));
}

std::string panel_account_digest(const QString& url, const QString& username) {
    // The prefix and the layout of the key are part of the digest. Changing either makes every
    // digest recorded so far stop matching its account.
    const QByteArray text = QByteArrayLiteral("orvu-panel-account:1\n") + panel_account_key(url, username).toUtf8();
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toStdString();
}

namespace {

// The result has 17 characters: "p" and the first 16 hex digits, which are 64 bits of the hash.
// The callers' "account" and "created" tags keep their two kinds of input from coinciding.
QString short_identity(const QString& text) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayLiteral("orvu-provider:1\n") + text.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("p") + QString::fromLatin1(digest.toHex().left(16));
}

}  // namespace

QString provider_identity(const QString& url, const QString& username) {
    const QString user = username.trimmed();
    // Tested before hashing, because an empty name would still hash to an id that looks like a
    // real one.
    if (user.isEmpty())
        return QString();
    return short_identity(QStringLiteral("account\n") + panel_account_key(url, user));
}

QString stamped_provider_identity(const QString& username, const ordered_json& user_info) {
    const QString user = username.trimmed();
    const QString created = profile_field(user_info, "created_at").trimmed();
    if (user.isEmpty() || created.isEmpty())
        return QString();
    return short_identity(QStringLiteral("created\n") + user + QLatin1Char('\n') + created);
}

bool note_former_provider(ordered_json& profile, const ordered_json& new_user_info) {
    if (!profile.is_object())
        return false;
    const QString user = profile_field(profile, "username");
    const auto held = profile.find("user_info");
    if (held == profile.end())
        return false;
    const QString former = stamped_provider_identity(user, *held);
    // A new answer without a stamp names nobody, which differs from any former name, so the old
    // one is still noted.
    if (former.isEmpty() || former == stamped_provider_identity(user, new_user_info))
        return false;
    // This may add the key and so move the profile's members in memory; held must not be used from
    // here on.
    ordered_json& list = profile["former_providers"];
    if (!list.is_array())
        list = ordered_json::array();
    const std::string id = former.toStdString();
    // A known name keeps its place, so age counts from the first time it was noted.
    for (const auto& known : list)
        if (known.is_string() && known.get_ref<const std::string&>() == id)
            return false;
    list.push_back(id);
    // The oldest name is at the front: with eight held, the ninth makes the size 9 and the first
    // is erased.
    while (list.size() > kMaxFormerProviders)
        list.erase(list.begin());
    return true;
}

QStringList former_providers(const ordered_json& profiles, const QString& url, const QString& username,
                             const ordered_json& user_info) {
    QStringList out;
    const auto add = [&out](const QString& id) {
        if (!id.isEmpty() && !out.contains(id))
            out << id;
    };
    // Added before the profiles are looked at, so the sign-in's answer counts even when nothing is
    // saved.
    add(stamped_provider_identity(username, user_info));
    if (!profiles.is_object())
        return out;
    const QString account = panel_account_key(url, username);
    for (const auto& p : profiles) {
        if (!p.is_object() || profile_account_key(p) != account)
            continue;
        // The passed user name can stand for the profile's own: their account keys are equal, so
        // both trim to the same text.
        if (const auto held = p.find("user_info"); held != p.end())
            add(stamped_provider_identity(username, *held));
        if (const auto list = p.find("former_providers"); list != p.end() && list->is_array())
            for (const auto& id : *list)
                if (id.is_string())
                    add(QString::fromStdString(id.get_ref<const std::string&>()));
    }
    // The noted lists come from the file and may hold any text, so the current identity is taken
    // out at the end, whatever its source.
    out.removeAll(provider_identity(url, username));
    return out;
}

std::optional<AutoLoginCandidate> _auto_login_candidate(const ordered_json& profiles,
                                                        const ordered_json& active_profile) {
    if (!profiles.is_object() || profiles.empty())
        return std::nullopt;
    // end() stands for no choice and remains when the setting is neither null nor a text, such as
    // a number.
    ordered_json::const_iterator chosen = profiles.end();
    if (active_profile.is_null()) {
        chosen = profiles.begin();
    } else if (active_profile.is_string()) {
        const std::string& name = active_profile.get_ref<const std::string&>();
        if (name.empty())
            return std::nullopt;  // logged out, or the active profile was deleted
        chosen = profiles.find(name);
    }
    if (chosen == profiles.end())
        return std::nullopt;
    AutoLoginCandidate c;
    // The name is the key in the file, not the profile's "name" field. The three texts below are
    // trimmed, while c.profile keeps its values as stored.
    c.name = QString::fromStdString(chosen.key());
    c.profile = chosen.value();
    c.url = _trimmed_field(c.profile, "url");
    c.username = _trimmed_field(c.profile, "username");
    c.password = _trimmed_field(c.profile, "password");
    if (c.url.isEmpty() || c.username.isEmpty() || c.password.isEmpty())
        return std::nullopt;
    return c;
}

std::mutex& profiles_file_mutex() {
    // Built at the first call, which C++ guards against concurrent entry, so it is ready even for
    // code that runs during static initialisation.
    static std::mutex m;
    return m;
}

ProfilesUpdate update_profiles_file(const ProfilesEdit& edit, const ordered_json& fallback) {
    // Held while edit runs as well, so edit must not load or update profiles itself; that would
    // lock the mutex twice.
    std::lock_guard<std::mutex> lock(profiles_file_mutex());
    ProfilesUpdate out;
    const QString read_path = profiles_read_path();
    QString error;
    std::optional<ordered_json> current = _read_profiles_file(read_path, &error);
    // Moving the value out leaves the optional engaged, so the later test of current still tells
    // whether the file could be read.
    out.profiles = current ? std::move(*current) : (fallback.is_object() ? fallback : ordered_json::object());
    if (!edit || !edit(out.profiles)) {
        out.saved = {true, {}};
        return out;
    }
    // When the install copy was read, this save creates the data file with all of that copy's
    // profiles, and later reads use it.
    const QString target = profiles_file_path();
    if (!current && read_path == target) {
        // The unreadable file is about to be replaced: it is kept beside first,
        // so the profiles it held can still be recovered by hand.
        if (keep_broken_copy_logged(target, "[Profiles] ").isEmpty()) {
            out.saved = {false, QStringLiteral("the unreadable %1 could not be kept aside").arg(target)};
            return out;
        }
    }
    out.saved = save_json_atomic(target, out.profiles, 2, /*private_file=*/true);
    // A failed write differs from an edit that changed nothing: written is false in both, but
    // saved.ok is true only in the latter.
    out.written = out.saved.ok;
    return out;
}

ProfilesUpdate store_profile(const QString& name, const ordered_json& profile, const ordered_json& fallback) {
    const std::string key = name.toStdString();
    return update_profiles_file(
        [&](ordered_json& profiles) {
            profiles[key] = profile;  // an existing key keeps its place
            return true;
        },
        fallback);
}

ProfilesUpdate remove_profile(const QString& name, const ordered_json& fallback) {
    const std::string key = name.toStdString();
    // erase returns how many members it removed, 0 or 1, so an unknown name ends without a write.
    return update_profiles_file([&](ordered_json& profiles) { return profiles.erase(key) > 0; }, fallback);
}

ProfilesUpdate set_profile_user_info(const QString& name, const ordered_json& user_info,
                                     const ordered_json& fallback) {
    const std::string key = name.toStdString();
    return update_profiles_file(
        [&](ordered_json& profiles) {
            // Tested inside the edit, so a refused call still returns the profiles as read again.
            if (!user_info.is_object() || user_info.empty())
                return false;
            // Looked up in the fresh content: a profile deleted in the meantime is not brought
            // back by a late answer.
            const auto it = profiles.find(key);
            if (it == profiles.end() || !it->is_object())
                return false;
            (*it)["user_info"] = user_info;
            return true;
        },
        fallback);
}

}  // namespace orvu
