// MainWindow: the global search of films, series and channels: search mode's
// panel and tabs, the pause after typing, the search job over the
// whole-catalogue lists, the result tabs, the empty state with its popular
// searches and quick genres.
#include "mainwindow/main_window.h"
#include "mainwindow/live_guide_card.h"

#include "mainwindow/browse_widgets.h"
#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/settings_manager.h"
#include "catalogue/grid_logic.h"
#include "mainwindow/details_pane.h"
#include "ui/lucide_icons.h"
#include "ui/smooth_list.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvu {

namespace {

constexpr int kChipSpacing = 10;
constexpr int kSubtextWidth = 360;

QLabel* section_title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 11.5px; font-weight: 700; color: #64748b; "
                                        "letter-spacing: 1.4px; background: transparent;"));
    return label;
}

QHBoxLayout* chip_row() {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kChipSpacing);
    row->addStretch(1);
    return row;
}

}  // namespace

// ---- entering search mode ------------------------------------------------------------------

void MainWindow::_setup_search_mode_ui() {
    // 1. Panel title.
    if (cat_title) cat_title->setText(QString::fromUtf8("EVRENSEL ARAMA"));
    // 2. Empty list and grid; the search box takes the focus.
    if (category_list) {
        category_list->clear();
        category_list->show();
    }
    _last_selected_category.reset();
    if (card_list) card_list->clear();
    if (cat_filter_frame) cat_filter_frame->hide();
    if (cat_search_frame) cat_search_frame->hide();
    if (search_box_frame) search_box_frame->show();
    // Entering starts afresh: an earlier text and its results are let go, and
    // a search still running for them is dropped by the new token.
    _set_search_input_silently(QString());
    ++_search_token;
    for (const QString& tab : result_tabs()) _search_results_map[tab] = empty_item_list();
    if (search_input) search_input->setFocus();

    // 3. Details pane.
    _details->cancel_grace_poster();
    _active_search_preset.reset();
    _details->_reset_search_hero();

    // 4. Empty pool; the empty state shows.
    _current_loaded_series_list.reset();
    _active_stream_pool = empty_item_list();
    _rendered_item_count = 0;
    _show_search_empty_state();

    // 5. The three tabs, count 0; the first is current without a selection run.
    if (category_list) {
        const QSignalBlocker block(category_list);
        for (const auto& [id, name] : _search_categories) {
            auto* row = new QListWidgetItem(name, category_list);
            row->setData(Qt::UserRole, id);
            row->setData(Qt::UserRole + 1, 0);
        }
        if (category_list->count() > 0) category_list->setCurrentRow(0);
    }
    // 6. Prompt title.
    _set_row_title(QStringLiteral("LÜTFEN ARAMA YAPIN"));
}

// ---- typing and chips ----------------------------------------------------------------------

void MainWindow::_on_search_text_changed(const QString&) {
    // Editing after a quick-genre chip makes it a plain search.
    _active_search_preset.reset();
    if (_search_debounce_timer) _search_debounce_timer->start();
}

void MainWindow::_set_search_input_silently(const QString& text) {
    if (!search_input) return;
    const QSignalBlocker block(search_input);
    search_input->setText(text);
    search_input->setCursorPosition(text.size());
}

void MainWindow::_on_popular_search_clicked(const QString& term) {
    _active_search_preset.reset();
    _set_search_input_silently(term);
    if (search_input) search_input->setFocus();
    if (_search_debounce_timer) _search_debounce_timer->stop();
    _perform_search();
}

void MainWindow::_on_quick_genre_clicked(const QString& label_key) {
    const QuickGenre* genre = quick_genre(label_key);
    if (!genre) return;
    _active_search_preset = genre->preset;
    _set_search_input_silently(t(genre->label_key));
    if (search_input) search_input->setFocus();
    if (category_list) {
        const QSignalBlocker block(category_list);
        for (int i = 0; i < category_list->count(); ++i)
            if (category_list->item(i)->data(Qt::UserRole).toString() == genre->preset.first_tab)
                category_list->setCurrentRow(i);
    }
    if (_search_debounce_timer) _search_debounce_timer->stop();
    _perform_search();
}

// ---- the search --------------------------------------------------------------------------------

void MainWindow::_perform_search() {
    // 1. Query and token.
    const QString text = search_input ? search_input->text().trimmed() : QString();
    const QString query = _normalize_text(text);
    const int token = ++_search_token;

    // 2. Empty query: everything back to the prompt (a preset always searches).
    if (query.isEmpty()) {
        for (const QString& tab : result_tabs()) _search_results_map[tab] = empty_item_list();
        if (category_list) {
            for (int i = 0; i < category_list->count(); ++i) category_list->item(i)->setData(Qt::UserRole + 1, 0);
            category_list->viewport()->update();
        }
        if (card_list) card_list->clear();
        _current_loaded_series_list.reset();
        _active_stream_pool = empty_item_list();
        _rendered_item_count = 0;
        _set_row_title(QStringLiteral("ARAMA SONUÇLARI (0)"));
        _active_search_preset.reset();
        _show_search_empty_state();
        _details->_reset_search_hero();
        return;
    }

    // 3. Searching.
    _set_row_title(QStringLiteral("ARANIYOR..."));

    // 4. The preset and the parental state, read here on the GUI thread.
    SettingsManager& settings = SettingsManager::instance();
    SearchRequest request;
    request.query = query;
    request.preset = _active_search_preset;
    request.parental_active = settings.get_bool(QStringLiteral("parental_control.enabled"), false) &&
                              (settings.get_bool(QStringLiteral("parental_control.hide_adult"), false) ||
                               settings.get_bool(QStringLiteral("parental_control.lock_adult"), true));

    // 5. The job reads (or fills) the whole-catalogue lists under the catalogue lock.
    if (!api) return;
    std::shared_ptr<XtreamAPI> client = api;
    std::shared_ptr<CatalogueCache> catalogue = _catalogue;
    auto* task = new BackgroundTask([client, catalogue, request]() {
        SearchSources sources = panel_search_sources(*client);
        sources.is_adult = [](const QString& name) { return SettingsManager::instance().is_adult_category(name); };
        // |client| stays alive for the sources through this lambda's copy.
        return run_search(*catalogue, request, sources);
    });
    connect(task->task_signals(), &TaskSignals::result, this,
            [this, token](const QVariant& v) { Q_EMIT search_completed(token, v.value<SearchResults>()); });
    _start_task(task);
}

void MainWindow::_on_search_completed(int token, const SearchResults& results) {
    // 1. Only the newest search, and only while still in search mode.
    if (token != _search_token || mode != QLatin1String("search")) return;

    // 2. Results and tab counts.
    _search_results_map = results;
    for (const QString& tab : result_tabs())
        if (!_search_results_map[tab]) _search_results_map[tab] = empty_item_list();
    auto results_of = [this](const QString& tab) {
        const auto it = _search_results_map.find(tab);
        return it != _search_results_map.end() && it->second ? it->second : empty_item_list();
    };
    if (category_list) {
        for (int i = 0; i < category_list->count(); ++i) {
            QListWidgetItem* row = category_list->item(i);
            const auto it = results.find(row->data(Qt::UserRole).toString());
            if (it != results.end() && it->second) row->setData(Qt::UserRole + 1, int(it->second->size()));
        }
        category_list->viewport()->update();
    }

    // 3. Target tab: a current tab without results gives way to the first
    // tab that found something, for plain searches and presets alike.
    QListWidgetItem* current = category_list ? category_list->currentItem() : nullptr;
    const QString current_tab = current ? current->data(Qt::UserRole).toString() : QString();
    const QString target = search_target_tab(current_tab, _search_results_map);
    if (target != current_tab && category_list) {
        const QSignalBlocker block(category_list);
        for (int i = 0; i < category_list->count(); ++i) {
            QListWidgetItem* row = category_list->item(i);
            if (row->data(Qt::UserRole).toString() != target) continue;
            category_list->setCurrentRow(i);
            // An in-tab box already open names the tab it now searches.
            if (cat_search_input && cat_search_frame && !cat_search_frame->isHidden())
                cat_search_input->setPlaceholderText(category_search_placeholder(row->text()));
        }
    }

    // 4. The target's results in the grid; an episode view opened from the
    // earlier results is left first, so paging reaches every result.
    if (_seasons->series_view_active()) _seasons->_leave_episode_view();
    _current_loaded_series_list = results_of(target);
    if (target == QLatin1String("live_res"))
        _set_card_dimensions_widescreen();
    else
        _set_card_dimensions_poster();
    // The in-tab search box stays as it is: it shows once a tab is chosen.
    _apply_active_filter_and_sort();
}

// ---- empty state -----------------------------------------------------------------------------

void MainWindow::_show_search_empty_state() {
    const QString text = search_input ? search_input->text().trimmed() : QString();
    if (!text.isEmpty()) {
        if (empty_state_icon) empty_state_icon->setText(QString::fromUtf8("∅"));
        if (empty_state_heading) empty_state_heading->setText(QString::fromUtf8("Sonuç bulunamadı"));
        if (empty_state_subtext)
            empty_state_subtext->setText(
                QString::fromUtf8("'%1' ile eşleşen bir içerik yok. Farklı bir kelime deneyin.").arg(text));
    } else {
        if (empty_state_icon) empty_state_icon->setText(QString::fromUtf8("⌕"));
        if (empty_state_heading) empty_state_heading->setText(QString::fromUtf8("Aramaya başlayın"));
        if (empty_state_subtext)
            empty_state_subtext->setText(QString::fromUtf8("Sol üstteki arama çubuğuna yazarak film, dizi ve kanallar "
                                                           "arasında anında sonuç bulun."));
    }
    _fit_search_empty_subtext();
    if (search_suggest_widget) search_suggest_widget->setVisible(text.isEmpty());
    if (content_stack && empty_state_widget) content_stack->setCurrentWidget(empty_state_widget);
}

void MainWindow::_fit_search_empty_subtext() {
    if (!empty_state_subtext) return;
    const int width = empty_state_subtext->width() > 0 ? empty_state_subtext->width() : kSubtextWidth;
    const QRect r = QFontMetrics(empty_state_subtext->font())
                        .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignHCenter,
                                      empty_state_subtext->text());
    empty_state_subtext->setFixedHeight(std::max(1, r.height()));
}

// ---- suggestion panel -----------------------------------------------------------------------

void MainWindow::_build_search_suggestions() {
    if (!search_suggest_widget) return;
    QWidget* box = search_suggest_widget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    box->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 26, 0, 0);
    col->setSpacing(8);
    col->setAlignment(Qt::AlignHCenter);

    // 1. Popular searches, rows of four.
    _search_popular_title = section_title(t(QStringLiteral("search_popular_title")), box);
    col->addWidget(_search_popular_title);
    const QStringList& terms = POPULAR_SEARCHES();
    for (int start = 0; start < terms.size(); start += 4) {
        QHBoxLayout* row = chip_row();
        for (int i = start; i < std::min(start + 4, int(terms.size())); ++i) {
            auto* chip = new SuggestChip(terms[i], popular_search_icon(), QStringLiteral("#93c5fd"), box);
            const QString term = terms[i];
            connect(chip, &QPushButton::clicked, this, [this, term] { _on_popular_search_clicked(term); });
            row->addWidget(chip);
        }
        row->addStretch(1);
        col->addLayout(row);
    }

    // 2. Quick genres, one row of five.
    col->addSpacing(14);
    _search_quick_title = section_title(t(QStringLiteral("search_quick_title")), box);
    col->addWidget(_search_quick_title);
    QHBoxLayout* genres = chip_row();
    _search_genre_chips.clear();
    for (const QuickGenre& genre : SEARCH_QUICK_GENRES()) {
        auto* chip = new SuggestChip(t(genre.label_key), genre.icon, QStringLiteral("#cbd5e1"), box);
        chip->setProperty("label_key", genre.label_key);
        const QString key = genre.label_key;
        connect(chip, &QPushButton::clicked, this, [this, key] { _on_quick_genre_clicked(key); });
        genres->addWidget(chip);
        _search_genre_chips.append(chip);
    }
    genres->addStretch(1);
    col->addLayout(genres);
    box->setFixedSize(col->sizeHint());
}

namespace {

void invalidate_layout_tree(QLayout* layout) {
    if (!layout) return;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayoutItem* item = layout->itemAt(i)) invalidate_layout_tree(item->layout());
    layout->invalidate();
}

}  // namespace

void MainWindow::_retranslate_search_suggestions() {
    if (_search_popular_title) _search_popular_title->setText(t(QStringLiteral("search_popular_title")));
    if (_search_quick_title) _search_quick_title->setText(t(QStringLiteral("search_quick_title")));
    for (QPushButton* chip : _search_genre_chips)
        if (chip) chip->setText(t(chip->property("label_key").toString()));
    if (search_suggest_widget && search_suggest_widget->layout()) {
        // The chip rows are nested layouts that keep their own cached size
        // hints; invalidating only the outer one would size the box for the
        // old texts and squeeze the chips whose new text is longer.
        invalidate_layout_tree(search_suggest_widget->layout());
        search_suggest_widget->setMinimumSize(0, 0);
        search_suggest_widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        search_suggest_widget->setFixedSize(search_suggest_widget->layout()->sizeHint());
    }
}

}  // namespace orvu
