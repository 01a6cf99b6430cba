// The main window's widget tree: sidebar, floating top bar, category panel
// and the page stack with its five pages (the player page builds its own).
#include "mainwindow/main_window.h"

#include "ui/brand_logo.h"
#include "core/i18n.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "mainwindow/browse_widgets.h"
#include "ui/sidebar_button.h"
#include "ui/smooth_list.h"
#include "home/home_page.h"
#include "library/library_pages.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvu {

namespace {

QLabel* search_icon_label(int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(_make_search_icon(color, size).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

}  // namespace

void MainWindow::_build_ui() {
    _central = new QWidget(this);
    auto* root = new QHBoxLayout(_central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    setCentralWidget(_central);

    _build_sidebar(root);
    _build_content(root);
}

void MainWindow::_build_sidebar(QHBoxLayout* root) {
    sidebar = new QFrame(_central);
    sidebar->setObjectName(QStringLiteral("Sidebar"));
    sidebar->setFixedWidth(SIDEBAR_W);
    auto* col = new QVBoxLayout(sidebar);
    col->setContentsMargins(0, 20, 0, 18);
    col->setSpacing(6);

    sidebar_logo = new UltraSidebarLogo(sidebar, 60, true, SIDEBAR_LOGO_W, SIDEBAR_LOGO_H);
    col->addWidget(sidebar_logo, 0, Qt::AlignHCenter);
    col->addSpacing(18);

    tab_group = new QButtonGroup(this);
    tab_group->setExclusive(true);
    auto add_page_button = [this, col](const QString& key, const QString& tip) {
        auto* btn = new VectorSidebarButton(key, tip, sidebar);
        btn->setObjectName(QStringLiteral("SideBtn_") + key);
        tab_group->addButton(btn);
        side_buttons[key] = btn;
        col->addWidget(btn, 0, Qt::AlignHCenter);
        connect(btn, &QPushButton::clicked, this, [this, key] { switch_mode(key); });
    };
    add_page_button(QStringLiteral("home"), QStringLiteral("Anasayfa"));
    add_page_button(QStringLiteral("live"), t(QStringLiteral("nav_live")));
    add_page_button(QStringLiteral("vod"), t(QStringLiteral("nav_vod")));
    add_page_button(QStringLiteral("series"), t(QStringLiteral("nav_series")));
    add_page_button(QStringLiteral("search"), t(QStringLiteral("nav_search")));
    sidebar_divider = new SidebarDivider(sidebar);
    col->addWidget(sidebar_divider, 0, Qt::AlignHCenter);
    add_page_button(QStringLiteral("favorites"), t(QStringLiteral("nav_favorites")));
    add_page_button(QStringLiteral("history"), t(QStringLiteral("nav_history")));

    const auto start = side_buttons.find(mode);
    (start != side_buttons.end() ? start->second : side_buttons[QStringLiteral("vod")])->setChecked(true);

    col->addStretch(1);
    auto add_bottom_button = [this, col](const QString& icon, const QString& tip) {
        auto* btn = new VectorSidebarButton(icon, tip, sidebar);
        btn->setCheckable(false);
        col->addWidget(btn, 0, Qt::AlignHCenter);
        return btn;
    };
    announcement_btn = add_bottom_button(QStringLiteral("announcement"), QStringLiteral("Duyurular"));
    announcement_btn->setObjectName(QStringLiteral("AnnouncementBtn"));
    announcement_btn->hide();
    connect(announcement_btn, &QPushButton::clicked, this, &MainWindow::open_announcement_dialog);
    sidebar_account_btn = add_bottom_button(QStringLiteral("settings"), QString::fromUtf8("Orvu Hesabı"));
    sidebar_account_btn->setObjectName(QStringLiteral("AccountBtn"));
    connect(sidebar_account_btn, &QPushButton::clicked, this, &MainWindow::open_orvu_account_dialog);
    sidebar_settings_btn = add_bottom_button(QStringLiteral("settings"), t(QStringLiteral("nav_settings")));
    sidebar_settings_btn->setObjectName(QStringLiteral("SettingsBtn"));
    connect(sidebar_settings_btn, &QPushButton::clicked, this, [this] { open_settings_dialog(0); });

    root->addWidget(sidebar);
}

void MainWindow::_build_content(QHBoxLayout* root) {
    _content_container = new QWidget(_central);
    _content_container->setObjectName(QStringLiteral("ContentContainer"));
    auto* v = new QVBoxLayout(_content_container);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    _content_h_layout = new QHBoxLayout();
    _content_h_layout->setContentsMargins(0, 0, 0, 0);
    _content_h_layout->setSpacing(0);
    v->addLayout(_content_h_layout, 1);

    _build_top_bar();
    _build_category_panel();
    _content_h_layout->addWidget(cat_panel);

    main_stack = new QStackedWidget(_content_container);
    main_stack->setObjectName(QStringLiteral("MainStack"));
    _content_h_layout->addWidget(main_stack, 1);

    _build_browse_page();
    main_stack->addWidget(browse_page);  // 0
    _build_player_page();                // 1
    _build_library_pages();             // 2, 3, 4: built after every other member
    main_stack->setCurrentIndex(PAGE_BROWSE);
    connect(main_stack, &QStackedWidget::currentChanged, this, [this](int) { _apply_window_chrome(); });

    top_bar->raise();
    root->addWidget(_content_container, 1);
}

void MainWindow::_build_top_bar() {
    top_bar = new QFrame(_content_container);
    top_bar->setObjectName(QStringLiteral("TopBar"));
    top_bar->setFixedHeight(PAGE_TOP_BAR_H);
    top_bar->setStyleSheet(QStringLiteral("QFrame#TopBar { background: %1; border: none; }").arg(QLatin1String(APP_BG)));
    auto* row = new QHBoxLayout(top_bar);
    row->setContentsMargins(PAGE_PAD_X, PAGE_PAD_TOP, PAGE_PAD_X, 0);
    row->setSpacing(10);
    top_bar_title = new QLabel(QStringLiteral("Anasayfa"), top_bar);
    top_bar_title->setObjectName(QStringLiteral("PageTitle"));
    top_bar_title->setFixedHeight(PAGE_TITLE_H);
    top_bar_title->setStyleSheet(QStringLiteral("color: #f1f5f9; font-size: 22px; font-weight: 700; "
                                                "background: transparent; padding: 0px; margin: 0px;"));
    top_bar_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(top_bar_title, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addStretch(1);
}

void MainWindow::_build_category_panel() {
    cat_panel = new QFrame(_content_container);
    cat_panel->setObjectName(QStringLiteral("CatPanel"));
    cat_panel->setFixedWidth(CAT_PANEL_W);
    cat_panel->setStyleSheet(QStringLiteral("QFrame#CatPanel { background: %1; border: none; border-right: 1px solid %2; }")
                                 .arg(QLatin1String(APP_BG), QLatin1String(APP_BORDER)));
    cat_panel_layout = new QVBoxLayout(cat_panel);
    cat_panel_layout->setContentsMargins(32, PAGE_CONTENT_TOP, 16, 18);
    cat_panel_layout->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 4, 0);
    header->setSpacing(8);
    cat_title = new QLabel(t(QStringLiteral("categories_title")), cat_panel);
    cat_title->setObjectName(QStringLiteral("CatTitle"));
    cat_title->setIndent(0);
    cat_title->setStyleSheet(QStringLiteral("font-size: 11.5px; font-weight: 700; color: #64748b; "
                                            "letter-spacing: 1.4px; background: transparent;"));
    header->addWidget(cat_title, 1);
    network_status_badge = new CacheStatusBadge(cat_panel);
    header->addWidget(network_status_badge, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(network_status_badge, &CacheStatusBadge::clicked, this, &MainWindow::_toggle_offline_banner);
    cat_panel_layout->addLayout(header);

    _build_search_panel();
    cat_panel_layout->addWidget(_search->search_box());

    cat_filter_frame = new QFrame(cat_panel);
    cat_filter_frame->setObjectName(QStringLiteral("CatFilterFrame"));
    cat_filter_frame->setFixedHeight(38);
    auto* cf = new QHBoxLayout(cat_filter_frame);
    cf->setContentsMargins(10, 0, 8, 0);
    cf->setSpacing(6);
    cat_filter_icon = search_icon_label(14, QColor(QStringLiteral("#64748b")), cat_filter_frame);
    cf->addWidget(cat_filter_icon);
    cat_filter_input = new QLineEdit(cat_filter_frame);
    cat_filter_input->setObjectName(QStringLiteral("CatFilterInput"));
    cat_filter_input->setPlaceholderText(t(QStringLiteral("cat_filter_placeholder")));
    cat_filter_input->setFrame(false);
    cf->addWidget(cat_filter_input, 1);
    cat_filter_clear_btn = new QPushButton(QString::fromUtf8("✕"), cat_filter_frame);
    cat_filter_clear_btn->setObjectName(QStringLiteral("SearchClearBtn"));
    cat_filter_clear_btn->setCursor(Qt::PointingHandCursor);
    cat_filter_clear_btn->hide();
    connect(cat_filter_clear_btn, &QPushButton::clicked, cat_filter_input, &QLineEdit::clear);
    cf->addWidget(cat_filter_clear_btn);
    cat_panel_layout->addWidget(cat_filter_frame);

    category_list = new SmoothListWidget(cat_panel);
    category_list->setObjectName(QStringLiteral("CatList"));
    category_list->setItemDelegate(new CategoryItemDelegate(category_list));
    category_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    category_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    category_list->setMouseTracking(true);
    cat_panel_layout->addWidget(category_list, 1);
    _browser->attach(category_list, cat_filter_input, cat_filter_clear_btn);
}

void MainWindow::_build_player_page() { main_stack->addWidget(_player->build_page(main_stack)); }

void MainWindow::_build_library_pages() {
    _build_pages_host();
    home_page = new HomePage(_pages, main_stack);
    main_stack->addWidget(home_page);  // 2
    favorites_page = new FavoritesPage(_pages, main_stack);
    main_stack->addWidget(favorites_page);  // 3
    history_page = new HistoryPage(_pages, main_stack);
    main_stack->addWidget(history_page);  // 4
    _pages->attach_pages(home_page, favorites_page, history_page);
}

}  // namespace orvu
