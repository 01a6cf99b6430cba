// MainWindow: the browse page: details pane with its live guide card, the
// row header, the card grid and the search empty state.
#include "mainwindow/main_window.h"

#include "ui/chip_label.h"
#include "ui/combo_delegate.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "mainwindow/browse_widgets.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/watch_sync.h"
#include "core/stores.h"
#include "mainwindow/live_guide_card.h"
#include "mainwindow/season_view.h"
#include "mainwindow/details_text.h"
#include "core/item_text.h"
#include "core/stores.h"
#include "ui/card_delegate.h"
#include "catalogue/epg_guide.h"
#include "ui/svg_pixmap.h"
#include "ui/hero_backdrop.h"
#include "ui/hero_widgets.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"
#include "ui/eliding_combo.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvu {

namespace {

// The window as the details pane's host.
class WindowDetailsHost final : public DetailsHost {
public:
    explicit WindowDetailsHost(MainWindow& w) : _w(w) {}
    QString browse_mode() const override { return _w.mode; }
    int window_width() const override { return _w.width(); }
    QString shown_category_name() const override {
        QListWidgetItem* row = _w.category_list ? _w.category_list->currentItem() : nullptr;
        return row ? row->text() : QString();
    }
    bool is_favorite(const QString& bucket, const QString& id) const override {
        return _w.favorites_manager && _w.favorites_manager->is_favorite(bucket, id);
    }
    WatchProgress watch_progress(const ordered_json& item) const override {
        return _w.watch()->get_watch_progress(item);
    }
    const ordered_json& shown_series() const override { return _w.seasons()->series(); }
    void set_shown_series(const ordered_json& series) override { _w.seasons()->set_series(series); }
    void hide_season_combo() override { _w.seasons()->hide_season_combo(); }
    bool episode_view_active() const override { return _w.seasons()->series_view_active(); }

private:
    MainWindow& _w;
};

}  // namespace

void MainWindow::_build_details_pane() {
    _details_host = std::make_unique<WindowDetailsHost>(*this);
    _details = new DetailsPane(DetailsPane::Parts{api, _tasks, artwork_loader, _catalogue}, *_details_host, browse_page);
    connect(_details, &DetailsPane::play_requested, _player, &PlayerPage::play_current_item);
    connect(_details, &DetailsPane::heart_clicked, this, &MainWindow::_on_hero_fav_clicked);
    connect(_details, &DetailsPane::series_answer, this,
            [this](const QString& series_id, std::shared_ptr<const ordered_json> reply) {
                if (reply) _player->_offer_episodes_to_player(series_id, *reply);
            });
    connect(_details, &DetailsPane::series_lists_built, this,
            [this](const ordered_json& series, std::shared_ptr<const ordered_json> lists, bool kept) {
                _seasons->take_answer_lists(series, std::move(lists), kept);
            });
    connect(_details, &DetailsPane::series_details_applied, this,
            [this](std::shared_ptr<const ordered_json> reply) {
                if (reply) _seasons->_apply_series_episode_lists(*reply);
            });
}

void MainWindow::_build_browse_page() {
    browse_page = new QWidget(main_stack);
    browse_page->setObjectName(QStringLiteral("BrowsePage"));
    auto* page = new QVBoxLayout(browse_page);
    page->setContentsMargins(0, 0, 0, 24);
    page->setSpacing(14);

    _build_details_pane();
    page->addWidget(_details->widget());
    _build_row_header(page);

    content_stack = new QStackedWidget(browse_page);
    content_stack->setObjectName(QStringLiteral("ContentStack"));
    _build_card_grid();
    content_stack->addWidget(card_list);           // 0
    content_stack->addWidget(_search->empty_state());  // 1
    content_stack->setCurrentIndex(0);
    page->addWidget(content_stack, 1);
}

void MainWindow::_build_row_header(QVBoxLayout* page_layout) {
    row_header_widget = new QWidget(browse_page);
    row_header_widget->setObjectName(QStringLiteral("RowHeader"));
    auto* row = new QHBoxLayout(row_header_widget);
    row->setContentsMargins(32, 12, 32, 4);
    row->setSpacing(12);

    SeasonView::Hooks season_hooks;
    season_hooks.episode_view_shown = [this] {
        _details->hide_heart();
    };
    season_hooks.list_shown = [this](const ordered_json& series) {
        QString id = json_text(series, "id").trimmed();
        if (id.isEmpty()) id = json_text(series, "series_id").trimmed();
        _details->show_heart(favorites_manager && favorites_manager->is_favorite(QStringLiteral("series"), id));
    };
    season_hooks.lists_changed = [this] {
        if (_player_page_active()) _player->_update_player_episode_nav();
    };
    _seasons = new SeasonView(*this, artwork_loader, std::move(season_hooks), row_header_widget);
    row->addWidget(_seasons->back_button(), 0, Qt::AlignVCenter);
    row->addWidget(_seasons->season_combo(), 0, Qt::AlignVCenter);

    row_title = styled_label(QString::fromUtf8("İÇERİKLER"),
                             QStringLiteral("font-size: 14px; font-weight: 800; color: #f8fafc; "
                                            "letter-spacing: 0.6px; padding-left: 2px; background: transparent;"),
                             row_header_widget);
    row_title->setObjectName(QStringLiteral("RowTitle"));
    row_title->setFixedHeight(36);
    row_title->setMaximumWidth(640);
    row->addWidget(row_title, 0, Qt::AlignVCenter);
    row->addStretch(1);

    sort_combo = new ModernSortCombo(row_header_widget);
    sort_combo->setObjectName(QStringLiteral("SortCombo"));
    sort_combo->setFixedSize(245, 36);
    _populate_sort_combo();
    connect(sort_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::_on_sort_changed);
    row->addWidget(sort_combo, 0, Qt::AlignVCenter);

    cat_search_frame = new QFrame(row_header_widget);
    cat_search_frame->setObjectName(QStringLiteral("CatSearchFrame"));
    cat_search_frame->setFixedSize(225, 36);
    auto* cs = new QHBoxLayout(cat_search_frame);
    cs->setContentsMargins(12, 0, 8, 0);
    cs->setSpacing(8);
    cat_search_icon = new QLabel(cat_search_frame);
    cat_search_icon->setFixedSize(15, 15);
    cat_search_icon->setPixmap(_make_search_icon(QColor(QStringLiteral("#64748b")), 15).pixmap(15, 15));
    cat_search_icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    cs->addWidget(cat_search_icon);
    cat_search_input = new QLineEdit(cat_search_frame);
    cat_search_input->setObjectName(QStringLiteral("CatSearchInput"));
    cat_search_input->setPlaceholderText(QStringLiteral("Bu kategoride ara..."));
    cat_search_input->setFrame(false);
    connect(cat_search_input, &QLineEdit::textChanged, this, &MainWindow::_on_category_search_text_changed);
    cs->addWidget(cat_search_input, 1);
    cat_search_clear_btn = new QPushButton(QString::fromUtf8("✕"), cat_search_frame);
    cat_search_clear_btn->setObjectName(QStringLiteral("SearchClearBtn"));
    cat_search_clear_btn->setCursor(Qt::PointingHandCursor);
    cat_search_clear_btn->hide();
    connect(cat_search_clear_btn, &QPushButton::clicked, cat_search_input, &QLineEdit::clear);
    cs->addWidget(cat_search_clear_btn);
    row->addWidget(cat_search_frame, 0, Qt::AlignVCenter);

    row->addWidget(_seasons->counter_label(), 0, Qt::AlignVCenter);

    page_layout->addWidget(row_header_widget);
}

void MainWindow::_build_card_grid() {
    card_list = new SmoothListWidget(content_stack);
    card_list->main_window = this;
    card_list->setObjectName(QStringLiteral("CardList"));
    card_list->setStyleSheet(
        QStringLiteral("QListWidget#CardList { padding-left: %1px; padding-right: %1px; }").arg(PAGE_PAD_X));
    card_list->setViewMode(QListView::IconMode);
    card_list->setMovement(QListView::Static);
    card_list->setFlow(QListView::LeftToRight);
    card_list->setWrapping(true);
    card_list->setResizeMode(QListView::Adjust);
    card_delegate = new SmoothCardDelegate(card_list);
    card_list->setItemDelegate(card_delegate);
    card_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    card_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    card_list->setMouseTracking(true);
    connect(card_list, &QListWidget::itemClicked, this, &MainWindow::on_item_clicked);
    connect(card_list, &QListWidget::itemDoubleClicked, this, &MainWindow::on_item_double_clicked);
    connect(card_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::_on_card_list_scroll);
    card_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(card_list, &QWidget::customContextMenuRequested, this, &MainWindow::_on_card_context_menu);
    _set_card_dimensions_poster();
}

}  // namespace orvu
