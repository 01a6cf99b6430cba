/*
 * Turns typed text or a pressed chip into a catalogue search and hands the answer to the host's
 * tabs and grid. Typing starts a one-shot pause timer, chips skip it, and both reach the same
 * search, which normally runs as a background task and reports back through a queued signal. A
 * counter ties the steps together: a search and entering search mode each raise it, and an answer
 * carrying an older number is dropped. Results are held per tab id, with empty lists in place of
 * missing ones. The empty state page is built once and afterwards only gets new words, height and
 * visibility.
 */
#include "mainwindow/search_panel.h"

#include "catalogue/grid_logic.h"
#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/settings_manager.h"
#include "mainwindow/browse_widgets.h"
#include "mainwindow/task_runner.h"
#include "ui/lucide_icons.h"
#include "ui/widget_helpers.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvu {

namespace {

// Every tab without results (a failed search).
SearchResults no_results() {
    SearchResults none;
    // Each tab gets a real empty list, not a missing key, so the completion handler finds a list
    // to count and writes 0 on each badge.
    for (const QString& tab : result_tabs()) none[tab] = empty_item_list();
    return none;
}

constexpr int kChipSpacing = 10;
// The wrap width used while the subtext label has no width yet. It is the same 360 the constructor
// fixes on the label, so the two have to change together.
constexpr int kSubtextWidth = 360;

QLabel* section_title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 11.5px; font-weight: 700; color: #64748b; "
                                        "letter-spacing: 1.4px; background: transparent;"));
    return label;
}

// Only the leading stretch is added here. The caller adds its chips and then a closing stretch,
// and the two equal stretches centre the row.
QHBoxLayout* chip_row() {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kChipSpacing);
    row->addStretch(1);
    return row;
}

}  // namespace

// ---- the panel -------------------------------------------------------------------------------

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _search_input && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Down without Shift, Ctrl or Alt moves to the results; the other combinations stay
        // with the line edit. The keypad flag is not in the mask, so a Down from the keypad counts
        // too. The host's answer is returned as it is: true consumes the key, false lets the line
        // edit have it.
        if (key->key() == Qt::Key_Down && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            return _host.focus_results();
    }
    return QObject::eventFilter(watched, event);
}

// The panel is a child of |box_parent| and is deleted with it, as is the search box, while the
// empty state belongs to |page_parent|. The host is kept by reference, so it has to live as long
// as the panel calls it.
SearchPanel::SearchPanel(Parts parts, Host& host, QWidget* box_parent, QWidget* page_parent)
    : QObject(box_parent), _parts(std::move(parts)), _host(host) {
    _reset_tabs();
    _search_results_map = no_results();

    // The pause after typing.
    _search_debounce_timer = new QTimer(this);
    _search_debounce_timer->setSingleShot(true);
    _search_debounce_timer->setInterval(TYPING_PAUSE_MS);
    connect(_search_debounce_timer, &QTimer::timeout, this, &SearchPanel::_perform_search);
    // Queued, so the answer is handled from the event loop after the emitting code has returned. A
    // queued signal copies its arguments, which needs SearchResults to be known to Qt's meta-type
    // system. The search without a job calls the handler directly and does not pass here.
    connect(this, &SearchPanel::search_completed, this, &SearchPanel::_on_search_completed, Qt::QueuedConnection);

    // The search box.
    _search_box_frame = new QFrame(box_parent);
    _search_box_frame->setObjectName(QStringLiteral("SearchBoxFrame"));
    _search_box_frame->setFixedHeight(44);
    auto* sb = new QHBoxLayout(_search_box_frame);
    sb->setContentsMargins(12, 0, 10, 0);
    sb->setSpacing(8);
    sb->addWidget(search_icon_label(16, QColor(QStringLiteral("#8b93a7")), _search_box_frame));
    _search_input = new QLineEdit(_search_box_frame);
    _search_input->setObjectName(QStringLiteral("SearchBoxInput"));
    _search_input->setPlaceholderText(t(QStringLiteral("search_placeholder")));
    _search_input->setFrame(false);
    sb->addWidget(_search_input, 1);
    // textChanged also fires for setText, so code that fills the box itself goes through
    // _set_search_input_silently.
    connect(_search_input, &QLineEdit::textChanged, this, &SearchPanel::_on_search_text_changed);
    _search_input->installEventFilter(this);
    // Hidden until enter() shows it.
    _search_box_frame->hide();

    // The empty state.
    _empty_state_widget = new QWidget(page_parent);
    _empty_state_widget->setObjectName(QStringLiteral("EmptyState"));
    auto* outer = new QVBoxLayout(_empty_state_widget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* col = new QVBoxLayout();
    col->setSpacing(6);
    col->setAlignment(Qt::AlignHCenter);

    _empty_state_icon = new QLabel(QString::fromUtf8("⌕"), _empty_state_widget);
    // The side of 72 is twice the style sheet's radius of 36, which makes the frame a circle;
    // change both or neither.
    _empty_state_icon->setFixedSize(72, 72);
    _empty_state_icon->setAlignment(Qt::AlignCenter);
    _empty_state_icon->setStyleSheet(QStringLiteral(
        "background: rgba(255, 255, 255, 0.04); border: 1px solid rgba(255, 255, 255, 0.10); border-radius: 36px; "
        "color: #4a90ff; font-size: 30px; font-weight: 700;"));
    col->addWidget(_empty_state_icon, 0, Qt::AlignHCenter);

    _empty_state_heading = styled_label(QString::fromUtf8("Aramaya başlayın"),
                                       QStringLiteral("font-size: 17px; font-weight: 700; color: #e2e8f0; "
                                                      "margin-top: 18px; background: transparent;"),
                                       _empty_state_widget);
    _empty_state_heading->setAlignment(Qt::AlignCenter);
    col->addWidget(_empty_state_heading, 0, Qt::AlignHCenter);

    _empty_state_subtext = styled_label(QString::fromUtf8("Film, dizi ve kanallar arasında anında sonuç bulun."),
                                       QStringLiteral("font-size: 13px; color: #667085; font-weight: 500; "
                                                      "margin-top: 4px; background: transparent;"),
                                       _empty_state_widget);
    _empty_state_subtext->setAlignment(Qt::AlignCenter);
    _empty_state_subtext->setWordWrap(true);
    // A fixed width makes the wrapping predictable; the matching height is worked out in
    // _fit_search_empty_subtext whenever the text changes.
    _empty_state_subtext->setFixedWidth(360);
    col->addWidget(_empty_state_subtext, 0, Qt::AlignHCenter);

    _search_suggest_widget = new QWidget(_empty_state_widget);
    _search_suggest_widget->setObjectName(QStringLiteral("SearchSuggest"));
    col->addWidget(_search_suggest_widget, 0, Qt::AlignHCenter);
    // Has to come after the suggestion widget is made, because the build returns at once without
    // it.
    _build_search_suggestions();

    row->addLayout(col);
    row->addStretch(1);
    outer->addLayout(row);
    // One part of stretch above and two below put the content above the middle: 300 spare pixels
    // become 100 over it and 200 under it.
    outer->addStretch(2);
}

void SearchPanel::_reset_tabs() {
    // The ids are the keys shared with the host's rows and the result map, and they stay the same
    // in each language. Only the names come from t(), so they have to be read again after a
    // language change.
    _search_categories = {{QStringLiteral("vod_res"), t(QStringLiteral("nav_vod"))},
                          {QStringLiteral("series_res"), t(QStringLiteral("nav_series"))},
                          {QStringLiteral("live_res"), t(QStringLiteral("nav_live"))}};
}

ItemList SearchPanel::results_of(const QString& tab) const {
    const auto it = _search_results_map.find(tab);
    // An id that is not in the map and an entry holding a null list both end as the empty list, so
    // callers need no test of their own.
    return it != _search_results_map.end() && it->second ? it->second : empty_item_list();
}

void SearchPanel::stop_typing_pause() {
    // Cancels only a search still waiting for its pause. One already running keeps its token, and
    // its answer is still taken.
    if (_search_debounce_timer) _search_debounce_timer->stop();
}

void SearchPanel::enter() {
    if (_search_box_frame) _search_box_frame->show();
    // Entering starts afresh: an earlier text and its results are let go, and
    // a search still running for them is dropped by the new token.
    _set_search_input_silently(QString());
    ++_search_token;
    for (const QString& tab : result_tabs()) _search_results_map[tab] = empty_item_list();
    if (_search_input) _search_input->setFocus();
    // The silent write above sends no textChanged, which is what otherwise clears the preset, so
    // it is cleared by hand.
    _active_search_preset.reset();
}

void SearchPanel::retranslate() {
    if (_search_input) _search_input->setPlaceholderText(t(QStringLiteral("search_placeholder")));
    _retranslate_search_suggestions();
    // The names are rebuilt before the loop below passes them on. Tabs are addressed by id, so the
    // result map needs no change.
    _reset_tabs();
    for (const auto& [tab_id, name] : _search_categories) _host.rename_tab(tab_id, name);
}

// ---- typing and chips ----------------------------------------------------------------------

void SearchPanel::_on_search_text_changed(const QString&) {
    // Editing after a quick-genre chip makes it a plain search.
    _active_search_preset.reset();
    // Starting a running timer restarts its interval, so three letters typed quickly give one
    // search after the last letter, not three.
    if (_search_debounce_timer) _search_debounce_timer->start();
}

void SearchPanel::_set_search_input_silently(const QString& text) {
    if (!_search_input) return;
    // With the line edit's signals blocked until the return, this write neither clears the active
    // preset nor starts the pause. A chip relies on that: its preset is set before its label is
    // written here.
    const QSignalBlocker block(_search_input);
    _search_input->setText(text);
    _search_input->setCursorPosition(text.size());
}

void SearchPanel::_on_popular_search_clicked(const QString& term) {
    // A popular term is a plain search, so a preset left by an earlier genre chip must not reach
    // the request.
    _active_search_preset.reset();
    _set_search_input_silently(term);
    if (_search_input) _search_input->setFocus();
    // A pause still running from earlier typing would search the same text a second time.
    if (_search_debounce_timer) _search_debounce_timer->stop();
    _perform_search();
}

void SearchPanel::_on_quick_genre_clicked(const QString& label_key) {
    const QuickGenre* genre = quick_genre(label_key);
    // An unknown key leaves the text, the tab and the preset as they were.
    if (!genre) return;
    // Set before _perform_search, which copies it into the request. The translated label written
    // next serves as the visible text and also as the query.
    _active_search_preset = genre->preset;
    _set_search_input_silently(t(genre->label_key));
    if (_search_input) _search_input->setFocus();
    // Chosen before the search runs, because the completion handler starts from the current tab
    // when it picks its target.
    _host.select_tab_quietly(genre->preset.first_tab);
    if (_search_debounce_timer) _search_debounce_timer->stop();
    _perform_search();
}

// ---- the search --------------------------------------------------------------------------------

void SearchPanel::_perform_search() {
    // 1. Query and token.
    const QString text = _search_input ? _search_input->text().trimmed() : QString();
    const QString query = _normalize_text(text);
    // Taken before the empty test, so clearing the box also outdates a running search. If search 7
    // is still running when search 8 starts, the answer to 7 finds the counter at 8 and is
    // ignored.
    const int token = ++_search_token;

    // 2. Empty query: everything back to the prompt (a preset always searches).
    if (query.isEmpty()) {
        for (const QString& tab : result_tabs()) _search_results_map[tab] = empty_item_list();
        _host.reset_tab_counts();
        _host.empty_grid();
        _host.set_row_title(QStringLiteral("ARAMA SONUÇLARI (0)"));
        _active_search_preset.reset();
        // The text is blank here, so this normally shows the prompt with its suggestions and not
        // the "nothing found" wording.
        _show_search_empty_state();
        _host.show_search_prompt();
        return;
    }

    // 3. Searching.
    _host.set_row_title(QStringLiteral("ARANIYOR..."));

    // 4. The preset and the parental state, read here on the GUI thread.
    SettingsManager& settings = SettingsManager::instance();
    SearchRequest request;
    request.query = query;
    // Copied by value: a later edit that clears the member does not change a search already
    // started.
    request.preset = _active_search_preset;
    // Active needs the main switch and at least one of hiding or locking. With the switch on and
    // the other two at the defaults given here, it is false || true, so active; with the switch
    // off the other two do not matter.
    request.parental_active = settings.get_bool(QStringLiteral("parental_control.enabled"), false) &&
                              (settings.get_bool(QStringLiteral("parental_control.hide_adult"), false) ||
                               settings.get_bool(QStringLiteral("parental_control.lock_adult"), true));

    // 5. The job reads (or fills) the whole-catalogue lists under the catalogue lock.
    // Without a client, or when the job fails, the search ends with no
    // results rather than staying on "ARANIYOR...".
    std::function<SearchResults(const SearchRequest&)> job = _parts.job;
    // A job given in the parts wins. The default one is built only when both the client and the
    // catalogue exist; otherwise |job| stays empty and the search ends just below.
    if (!job && _parts.api && _parts.catalogue) {
        // The lambda captures these shared pointers and not |this|, so a running job keeps the
        // client and the catalogue alive and never touches the panel or its widgets.
        std::shared_ptr<XtreamAPI> client = _parts.api;
        std::shared_ptr<CatalogueCache> catalogue = _parts.catalogue;
        job = [client, catalogue](const SearchRequest& request) {
            SearchSources sources = panel_search_sources(*client);
            sources.is_adult = [](const QString& name) { return SettingsManager::instance().is_adult_category(name); };
            // |client| stays alive for the sources through this lambda's copy.
            return run_search(*catalogue, request, sources);
        };
    }
    if (!job) {
        // A direct call, so the handler has finished before this function returns. The token was
        // taken a moment ago and therefore matches.
        _on_search_completed(token, no_results());
        return;
    }
    // The job and the request are captured by value, since this function returns long before a
    // slow search is done.
    auto* task = new BackgroundTask([job, request]() { return job(request); });
    // |token| is this search's own number, copied now; reading the member when the answer arrives
    // would make an outdated answer look current. With |this| as context, the connection ends when
    // the panel is destroyed.
    connect(task->task_signals(), &TaskSignals::result, this,
            [this, token](const QVariant& v) { Q_EMIT search_completed(token, v.value<SearchResults>()); });
    connect(task->task_signals(), &TaskSignals::error, this,
            [this, token](const QString&) { Q_EMIT search_completed(token, no_results()); });
    _parts.tasks->start(task);
}

void SearchPanel::_on_search_completed(int token, const SearchResults& results) {
    // 1. Only the newest search, and only while still in search mode.
    if (token != _search_token || !_host.search_shown()) return;

    // 2. Results and tab counts.
    _search_results_map = results;
    // The target choice below reads the map itself, not results_of, so null or missing lists are
    // replaced first.
    for (const QString& tab : result_tabs())
        if (!_search_results_map[tab]) _search_results_map[tab] = empty_item_list();
    // Badges come from the answer itself. A failed search brings an empty list for each tab and so
    // writes 0 to each.
    for (const auto& [tab, items] : results)
        if (items) _host.set_tab_count(tab, int(items->size()));

    // 3. Target tab: a current tab without results gives way to the first
    // tab that found something, for plain searches and presets alike.
    const QString current_tab = _host.current_tab();
    const QString target = search_target_tab(current_tab, _search_results_map);
    // The switch is quiet because the grid is filled just below anyway. If the host has no such
    // tab it returns no name, and the in-tab box is left alone.
    if (target != current_tab)
        // An in-tab box already open names the tab it now searches.
        if (const std::optional<QString> name = _host.select_tab_quietly(target)) _host.name_open_tab_box(*name);

    // 4. The target's results in the grid; an episode view opened from the
    // earlier results is left first, so paging reaches every result.
    _host.show_tab_results(results_of(target), target == QLatin1String("live_res"));
}

// ---- empty state -----------------------------------------------------------------------------

void SearchPanel::_show_search_empty_state() {
    QString text = _search_input ? _search_input->text().trimmed() : QString();
    // Results that the in-tab box filtered away: the box's text is what found nothing.
    const QString filter = _host.open_tab_box_filter();
    // With "matrix" searched and "xyz" in the in-tab box, the message names "xyz". When the search
    // text is blank the filter is ignored and the prompt is shown.
    if (!text.isEmpty() && !filter.isEmpty()) text = filter;
    if (!text.isEmpty()) {
        if (_empty_state_icon) _empty_state_icon->setText(QString::fromUtf8("∅"));
        if (_empty_state_heading) _empty_state_heading->setText(QString::fromUtf8("Sonuç bulunamadı"));
        if (_empty_state_subtext)
            _empty_state_subtext->setText(
                QString::fromUtf8("'%1' ile eşleşen bir içerik yok. Farklı bir kelime deneyin.").arg(text));
    } else {
        if (_empty_state_icon) _empty_state_icon->setText(QString::fromUtf8("⌕"));
        if (_empty_state_heading) _empty_state_heading->setText(QString::fromUtf8("Aramaya başlayın"));
        if (_empty_state_subtext)
            _empty_state_subtext->setText(QString::fromUtf8("Sol üstteki arama çubuğuna yazarak film, dizi ve kanallar "
                                                           "arasında anında sonuç bulun."));
    }
    // Runs after the text is set, because the height is measured from the label's current words.
    _fit_search_empty_subtext();
    // Suggestions accompany the prompt only; the "nothing found" state hides them.
    if (_search_suggest_widget) _search_suggest_widget->setVisible(text.isEmpty());
    // The page is switched last, when its words, height and suggestions are already in place.
    if (_empty_state_widget) _host.show_page(_empty_state_widget);
}

void SearchPanel::_fit_search_empty_subtext() {
    if (!_empty_state_subtext) return;
    const int width = _empty_state_subtext->width() > 0 ? _empty_state_subtext->width() : kSubtextWidth;
    // Applies the style sheet now if the label has never been shown; otherwise the font and
    // margins read below could still be the unstyled ones.
    _empty_state_subtext->ensurePolished();
    // The rectangle's height of 100000 stands for no limit, so only the width decides where lines
    // break.
    const QRect r = QFontMetrics(_empty_state_subtext->font())
                        .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignHCenter,
                                      _empty_state_subtext->text());
    // The label's own box (its style sheet's margin above the text) comes on
    // top of the text, or the last line loses its descenders.
    const QMargins box = _empty_state_subtext->contentsMargins();
    const int own = _empty_state_subtext->heightForWidth(width);
    // The larger measure wins. Text 34 high with margins of 4 and 0 needs 38; if the label itself
    // asks for 40, it gets 40. The 1 keeps the height positive whatever the two measures return.
    _empty_state_subtext->setFixedHeight(std::max({1, r.height() + box.top() + box.bottom(), own}));
}

// ---- suggestion panel -----------------------------------------------------------------------

void SearchPanel::_build_search_suggestions() {
    if (!_search_suggest_widget) return;
    QWidget* box = _search_suggest_widget;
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
    // Six terms give a row of 0 to 3 and a row of 4 and 5; the min() in the inner loop keeps the
    // last row from reading past the end.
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
        // The key stays on the chip so that a language change can look its text up again. Popular
        // terms are shown as they are and are not kept for translation.
        chip->setProperty("label_key", genre.label_key);
        const QString key = genre.label_key;
        connect(chip, &QPushButton::clicked, this, [this, key] { _on_quick_genre_clicked(key); });
        genres->addWidget(chip);
        _search_genre_chips.append(chip);
    }
    genres->addStretch(1);
    col->addLayout(genres);
    // The box is pinned to what its layout asks for now, so any later change of a chip's text has
    // to measure and pin it again.
    box->setFixedSize(col->sizeHint());
}

namespace {

// Goes through nested layouts first and then the layout itself. An item that holds a widget has no
// layout, and the null test ends the recursion there.
void invalidate_layout_tree(QLayout* layout) {
    if (!layout) return;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayoutItem* item = layout->itemAt(i)) invalidate_layout_tree(item->layout());
    layout->invalidate();
}

}  // namespace

void SearchPanel::_retranslate_search_suggestions() {
    if (_search_popular_title) _search_popular_title->setText(t(QStringLiteral("search_popular_title")));
    if (_search_quick_title) _search_quick_title->setText(t(QStringLiteral("search_quick_title")));
    for (QPushButton* chip : _search_genre_chips)
        if (chip) chip->setText(t(chip->property("label_key").toString()));
    if (_search_suggest_widget && _search_suggest_widget->layout()) {
        // The chip rows are nested layouts that keep their own cached size
        // hints; invalidating only the outer one would size the box for the
        // old texts and squeeze the chips whose new text is longer.
        invalidate_layout_tree(_search_suggest_widget->layout());
        // The earlier setFixedSize pinned both the minimum and the maximum. They are opened here
        // and pinned again to the size the new texts ask for.
        _search_suggest_widget->setMinimumSize(0, 0);
        _search_suggest_widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        _search_suggest_widget->setFixedSize(_search_suggest_widget->layout()->sizeHint());
    }
}

}  // namespace orvu
