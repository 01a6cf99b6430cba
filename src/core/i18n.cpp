/*
 * Looks up interface texts by language and key, and keeps the current language choice. The
 * translation table is turned once into a hash per language; a lookup goes from the current
 * language to Turkish and then to the key itself, after which named placeholders are filled in.
 * One lazily created manager holds the current language as an atomic index into
 * available_languages(), read from the settings at construction and written back on a change. The
 * free functions at the end forward to that manager, so the first call to one of them may create
 * it.
 */
#include "core/i18n.h"

#include "core/json_io.h"
#include "core/settings_manager.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace orvu {

namespace {

std::mutex& _instance_mutex() {
    static std::mutex m;
    return m;
}
LanguageManager*& _instance_ptr() {
    static LanguageManager* p = nullptr;
    return p;
}

// key -> text, per language, built once from the table.
using TextIndex = std::map<QString, QHash<QString, QString>>;
// Built on the first call; C++ makes other threads wait until a function-local static is
// initialised, and the index is const from then on, so lookups need no lock.
const TextIndex& _index() {
    static const TextIndex index = [] {
        TextIndex out;
        for (const auto& [lang, rows] : TRANSLATIONS()) {
            QHash<QString, QString>& texts = out[lang];
            texts.reserve(static_cast<int>(rows.size()));
            for (const auto& [key, text] : rows)
                texts.insert(QString::fromUtf8(key), QString::fromUtf8(text));
        }
        return out;
    }();
    return index;
}

bool _is_name_char(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

}  // namespace

// The manager stores positions in this list, so position 0 means "tr" and 1 means "en" wherever
// _current is read.
QStringList available_languages() {
    return {QStringLiteral("tr"), QStringLiteral("en")};
}

// A null string, not merely an empty one, reports an unknown language or key; translate() tests
// isNull() to decide whether to fall back.
QString lookup_text(const QString& lang, const QString& key) {
    const TextIndex& index = _index();
    const auto it = index.find(lang);
    if (it == index.end())
        return QString();
    const auto found = it->second.constFind(key);
    return found == it->second.constEnd() ? QString() : *found;
}

// All or nothing: one unknown name or malformed brace gives back the original text, with earlier
// replacements dropped and doubled braces left doubled. With n = 3, "{n} of {{x}}" becomes "3 of
// {x}".
QString fill_placeholders(const QString& text, const QVariantMap& args) {
    QString out;
    out.reserve(text.size() + 16);
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('{')) {  // "{{" is a literal brace
                out += c;
                ++i;
                continue;
            }
            int j = i + 1;
            while (j < n && _is_name_char(text.at(j)))
                ++j;
            // Rejects an unclosed "{n", an empty "{}" and forms such as "{n:02}", where the name
            // scan stops at the colon.
            if (j >= n || text.at(j) != QLatin1Char('}') || j == i + 1)
                return text;  // stray brace or a field form we do not fill
            const QString name = text.mid(i + 1, j - i - 1);
            const auto field = args.constFind(name);
            if (field == args.constEnd())
                return text;
            out += field->toString();
            // Leaves i on the closing brace, which the loop's own increment then skips; otherwise
            // it would be taken for a stray one.
            i = j;
        } else if (c == QLatin1Char('}')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('}')) {
                out += c;
                ++i;
                continue;
            }
            return text;
        } else {
            out += c;
        }
    }
    return out;
}

LanguageManager& LanguageManager::instance() {
    // Held while the constructor runs, and std::mutex is not recursive, so nothing the constructor
    // calls on this thread may come back to instance() or t().
    std::lock_guard<std::mutex> lock(_instance_mutex());
    LanguageManager*& p = _instance_ptr();
    if (!p) {
        p = new LanguageManager();
        QCoreApplication* app = QCoreApplication::instance();
        // Qt allows only the object's current thread to push it elsewhere, which holds here
        // because this thread has just created it. Without an application object it stays on the
        // creating thread.
        if (app && p->thread() != app->thread())
            p->moveToThread(app->thread());
    }
    return *p;
}

// References obtained earlier from instance() dangle after this; the next instance() call builds a
// new manager that reads the settings again.
void LanguageManager::reset_instance_for_tests() {
    std::lock_guard<std::mutex> lock(_instance_mutex());
    delete _instance_ptr();
    _instance_ptr() = nullptr;
}

LanguageManager::LanguageManager() {
    _settings_path = QDir(get_user_data_dir()).filePath(QStringLiteral("settings.json"));
    _current.store(available_languages().indexOf(_load_language_setting()));
}

LanguageManager::~LanguageManager() = default;

// The result is a listed code in every case, so the constructor's indexOf() cannot yield -1. The
// file is read only when the store's value is not a string or names an unlisted language.
QString LanguageManager::_load_language_setting() const {
    const QStringList codes = available_languages();
    const ordered_json stored = SettingsManager::instance().get(QStringLiteral("language"), "tr");
    if (stored.is_string()) {
        const QString code = QString::fromStdString(stored.get_ref<const std::string&>());
        if (codes.contains(code))
            return code;
    }
    if (QFileInfo::exists(_settings_path)) {
        const std::optional<ordered_json> doc = read_json_file(_settings_path);
        // The object check must come first, since value() throws on any other JSON type.
        if (doc && doc->is_object()) {
            const ordered_json lang = doc->value("language", ordered_json("tr"));
            if (lang.is_string()) {
                const QString code = QString::fromStdString(lang.get_ref<const std::string&>());
                if (codes.contains(code))
                    return code;
            }
        }
    }
    return QStringLiteral("tr");
}

void LanguageManager::_save_language_setting(const QString& code) {
    // The settings store is the one writer of settings.json: a write of its
    // own beside the store's writer thread could replace a newer tree with an
    // older one. A write that fails is tried again by the store until it lands.
    SettingsManager::instance().set(QStringLiteral("language"), code.toStdString());
}

QString LanguageManager::current_language() const {
    // Loaded once, so the range check and the list access use the same index even if another
    // thread switches the language in between.
    const int i = _current.load();
    const QStringList codes = available_languages();
    return (i >= 0 && i < codes.size()) ? codes.at(i) : QStringLiteral("tr");
}

void LanguageManager::set_language(const QString& code) {
    const int i = available_languages().indexOf(code);
    // An unknown code or the language already in use causes neither a save nor a signal.
    if (i < 0 || i == _current.load())
        return;
    // Stored before the signal goes out, so a directly connected slot that calls translate()
    // already gets texts in the new language.
    _current.store(i);
    _save_language_setting(code);
    Q_EMIT language_changed(code);
}

QString LanguageManager::toggle_language() {
    const QString next = current_language() == QLatin1String("tr") ? QStringLiteral("en") : QStringLiteral("tr");
    set_language(next);
    return next;
}

QString LanguageManager::translate(const QString& key, const QVariantMap& args) const {
    QString text = lookup_text(current_language(), key);
    if (text.isNull())
        text = lookup_text(QStringLiteral("tr"), key);
    if (text.isNull())
        text = key;
    // Without arguments the text skips fill_placeholders(), so "{{" stays doubled and placeholders
    // remain visible.
    if (args.isEmpty())
        return text;
    return fill_placeholders(text, args);
}

QString t(const QString& key, const QVariantMap& args) {
    return LanguageManager::instance().translate(key, args);
}

QString get_current_language() {
    return LanguageManager::instance().current_language();
}

void set_language(const QString& code) {
    LanguageManager::instance().set_language(code);
}

QString toggle_language() {
    return LanguageManager::instance().toggle_language();
}

}  // namespace orvu
