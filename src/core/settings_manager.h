#pragma once
// The settings store: settings.json in the data directory deep-merged over
// DEFAULT_SETTINGS, read and written by dotted keys, saved whole on change.
// Written on the GUI thread; read from any thread (one lock guards the tree).
// Every write of the file goes through the program's file writer, so writes
// land in the order they were asked for.
#include "core/json_io.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <future>
#include <shared_mutex>

class QTimer;

namespace orvu {

// The defaults tree, in the key order the file is written in.
const ordered_json& DEFAULT_SETTINGS();

// Lower-case keywords that mark an adult category, in order.
const QStringList& ADULT_KEYWORDS();

// Merges |loaded| over |defaults| one object level at a time: nested objects
// merge, any other loaded value replaces the default, extra keys are appended.
ordered_json deep_merge(const ordered_json& defaults, const ordered_json& loaded);

class SettingsManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsManager)

public:
    // The one store of the process, created and loaded on first use.
    static SettingsManager& instance();

    // Test seam: drops the store so the next instance() reloads from the
    // current data directory.
    static void reset_instance_for_tests();

    // The stored value under |dotted| (also null), or |fallback| when a part is
    // missing or a value on the way is not an object.
    ordered_json get(const QString& dotted, const ordered_json& fallback = nullptr) const;

    // Typed reads: |fallback| also when the stored value has another type.
    bool get_bool(const QString& dotted, bool fallback = false) const;
    int get_int(const QString& dotted, int fallback = 0) const;
    double get_double(const QString& dotted, double fallback = 0.0) const;
    QString get_string(const QString& dotted, const QString& fallback = QString()) const;

    // Stores, saves and signals when the value differs from the stored one.
    // Returns true when the value changed (also when the save failed).
    bool set(const QString& dotted, const ordered_json& value);
    // Stores and signals like set() without writing the file: for values that
    // change many times a second (the volume during a drag). The next save of
    // any kind writes them.
    bool set_unsaved(const QString& dotted, const ordered_json& value);
    // Queues a write of the whole tree on the file writer's thread when a
    // change is still unwritten (never written, or its write failed), and
    // returns at once.
    void save_in_background();
    bool has_unsaved_changes() const;
    // After a failed write (a full disk) the store tries again by itself
    // every retry interval, on its own thread, until a write lands.
    static constexpr int RETRY_INTERVAL_MS = 10000;
    void set_retry_interval_for_tests(int ms);

    // Reads settings.json (data directory, else the install copy) over the
    // defaults. A data file that cannot be read is set aside as
    // "settings.json.broken" (see store_file.h), what can still be read of it
    // is kept, the damage is reported to StoreDamageNotice (saying so when
    // the parental lock's settings are among what was lost), and the file is
    // written whole again.
    void load();
    // Writes the whole tree to settings.json (atomically, 0600).
    SaveResult save();

    // A copy of the whole merged tree.
    ordered_json tree() const;

    QString settings_path() const { return _settings_path; }
    QString fallback_path() const { return _fallback_path; }

    // Whether a category name marks adult content. Thread-safe.
    bool is_adult_category(const QString& name) const;
    static bool is_adult_name(const QString& name);

Q_SIGNALS:
    // The dotted key and its new value (as QVariant), after each change.
    void setting_changed(const QString& key, const QVariant& value);

private:
    SettingsManager();
    ~SettingsManager() override;
    // Stores |value| under |dotted| (the lock held); false when it was there already.
    bool _store_locked(const QString& dotted, const ordered_json& value);
    // Queues the tree's write (the lock held, so writes queue in the tree's order).
    std::shared_future<SaveResult> _queue_save_locked();
    // On the store's thread: the retry of a failed write, armed once.
    void _arm_retry();

    QString _settings_path;
    QString _fallback_path;
    ordered_json _settings;
    mutable std::shared_mutex _lock;  // guards _settings
    bool _load_failed = false;       // the data file could not be read, nor set aside at the load
    // Changes made since the start, and how many of them the file is known
    // to hold (the last successful write's count): a change the file does
    // not hold yet, also after a failed write, is unsaved.
    std::uint64_t _changes = 0;
    std::uint64_t _written = 0;
    QTimer* _retry_timer = nullptr;
    int _retry_interval_ms = RETRY_INTERVAL_MS;
};

// QVariant form of a JSON value (objects -> QVariantMap, arrays -> QVariantList).
QVariant json_to_variant(const ordered_json& value);

}  // namespace orvu
