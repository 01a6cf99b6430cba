#pragma once
// The settings window's rules that need no widgets: the option tables of the
// preference pages, typed segment values, the expiry and address texts of the
// account page and the size texts, measuring and emptying of the image cache.
#include "core/json_io.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

namespace orvu {

// One choice of a segment row or a combo box: its value (a whole number or a
// text, as stored) and its fixed label.
struct SettingOption {
    QVariant value;
    QString label;
};
using SettingOptions = QVector<SettingOption>;

enum class PreferenceKind { Switch, Segments, Combo };

// One control of the preference pages 1 to 4.
struct PreferenceControl {
    int page = 0;
    PreferenceKind kind = PreferenceKind::Switch;
    QString key;        // dotted settings key
    QString label_key;  // translation key of the row label (empty: the page heading's switch)
    ordered_json fallback;
    SettingOptions options;  // empty for switches
};

// Every control of pages 1 to 4 in page and row order.
const QVector<PreferenceControl>& preference_controls();
// The control that writes |key|; null when none does.
const PreferenceControl* preference_control(const QString& key);

// A stored value as a segment or combo row sees it: whole numbers as int,
// texts as QString, anything else as its JSON text.
QVariant setting_value_variant(const ordered_json& stored);
// The text form used to highlight the matching option ("24" for 24 and "24").
QString setting_value_text(const QVariant& value);
// Plain comparison with the type: the whole number 24 differs from the text "24".
bool same_typed_value(const QVariant& a, const QVariant& b);
// The JSON form an option value is stored in (int -> number, else text).
ordered_json option_to_json(const QVariant& value);
// Index of the option whose text form equals |current|'s; -1 when none does.
int matching_option(const SettingOptions& options, const QVariant& current);

// ---- account page ------------------------------------------------------------------------

struct ExpiryInfo {
    QString date_text;
    QString badge_text;
    QString color;
    bool operator==(const ExpiryInfo& o) const {
        return date_text == o.date_text && badge_text == o.badge_text && color == o.color;
    }
};

// The expiry tile's (date text, badge text, colour) for the panel's `exp_date`
// value: no limit, a Unix time in seconds or milliseconds, or a date text.
// |now| is the local time to count from (current time when invalid).
ExpiryInfo format_expiry_info(const ordered_json& raw, bool is_tr = true, const QDateTime& now = QDateTime());

// The panel address as the header line shows it: no scheme, no trailing "/",
// no final ":80" (or else ":443").
QString clean_panel_address(const QString& address);

// The account counts as active for "active" or "active/active" in any case.
bool is_active_status(const QString& status);

// The look of the account page's status badge: green, amber or red.
enum class AccountTone { Good, Warn, Bad };
struct AccountStatusLook {
    QString text;
    AccountTone tone = AccountTone::Good;
    bool operator==(const AccountStatusLook& o) const { return text == o.text && tone == o.tone; }
};
// The status badge for the record's `status` and `exp_date` at |now| (the
// current time when invalid), in Turkish when |is_tr|, else in English:
// "Banned" and "Disabled" (any case) as "Engellendi" / "Banned" and "Devre
// Dışı" / "Disabled" in red; "Expired", or an expiry that has passed whatever
// the status says, "Süresi Doldu" / "Expired" in red; "Active" (or
// "active/active") `settings_account_active` in green; the provider client's
// offline statuses ("Active (...)") "Aktif (Önbellek)" / "Active (Cached)" in
// amber; an empty status "Bilinmiyor" / "Unknown" and any other the panel's
// text (blanks collapsed, at most 28 characters) in amber. An absent status
// counts as "Active".
AccountStatusLook account_status_look(const ordered_json& user_info, bool is_tr = true,
                                      const QDateTime& now = QDateTime());

// The record's status as text ("Active" when absent or not text).
QString account_status_text(const ordered_json& user_info);
// The record's exp_date as it stands (null when absent).
ordered_json account_expiry_raw(const ordered_json& user_info);
// The record's max_connections in its text form ("1" when absent).
QString account_connections_text(const ordered_json& user_info);

// ---- image cache page --------------------------------------------------------------------

// "12.5 KB" below 1 MiB, else "3.4 MB".
QString format_cache_size(qint64 bytes);
// Adds up every file under |folder| (subfolders included) and formats it;
// "0.0 KB" for a missing or empty folder, "0.0 MB" when the walk fails.
QString measure_cache_folder(const QString& folder);
// Deletes every regular file under |folder| and keeps the folders; a file that
// cannot be deleted is skipped. Returns the number of files deleted.
int clear_cache_folder(const QString& folder);
// The artwork cache folder: "image_cache" in the data directory.
QString image_cache_folder();
// The size line of the cache page for a size text ("Mevcut Önbellek Boyutu: 12.4 MB").
QString cache_size_text(const QString& size);

}  // namespace orvu
