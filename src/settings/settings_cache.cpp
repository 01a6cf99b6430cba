// Page 7: the size of the artwork cache, its emptying and the reload of the
// whole catalogue. Measuring and emptying run on worker threads.
#include "core/i18n.h"
#include "settings/cache_workers.h"
#include "settings/settings_controls.h"
#include "settings/settings_dialog.h"
#include "settings/settings_logic.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvu {

using namespace settings_ui;

namespace {

// The three looks of the size label: a measured size, emptying in progress, and emptied. Each is a
// complete sheet, because setting one discards the one before.
const char* const SIZE_STYLE = "color: #ffffff; font-size: 22px; font-weight: 800; letter-spacing: -0.5px;";
const char* const CLEARING_STYLE = "color: #94a3b8; font-size: 18px; font-weight: 700;";
const char* const CLEARED_STYLE = "color: #34d399; font-size: 18px; font-weight: 800;";

// The button is neutral at rest and turns red under the mouse, as a warning before the cache is
// emptied.
const char* const CLEAR_QSS = R"QSS(
QPushButton {
    background-color: rgba(255, 255, 255, 0.05);
    color: #cbd5e1;
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 10px;
    font-weight: 700;
    font-size: 12.5px;
}
QPushButton:hover {
    background-color: rgba(239, 68, 68, 0.20);
    border: 1px solid #ef4444;
    color: #ffffff;
}
)QSS";

const char* const RESYNC_QSS = R"QSS(
QPushButton {
    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #cbd5e1, stop:1 #f1f5f9);
    color: #0f172a;
    border: none;
    border-radius: 10px;
    font-weight: 800;
    font-size: 12.5px;
}
)QSS";

bool is_tr() { return get_current_language() == QLatin1String("tr"); }

}  // namespace

// Builds the page without starting a measurement. The size label says it is calculating until
// _on_cache_calc_done or _on_cache_cleared writes a size, so _start_cache_calc has to be called
// separately for a figure to appear.
QWidget* ModernSettingsDialog::_build_page_cache() {
    const bool tr = is_tr();
    QVBoxLayout* column = nullptr;
    QWidget* page_widget = page(&column);

    QFrame* box = content_box(page_widget);
    auto* box_col = new QVBoxLayout(box);
    box_col->setContentsMargins(20, 18, 20, 18);
    box_col->setSpacing(14);
    // Title and description are kept in members so that _retranslate_account_and_cache can rewrite
    // them without building the page again.
    _cache_title_lbl = label(t(QStringLiteral("settings_cache_title")), heading_style(), box);
    _cache_desc_lbl = label(t(QStringLiteral("settings_cache_desc")), description_style(11.5), box, true);
    box_col->addWidget(_cache_title_lbl);
    box_col->addWidget(_cache_desc_lbl);

    auto* size_tile = new QFrame(box);
    // The name ties the style to this one frame. QLabel derives from QFrame, so a plain QFrame
    // rule would also draw the border and background around the labels inside the tile.
    size_tile->setObjectName(QStringLiteral("SpecTile"));
    size_tile->setStyleSheet(QStringLiteral("QFrame#SpecTile { background-color: rgba(255, 255, 255, 0.025); "
                                            "border: 1px solid rgba(255, 255, 255, 0.06); border-radius: 11px; }"));
    auto* tile_row = new QHBoxLayout(size_tile);
    tile_row->setContentsMargins(16, 14, 16, 14);
    tile_row->setSpacing(14);
    tile_row->addWidget(new ModernSpecIcon(QStringLiteral("storage"), size_tile), 0, Qt::AlignVCenter);
    auto* size_col = new QVBoxLayout();
    size_col->setSpacing(2);
    _cache_size_lbl = label(tr ? QStringLiteral("Hesaplanıyor...") : QStringLiteral("Calculating..."),
                           QLatin1String(SIZE_STYLE), size_tile);
    _cache_sub_lbl = label(tr ? QStringLiteral("Yerel Disk Önbelleği (Kapak Görselleri ve Meta Veriler)")
                             : QStringLiteral("Local Disk Cache (Cover Artwork & Metadata)"),
                          QStringLiteral("color: #94a3b8; font-size: 11.5px;"), size_tile);
    size_col->addWidget(_cache_size_lbl);
    size_col->addWidget(_cache_sub_lbl);
    tile_row->addLayout(size_col, 1);
    box_col->addWidget(size_tile);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    _cache_clear_btn = new QPushButton(t(QStringLiteral("settings_cache_clear_btn")), box);
    _resync_btn = new QPushButton(t(QStringLiteral("settings_resync_btn")), box);
    _cache_clear_btn->setStyleSheet(QLatin1String(CLEAR_QSS));
    _resync_btn->setStyleSheet(QLatin1String(RESYNC_QSS));
    // Both buttons get the same height and the same stretch of 1, so they share the width of the
    // row evenly whatever the length of their texts.
    for (QPushButton* b : {_cache_clear_btn, _resync_btn}) {
        b->setFixedHeight(44);
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b, 1);
    }
    connect(_cache_clear_btn, &QPushButton::clicked, this, &ModernSettingsDialog::_clear_cache);
    connect(_resync_btn, &QPushButton::clicked, this, &ModernSettingsDialog::_resync_data);
    box_col->addLayout(buttons);
    column->addWidget(box);

    QFrame* tip = content_box(page_widget);
    auto* tip_col = new QVBoxLayout(tip);
    tip_col->setContentsMargins(18, 14, 18, 14);
    tip_col->setSpacing(6);
    auto* tip_head = new QHBoxLayout();
    tip_head->setSpacing(10);
    tip_head->addWidget(new ModernSpecIcon(QStringLiteral("protocol"), tip));
    _tip_title_lbl = label(tr ? QStringLiteral("Akıllı Senkronizasyon İpucu") : QStringLiteral("Smart Synchronization Tip"),
                          QStringLiteral("color: #ffffff; font-size: 13px; font-weight: 700;"), tip);
    tip_head->addWidget(_tip_title_lbl, 1);
    tip_col->addLayout(tip_head);
    _tip_desc_lbl = label(
        tr ? QStringLiteral("Sunucunuza yeni bir film, dizi veya kanal eklendiğinde 'Tüm Verileri Yeniden Yükle' butonuna "
                            "basarak anında listeyi güncelleyebilirsiniz.")
           : QStringLiteral("When new content is added to your server, click 'Reload All Content Data' to instantly "
                            "synchronize the newest playlists."),
        QStringLiteral("color: #94a3b8; font-size: 11px; line-height: 1.4;"), tip, true);
    tip_col->addWidget(_tip_desc_lbl);
    column->addWidget(tip);
    // Keeps both boxes at their own height on the tall page.
    column->addStretch(1);
    return page_widget;
}

// The job still belongs to the dialog, so a caller must not delete it. The result is null until a
// measurement has been started.
CacheJob* ModernSettingsDialog::calc_job_for_tests() const { return _calc_worker.data(); }

CacheJob* ModernSettingsDialog::clear_job_for_tests() const { return _clear_worker.data(); }

void ModernSettingsDialog::_start_cache_calc() {
    // A worker counts as running until its result has been handled here.
    if (_calc_worker && (_calc_worker->is_running() || _calc_pending)) return;
    // The last one has ended (its result may still be on its way).
    if (_calc_worker) _calc_worker->deleteLater();
    // The dialog is the job's parent and frees it at the latest when it is destroyed; a finished
    // job is released earlier, by the next start. The new job gets the folder as it is at this
    // moment.
    auto* worker = new CacheJob(CacheJob::Kind::Measure, cache_folder(), this);
    connect(worker, &CacheJob::finished, this, &ModernSettingsDialog::_on_cache_calc_done);
    _calc_worker = worker;
    // Set before start(), so a result that comes back quickly cannot clear the flag first and then
    // have it set again, which would block all later measurements. The flag also covers the time
    // when the thread has ended but its result is still waiting to be handled.
    _calc_pending = true;
    // Counts real starts; calls turned away by the guard above do not raise it.
    ++_cache_calc_starts;
    worker->start();
}

// Stores the size before it looks at the label, so the value is there for a later language switch
// even when no label exists. The style is set again because an emptying may have left the label
// grey or green.
void ModernSettingsDialog::_on_cache_calc_done(const QString& text) {
    _calc_pending = false;
    _cache_ready = true;
    _cached_size_val = text;
    if (!_cache_size_lbl) return;
    _cache_size_lbl->setText(cache_size_text(text));
    _cache_size_lbl->setStyleSheet(QLatin1String(SIZE_STYLE));
}

// Empties the cache on a worker and shows a grey progress text meanwhile. It has its own worker
// and flag, so a measurement in progress does not hold it back.
void ModernSettingsDialog::_clear_cache() {
    // A second click during an emptying ends here, before the label is changed or another job is
    // made. The pending flag extends this until the result has been handled.
    if (_clear_worker && (_clear_worker->is_running() || _clear_pending)) return;
    if (_clear_worker) _clear_worker->deleteLater();
    if (_cache_size_lbl) {
        _cache_size_lbl->setText(is_tr() ? QStringLiteral("Temizleniyor...") : QStringLiteral("Clearing..."));
        _cache_size_lbl->setStyleSheet(QLatin1String(CLEARING_STYLE));
    }
    auto* worker = new CacheJob(CacheJob::Kind::Clear, cache_folder(), this);
    connect(worker, &CacheJob::finished, this, &ModernSettingsDialog::_on_cache_cleared);
    _clear_worker = worker;
    // As with measuring, the flag must be up before the worker can report.
    _clear_pending = true;
    worker->start();
}

// The worker reports a size here too, so no new measurement is needed to fill the label. Just the
// plain size is stored; the message in brackets belongs to this one display, and a language switch
// writes the size without it.
void ModernSettingsDialog::_on_cache_cleared(const QString& text) {
    _clear_pending = false;
    _cache_ready = true;
    _cached_size_val = text;
    if (!_cache_size_lbl) return;
    // The label becomes the formatted size followed by the message, in the form "size (message)".
    _cache_size_lbl->setText(cache_size_text(text) + QStringLiteral(" (") + t(QStringLiteral("settings_cache_cleared_msg")) +
                            QLatin1Char(')'));
    _cache_size_lbl->setStyleSheet(QLatin1String(CLEARED_STYLE));
}

}  // namespace orvu
