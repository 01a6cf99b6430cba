// The category panel's widgets: the title with what the window puts beside
// and under it (the connection badge, the search box), the category filter
// box and the category list.
#include "mainwindow/catalogue_browser.h"

#include "core/i18n.h"
#include "mainwindow/browse_widgets.h"
#include "mainwindow/category_row_delegate.h"
#include "ui/smooth_list.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvu {

namespace {

}  // namespace

// Builds the panel from top to bottom: title row, the window's own insert, filter box, list. The
// inserts run while the panel is still being built, with only the title made by then, so they must
// not rely on the filter box or the list. The list, the box and its clear button are kept in
// locals and handed to attach() at the end.
QFrame* CatalogueBrowser::build_panel(QWidget* parent, const PanelInserts& inserts) {
    _panel = new QFrame(parent);
    _panel->setObjectName(QStringLiteral("CatPanel"));
    _panel->setFixedWidth(PANEL_W);
    _panel->setStyleSheet(QStringLiteral("QFrame#CatPanel { background: %1; border: none; border-right: 1px solid %2; }")
                              .arg(QLatin1String(APP_BG), QLatin1String(APP_BORDER)));
    auto* layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(32, PAGE_CONTENT_TOP, 16, 18);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 4, 0);
    header->setSpacing(8);
    _title = new QLabel(t(QStringLiteral("categories_title")), _panel);
    _title->setObjectName(QStringLiteral("CatTitle"));
    _title->setIndent(0);
    _title->setStyleSheet(QStringLiteral("font-size: 11.5px; font-weight: 700; color: #64748b; "
                                         "letter-spacing: 1.4px; background: transparent;"));
    header->addWidget(_title, 1);
    // Calling an empty std::function would throw, so each insert is tested first; one that is
    // unset or returns null leaves no gap in the layout.
    if (QWidget* beside = inserts.beside_title ? inserts.beside_title(_panel) : nullptr)
        header->addWidget(beside, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(header);

    if (QWidget* under = inserts.under_title ? inserts.under_title(_panel) : nullptr) layout->addWidget(under);

    _filter_frame = new QFrame(_panel);
    _filter_frame->setObjectName(QStringLiteral("CatFilterFrame"));
    _filter_frame->setFixedHeight(38);
    auto* cf = new QHBoxLayout(_filter_frame);
    cf->setContentsMargins(10, 0, 8, 0);
    cf->setSpacing(6);
    cf->addWidget(search_icon_label(14, QColor(QStringLiteral("#64748b")), _filter_frame));
    auto* input = new QLineEdit(_filter_frame);
    input->setObjectName(QStringLiteral("CatFilterInput"));
    input->setPlaceholderText(t(QStringLiteral("cat_filter_placeholder")));
    input->setFrame(false);
    cf->addWidget(input, 1);
    auto* clear = new QPushButton(QString::fromUtf8("✕"), _filter_frame);
    clear->setObjectName(QStringLiteral("SearchClearBtn"));
    clear->setCursor(Qt::PointingHandCursor);
    clear->hide();
    // QLineEdit::clear emits textChanged here, so the filter follows the click, unlike in
    // clear_filter_quietly().
    connect(clear, &QPushButton::clicked, input, &QLineEdit::clear);
    cf->addWidget(clear);
    layout->addWidget(_filter_frame);

    auto* list = new SmoothListWidget(_panel);
    list->setObjectName(QStringLiteral("CatList"));
    // setItemDelegate() takes no ownership; the list as parent is what deletes the delegate.
    list->setItemDelegate(new CategoryItemDelegate(list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMouseTracking(true);
    layout->addWidget(list, 1);
    attach(list, input, clear);
    return _panel;
}

void CatalogueBrowser::set_title(const QString& text) {
    if (_title) _title->setText(text);
}

void CatalogueBrowser::set_filter_visible(bool visible) {
    if (_filter_frame) _filter_frame->setVisible(visible);
}

// With the box's signals blocked no slot hears that the text is gone, so the clear button has to
// be hidden by hand.
void CatalogueBrowser::clear_filter_quietly() {
    if (_filter_input) {
        const QSignalBlocker block(_filter_input);
        _filter_input->clear();
    }
    if (_filter_clear) _filter_clear->hide();
}

// While searching, the rows are search tabs and are left alone. Otherwise only the row of the
// uncategorised items takes a translated name. It is found by its role, since its text is still in
// the previous language, and setText() changes the text alone, so the other data of the row stays.
void CatalogueBrowser::retranslate(bool searching) {
    set_title(t(searching ? QStringLiteral("search_categories_title") : QStringLiteral("categories_title")));
    if (_filter_input) _filter_input->setPlaceholderText(t(QStringLiteral("cat_filter_placeholder")));
    if (_list && !searching)
        for (int i = 0; i < _list->count(); ++i)
            if (_list->item(i)->data(OTHER_ROW_ROLE).toBool()) _list->item(i)->setText(t(QStringLiteral("category_other")));
}

}  // namespace orvu
