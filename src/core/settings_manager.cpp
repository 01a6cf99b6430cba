#include "core/settings_manager.h"

#include <QTimer>

#include "core/file_writer.h"
#include "core/json_limits.h"
#include "core/store_file.h"
#include "core/text_case.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace orvu {

namespace {

std::mutex& _instance_mutex() {
    static std::mutex m;
    return m;
}
SettingsManager*& _instance_ptr() {
    static SettingsManager* p = nullptr;
    return p;
}

void _console(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

std::vector<std::string> _split_key(const QString& dotted) {
    std::vector<std::string> parts;
    for (const QString& part : dotted.split(QLatin1Char('.')))
        parts.push_back(part.toStdString());
    return parts;
}

const ordered_json* _find(const ordered_json& tree, const QString& dotted) {
    const ordered_json* node = &tree;
    for (const std::string& part : _split_key(dotted)) {
        if (!node->is_object())
            return nullptr;
        const auto it = node->find(part);
        if (it == node->end())
            return nullptr;
        node = &*it;
    }
    return node;
}

}  // namespace

const ordered_json& DEFAULT_SETTINGS() {
    static const ordered_json defaults = [] {
        ordered_json d = ordered_json::object();
        d["language"] = "tr";
        d["auth"]["active_profile"] = nullptr;
        ordered_json& sub = d["subtitles"];
        sub["enabled"] = true;
        sub["default_lang"] = "tr";
        sub["font_size"] = 24;
        sub["color"] = "#ffffff";
        sub["outline"] = "thick";
        sub["delay_ms"] = 0;
        ordered_json& audio = d["audio"];
        audio["default_lang"] = "original";
        audio["delay_ms"] = 0;
        audio["volume_boost"] = false;
        audio["volume"] = 80;
        audio["muted"] = false;
        ordered_json& player = d["player"];
        player["stream_format"] = "ts";
        player["buffer_size"] = 1000;
        player["hw_acceleration"] = "auto";
        player["aspect_ratio"] = "default";
        player["deinterlace"] = "off";
        player["playback_speed"] = 1.0;
        ordered_json& ux = d["playback_ux"];
        ux["auto_next_episode"] = true;
        ux["hud_timeout"] = 3;
        ux["resume_mode"] = "ask";
        ux["startup_section"] = "last";
        ordered_json& parental = d["parental_control"];
        parental["enabled"] = false;
        parental["pin"] = "7391";
        parental["hide_adult"] = false;
        parental["lock_adult"] = true;
        return d;
    }();
    return defaults;
}

const QStringList& ADULT_KEYWORDS() {
    static const QStringList keywords = {
        QStringLiteral("adult"),   QStringLiteral("+18"),        QStringLiteral("18+"),
        QStringLiteral("xxx"),     QStringLiteral("porn"),       QStringLiteral("porno"),
        QStringLiteral("erotik"),  QStringLiteral("erotic"),     QStringLiteral("sex"),
        QStringLiteral("cinsel"),  QStringLiteral("sensual"),    QStringLiteral("nsfw"),
        QStringLiteral("for adults"), QString::fromUtf8("yetişkin"),
    };
    return keywords;
}

ordered_json deep_merge(const ordered_json& defaults, const ordered_json& loaded) {
    ordered_json result = defaults;
    if (!loaded.is_object())
        return result;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        const auto def = defaults.is_object() ? defaults.find(it.key()) : defaults.end();
        if (defaults.is_object() && def != defaults.end() && def->is_object() && it->is_object())
            result[it.key()] = deep_merge(*def, *it);
        else
            result[it.key()] = *it;
    }
    return result;
}

QVariant json_to_variant(const ordered_json& value) {
    switch (value.type()) {
    case ordered_json::value_t::null:
        return QVariant();
    case ordered_json::value_t::boolean:
        return QVariant(value.get<bool>());
    case ordered_json::value_t::number_integer:
        return QVariant(static_cast<qlonglong>(value.get<std::int64_t>()));
    case ordered_json::value_t::number_unsigned:
        return QVariant(static_cast<qulonglong>(value.get<std::uint64_t>()));
    case ordered_json::value_t::number_float:
        return QVariant(value.get<double>());
    case ordered_json::value_t::string:
        return QVariant(QString::fromStdString(value.get_ref<const std::string&>()));
    case ordered_json::value_t::array: {
        QVariantList list;
        for (const auto& item : value)
            list.push_back(json_to_variant(item));
        return list;
    }
    case ordered_json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), json_to_variant(*it));
        return map;
    }
    default:
        return QVariant();
    }
}

SettingsManager& SettingsManager::instance() {
    std::lock_guard<std::mutex> lock(_instance_mutex());
    SettingsManager*& p = _instance_ptr();
    if (!p) {
        p = new SettingsManager();
        // Live with the GUI thread even when a worker asks first.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && p->thread() != app->thread())
            p->moveToThread(app->thread());
    }
    return *p;
}

void SettingsManager::reset_instance_for_tests() {
    std::lock_guard<std::mutex> lock(_instance_mutex());
    delete _instance_ptr();
    _instance_ptr() = nullptr;
}

SettingsManager::SettingsManager() {
    _settings_path = QDir(get_user_data_dir()).filePath(QStringLiteral("settings.json"));
    _fallback_path = QDir(get_app_dir()).filePath(QStringLiteral("settings.json"));
    load();
}

SettingsManager::~SettingsManager() {
    // A queued write reports its outcome to this store: it lands first.
    shared_file_writer().flush();
}

namespace {

// The notice's line for a damaged settings file whose parental lock could not
// be read whole: a lock that was on must not come back off without a word.
QString _parental_note(const ordered_json& salvaged) {
    const QString note = QStringLiteral("store_damaged_parental");
    const auto section = salvaged.find("parental_control");
    if (section == salvaged.end() || !section->is_object()) return note;
    const ordered_json& defaults = DEFAULT_SETTINGS().at("parental_control");
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!section->contains(it.key())) return note;
    return QString();
}

// What is taken back of a damaged file: a section of the defaults that comes
// back as anything but an object was cut inside a list (or is not what the
// program wrote) and leaves the section's defaults in place.
void _keep_sections_whole(ordered_json& salvaged) {
    const ordered_json& defaults = DEFAULT_SETTINGS();
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        const auto found = salvaged.find(it.key());
        if (it->is_object() && found != salvaged.end() && !found->is_object()) salvaged.erase(found);
    }
}

}  // namespace

void SettingsManager::load() {
    const bool have_data_file = QFileInfo::exists(_settings_path) || QFileInfo(_settings_path).isSymLink();
    const QString chosen = have_data_file ? _settings_path : _fallback_path;
    ordered_json loaded;  // null: nothing loaded
    bool keep_aside_later = false;
    bool rewrite = false;
    const StoreRead read = read_store_json(chosen);
    if (read.outcome == StoreReadOutcome::Ok) {
        loaded = read.doc;
    } else if (read.outcome == StoreReadOutcome::Unreadable) {
        _console(QString::fromUtf8("[SettingsManager] Ayar dosyası okunamadı, varsayılanlar yükleniyor: ") + read.error);
        if (have_data_file) {
            // Set aside at once (the copy is kept), and every setting that
            // can still be read of it is taken back; the file is then written
            // whole again. Only the install copy is left as it is.
            const StoreSalvage salvage = set_aside_unreadable_store(_settings_path, 2, "[SettingsManager] ",
                                                                    StoreEntries::Values, _keep_sections_whole,
                                                                    _parental_note);
            if (!salvage.kept_as.isEmpty()) {
                loaded = salvage.doc;
                rewrite = true;
            } else {
                // It could not be moved: what can be read of it is still
                // used, and the move is tried again before the first write.
                const LocalFile file = read_local_file(_settings_path);
                if (file.outcome == LocalFileOutcome::Ok) {
                    loaded = salvage_json_object(file.bytes, 2);
                    _keep_sections_whole(loaded);
                }
                keep_aside_later = true;
            }
        }
    }
    ordered_json merged = deep_merge(DEFAULT_SETTINGS(), loaded);
    std::unique_lock<std::shared_mutex> lock(_lock);
    _settings = std::move(merged);
    _load_failed = keep_aside_later;
    if (rewrite) {
        ++_changes;  // unsaved until the file holds it
        _queue_save_locked();
    }
}

std::shared_future<SaveResult> SettingsManager::_queue_save_locked() {
    if (_load_failed) {
        // The unreadable file is about to be replaced: keep it beside, so
        // whatever it held can still be recovered by hand (an older copy is
        // never overwritten: the new one gets the next number).
        keep_broken_copy(_settings_path);
        _load_failed = false;
    }
    // The change this write carries counts as saved only once the file holds
    // it: a write that failed (a full disk) leaves it unsaved, so the next
    // save of any kind, and the one at quit, write it again.
    const std::uint64_t carries = _changes;
    auto outcome = std::make_shared<std::promise<SaveResult>>();
    std::shared_future<SaveResult> result = outcome->get_future().share();
    FileWriter::Write w;
    w.path = _settings_path;
    w.data = dump_json(_settings, 2);
    w.private_file = true;
    const QString path = _settings_path;
    w.done = [this, outcome, path, carries](const SaveResult& saved) {
        if (!saved.ok) {
            _console(QString::fromUtf8("[SettingsManager] Ayarlar diske kaydedilemedi: ") + saved.error);
            report_save_failure(path, saved.error);
            QMetaObject::invokeMethod(this, [this] { _arm_retry(); }, Qt::QueuedConnection);
        } else {
            std::unique_lock<std::shared_mutex> lock(_lock);
            _written = std::max(_written, carries);
        }
        outcome->set_value(saved);
    };
    shared_file_writer().write(std::move(w));
    return result;
}

void SettingsManager::_arm_retry() {
    if (!_retry_timer) {
        _retry_timer = new QTimer(this);
        _retry_timer->setSingleShot(true);
        connect(_retry_timer, &QTimer::timeout, this, [this] {
            if (has_unsaved_changes()) save_in_background();  // a failure arms the next try
        });
    }
    _retry_timer->setInterval(_retry_interval_ms);
    if (!_retry_timer->isActive()) _retry_timer->start();
}

void SettingsManager::set_retry_interval_for_tests(int ms) {
    _retry_interval_ms = ms;
    if (_retry_timer) _retry_timer->setInterval(ms);
}

SaveResult SettingsManager::save() {
    std::shared_future<SaveResult> result;
    {
        std::unique_lock<std::shared_mutex> lock(_lock);
        result = _queue_save_locked();
    }
    return result.get();
}

void SettingsManager::save_in_background() {
    std::unique_lock<std::shared_mutex> lock(_lock);
    if (_changes > _written) _queue_save_locked();
}

bool SettingsManager::has_unsaved_changes() const {
    std::shared_lock<std::shared_mutex> lock(_lock);
    return _changes > _written;
}

ordered_json SettingsManager::tree() const {
    std::shared_lock<std::shared_mutex> lock(_lock);
    return _settings;
}

ordered_json SettingsManager::get(const QString& dotted, const ordered_json& fallback) const {
    std::shared_lock<std::shared_mutex> lock(_lock);
    const ordered_json* found = _find(_settings, dotted);
    return found ? *found : fallback;
}

bool SettingsManager::get_bool(const QString& dotted, bool fallback) const {
    std::shared_lock<std::shared_mutex> lock(_lock);
    const ordered_json* v = _find(_settings, dotted);
    return (v && v->is_boolean()) ? v->get<bool>() : fallback;
}

int SettingsManager::get_int(const QString& dotted, int fallback) const {
    std::shared_lock<std::shared_mutex> lock(_lock);
    const ordered_json* v = _find(_settings, dotted);
    if (!v || !v->is_number())
        return fallback;
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX)
            return fallback;
        return static_cast<int>(std::llround(d));
    }
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT_MAX) ? fallback : static_cast<int>(u);
    }
    const auto i = v->get<std::int64_t>();
    return (i < INT_MIN || i > INT_MAX) ? fallback : static_cast<int>(i);
}

double SettingsManager::get_double(const QString& dotted, double fallback) const {
    std::shared_lock<std::shared_mutex> lock(_lock);
    const ordered_json* v = _find(_settings, dotted);
    return (v && v->is_number()) ? v->get<double>() : fallback;
}

QString SettingsManager::get_string(const QString& dotted, const QString& fallback) const {
    std::shared_lock<std::shared_mutex> lock(_lock);
    const ordered_json* v = _find(_settings, dotted);
    return (v && v->is_string()) ? QString::fromStdString(v->get_ref<const std::string&>()) : fallback;
}

bool SettingsManager::_store_locked(const QString& dotted, const ordered_json& value) {
    const std::vector<std::string> parts = _split_key(dotted);
    ordered_json* node = &_settings;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        ordered_json& child = (*node)[parts[i]];
        if (!child.is_object())
            child = ordered_json::object();
        node = &child;
    }
    const std::string& last = parts.back();
    const auto it = node->find(last);
    if (it != node->end() && *it == value)
        return false;
    (*node)[last] = value;
    ++_changes;
    return true;
}

bool SettingsManager::set(const QString& dotted, const ordered_json& value) {
    std::shared_future<SaveResult> saved;
    {
        std::unique_lock<std::shared_mutex> lock(_lock);
        if (!_store_locked(dotted, value))
            return false;
        saved = _queue_save_locked();
    }
    saved.wait();
    Q_EMIT setting_changed(dotted, json_to_variant(value));
    return true;
}

bool SettingsManager::set_unsaved(const QString& dotted, const ordered_json& value) {
    {
        std::unique_lock<std::shared_mutex> lock(_lock);
        if (!_store_locked(dotted, value))
            return false;
    }
    Q_EMIT setting_changed(dotted, json_to_variant(value));
    return true;
}

bool SettingsManager::is_adult_category(const QString& name) const {
    return is_adult_name(name);
}

bool SettingsManager::is_adult_name(const QString& name) {
    if (name.isEmpty())
        return false;
    // Folded, so that the Turkish capitals of "YETİŞKİN" match "yetişkin".
    static const QStringList folded_keywords = [] {
        QStringList out;
        for (const QString& keyword : ADULT_KEYWORDS())
            out << fold_case(keyword);
        return out;
    }();
    const QString folded = fold_case(name).trimmed();
    for (const QString& keyword : folded_keywords) {
        if (folded.contains(keyword))
            return true;
    }
    return false;
}

}  // namespace orvu
