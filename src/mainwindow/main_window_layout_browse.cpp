// MainWindow: the browse page: details pane with its live guide card, the
// row header, the card grid and the search empty state.
#include "mainwindow/main_window.h"

#include "ui/chip_label.h"
#include "ui/combo_delegate.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "mainwindow/browse_widgets.h"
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
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvu {

namespace {

// |shortens|: the badge shows a panel text, which ends in "…" when the row
// has no room for it; the fixed badges keep their width.
QLabel* make_live_badge(const QString& text, const QString& background, const QString& color, const QString& border,
                   int weight, const QString& spacing, QWidget* parent, bool shortens = false) {
    auto* label = shortens ? new ChipLabel(text, parent) : new QLabel(text, parent);
    label->setFixedHeight(24);
    label->setStyleSheet(QStringLiteral("QLabel { font-size: 11.5px; border-radius: 8px; padding: 3px 12px; "
                                        "background: %1; color: %2; border: %3; font-weight: %4; %5 }")
                             .arg(background, color, border)
                             .arg(weight)
                             .arg(spacing.isEmpty() ? QString() : QStringLiteral("letter-spacing: %1;").arg(spacing)));
    label->hide();
    return label;
}

}  // namespace

void MainWindow::_build_browse_page() {
    browse_page = new QWidget(main_stack);
    browse_page->setObjectName(QStringLiteral("BrowsePage"));
    auto* page = new QVBoxLayout(browse_page);
    page->setContentsMargins(0, 0, 0, 24);
    page->setSpacing(14);

    _build_hero();
    page->addWidget(hero_container);
    _build_row_header(page);

    content_stack = new QStackedWidget(browse_page);
    content_stack->setObjectName(QStringLiteral("ContentStack"));
    _build_card_grid();
    _build_empty_state();
    content_stack->addWidget(card_list);           // 0
    content_stack->addWidget(empty_state_widget);  // 1
    content_stack->setCurrentIndex(0);
    page->addWidget(content_stack, 1);
}

void MainWindow::_build_hero() {
    hero_container = new HeroBackdrop(browse_page);
    hero_container->on_resized = [this](int w, int h) { _on_hero_resized(w, h); };
    _current_hero_raw_plot.clear();
    auto* outer = new QVBoxLayout(hero_container);
    outer->setContentsMargins(32, 24, 0, 14);
    outer->setSpacing(0);
    hero_content_widget = new QWidget(hero_container);
    hero_content_widget->setObjectName(QStringLiteral("HeroContent"));
    outer->addWidget(hero_content_widget);

    hero_content_opacity = new QGraphicsOpacityEffect(hero_content_widget);
    hero_content_opacity->setOpacity(1.0);
    hero_content_widget->setGraphicsEffect(hero_content_opacity);
    _hero_fade_out_anim = new QVariantAnimation(this);
    _hero_fade_out_anim->setDuration(80);
    _hero_fade_out_anim->setEasingCurve(QEasingCurve::InQuad);
    connect(_hero_fade_out_anim, &QVariantAnimation::finished, this, &MainWindow::_on_hero_fade_out_finished);
    connect(_hero_fade_out_anim, &QVariantAnimation::valueChanged, this, &MainWindow::_on_hero_content_opacity_step);
    _hero_fade_in_anim = new QVariantAnimation(this);
    _hero_fade_in_anim->setDuration(280);
    _hero_fade_in_anim->setEasingCurve(QEasingCurve::OutQuad);
    connect(_hero_fade_in_anim, &QVariantAnimation::finished, this, &MainWindow::_on_hero_content_fade_finished);
    connect(_hero_fade_in_anim, &QVariantAnimation::valueChanged, this, &MainWindow::_on_hero_content_opacity_step);
    _pending_hero_swap_fn = nullptr;

    auto* col = new QVBoxLayout(hero_content_widget);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    hero_title = new QLabel(QString::fromUtf8("İçerik Seçin"), hero_content_widget);
    hero_title->setObjectName(QStringLiteral("HeroTitle"));
    hero_title->setWordWrap(true);
    col->addWidget(hero_title);

    auto* meta = new QHBoxLayout();
    meta->setSpacing(10);
    meta->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rating_badge = new HeroRatingBadge(hero_content_widget);
    meta->addWidget(rating_badge);
    hero_meta = new HeroMetaChipsWidget(hero_content_widget);
    hero_meta->setObjectName(QStringLiteral("HeroMeta"));
    meta->addWidget(hero_meta);
    hero_progress_badge = new HeroProgressBadge(hero_content_widget);
    meta->addWidget(hero_progress_badge);
    live_indicator_badge = make_live_badge(
        QString::fromUtf8("🔴 CANLI YAYIN"),
        QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(239, 68, 68, 0.25), "
                       "stop:1 rgba(220, 38, 38, 0.15))"),
        QStringLiteral("#f87171"), QStringLiteral("1px solid rgba(239, 68, 68, 0.50)"), 800, QStringLiteral("0.6px"),
        hero_content_widget);
    live_quality_badge = make_live_badge(QString::fromUtf8("FHD • 1080P"), QStringLiteral("rgba(255, 255, 255, 0.08)"),
                                    QStringLiteral("#e2e8f0"), QStringLiteral("1px solid rgba(255, 255, 255, 0.16)"), 700,
                                    QStringLiteral("0.4px"), hero_content_widget);
    live_category_badge = make_live_badge(QStringLiteral("SPOR"), QStringLiteral("rgba(203, 213, 225, 0.18)"),
                                     QStringLiteral("#f1f5f9"), QStringLiteral("1px solid rgba(203, 213, 225, 0.35)"), 700,
                                     QString(), hero_content_widget, true);
    meta->addWidget(live_indicator_badge);
    meta->addWidget(live_quality_badge);
    meta->addWidget(live_category_badge);
    meta->addStretch(1);
    col->addLayout(meta);

    epg_card = new LiveGuideCard(*_tasks, api, hero_content_widget);
    col->addWidget(epg_card);

    hero_plot = new HoverableHeroPlot(
        QString::fromUtf8("Aşağıdaki listeden bir film, dizi veya kanal seçtiğinizde detayları burada "
                          "görüntülenecektir."),
        hero_content_widget);
    hero_plot->setObjectName(QStringLiteral("HeroPlot"));
    hero_plot->setWordWrap(true);
    hero_plot->setMaximumWidth(920);
    hero_plot->setMinimumHeight(0);
    hero_plot->setMaximumHeight(95);
    QFont plot_font;
    plot_font.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"),
                           QStringLiteral("Segoe UI"), QStringLiteral("Roboto"), QStringLiteral("sans-serif")});
    plot_font.setPixelSize(15);
    hero_plot->setFont(plot_font);
    col->addWidget(hero_plot);

    hero_cast = styled_label(QString(), QStringLiteral("font-size: 13.5px; color: #f1f5f9; font-weight: 500;"),
                             hero_content_widget);
    hero_cast->setWordWrap(true);
    hero_cast->setMaximumWidth(920);
    hero_cast->hide();
    col->addWidget(hero_cast);
    hero_director = styled_label(QString(), QStringLiteral("font-size: 13.5px; color: #cbd5e1; font-weight: 500;"),
                                 hero_content_widget);
    hero_director->setWordWrap(true);
    hero_director->setMaximumWidth(920);
    hero_director->hide();
    col->addWidget(hero_director);

    action_row = new QWidget(hero_content_widget);
    action_row->setObjectName(QStringLiteral("ActionRow"));
    action_layout = new QHBoxLayout(action_row);
    action_layout->setContentsMargins(0, 4, 0, 0);
    action_layout->setSpacing(14);
    action_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    play_btn = new HeroPlayButton(QString::fromUtf8("Hemen İzle"), action_row);
    connect(play_btn, &QPushButton::clicked, this, &MainWindow::play_current_item);
    action_layout->addWidget(play_btn);
    fav_btn = new HeroFavoriteButton(action_row);
    fav_btn->hide();
    connect(fav_btn, &QPushButton::clicked, this, &MainWindow::_on_hero_fav_clicked);
    action_layout->addWidget(fav_btn);
    action_layout->addStretch(1);
    col->addWidget(action_row);
    col->addStretch(1);  // the block keeps to the top of a taller hero
}

void MainWindow::_build_row_header(QVBoxLayout* page_layout) {
    row_header_widget = new QWidget(browse_page);
    row_header_widget->setObjectName(QStringLiteral("RowHeader"));
    auto* row = new QHBoxLayout(row_header_widget);
    row->setContentsMargins(32, 12, 32, 4);
    row->setSpacing(12);

    SeasonView::Hooks season_hooks;
    season_hooks.episode_view_shown = [this] {
        if (fav_btn) fav_btn->hide();
    };
    season_hooks.list_shown = [this](const ordered_json& series) {
        if (!fav_btn) return;
        QString id = json_text(series, "id").trimmed();
        if (id.isEmpty()) id = json_text(series, "series_id").trimmed();
        fav_btn->set_favorite(favorites_manager && favorites_manager->is_favorite(QStringLiteral("series"), id));
        fav_btn->show();
    };
    season_hooks.lists_changed = [this] {
        if (_player_page_active()) _update_player_episode_nav();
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

void MainWindow::_build_empty_state() {
    empty_state_widget = new QWidget(content_stack);
    empty_state_widget->setObjectName(QStringLiteral("EmptyState"));
    auto* outer = new QVBoxLayout(empty_state_widget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* col = new QVBoxLayout();
    col->setSpacing(6);
    col->setAlignment(Qt::AlignHCenter);

    empty_state_icon = new QLabel(QString::fromUtf8("⌕"), empty_state_widget);
    empty_state_icon->setFixedSize(72, 72);
    empty_state_icon->setAlignment(Qt::AlignCenter);
    empty_state_icon->setStyleSheet(QStringLiteral(
        "background: rgba(255, 255, 255, 0.04); border: 1px solid rgba(255, 255, 255, 0.10); border-radius: 36px; "
        "color: #4a90ff; font-size: 30px; font-weight: 700;"));
    col->addWidget(empty_state_icon, 0, Qt::AlignHCenter);

    empty_state_heading = styled_label(QString::fromUtf8("Aramaya başlayın"),
                                       QStringLiteral("font-size: 17px; font-weight: 700; color: #e2e8f0; "
                                                      "margin-top: 18px; background: transparent;"),
                                       empty_state_widget);
    empty_state_heading->setAlignment(Qt::AlignCenter);
    col->addWidget(empty_state_heading, 0, Qt::AlignHCenter);

    empty_state_subtext = styled_label(QString::fromUtf8("Film, dizi ve kanallar arasında anında sonuç bulun."),
                                       QStringLiteral("font-size: 13px; color: #667085; font-weight: 500; "
                                                      "margin-top: 4px; background: transparent;"),
                                       empty_state_widget);
    empty_state_subtext->setAlignment(Qt::AlignCenter);
    empty_state_subtext->setWordWrap(true);
    empty_state_subtext->setFixedWidth(360);
    col->addWidget(empty_state_subtext, 0, Qt::AlignHCenter);

    search_suggest_widget = new QWidget(empty_state_widget);
    search_suggest_widget->setObjectName(QStringLiteral("SearchSuggest"));
    col->addWidget(search_suggest_widget, 0, Qt::AlignHCenter);
    _build_search_suggestions();

    row->addLayout(col);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);
}

}  // namespace orvu
