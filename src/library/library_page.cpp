/*
 * Builds the page that the favourites and history kinds share: a tab bar above a stack that holds
 * either the card grid or an empty message. A refresh, a tab switch or a change of the page's own
 * data leads to _populate, which collects the tab's records through a hook and has
 * _load_next_batch turn them into cards slice by slice. Scrolling and the deferred _fill_view ask
 * for further slices. _records and _shown are the shared state: the records before index _shown
 * have cards, the rest wait. The constructor calls no hook, so a derived constructor has to end
 * with _finish_setup. Clicks, keys and menu choices end in the host or in the page kind's
 * handlers.
 */
#include "library/library_page.h"

#include "core/stores.h"
#include "library/library_logic.h"
#include "library/library_tab_bar.h"
#include "ui/artwork_loader.h"
#include "ui/card_art.h"
#include "ui/card_batch.h"
#include "ui/card_delegate.h"
#include "ui/lucide_icons.h"
#include "ui/page_host.h"
#include "ui/smooth_list.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidgetItem>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvu {

// ---- empty badge ------------------------------------------------------------------------------

LibraryEmptyBadge::LibraryEmptyBadge(QString icon, QString color, QWidget* parent)
    : QWidget(parent), _icon(std::move(icon)), _color(std::move(color)) {
    setFixedSize(72, 72);
    // Presses on the badge fall through to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LibraryEmptyBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
    p.setBrush(QColor(255, 255, 255, 10));
    // The 1 px outline is centred on its path, so the half-pixel inset (0.5 to 71.5 in the 72 px
    // square) keeps the whole stroke inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // A 30 px icon drawn at 21 leaves 21 px on either side of the 72 px badge, which centres it; a
    // change of one number needs the others changed too.
    const QPixmap icon = make_lucide_pixmap(_icon, _color, 30, 1.8, devicePixelRatioF());
    p.drawPixmap(21, 21, icon);
}

// ---- page -------------------------------------------------------------------------------------

LibraryPage::LibraryPage(PageHost* host, const QString& page_kind, QWidget* parent)
    : QWidget(parent), _host(host), _page_kind(page_kind) {
    setObjectName(QStringLiteral("LibraryPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, library::PAGE_CONTENT_TOP_GAP, 0, 0);
    column->setSpacing(0);

    // Header row: tab bar, free space, the page's actions.
    auto* header_wrap = new QHBoxLayout();
    header_wrap->setContentsMargins(library::PAGE_PAD_X, 0, library::PAGE_PAD_X, 0);
    _header = new QFrame(this);
    _header->setObjectName(QStringLiteral("LibraryHeader"));
    _header->setFixedHeight(library::HEADER_H);
    _header->setStyleSheet(QStringLiteral(
        "QFrame#LibraryHeader { background: transparent; border: none; "
        "border-bottom: 1px solid rgba(255, 255, 255, 0.08); }"));
    _header_row = new QHBoxLayout(_header);
    _header_row->setContentsMargins(0, 0, 0, 0);
    _header_row->setSpacing(12);
    _tab_bar = new LibraryTabBar(_header);
    _header_row->addWidget(_tab_bar, 0, Qt::AlignLeft | Qt::AlignTop);
    // The stretch keeps the tab bar at the left; what _build_header_actions appends to this row
    // later therefore lands at the right edge.
    _header_row->addStretch(1);
    header_wrap->addWidget(_header);
    column->addLayout(header_wrap);

    // Body: the card grid and the empty state.
    _body_stack = new QStackedWidget(this);
    _body_stack->setObjectName(QStringLiteral("LibraryBody"));
    _body_stack->setStyleSheet(QStringLiteral("QStackedWidget#LibraryBody { background: transparent; }"));
    column->addWidget(_body_stack, 1);

    _grid = new SmoothListWidget(_body_stack);
    // A cross-cast between two interfaces of the same object: it yields null when the host is null
    // or is no CardHost.
    _grid->set_main_window(dynamic_cast<CardHost*>(host));
    _grid->set_card_host(this);
    _grid->set_history_badges(page_kind == QLatin1String(library::KIND_HISTORY));
    _grid->setObjectName(QStringLiteral("CardList"));
    _grid->setStyleSheet(QStringLiteral("QListWidget#CardList { padding-left: 20px; padding-right: 20px; }"));
    _grid->setViewMode(QListView::IconMode);
    _grid->setMovement(QListView::Static);
    _grid->setFlow(QListView::LeftToRight);
    _grid->setWrapping(true);
    _grid->setResizeMode(QListView::Adjust);
    _delegate = new SmoothCardDelegate(_grid);
    _grid->setItemDelegate(_delegate);
    _grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bars are only hidden. Their value and maximum still follow the grid, and the batch
    // loading depends on them.
    _grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid->setMouseTracking(true);
    _grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Starting sizes only; _populate sets both again for the form of the tab it fills.
    _grid->setIconSize(_icon_size);
    _grid->setGridSize(_cell_size);
    connect(_grid, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { _open_record(record_of(item)); });
    // The keys do what the mouse does: the arrows move the current card (the
    // delegate rings it while the grid has the keyboard), Return opens it as
    // a click does.
    connect(_grid, &SmoothListWidget::return_pressed, this,
            [this](QListWidgetItem* item) { _open_record(record_of(item)); });
    connect(_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &LibraryPage::_on_scroll);
    connect(_grid, &QWidget::customContextMenuRequested, this, &LibraryPage::_on_context_menu);
    // The viewport is watched rather than the list, since its size decides how many cards fit
    // without scrolling.
    _grid->viewport()->installEventFilter(this);
    _body_stack->addWidget(_grid);

    _empty_state = new QWidget(_body_stack);
    _empty_state->setObjectName(QStringLiteral("LibraryEmptyState"));
    _empty_state->setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(_empty_state);
    outer->setContentsMargins(24, 0, 24, 0);
    // Stretches of 2 above and 3 below put the message a little over the middle: 500 px to spare
    // become 200 and 300. This stretch is also item 0 of the layout, and _finish_setup counts on
    // the text column being item 1.
    outer->addStretch(2);
    auto* col = new QVBoxLayout();
    col->setSpacing(6);
    _empty_badge = nullptr;  // made in _finish_setup (the icon is the page kind's)
    _empty_title = new QLabel(_empty_state);
    _empty_title->setTextFormat(Qt::PlainText);
    _empty_title->setAlignment(Qt::AlignHCenter);
    _empty_title->setStyleSheet(QStringLiteral(
        "QLabel { color: #e2e8f0; font-size: 17px; font-weight: 700; margin-top: 18px; background: transparent; }"));
    _empty_sub = new QLabel(_empty_state);
    _empty_sub->setTextFormat(Qt::PlainText);
    _empty_sub->setAlignment(Qt::AlignHCenter);
    _empty_sub->setWordWrap(true);
    _empty_sub->setFixedWidth(EMPTY_SUB_W);
    _empty_sub->setStyleSheet(QStringLiteral(
        "QLabel { color: #667085; font-size: 13px; font-weight: 500; margin-top: 4px; background: transparent; }"));
    col->addWidget(_empty_title, 0, Qt::AlignHCenter);
    col->addWidget(_empty_sub, 0, Qt::AlignHCenter);
    outer->addLayout(col);
    outer->addStretch(3);
    _body_stack->addWidget(_empty_state);

    connect(_tab_bar, &LibraryTabBar::changed, this, &LibraryPage::_on_tab_changed);
}

LibraryPage::~LibraryPage() = default;

// Runs from the derived constructor because virtual calls made in the base constructor would not
// reach the derived hooks. It must run once: a second call would add another badge and build the
// header actions again.
void LibraryPage::_finish_setup() {
    _empty_badge = new LibraryEmptyBadge(_empty_icon(), _empty_icon_color(), _empty_state);
    // Item 1 is the text column, after the leading stretch; inserting at 0 puts the badge above
    // the title.
    if (auto* outer = qobject_cast<QVBoxLayout*>(_empty_state->layout()))
        if (auto* col = qobject_cast<QVBoxLayout*>(outer->itemAt(1)->layout()))
            col->insertWidget(0, _empty_badge, 0, Qt::AlignHCenter);
    // The actions have to exist before _apply_texts, which labels them through
    // _retranslate_actions.
    _build_header_actions(_header_row);
    _apply_texts();
}

// Looked up through the host at each call and null without a host, so callers have to check the
// result.
FavoritesManager* LibraryPage::_favorites() const { return _host ? _host->page_favorites_manager() : nullptr; }

HistoryManager* LibraryPage::_history() const { return _host ? _host->page_history_manager() : nullptr; }

QString LibraryPage::current_tab() const { return _tab_bar->current(); }

bool LibraryPage::showing_empty_state() const { return _body_stack->currentWidget() == _empty_state; }

ordered_json LibraryPage::record_of(const QListWidgetItem* item) { return card_record(item); }

void LibraryPage::_push_counts() {
    QMap<QString, int> counts;
    for (const QString& key : library::tab_keys()) counts.insert(key, _count(key));
    _tab_bar->set_counts(counts);
}

// The order matters: the counts feed auto_pick_tab, and the tab bar must hold the chosen tab
// before _populate, which reads it back from there. With vod 0, series 3 and live 5, a refresh on
// vod moves to series; without auto_pick it stays on vod and shows the empty state.
void LibraryPage::refresh(bool auto_pick) {
    ++_refresh_count;
    _needs_refresh = false;
    QMap<QString, int> counts;
    for (const QString& key : library::tab_keys()) counts.insert(key, _count(key));
    _tab_bar->set_counts(counts);
    QString tab = current_tab();
    if (auto_pick) tab = auto_pick_tab(tab, counts);
    _tab_bar->set_current(tab, false);
    _populate(false);
}

void LibraryPage::on_data_changed(const QString& kind) {
    ++_data_changed_count;
    _last_kind = kind;
    // A change to the other kind leaves this page's records and counts as they are, so a repaint
    // is enough.
    if (!kind.isEmpty() && kind != _page_kind) {
        _grid->viewport()->update();  // the hearts read the store when painted
        return;
    }
    _push_counts();
    QStackedWidget* stack = _host ? _host->page_main_stack() : nullptr;
    // Only the page in front is refilled at once, keeping its scroll position. Otherwise, and also
    // when there is no stack to ask, the page is marked stale until refresh clears the flag.
    if (stack && stack->currentWidget() == this) {
        _populate(true);
    } else {
        _needs_refresh = true;
    }
}

void LibraryPage::retranslate() {
    ++_retranslate_count;
    _apply_texts();
}

void LibraryPage::_apply_texts() {
    QMap<QString, QString> labels;
    for (const QString& key : library::tab_keys()) labels.insert(key, library_tab_label(key));
    _tab_bar->set_labels(labels);
    _retranslate_actions();
    _push_counts();
    _set_empty_texts(_empty_texts(current_tab()));
}

void LibraryPage::_set_empty_texts(const std::pair<QString, QString>& texts) {
    _empty_title->setText(texts.first);
    _empty_sub->setText(texts.second);
    // A wrapped label centred in its row keeps the height of one line unless told.
    _empty_sub->setFixedHeight(std::max(1, _empty_sub->heightForWidth(EMPTY_SUB_W)));
}

void LibraryPage::_populate(bool keep_scroll) {
    // Scroll offset and current row have to be read before clear() below, which loses both.
    const int offset = keep_scroll ? _grid->verticalScrollBar()->value() : 0;
    const int current_row = keep_scroll ? std::max(0, _grid->currentRow()) : 0;
    const QString tab = current_tab();
    _records = _collect(tab);
    _shown = 0;
    const LibraryCardForm form = library_card_form(_page_kind, tab);
    // Painting is held back so that the emptied grid with half-changed sizes is not shown.
    _grid->setUpdatesEnabled(false);
    _grid->clear();
    _icon_size = form.icon;
    _cell_size = form.cell;
    _grid->setIconSize(_icon_size);
    _grid->setGridSize(_cell_size);
    _grid->setUpdatesEnabled(true);
    _load_next_batch();
    // A card is current from the start, so that the arrows begin from one;
    // a refill in place keeps the current row where it can.
    if (_grid->count() > 0) _grid->setCurrentRow(std::min(current_row, _grid->count() - 1));
    // Comes after _records is replaced, as the hook may look at records() to enable its buttons.
    _update_actions();
    if (!_records.empty()) {
        _body_stack->setCurrentWidget(_grid);
        if (offset > 0) {
            // The scroll bar cuts a value to its present maximum. Without a layout pass here the
            // range would not yet cover the new cards, and the old offset would be lost.
            _grid->doItemsLayout();
            _grid->verticalScrollBar()->setValue(offset);
        }
    } else {
        // The texts depend on the tab, so they are set again each time an empty tab is shown.
        _set_empty_texts(_empty_texts(tab));
        _body_stack->setCurrentWidget(_empty_state);
    }
    _schedule_fill_view();
}

// Appends the next slice of _records to the grid and moves _shown past it. A slice has at most
// LOAD_BATCH (60) cards, so 130 records need at least three calls; once all have cards, a call
// does nothing.
void LibraryPage::_load_next_batch() {
    const int n = next_batch_size(_shown, int(_records.size()));
    if (n <= 0) return;
    ArtworkLoader* loader = _host ? _host->page_artwork_loader() : nullptr;
    const QFont episode_font = card_font(10, false, QFont::DemiBold);
    const QString tab = current_tab();
    _grid->setUpdatesEnabled(false);
    const int end = _shown + n;
    for (int i = _shown; i < end; ++i) {
        const ordered_json& record = _records[size_t(i)];
        auto* item = new QListWidgetItem();
        // The item carries its own copy of the record, so clicks and menus do not depend on
        // _records, which the next _populate replaces.
        item->setData(Qt::UserRole, QVariant::fromValue(record));
        item->setSizeHint(_cell_size);
        // The grid owns the item from here on, and it is already in the list when the loader
        // receives it.
        _grid->addItem(item);
        LibraryCardRequest req = library_card_request(_page_kind, tab, record);
        // Only episode titles are broken into lines here; if the wrapping returns nothing, the
        // title goes to the loader unchanged.
        if (req.item_type == QLatin1String("episode")) {
            const QStringList lines = _wrap_and_elide_lines(episode_font, req.title, 224, 2);
            if (!lines.isEmpty()) req.title = lines.join(QLatin1Char('\n'));
        }
        if (loader) loader->load_item_card(item, req.url, _icon_size, req.title, req.rating, req.item_type);
    }
    _shown = end;
    _grid->setUpdatesEnabled(true);
}

void LibraryPage::_on_scroll(int value) {
    // With a maximum of 1000, a value of 800 is 200 px from the end, inside the 250 px of
    // BATCH_TRIGGER_PX, and brings the next batch; 500 does not.
    if (batch_trigger_reached(value, _grid->verticalScrollBar()->maximum())) _load_next_batch();
}

void LibraryPage::_schedule_fill_view() {
    // Several requests in one turn of the event loop share a single fill. The flag is cleared
    // before _fill_view runs, so a request made during the fill can post a new one.
    if (_fill_view_posted) return;
    _fill_view_posted = true;
    QTimer::singleShot(0, this, [this] {
        _fill_view_posted = false;
        _fill_view();
    });
}

void LibraryPage::_fill_view() {
    // A hidden grid has no dependable geometry to measure; showEvent and the viewport's Show event
    // schedule another try.
    if (!_grid->isVisible() || _body_stack->currentWidget() != _grid) return;
    QScrollBar* bar = _grid->verticalScrollBar();
    while (_shown < int(_records.size())) {
        _grid->doItemsLayout();  // the scroll range of the cards present, now
        // A maximum of 0 means that everything fits, so more cards are added. With a maximum of
        // 900 and a value of 0 the end is far off and the loop stops. Each pass raises _shown, so
        // it also ends when the records run out.
        if (bar->maximum() > 0 && !batch_trigger_reached(bar->value(), bar->maximum())) break;
        _load_next_batch();
    }
}

void LibraryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _schedule_fill_view();
}

bool LibraryPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _grid->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        _schedule_fill_view();
    // The event is only observed; it goes on to the normal handling.
    return QWidget::eventFilter(watched, event);
}

void LibraryPage::_on_tab_changed(const QString&) {
    _populate(false);
    _fade_in_body();
}

void LibraryPage::_fade_in_body() {
    // A quick second tab switch can arrive during a fade. Deleting the old animation at once also
    // drops its finished connection, so its handler cannot clear _fade for the new run.
    if (_fade) {
        _fade->stop();
        delete _fade;
        _fade = nullptr;
    }
    auto* effect = new QGraphicsOpacityEffect(_body_stack);
    effect->setOpacity(0.0);
    // The widget takes ownership of the effect and deletes the one it had before.
    _body_stack->setGraphicsEffect(effect);
    _fade = new QPropertyAnimation(effect, "opacity", this);
    _fade->setDuration(library::FADE_MS);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QStackedWidget> stack(_body_stack);
    QPointer<QGraphicsOpacityEffect> fx(effect);
    connect(_fade, &QPropertyAnimation::finished, this, [this, stack, fx] {
        // The effect is taken off only if it is still the installed one. Without it the stack
        // paints directly again instead of through an offscreen opacity pass.
        if (stack && fx && stack->graphicsEffect() == fx) stack->setGraphicsEffect(nullptr);
        // Deferred deletion, because this code runs inside a signal of the animation itself.
        if (_fade) _fade->deleteLater();
        _fade = nullptr;
    });
    _fade->start();
}

// Starts the card's animation and runs the action 320 ms later, so the record stays in the store
// until then. While an identity is in _removing, further requests for it are dropped together with
// their actions.
void LibraryPage::_animate_remove(const ordered_json& record, std::function<void()> action) {
    const QString identity = item_id_of(record);
    if (!identity.isEmpty() && _removing.contains(identity)) return;
    if (!identity.isEmpty() && _delegate) {
        _removing.insert(identity);
        _delegate->trigger_remove_anim(identity);
        // The timer is bound to this page: if the page is destroyed first, the action does not
        // run. The identity leaves _removing before the action, so whatever the action triggers
        // already sees the removal as over.
        QTimer::singleShot(library::REMOVE_ANIM_MS, this, [this, identity, action = std::move(action)] {
            _removing.remove(identity);
            if (action) action();
        });
        return;
    }
    if (action) action();
}

void LibraryPage::_open_record(const ordered_json& record) {
    // An item without a record gives null, which is no object and opens nothing.
    if (record.is_object() && _host) _host->open_item_from_library(record, _page_kind);
}

bool LibraryPage::card_heart_click(const QVariant& record) {
    // The type has to match exactly, as value() on another type would hand the handler a
    // default-made record. False means that no handler was called.
    if (record.userType() != qMetaTypeId<ordered_json>()) return false;
    handle_heart_click(record.value<ordered_json>());
    return true;
}

bool LibraryPage::card_remove_click(const QVariant& record) {
    if (record.userType() != qMetaTypeId<ordered_json>()) return false;
    handle_remove_click(record.value<ordered_json>());
    // True says that the handler was called, not that something was removed; the base handler does
    // nothing.
    return true;
}

namespace {

// Ties each menu entry to its callback, so that the entry returned by exec() can be found by
// pointer. The play entry stands apart because it does not come from the _context_actions hook.
struct BuiltMenu {
    QAction* play = nullptr;
    std::vector<std::pair<QAction*, std::function<void()>>> actions;
};

}  // namespace

// With a header and one action the list is header, "", play, "", action; without a header it is
// play, "", action. _on_context_menu builds its menu separately, so a change of order or
// separators has to be made in both.
QStringList LibraryPage::context_menu_texts(const ordered_json& record) {
    QStringList out;
    if (!record.is_object()) return out;
    const QString head = _menu_header(record);
    if (!head.isEmpty()) out << head << QString();
    out << library_play_entry_text(record);
    const auto actions = _context_actions(record);
    if (!actions.empty()) out << QString();
    for (const auto& a : actions) out << a.text;
    return out;
}

void LibraryPage::_on_context_menu(const QPoint& pos) {
    QListWidgetItem* item = _grid->itemAt(pos);
    if (!item) return;
    // A copy, because the menu below runs its own event loop, in which a refill may delete the
    // item.
    const ordered_json record = record_of(item);
    if (!record.is_object()) return;

    QPointer<QMenu> menu = new QMenu(this);
    menu->setStyleSheet(CARD_MENU_QSS);
    const QString head = _menu_header(record);
    if (!head.isEmpty()) {
        QAction* h = menu->addAction(shown_as_is(head));
        h->setEnabled(false);
        menu->addSeparator();
    }
    BuiltMenu built;
    built.play = menu->addAction(shown_as_is(library_play_entry_text(record)));
    std::vector<MenuAction> actions = _context_actions(record);
    if (!actions.empty()) menu->addSeparator();
    for (MenuAction& a : actions) built.actions.emplace_back(menu->addAction(shown_as_is(a.text)), std::move(a.run));

    QPointer<LibraryPage> guard(this);
    QAction* chosen = menu->exec(_grid->viewport()->mapToGlobal(pos));
    // The page may have been destroyed while the menu was open, and the menu, its child, with it;
    // no member may be touched before this check.
    if (!guard) return;
    std::function<void()> run;
    // A dismissed menu returns null, which leaves run empty and nothing happens.
    if (chosen && chosen == built.play) {
        run = [this, record] { _open_record(record); };
    } else if (chosen) {
        for (auto& a : built.actions)
            if (a.first == chosen) run = a.second;
    }
    // The callback runs last, from its own copy, so it can rebuild the grid or open another dialog
    // without depending on the menu.
    if (menu) menu->deleteLater();
    if (run) run();
}

}  // namespace orvu
