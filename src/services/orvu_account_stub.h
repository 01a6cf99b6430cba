#pragma once
// The maker account and its sync engine, in the least form the main window
// and the start-up chain need until the account service is built: the sign-in
// state read from orvu_account.json, a sync engine that does nothing while
// signed out, and an account dialog that is not shown yet.
#include "core/json_io.h"

#include <QDialog>
#include <QString>
#include <atomic>
#include <mutex>

namespace orvu {

class OrvuAccount {
public:
    // Reads "orvu_account.json" in |data_dir|; a missing or broken file means signed out.
    explicit OrvuAccount(const QString& data_dir);
    virtual ~OrvuAccount() = default;
    OrvuAccount(const OrvuAccount&) = delete;
    OrvuAccount& operator=(const OrvuAccount&) = delete;

    // True while a token is held.
    bool is_logged_in() const;
    QString email() const { return _email; }
    QString file_path() const { return _file_path; }

private:
    QString _file_path;
    QString _token;
    QString _email;
};

class OrvuSync {
public:
    OrvuSync(const QString& data_dir, OrvuAccount* account);
    virtual ~OrvuSync() = default;
    OrvuSync(const OrvuSync&) = delete;
    OrvuSync& operator=(const OrvuSync&) = delete;

    // Merges remote changes into |watch_records| in place and pushes local
    // ones; true when the local records changed. Signed out: nothing, false.
    virtual bool sync(ordered_json& watch_records);
    // True after a sync that rewrote the profiles, favourites or history files.
    bool last_buckets_changed() const { return _last_buckets_changed.load(); }
    // Empties the shadow state so the next sync starts from nothing.
    virtual void reset();
    // Pulls the account's profiles, favourites and history into their files;
    // false when signed out or on any error.
    virtual bool bootstrap();

    // How often sync() was called (for tests and diagnostics).
    int sync_calls() const { return _sync_calls.load(); }

protected:
    QString _data_dir;
    OrvuAccount* _account;
    std::atomic<bool> _last_buckets_changed{false};
    std::atomic<int> _sync_calls{0};
    std::mutex _lock;
};

class OrvuAccountDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrvuAccountDialog)

public:
    explicit OrvuAccountDialog(OrvuAccount* account, QWidget* parent = nullptr);
    // Runs the dialog; answers whether it was accepted. Not built yet: rejected.
    int exec_();

private:
    OrvuAccount* _account;
};

}  // namespace orvu
