// Page 6: the provider account of the signed-in client, refreshed once in the
// background when the client holds no record yet.
#include "core/api.h"
#include "core/background_run.h"
#include "core/i18n.h"
#include "settings/settings_controls.h"
#include "settings/settings_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvu {

using namespace settings_ui;

namespace {

bool is_tr() { return get_current_language() == QLatin1String("tr"); }

QString badge_line(const QString& text) { return QStringLiteral("●  ") + text; }

QString badge_style(const QString& colour) {
    return QStringLiteral("color: %1; font-size: 11px; font-weight: 600;").arg(colour);
}

QString connections_value(const ordered_json& info, bool tr) {
    return account_connections_text(info) + QLatin1Char(' ') +
           (tr ? QStringLiteral("Eşzamanlı Oturum") : QStringLiteral("Concurrent Stream"));
}

}  // namespace

void ModernSettingsDialog::_load_user_info() {
    if (api) {
        ordered_json held = api->user_info();
        if (held.is_object() && !held.empty()) {
            user_info = std::move(held);
            return;
        }
    }
    user_info = ordered_json::object();
    if (_refresh_started) return;
    _refresh_started = true;
    if (!api) return;  // the refresh would end at once
    // The work holds the client until its one request has returned; its
    // result reaches the window on the GUI thread, only while it exists.
    run_in_background(
        this,
        [client = api]() -> ordered_json {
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

void ModernSettingsDialog::_on_user_info_refreshed(const ordered_json& record) {
    if (!record.is_object()) return;
    // authenticate() has already stored the record as the client's own.
    user_info = record;
    _update_user_info_labels();
}

QString ModernSettingsDialog::_server_state_text(bool tr, QString* colour) const {
    if (api && api->is_ip_banned()) {
        *colour = QStringLiteral("#f59e0b");
        return tr ? QStringLiteral("IP Engellendi (HTTP 403)") : QStringLiteral("IP Banned (HTTP 403)");
    }
    if (api && api->is_cache_mode()) {
        *colour = QStringLiteral("#f59e0b");
        return tr ? QStringLiteral("Önbellek Modu (Çevrimdışı)") : QStringLiteral("Cache Mode (Offline)");
    }
    *colour = QStringLiteral("#34d399");
    return tr ? QStringLiteral("Çevrimiçi & Aktif") : QStringLiteral("Online & Verified");
}

QWidget* ModernSettingsDialog::_build_page_account() {
    const bool tr = is_tr();
    QVBoxLayout* column = nullptr;
    QWidget* page_widget = page(&column);
    QFrame* box = content_box(page_widget);
    auto* box_col = new QVBoxLayout(box);
    box_col->setContentsMargins(20, 18, 20, 18);
    box_col->setSpacing(14);

    // 1-2. User name and panel address.
    QString user = api ? api->username : QString();
    if (user.isEmpty() && user_info.is_object()) {
        const auto it = user_info.find("username");
        if (it != user_info.end() && it->is_string()) user = QString::fromStdString(it->get_ref<const std::string&>());
    }
    if (user.isEmpty()) user = QStringLiteral("-");
    const QString address = (api && !api->base_url.isEmpty()) ? api->base_url : QStringLiteral("-");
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
    acc_user_lbl = label(user, QStringLiteral("color: #ffffff; font-size: 17px; font-weight: 800; letter-spacing: -0.3px;"),
                         box);
    acc_address_lbl = label(QStringLiteral("Xtream Codes v2  •  ") + shown_address,
                            QStringLiteral("color: #94a3b8; font-size: 12px; font-weight: 500;"), box);
    texts->addWidget(acc_user_lbl);
    texts->addWidget(acc_address_lbl);
    header->addLayout(texts, 1);
    // 4. Status badge.
    acc_status_badge = new ModernStatusBadge(true, QString(), box);
    acc_status_badge->set_look(account_status_look(user_info, tr));
    header->addWidget(acc_status_badge, 0, Qt::AlignVCenter);
    box_col->addLayout(header);

    // 5. Divider and tiles.
    auto* line = new QFrame(box);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0.08); border: none;"));
    box_col->addWidget(line);
    const ExpiryInfo expiry = format_expiry_info(account_expiry_raw(user_info), tr);
    acc_expiry_tile = _make_spec_tile(QStringLiteral("calendar"), t(QStringLiteral("settings_account_expiry")),
                                      expiry.date_text, expiry.badge_text, expiry.color);
    acc_conn_tile = _make_spec_tile(QStringLiteral("devices"), t(QStringLiteral("settings_account_max_conn")),
                                    connections_value(user_info, tr),
                                    tr ? QStringLiteral("Cihaz Limiti Aktif") : QStringLiteral("Device Limit Active"));
    QString server_colour;
    const QString server_state = _server_state_text(tr, &server_colour);
    acc_server_tile = _make_spec_tile(QStringLiteral("server"), t(QStringLiteral("settings_account_server")), address,
                                      server_state, server_colour);
    const bool cache_mode = api && api->is_cache_mode();
    const QString stamp = api ? api->cache_timestamp() : QStringLiteral("Aktif");
    acc_source_tile = _make_spec_tile(QStringLiteral("shield"), t(QStringLiteral("settings_acc_data_source")),
                                      cache_mode ? QStringLiteral("Yerel Önbellek") : QStringLiteral("Canlı Sunucu"),
                                      QStringLiteral("Tarih: ") + stamp, QStringLiteral("#f1f5f9"));
    acc_server_tile.value->setWordWrap(true);
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    grid->addWidget(acc_expiry_tile.frame, 0, 0);
    grid->addWidget(acc_conn_tile.frame, 0, 1);
    grid->addWidget(acc_server_tile.frame, 1, 0);
    grid->addWidget(acc_source_tile.frame, 1, 1);
    box_col->addLayout(grid);
    column->addWidget(box);
    column->addStretch(1);
    return page_widget;
}

void ModernSettingsDialog::_update_user_info_labels() {
    try {
        if (!user_info.is_object()) return;
        const auto status_it = user_info.find("status");
        // A status that is not text leaves the labels as they are.
        if (status_it != user_info.end() && !status_it->is_string()) return;
        const bool tr = is_tr();
        if (acc_status_badge) acc_status_badge->set_look(account_status_look(user_info, tr));
        const ExpiryInfo expiry = format_expiry_info(account_expiry_raw(user_info), tr);
        if (acc_expiry_tile.value) acc_expiry_tile.value->setText(expiry.date_text);
        if (acc_expiry_tile.badge) {
            acc_expiry_tile.badge->setText(badge_line(expiry.badge_text));
            acc_expiry_tile.badge->setStyleSheet(badge_style(expiry.color));
        }
        if (acc_conn_tile.value) acc_conn_tile.value->setText(connections_value(user_info, tr));
    } catch (...) {
    }
}

void ModernSettingsDialog::_retranslate_account_and_cache(bool tr) {
    // Page 6.
    if (acc_status_badge) acc_status_badge->set_look(account_status_look(user_info, tr));
    const ExpiryInfo expiry = format_expiry_info(account_expiry_raw(user_info), tr);
    if (acc_expiry_tile.title) acc_expiry_tile.title->setText(upper_title(t(QStringLiteral("settings_account_expiry"))));
    if (acc_expiry_tile.value) acc_expiry_tile.value->setText(expiry.date_text);
    if (acc_expiry_tile.badge) {
        acc_expiry_tile.badge->setText(badge_line(expiry.badge_text));
        acc_expiry_tile.badge->setStyleSheet(badge_style(expiry.color));
    }
    if (acc_conn_tile.title) acc_conn_tile.title->setText(upper_title(t(QStringLiteral("settings_account_max_conn"))));
    if (acc_conn_tile.value) acc_conn_tile.value->setText(connections_value(user_info, tr));
    if (acc_conn_tile.badge)
        acc_conn_tile.badge->setText(badge_line(tr ? QStringLiteral("Cihaz Limiti Aktif") : QStringLiteral("Device Limit Active")));
    if (acc_server_tile.title) acc_server_tile.title->setText(upper_title(t(QStringLiteral("settings_account_server"))));
    if (acc_server_tile.badge) {
        QString colour;
        acc_server_tile.badge->setText(badge_line(_server_state_text(tr, &colour)));
        acc_server_tile.badge->setStyleSheet(badge_style(colour));
    }
    // Page 7.
    if (cache_title_lbl) cache_title_lbl->setText(t(QStringLiteral("settings_cache_title")));
    if (cache_desc_lbl) cache_desc_lbl->setText(t(QStringLiteral("settings_cache_desc")));
    if (cache_sub_lbl)
        cache_sub_lbl->setText(tr ? QStringLiteral("Yerel Disk Önbelleği (Kapak Görselleri ve Meta Veriler)")
                                  : QStringLiteral("Local Disk Cache (Cover Artwork & Metadata)"));
    if (tip_title_lbl)
        tip_title_lbl->setText(tr ? QStringLiteral("Akıllı Senkronizasyon İpucu") : QStringLiteral("Smart Synchronization Tip"));
    if (tip_desc_lbl)
        tip_desc_lbl->setText(
            tr ? QStringLiteral("Sunucunuza yeni bir film, dizi veya kanal eklendiğinde 'Tüm Verileri Yeniden Yükle' "
                                "butonuna basarak anında listeyi güncelleyebilirsiniz.")
               : QStringLiteral("When new content is added to your server, click 'Reload All Content Data' to "
                                "instantly synchronize the newest playlists."));
    if (cache_size_lbl && _cache_ready) cache_size_lbl->setText(_cached_size_val);
}

}  // namespace orvu
