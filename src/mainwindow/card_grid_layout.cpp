// The card grid's widgets: the row header (the season view's controls, the
// row title, the sort, the in-category box, the episode counter) and the
// card list in the content stack beside the search's empty state.
#include "mainwindow/card_grid.h"

#include "mainwindow/browse_widgets.h"
#include "ui/card_batch.h"
#include "ui/card_delegate.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvu {

// The stack has to exist before _build_card_grid runs, because the card list is created as its
// child. The list goes in before empty_state, which fixes it as page 0 and leaves page 1 to the
// empty state. The stack takes stretch 1 in page_layout while the header has none, so spare height
// goes to the cards.
void CardGrid::build(QWidget* page, QVBoxLayout* page_layout, QWidget* empty_state,
                     const std::function<SeasonControls(QWidget* row_header)>& season_controls) {
    _build_row_header(page, page_layout, season_controls);

    _content_stack = new QStackedWidget(page);
    _content_stack->setObjectName(QStringLiteral("ContentStack"));
    _build_card_grid();
    _content_stack->addWidget(_card_list);  // 0
    // With a null empty_state the stack holds the card list alone and has no page 1.
    if (empty_state) _content_stack->addWidget(empty_state);  // 1
    _content_stack->setCurrentIndex(0);
    page_layout->addWidget(_content_stack, 1);
}

// Widgets appear from left to right in the order they are added to the row, so moving an addWidget
// call moves the control on screen.
void CardGrid::_build_row_header(QWidget* page, QVBoxLayout* page_layout,
                                 const std::function<SeasonControls(QWidget* row_header)>& season_controls) {
    _row_header = new QWidget(page);
    _row_header->setObjectName(QStringLiteral("RowHeader"));
    auto* row = new QHBoxLayout(_row_header);
    row->setContentsMargins(32, 12, 32, 4);
    row->setSpacing(12);

    // Calling an empty std::function would throw, so a missing factory yields three null controls,
    // and each is skipped below. The factory runs once _row_header exists, since the controls need
    // it as their parent.
    const SeasonControls seasons = season_controls ? season_controls(_row_header) : SeasonControls{};
    if (seasons.back) row->addWidget(seasons.back, 0, Qt::AlignVCenter);
    if (seasons.combo) row->addWidget(seasons.combo, 0, Qt::AlignVCenter);

    _row_title = styled_label(QString::fromUtf8("İÇERİKLER"),
                              QStringLiteral("font-size: 14px; font-weight: 800; color: #f8fafc; "
                                             "letter-spacing: 0.6px; padding-left: 2px; background: transparent;"),
                              _row_header);
    _row_title->setObjectName(QStringLiteral("RowTitle"));
    _row_title->setFixedHeight(36);
    _row_title->setMaximumWidth(640);
    row->addWidget(_row_title, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, keeping the title on the left and the sort, search box
    // and counter at the right edge.
    row->addStretch(1);

    _sort_combo = new ModernSortCombo(_row_header);
    _sort_combo->setObjectName(QStringLiteral("SortCombo"));
    _sort_combo->setFixedSize(SORT_COMBO_WIDTH, 36);
    // Filled before the signal is connected: adding entries can change the current index, and the
    // slot would then filter and sort while _search_input and _card_list are still null.
    _populate_sort_combo();
    connect(_sort_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { _apply_active_filter_and_sort(); });
    row->addWidget(_sort_combo, 0, Qt::AlignVCenter);

    _search_frame = new QFrame(_row_header);
    _search_frame->setObjectName(QStringLiteral("CatSearchFrame"));
    _search_frame->setFixedSize(225, 36);
    auto* cs = new QHBoxLayout(_search_frame);
    cs->setContentsMargins(12, 0, 8, 0);
    cs->setSpacing(8);
    cs->addWidget(search_icon_label(15, QColor(QStringLiteral("#64748b")), _search_frame));
    _search_input = new QLineEdit(_search_frame);
    _search_input->setObjectName(QStringLiteral("CatSearchInput"));
    _search_input->setPlaceholderText(QStringLiteral("Bu kategoride ara..."));
    _search_input->setFrame(false);
    // textChanged also fires for changes made by code, so the clear button, wired to
    // QLineEdit::clear below, reaches the same slot as typing.
    connect(_search_input, &QLineEdit::textChanged, this, &CardGrid::_on_category_search_text_changed);
    cs->addWidget(_search_input, 1);
    _search_clear = new QPushButton(QString::fromUtf8("✕"), _search_frame);
    _search_clear->setObjectName(QStringLiteral("SearchClearBtn"));
    _search_clear->setCursor(Qt::PointingHandCursor);
    _search_clear->hide();
    connect(_search_clear, &QPushButton::clicked, _search_input, &QLineEdit::clear);
    cs->addWidget(_search_clear);
    row->addWidget(_search_frame, 0, Qt::AlignVCenter);

    if (seasons.counter) row->addWidget(seasons.counter, 0, Qt::AlignVCenter);

    page_layout->addWidget(_row_header);
}

// A current card that is hidden counts as none: with rows 0 and 1 hidden and row 0 current, the
// loop stops at row 2 and makes it current. The result is false while another page is up or when
// no visible card exists.
bool CardGrid::focus_cards() {
    if (!_card_list || !_content_stack || _content_stack->currentWidget() != _card_list) return false;
    QListWidgetItem* row = _card_list->currentItem();
    if (!row || row->isHidden()) {
        row = nullptr;
        for (int i = 0; i < _card_list->count() && !row; ++i)
            if (!_card_list->item(i)->isHidden()) row = _card_list->item(i);
        if (!row) return false;
        _card_list->setCurrentItem(row);
    }
    _card_list->setFocus(Qt::TabFocusReason);
    // Setting the current item does not emit itemClicked, so the host is told directly.
    _host.card_clicked(row);
    return true;
}

// The repaint is asked for even without a pop, so a changed heart shows either way; only the
// animation depends on the delegate's type.
void CardGrid::heart_changed(const QString& identity, bool favorite, bool pop) {
    if (!_card_list) return;
    if (pop)
        if (auto* delegate = qobject_cast<SmoothCardDelegate*>(_card_list->itemDelegate()))
            delegate->trigger_fav_anim(identity, favorite);
    _card_list->viewport()->update();
}

void CardGrid::_build_card_grid() {
    _card_list = new SmoothListWidget(_content_stack);
    _card_list->set_main_window(_parts.cards);
    _card_list->setObjectName(QStringLiteral("CardList"));
    // One arg call fills both %1 places with the same padding.
    _card_list->setStyleSheet(
        QStringLiteral("QListWidget#CardList { padding-left: %1px; padding-right: %1px; }").arg(PAGE_PAD_X));
    _card_list->setViewMode(QListView::IconMode);
    _card_list->setMovement(QListView::Static);
    _card_list->setFlow(QListView::LeftToRight);
    _card_list->setWrapping(true);
    _card_list->setResizeMode(QListView::Adjust);
    // setItemDelegate does not take ownership; the list as parent is what deletes the delegate.
    _card_list->setItemDelegate(new SmoothCardDelegate(_card_list));
    _card_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hidden bar still tracks the scroll position and emits valueChanged, which the connection
    // below relies on to notice scrolling.
    _card_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _card_list->setMouseTracking(true);
    // The first click of a double click also arrives here, so a card is shown in the details
    // before it is opened.
    connect(_card_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) { _host.card_clicked(row); });
    connect(_card_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* row) { _host.card_double_clicked(row); });
    // The keys do what the mouse does: the arrows make a card current and
    // show it as a click, Return opens it as a double click.
    connect(_card_list, &SmoothListWidget::current_moved_by_key, this,
            [this](QListWidgetItem* row) { _host.card_clicked(row); });
    connect(_card_list, &SmoothListWidget::return_pressed, this,
            [this](QListWidgetItem* row) { _host.card_double_clicked(row); });
    connect(_card_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &CardGrid::_on_card_list_scroll);
    // Qt emits customContextMenuRequested only under this policy.
    _card_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_card_list, &QWidget::customContextMenuRequested, this, &CardGrid::_on_card_context_menu);
    // Needs the list and its delegate in place, so it comes last. The grid starts in the narrow
    // shape; choosing a category later sets the shape again, wide for live.
    set_wide_cards(false);
}

}  // namespace orvu
