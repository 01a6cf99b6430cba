// Page 6: the provider account of the signed-in client, refreshed once in the
// background when the client holds no record yet.
#include "core/api.h"
#include "core/background_run.h"
#include "core/i18n.h"
#include "settings/settings_controls.h"
#include "settings/settings_dialog.h"
#include "settings/settings_logic.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvu {

using namespace settings_ui;

namespace {

// The language is asked for anew at each call, so a page built or refreshed after a language
// switch uses the new one.
bool is_tr() { return get_current_language() == QLatin1String("tr"); }

// Puts the dot in front of a badge text. setText replaces the whole text, so a later update has to
// pass through here again or the dot is lost.
QString badge_line(const QString& text) { return QStringLiteral("●  ") + text; }

// A new style sheet replaces the old one entirely, so the size and weight are repeated along with
// the colour that changes.
QString badge_style(const QString& colour) {
    return QStringLiteral("color: %1; font-size: 11px; font-weight: 600;").arg(colour);
}

// Joins the connection figures and their unit. The building of the page, the refresh and the
// language switch all use it, so the tile reads the same whichever of them wrote it last.
QString connections_value(const ordered_json& info, bool tr) {
    return account_connections_text(info) + QLatin1Char(' ') +
           (tr ? QStringLiteral("Eşzamanlı Oturum") : QStringLiteral("Concurrent Stream"));
}

}  // namespace

// Takes the client's record when there is one. Otherwise it leaves an empty object and starts a
// background sign-in, whose record arrives later through _on_user_info_refreshed. The page can
// therefore be built right after this call, with or without a record.
void ModernSettingsDialog::_load_user_info() {
    if (_api) {
        ordered_json held = _api->user_info();
        // An empty object counts as no record: {} from the client leads to the refresh, while
        // {"status": "Active"} is taken over and ends the call.
        if (held.is_object() && !held.empty()) {
            _user_info = std::move(held);
            return;
        }
    }
    // An empty object instead of null lets the page look up fields with find() while the request
    // is still running.
    _user_info = ordered_json::object();
    // The flag is set before the request and is not reset here, so a failed refresh is not
    // repeated by further calls on this dialog.
    if (_refresh_started) return;
    _refresh_started = true;
    if (!_api) return;  // the refresh would end at once
    // The work holds the client until its one request has returned; its
    // result reaches the window on the GUI thread, only while it exists.
    run_in_background(
        this,
        [client = _api]() -> ordered_json {
            // A refused sign-in, a record that is not an object and an exception all end as null.
            // The callback ignores null, so in these cases the labels keep what they showed
            // before.
            try {
                const AuthResult result = client->authenticate();
                if (!result.ok || !result.user_info.is_object()) return nullptr;
                return result.user_info;
            } catch (...) {
                return nullptr;
            }
        },
        [this](const ordered_json& record) {
            if (record.is_object()) _on_user_info_refreshed(record);
        });
}

// Replaces the held record as a whole, with no merging of old fields. The record is stored before
// the labels are touched, because the update reads _user_info and not its argument.
void ModernSettingsDialog::_on_user_info_refreshed(const ordered_json& record) {
    if (!record.is_object()) return;
    // authenticate() has already stored the record as the client's own.
    _user_info = record;
    _update_user_info_labels();
}

// Gives the state text and writes the matching colour through |colour|, which must not be null.
// Each way out sets the colour, so the caller may pass an empty string.
QString ModernSettingsDialog::_server_state_text(bool tr, QString* colour) const {
    // The ban is tested first and outranks the cache mode: a client that is both banned and
    // working from its cache shows the HTTP 403 text.
    if (_api && _api->is_ip_banned()) {
        *colour = QStringLiteral("#f59e0b");
        return tr ? QStringLiteral("IP Engellendi (HTTP 403)") : QStringLiteral("IP Banned (HTTP 403)");
    }
    if (_api && _api->is_cache_mode()) {
        *colour = QStringLiteral("#f59e0b");
        return tr ? QStringLiteral("Önbellek Modu (Çevrimdışı)") : QStringLiteral("Cache Mode (Offline)");
    }
    *colour = QStringLiteral("#34d399");
    return tr ? QStringLiteral("Çevrimiçi & Aktif") : QStringLiteral("Online & Verified");
}

// Builds the page from what _user_info and the client hold at this moment. The labels and tiles
// are kept in members because the refresh and the language switch rewrite them in place later
// instead of building the page again.
QWidget* ModernSettingsDialog::_build_page_account() {
    const bool tr = is_tr();
    QVBoxLayout* column = nullptr;
    QWidget* page_widget = page(&column);
    QFrame* box = content_box(page_widget);
    auto* box_col = new QVBoxLayout(box);
    box_col->setContentsMargins(20, 18, 20, 18);
    box_col->setSpacing(14);

    // 1-2. User name and panel address.
    QString user = _api ? _api->username() : QString();
    // The client's name comes first, then the record's, then a dash. With an empty client name,
    // {"username": "demo"} shows "demo", while {"username": 5} is not text and shows "-".
    if (user.isEmpty() && _user_info.is_object()) {
        const auto it = _user_info.find("username");
        if (it != _user_info.end() && it->is_string()) user = QString::fromStdString(it->get_ref<const std::string&>());
    }
    if (user.isEmpty()) user = QStringLiteral("-");
    const QString address = (_api && !_api->base_url().isEmpty()) ? _api->base_url() : QStringLiteral("-");
    // The header shows the tidied address, the server tile below the full one. If tidying leaves
    // nothing, the full address is used, so the header line does not end in a blank.
    QString shown_address = clean_panel_address(address);
    if (shown_address.isEmpty()) shown_address = address;

    // 3. Header row.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(4, 2, 4, 2);
    header->setSpacing(16);
    header->addWidget(new ModernProfileAvatar(box));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    texts->setAlignment(Qt::AlignVCenter);
    _acc_user_lbl = label(user, QStringLiteral("color: #ffffff; font-size: 17px; font-weight: 800; letter-spacing: -0.3px;"),
                         box);
    _acc_address_lbl = label(QStringLiteral("Xtream Codes v2  •  ") + shown_address,
                            QStringLiteral("color: #94a3b8; font-size: 12px; font-weight: 500;"), box);
    texts->addWidget(_acc_user_lbl);
    texts->addWidget(_acc_address_lbl);
    header->addLayout(texts, 1);
    // 4. Status badge.
    _acc_status_badge = new ModernStatusBadge(true, QString(), box);
    // Replaces the tone and the empty text given to the constructor with those of the record,
    // before the badge is ever shown.
    _acc_status_badge->set_look(account_status_look(_user_info, tr));
    header->addWidget(_acc_status_badge, 0, Qt::AlignVCenter);
    box_col->addLayout(header);

    // 5. Divider and tiles.
    auto* line = new QFrame(box);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0.08); border: none;"));
    box_col->addWidget(line);
    // One call yields the date, the badge text and its colour, so the three parts of the tile
    // describe the same expiry.
    const ExpiryInfo expiry = format_expiry_info(account_expiry_raw(_user_info), tr);
    _acc_expiry_tile = _make_spec_tile(QStringLiteral("calendar"), t(QStringLiteral("settings_account_expiry")),
                                      expiry.date_text, expiry.badge_text, expiry.color);
    _acc_conn_tile = _make_spec_tile(QStringLiteral("devices"), t(QStringLiteral("settings_account_max_conn")),
                                    connections_value(_user_info, tr),
                                    tr ? QStringLiteral("Cihaz Limiti Aktif") : QStringLiteral("Device Limit Active"));
    QString server_colour;
    const QString server_state = _server_state_text(tr, &server_colour);
    _acc_server_tile = _make_spec_tile(QStringLiteral("server"), t(QStringLiteral("settings_account_server")), address,
                                      server_state, server_colour);
    const bool cache_mode = _api && _api->is_cache_mode();
    const QString stamp = _api ? _api->cache_timestamp() : QStringLiteral("Aktif");
    _acc_source_tile = _make_spec_tile(QStringLiteral("shield"), t(QStringLiteral("settings_acc_data_source")),
                                      cache_mode ? QStringLiteral("Yerel Önbellek") : QStringLiteral("Canlı Sunucu"),
                                      QStringLiteral("Tarih: ") + stamp, QStringLiteral("#f1f5f9"));
    // Without wrapping, a QLabel asks for the width of its whole line, and a long address would
    // widen the grid.
    _acc_server_tile.value->setWordWrap(true);
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    grid->addWidget(_acc_expiry_tile.frame, 0, 0);
    grid->addWidget(_acc_conn_tile.frame, 0, 1);
    grid->addWidget(_acc_server_tile.frame, 1, 0);
    grid->addWidget(_acc_source_tile.frame, 1, 1);
    box_col->addLayout(grid);
    column->addWidget(box);
    column->addStretch(1);
    return page_widget;
}

// Rewrites the parts that follow the account record: status badge, expiry tile and connections
// tile. The pointers are tested because a record may arrive when the page has not been built. If
// reading an odd record throws, the update stops there and the remaining labels keep their text.
void ModernSettingsDialog::_update_user_info_labels() {
    try {
        if (!_user_info.is_object()) return;
        // A record without any status passes the test below and is still shown;
        // account_status_look then settles what the badge says.
        const auto status_it = _user_info.find("status");
        // A status that is not text leaves the labels as they are.
        if (status_it != _user_info.end() && !status_it->is_string()) return;
        const bool tr = is_tr();
        if (_acc_status_badge) _acc_status_badge->set_look(account_status_look(_user_info, tr));
        const ExpiryInfo expiry = format_expiry_info(account_expiry_raw(_user_info), tr);
        if (_acc_expiry_tile.value) _acc_expiry_tile.value->setText(expiry.date_text);
        if (_acc_expiry_tile.badge) {
            _acc_expiry_tile.badge->setText(badge_line(expiry.badge_text));
            _acc_expiry_tile.badge->setStyleSheet(badge_style(expiry.color));
        }
        if (_acc_conn_tile.value) _acc_conn_tile.value->setText(connections_value(_user_info, tr));
    } catch (...) {
    }
}

// Rewrites the texts of both pages in place. |tr| has to agree with the language t() looks up,
// since t() is given just the key; otherwise one page would mix two languages.
void ModernSettingsDialog::_retranslate_account_and_cache(bool tr) {
    // Page 6.
    if (_acc_status_badge) _acc_status_badge->set_look(account_status_look(_user_info, tr));
    const ExpiryInfo expiry = format_expiry_info(account_expiry_raw(_user_info), tr);
    if (_acc_expiry_tile.title) _acc_expiry_tile.title->setText(upper_title(t(QStringLiteral("settings_account_expiry"))));
    if (_acc_expiry_tile.value) _acc_expiry_tile.value->setText(expiry.date_text);
    if (_acc_expiry_tile.badge) {
        _acc_expiry_tile.badge->setText(badge_line(expiry.badge_text));
        _acc_expiry_tile.badge->setStyleSheet(badge_style(expiry.color));
    }
    if (_acc_conn_tile.title) _acc_conn_tile.title->setText(upper_title(t(QStringLiteral("settings_account_max_conn"))));
    if (_acc_conn_tile.value) _acc_conn_tile.value->setText(connections_value(_user_info, tr));
    if (_acc_conn_tile.badge)
        _acc_conn_tile.badge->setText(badge_line(tr ? QStringLiteral("Cihaz Limiti Aktif") : QStringLiteral("Device Limit Active")));
    if (_acc_server_tile.title) _acc_server_tile.title->setText(upper_title(t(QStringLiteral("settings_account_server"))));
    if (_acc_server_tile.badge) {
        // The state is asked of the client again, so a switch of language also brings the badge up
        // to date if the client has entered cache mode since. Text and colour are set together to
        // stay in step.
        QString colour;
        _acc_server_tile.badge->setText(badge_line(_server_state_text(tr, &colour)));
        _acc_server_tile.badge->setStyleSheet(badge_style(colour));
    }
    // Page 7.
    if (_cache_title_lbl) _cache_title_lbl->setText(t(QStringLiteral("settings_cache_title")));
    if (_cache_desc_lbl) _cache_desc_lbl->setText(t(QStringLiteral("settings_cache_desc")));
    if (_cache_sub_lbl)
        _cache_sub_lbl->setText(tr ? QStringLiteral("Yerel Disk Önbelleği (Kapak Görselleri ve Meta Veriler)")
                                  : QStringLiteral("Local Disk Cache (Cover Artwork & Metadata)"));
    if (_tip_title_lbl)
        _tip_title_lbl->setText(tr ? QStringLiteral("Akıllı Senkronizasyon İpucu") : QStringLiteral("Smart Synchronization Tip"));
    if (_tip_desc_lbl)
        _tip_desc_lbl->setText(
            tr ? QStringLiteral("Sunucunuza yeni bir film, dizi veya kanal eklendiğinde 'Tüm Verileri Yeniden Yükle' "
                                "butonuna basarak anında listeyi güncelleyebilirsiniz.")
               : QStringLiteral("When new content is added to your server, click 'Reload All Content Data' to "
                                "instantly synchronize the newest playlists."));
    // There is no size to format until a worker has reported one; up to then the label keeps the
    // text it has.
    if (_cache_size_lbl && _cache_ready) _cache_size_lbl->setText(cache_size_text(_cached_size_val));
}

}  // namespace orvu
