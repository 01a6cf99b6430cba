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
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LibraryEmptyBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
    p.setBrush(QColor(255, 255, 255, 10));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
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
    header = new QFrame(this);
    header->setObjectName(QStringLiteral("LibraryHeader"));
    header->setFixedHeight(library::HEADER_H);
    header->setStyleSheet(QStringLiteral(
        "QFrame#LibraryHeader { background: transparent; border: none; "
        "border-bottom: 1px solid rgba(255, 255, 255, 0.08); }"));
    _header_row = new QHBoxLayout(header);
    _header_row->setContentsMargins(0, 0, 0, 0);
    _header_row->setSpacing(12);
    tab_bar = new LibraryTabBar(header);
    _header_row->addWidget(tab_bar, 0, Qt::AlignLeft | Qt::AlignTop);
    _header_row->addStretch(1);
    header_wrap->addWidget(header);
    column->addLayout(header_wrap);

    // Body: the card grid and the empty state.
    body_stack = new QStackedWidget(this);
    body_stack->setObjectName(QStringLiteral("LibraryBody"));
    body_stack->setStyleSheet(QStringLiteral("QStackedWidget#LibraryBody { background: transparent; }"));
    column->addWidget(body_stack, 1);

    grid = new SmoothListWidget(body_stack);
    grid->main_window = dynamic_cast<CardHost*>(host);
    grid->card_host = this;
    grid->history_badges = page_kind == QLatin1String(library::KIND_HISTORY);
    grid->setObjectName(QStringLiteral("CardList"));
    grid->setStyleSheet(QStringLiteral("QListWidget#CardList { padding-left: 20px; padding-right: 20px; }"));
    grid->setViewMode(QListView::IconMode);
    grid->setMovement(QListView::Static);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    delegate = new SmoothCardDelegate(grid);
    grid->setItemDelegate(delegate);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setMouseTracking(true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setIconSize(_icon_size);
    grid->setGridSize(_cell_size);
    connect(grid, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { _open_record(record_of(item)); });
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &LibraryPage::_on_scroll);
    connect(grid, &QWidget::customContextMenuRequested, this, &LibraryPage::_on_context_menu);
    grid->viewport()->installEventFilter(this);
    body_stack->addWidget(grid);

    empty_state = new QWidget(body_stack);
    empty_state->setObjectName(QStringLiteral("LibraryEmptyState"));
    empty_state->setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(empty_state);
    outer->setContentsMargins(24, 0, 24, 0);
    outer->addStretch(2);
    auto* col = new QVBoxLayout();
    col->setSpacing(6);
    _empty_badge = nullptr;  // made in _finish_setup (the icon is the page kind's)
    empty_title = new QLabel(empty_state);
    empty_title->setTextFormat(Qt::PlainText);
    empty_title->setAlignment(Qt::AlignHCenter);
    empty_title->setStyleSheet(QStringLiteral(
        "QLabel { color: #e2e8f0; font-size: 17px; font-weight: 700; margin-top: 18px; background: transparent; }"));
    empty_sub = new QLabel(empty_state);
    empty_sub->setTextFormat(Qt::PlainText);
    empty_sub->setAlignment(Qt::AlignHCenter);
    empty_sub->setWordWrap(true);
    empty_sub->setFixedWidth(EMPTY_SUB_W);
    empty_sub->setStyleSheet(QStringLiteral(
        "QLabel { color: #667085; font-size: 13px; font-weight: 500; margin-top: 4px; background: transparent; }"));
    col->addWidget(empty_title, 0, Qt::AlignHCenter);
    col->addWidget(empty_sub, 0, Qt::AlignHCenter);
    outer->addLayout(col);
    outer->addStretch(3);
    body_stack->addWidget(empty_state);

    connect(tab_bar, &LibraryTabBar::changed, this, &LibraryPage::_on_tab_changed);
}

LibraryPage::~LibraryPage() = default;

void LibraryPage::_finish_setup() {
    _empty_badge = new LibraryEmptyBadge(_empty_icon(), _empty_icon_color(), empty_state);
    if (auto* outer = qobject_cast<QVBoxLayout*>(empty_state->layout()))
        if (auto* col = qobject_cast<QVBoxLayout*>(outer->itemAt(1)->layout()))
            col->insertWidget(0, _empty_badge, 0, Qt::AlignHCenter);
    _build_header_actions(_header_row);
    _apply_texts();
}

FavoritesManager* LibraryPage::_favorites() const { return _host ? _host->page_favorites_manager() : nullptr; }

HistoryManager* LibraryPage::_history() const { return _host ? _host->page_history_manager() : nullptr; }

QString LibraryPage::current_tab() const { return tab_bar->current(); }

bool LibraryPage::showing_empty_state() const { return body_stack->currentWidget() == empty_state; }

ordered_json LibraryPage::record_of(const QListWidgetItem* item) { return card_record(item); }

void LibraryPage::_push_counts() {
    QMap<QString, int> counts;
    for (const QString& key : library::tab_keys()) counts.insert(key, _count(key));
    tab_bar->set_counts(counts);
}

void LibraryPage::refresh(bool auto_pick) {
    ++_refresh_count;
    _needs_refresh = false;
    QMap<QString, int> counts;
    for (const QString& key : library::tab_keys()) counts.insert(key, _count(key));
    tab_bar->set_counts(counts);
    QString tab = current_tab();
    if (auto_pick) tab = auto_pick_tab(tab, counts);
    tab_bar->set_current(tab, false);
    _populate(false);
}

void LibraryPage::on_data_changed(const QString& kind) {
    ++_data_changed_count;
    _last_kind = kind;
    if (!kind.isEmpty() && kind != _page_kind) {
        grid->viewport()->update();  // the hearts read the store when painted
        return;
    }
    _push_counts();
    QStackedWidget* stack = _host ? _host->page_main_stack() : nullptr;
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
    tab_bar->set_labels(labels);
    _retranslate_actions();
    _push_counts();
    _set_empty_texts(_empty_texts(current_tab()));
}

void LibraryPage::_set_empty_texts(const std::pair<QString, QString>& texts) {
    empty_title->setText(texts.first);
    empty_sub->setText(texts.second);
    // A wrapped label centred in its row keeps the height of one line unless told.
    empty_sub->setFixedHeight(std::max(1, empty_sub->heightForWidth(EMPTY_SUB_W)));
}

void LibraryPage::_populate(bool keep_scroll) {
    const int offset = keep_scroll ? grid->verticalScrollBar()->value() : 0;
    const QString tab = current_tab();
    _records = _collect(tab);
    _shown = 0;
    const LibraryCardForm form = library_card_form(_page_kind, tab);
    grid->setUpdatesEnabled(false);
    grid->clear();
    _icon_size = form.icon;
    _cell_size = form.cell;
    grid->setIconSize(_icon_size);
    grid->setGridSize(_cell_size);
    grid->setUpdatesEnabled(true);
    _load_next_batch();
    _update_actions();
    if (!_records.empty()) {
        body_stack->setCurrentWidget(grid);
        if (offset > 0) {
            grid->doItemsLayout();
            grid->verticalScrollBar()->setValue(offset);
        }
    } else {
        _set_empty_texts(_empty_texts(tab));
        body_stack->setCurrentWidget(empty_state);
    }
    _schedule_fill_view();
}

void LibraryPage::_load_next_batch() {
    const int n = next_batch_size(_shown, int(_records.size()));
    if (n <= 0) return;
    ArtworkLoader* loader = _host ? _host->page_artwork_loader() : nullptr;
    const QFont episode_font = card_font(10, false, QFont::DemiBold);
    const QString tab = current_tab();
    grid->setUpdatesEnabled(false);
    const int end = _shown + n;
    for (int i = _shown; i < end; ++i) {
        const ordered_json& record = _records[size_t(i)];
        auto* item = new QListWidgetItem();
        item->setData(Qt::UserRole, QVariant::fromValue(record));
        item->setSizeHint(_cell_size);
        grid->addItem(item);
        LibraryCardRequest req = library_card_request(_page_kind, tab, record);
        if (req.item_type == QLatin1String("episode")) {
            const QStringList lines = _wrap_and_elide_lines(episode_font, req.title, 224, 2);
            if (!lines.isEmpty()) req.title = lines.join(QLatin1Char('\n'));
        }
        if (loader) loader->load_item_card(item, req.url, _icon_size, req.title, req.rating, req.item_type);
    }
    _shown = end;
    grid->setUpdatesEnabled(true);
}

void LibraryPage::_on_scroll(int value) {
    if (batch_trigger_reached(value, grid->verticalScrollBar()->maximum())) _load_next_batch();
}

void LibraryPage::_schedule_fill_view() {
    if (_fill_view_posted) return;
    _fill_view_posted = true;
    QTimer::singleShot(0, this, [this] {
        _fill_view_posted = false;
        _fill_view();
    });
}

void LibraryPage::_fill_view() {
    if (!grid->isVisible() || body_stack->currentWidget() != grid) return;
    QScrollBar* bar = grid->verticalScrollBar();
    while (_shown < int(_records.size())) {
        grid->doItemsLayout();  // the scroll range of the cards present, now
        if (bar->maximum() > 0 && !batch_trigger_reached(bar->value(), bar->maximum())) break;
        _load_next_batch();
    }
}

void LibraryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _schedule_fill_view();
}

bool LibraryPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        _schedule_fill_view();
    return QWidget::eventFilter(watched, event);
}

void LibraryPage::_on_tab_changed(const QString&) {
    _populate(false);
    _fade_in_body();
}

void LibraryPage::_fade_in_body() {
    if (_fade) {
        _fade->stop();
        delete _fade;
        _fade = nullptr;
    }
    auto* effect = new QGraphicsOpacityEffect(body_stack);
    effect->setOpacity(0.0);
    body_stack->setGraphicsEffect(effect);
    _fade = new QPropertyAnimation(effect, "opacity", this);
    _fade->setDuration(library::FADE_MS);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QStackedWidget> stack(body_stack);
    QPointer<QGraphicsOpacityEffect> fx(effect);
    connect(_fade, &QPropertyAnimation::finished, this, [this, stack, fx] {
        if (stack && fx && stack->graphicsEffect() == fx) stack->setGraphicsEffect(nullptr);
        if (_fade) _fade->deleteLater();
        _fade = nullptr;
    });
    _fade->start();
}

void LibraryPage::_animate_remove(const ordered_json& record, std::function<void()> action) {
    const QString identity = item_id_of(record);
    if (!identity.isEmpty() && _removing.contains(identity)) return;
    if (!identity.isEmpty() && delegate) {
        _removing.insert(identity);
        delegate->trigger_remove_anim(identity);
        QTimer::singleShot(library::REMOVE_ANIM_MS, this, [this, identity, action = std::move(action)] {
            _removing.remove(identity);
            if (action) action();
        });
        return;
    }
    if (action) action();
}

void LibraryPage::_open_record(const ordered_json& record) {
    if (record.is_object() && _host) _host->open_item_from_library(record, _page_kind);
}

bool LibraryPage::card_heart_click(const QVariant& record) {
    if (record.userType() != qMetaTypeId<ordered_json>()) return false;
    handle_heart_click(record.value<ordered_json>());
    return true;
}

bool LibraryPage::card_remove_click(const QVariant& record) {
    if (record.userType() != qMetaTypeId<ordered_json>()) return false;
    handle_remove_click(record.value<ordered_json>());
    return true;
}

namespace {

struct BuiltMenu {
    QAction* play = nullptr;
    std::vector<std::pair<QAction*, std::function<void()>>> actions;
};

}  // namespace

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
    QListWidgetItem* item = grid->itemAt(pos);
    if (!item) return;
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
    QAction* chosen = menu->exec(grid->viewport()->mapToGlobal(pos));
    if (!guard) return;
    std::function<void()> run;
    if (chosen && chosen == built.play) {
        run = [this, record] { _open_record(record); };
    } else if (chosen) {
        for (auto& a : built.actions)
            if (a.first == chosen) run = a.second;
    }
    if (menu) menu->deleteLater();
    if (run) run();
}

}  // namespace orvu
