// The main window's widget tree: sidebar, floating top bar, category panel
// and the page stack with its five pages (the player page builds its own).
#include "mainwindow/main_window.h"

#include "ui/brand_logo.h"
#include "core/i18n.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "mainwindow/connection_status.h"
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

// Builds the window's widgets from the outside in: the central widget, the sidebar at its left,
// then the content area that takes the remaining width. The content area holds the category panel
// and main_stack side by side, while the top bar lies over them outside any layout made here.
// Order matters throughout, because later steps use members set by earlier ones and a page's index
// in main_stack is simply its turn in being added. Sidebar clicks go to switch_mode, and a page
// change in the stack runs _apply_window_chrome.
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
    // Exclusive, so checking one page button unchecks the one before it; the mode's mark in the
    // sidebar needs no code of its own.
    tab_group->setExclusive(true);
    // One key does four jobs: it picks the button's icon, ends its object name, indexes
    // side_buttons and is the mode given to switch_mode. "live" gives SideBtn_live and
    // switch_mode("live"). The click handler copies the key, since it runs long after this call
    // has returned.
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

    // Marks the button of the mode the window starts in; a mode without a button falls back to
    // "vod". setChecked does not emit clicked, so switch_mode is not run while the window is still
    // being built.
    const auto start = side_buttons.find(_mode);
    (start != side_buttons.end() ? start->second : side_buttons[QStringLiteral("vod")])->setChecked(true);

    // The stretch takes the spare height, which keeps the page buttons at the top and the buttons
    // added after it at the bottom.
    col->addStretch(1);
    auto add_bottom_button = [this, col](const QString& icon, const QString& tip) {
        auto* btn = new VectorSidebarButton(icon, tip, sidebar);
        // These buttons open dialogs and are no modes: they stay out of tab_group and cannot be
        // checked, so a click leaves the current page's mark alone.
        btn->setCheckable(false);
        col->addWidget(btn, 0, Qt::AlignHCenter);
        return btn;
    };
    announcement_btn = add_bottom_button(QStringLiteral("announcement"), QStringLiteral("Duyurular"));
    announcement_btn->setObjectName(QStringLiteral("AnnouncementBtn"));
    // Hidden from the start; building the sidebar does not show it.
    announcement_btn->hide();
    connect(announcement_btn, &QPushButton::clicked, this, &MainWindow::open_announcement_dialog);
    sidebar_account_btn = add_bottom_button(QStringLiteral("settings"), QString::fromUtf8("Orvu Hesabı"));
    sidebar_account_btn->setObjectName(QStringLiteral("AccountBtn"));
    connect(sidebar_account_btn, &QPushButton::clicked, this, &MainWindow::open_orvu_account_dialog);
    sidebar_settings_btn = add_bottom_button(QStringLiteral("settings"), t(QStringLiteral("nav_settings")));
    sidebar_settings_btn->setObjectName(QStringLiteral("SettingsBtn"));
    // The lambda drops the checked flag that clicked carries; connected directly, that flag would
    // arrive as the dialog's int argument.
    connect(sidebar_settings_btn, &QPushButton::clicked, this, [this] { open_settings_dialog(0); });

    root->addWidget(sidebar);
}

void MainWindow::_build_content(QHBoxLayout* root) {
    _content_container = new QWidget(_central);
    _content_container->setObjectName(QStringLiteral("ContentContainer"));
    auto* v = new QVBoxLayout(_content_container);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Made without a parent; addLayout below hands it to the outer layout, and widgets added to it
    // later become children of _content_container.
    _content_h_layout = new QHBoxLayout();
    _content_h_layout->setContentsMargins(0, 0, 0, 0);
    _content_h_layout->setSpacing(0);
    v->addLayout(_content_h_layout, 1);

    // The search panel is built along with the category panel, and the browse page later asks
    // _search for its empty state, so the category panel has to come before _build_browse_page.
    _build_top_bar();
    _build_category_panel();
    _content_h_layout->addWidget(_browser->panel());

    main_stack = new QStackedWidget(_content_container);
    main_stack->setObjectName(QStringLiteral("MainStack"));
    // Only the stack has a stretch factor, so it takes the width the category panel leaves and
    // grows when the panel is hidden.
    _content_h_layout->addWidget(main_stack, 1);

    _build_browse_page();
    main_stack->addWidget(browse_page);  // 0
    main_stack->addWidget(_player->build_page(main_stack));  // 1
    _build_library_pages();             // 2, 3, 4: built after every other member
    main_stack->setCurrentIndex(PAGE_BROWSE);
    // Connected last, because a stacked widget already emits currentChanged when its first page is
    // added. Earlier, _apply_window_chrome would run on a window whose pages are not all there.
    connect(main_stack, &QStackedWidget::currentChanged, this, [this](int) { _apply_window_chrome(); });

    // Widgets made later lie above their earlier siblings, so without this the panel and the stack
    // would cover the top bar.
    top_bar->raise();
    root->addWidget(_content_container, 1);
}

// The bar is a child of _content_container but joins no layout, so it reserves no room there and
// the pages have to leave space for it themselves. Its position and width are not set here.
void MainWindow::_build_top_bar() {
    top_bar = new QFrame(_content_container);
    top_bar->setObjectName(QStringLiteral("TopBar"));
    top_bar->setFixedHeight(PAGE_TOP_BAR_H);
    // The selector names the bar itself; a bare rule would pass the background and border on to
    // the label inside it.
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
    // The panel is the browser's; the connection badge beside its title and
    // the search box under it are the window's.
    CatalogueBrowser::PanelInserts inserts;
    // Both inserts are callbacks because their widgets need the panel as parent, and the panel is
    // only made by the browser.
    inserts.beside_title = [this](QWidget* panel) {
        network_status_badge = new CacheStatusBadge(panel);
        connect(network_status_badge, &CacheStatusBadge::clicked, this, &MainWindow::_toggle_offline_banner);
        return network_status_badge;
    };
    inserts.under_title = [this](QWidget* panel) {
        // Has to run before the return, which reads the search box from _search.
        _build_search_panel(panel);
        return _search->search_box();
    };
    _browser->build_panel(_content_container, inserts);
}


// The host comes first because each page takes _pages in its constructor, and attach_pages comes
// last because it needs all three pages. Adding them in another order would shift their indexes in
// main_stack.
void MainWindow::_build_library_pages() {
    _build_pages_host();
    _home_page = new HomePage(_pages, main_stack);
    main_stack->addWidget(_home_page);  // 2
    _favorites_page = new FavoritesPage(_pages, main_stack);
    main_stack->addWidget(_favorites_page);  // 3
    _history_page = new HistoryPage(_pages, main_stack);
    main_stack->addWidget(_history_page);  // 4
    _pages->attach_pages(_home_page, _favorites_page, _history_page);
}

}  // namespace orvu
