#pragma once
// Interface texts in Turkish ("tr", the default) and English ("en"), the
// process-wide language, and lookups with named {placeholders}.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <map>
#include <utility>
#include <vector>

namespace orvu {

// One language's texts, in table order.
using TranslationTable = std::vector<std::pair<const char*, const char*>>;

// The table of interface texts: language code -> (key, text) rows.
const std::map<QString, TranslationTable>& TRANSLATIONS();

// The language codes of the table, "tr" first.
QStringList available_languages();

// The raw text of |key| in |lang|; a null QString when the table has none.
QString lookup_text(const QString& lang, const QString& key);

// Fills each {name} from |args|; returns |text| unfilled when a placeholder has
// no field or a brace stands alone. Unused fields are ignored.
QString fill_placeholders(const QString& text, const QVariantMap& args);

class LanguageManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageManager)

public:
    static LanguageManager& instance();
    // Test seam: drops the manager so the next instance() starts afresh.
    static void reset_instance_for_tests();

    QString current_language() const;
    // Switches, stores and signals; unknown codes and the current code change nothing.
    void set_language(const QString& code);
    // "tr" <-> "en"; returns the new code.
    QString toggle_language();
    // The text of |key| in the current language (then Turkish, then the key itself).
    QString translate(const QString& key, const QVariantMap& args = {}) const;

    QString settings_path() const { return _settings_path; }

Q_SIGNALS:
    void language_changed(const QString& code);

private:
    LanguageManager();
    ~LanguageManager() override;
    QString _load_language_setting() const;
    void _save_language_setting(const QString& code);

    QString _settings_path;
    std::atomic<int> _current{0};  // index into available_languages()
};

QString t(const QString& key, const QVariantMap& args = {});
QString get_current_language();
void set_language(const QString& code);
QString toggle_language();

}  // namespace orvu
