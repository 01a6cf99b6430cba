// What happens when the user picks a card: a click shows it in
// the details pane, a double click plays it or drills into the series; the
// pages' parked open hears when a mode has loaded, and the hero heart toggles
// through the pages host (pages_host.h), which routes the pages' opens.
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/navigation_logic.h"
#include "mainwindow/pending_open.h"
#include "ui/card_batch.h"

#include <QListWidgetItem>

#include <limits>

namespace orvu {

namespace {

// The record's id in its normal form, as ids are compared.
QString id_of(const ordered_json& record) {
    return record.is_object() ? id_text_of(record.value("id", ordered_json())) : QString();
}

// The first season: the lowest key of decimal digits, other keys after them.
QString first_season_key(const ordered_json& episodes) {
    QString best;
    long long best_rank = std::numeric_limits<long long>::max();
    for (auto it = episodes.begin(); it != episodes.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        bool numeric = !key.isEmpty();
        for (QChar c : key) numeric = numeric && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const long long rank = numeric && key.size() < 10 ? key.toLongLong() : 9999;
        if (rank < best_rank) {
            best_rank = rank;
            best = key;
        }
    }
    return best;
}

}  // namespace

// ---- clicks on cards ----------------------------------------------------------------------

void MainWindow::on_item_clicked(QListWidgetItem* item) {
    // 1-2. The card's record becomes the current item.
    const ordered_json record = card_record(item);
    if (!record.is_object()) return;
    _details->set_current_item(record);
    // 3. Another series: its episode lists are let go.
    if (open_record_text(record, "type") == QLatin1String("series") && id_of(record) != _seasons->series_id()) {
        _seasons->forget_lists();
        _seasons->hide_season_combo();
    }
    // 4. The details pane follows.
    _details->update_hero_details_instant(record);
}

void MainWindow::on_item_double_clicked(QListWidgetItem* item) {
    const ordered_json record = card_record(item);
    if (!record.is_object()) return;
    const QString type = open_record_text(record, "type");
    if (type == QLatin1String("series")) {
        _seasons->set_series(record);
        const bool same = !_seasons->series_id().isEmpty() && _seasons->series_id() == id_of(record);
        const ordered_json& held = _seasons->episodes();
        if (same && held.is_object() && !held.empty() && held.contains("1")) {
            _seasons->build_season_dropdown();
            _seasons->select_season(first_season_key(held));
            return;
        }
        _seasons->forget_lists();
        _seasons->set_drill_down_on_load(true);
        _details->request_item_details(record);
        return;
    }
    if (type == QLatin1String("episode")) {
        _details->set_current_item(record);
        QString ext = open_record_text(record, "ext");
        if (ext.isEmpty()) ext = QStringLiteral("mp4");
        QString title = open_record_text(record, "full_title");
        if (title.isEmpty()) title = open_record_text(record, "name");
        if (title.isEmpty()) title = QString::fromUtf8("Bölüm");
        const auto id = record.find("id");
        const QString url = api && id != record.end() ? api->get_series_episode_url(*id, ext) : QString();
        _player->start_playback(url, title);
        return;
    }
    if (type == QLatin1String("vod") || type == QLatin1String("live")) {
        _details->set_current_item(record);
        _player->play_current_item();
    }
}

// ---- the pages' parked open ---------------------------------------------------------------------

bool MainWindow::_mode_load_pending(const QString& load_mode) const {
    if (!is_catalogue_mode(load_mode)) return false;
    return !_catalogue->categories(load_mode) || _browser->streams_pending();
}

void MainWindow::_flush_pending_open(bool force) {
    if (_pages) _pages->flush_pending_open(force);
}

// ---- the hero heart ----------------------------------------------------------------------------

void MainWindow::_on_hero_fav_clicked() {
    if (_pages && _details->current_item().is_object()) _pages->toggle_favorite_item(_details->current_item(), nullptr);
}

}  // namespace orvu
