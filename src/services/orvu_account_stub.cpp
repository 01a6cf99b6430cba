/*
 * Loads the token and email once, when the account is built, and answers sign-in questions from
 * that copy, so a later change to the file needs a new OrvuAccount. The sync engine only borrows
 * its account, which must outlive it.
 */
#include "services/orvu_account_stub.h"

#include <QDir>

namespace orvu {

OrvuAccount::OrvuAccount(const QString& data_dir)
    : _file_path(QDir(data_dir).filePath(QStringLiteral("orvu_account.json"))) {
    const std::optional<ordered_json> loaded = read_json_file(_file_path);
    if (!loaded || !loaded->is_object()) return;
    const ordered_json& doc = *loaded;
    auto text = [&doc](const char* key) {
        const auto it = doc.find(key);
        // Trimming makes a token of nothing but spaces count as signed out.
        return (it != doc.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()).trimmed()
                                                    : QString();
    };
    _token = text("token");
    _email = text("email");
}

bool OrvuAccount::is_logged_in() const { return !_token.isEmpty(); }

OrvuSync::OrvuSync(const QString& data_dir, OrvuAccount* account) : _data_dir(data_dir), _account(account) {}

bool OrvuSync::sync(ordered_json& watch_records) {
    // The mutex is not recursive: code holding it must not call sync() or reset().
    std::lock_guard<std::mutex> guard(_lock);
    // Counted before the sign-in test, so signed-out calls count too.
    ++_sync_calls;
    _last_buckets_changed = false;
    if (!_account || !_account->is_logged_in()) return false;
    return false;
}

void OrvuSync::reset() {
    std::lock_guard<std::mutex> guard(_lock);
    _last_buckets_changed = false;
}

bool OrvuSync::bootstrap() { return false; }

OrvuAccountDialog::OrvuAccountDialog(OrvuAccount* account, QWidget* parent) : QDialog(parent), _account(account) {
    setWindowTitle(QStringLiteral("Orvu Hesabı"));
    setMinimumWidth(420);
}

int OrvuAccountDialog::exec_() { return QDialog::Rejected; }

}  // namespace orvu
