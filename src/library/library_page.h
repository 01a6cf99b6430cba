#pragma once
// The base of the favourites and history pages: a header row with the tab
// bar (and the page's actions), then a stack of the card grid and the empty
// state. It lists the records of the current tab in batches of cards, runs
// the removal animation before a removal, opens cards through the host and
// offers a context menu. The page kinds supply the data, texts and actions.
#include "core/background_task.h"  // ordered_json as a Qt meta type
#include "core/json_io.h"
#include "ui/card_host.h"

#include <QSet>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidgetItem;
class QPropertyAnimation;
class QStackedWidget;

namespace orvu {

class FavoritesManager;
class HistoryManager;
class LibraryTabBar;
class PageHost;
class SmoothCardDelegate;
class SmoothListWidget;

// The round badge of the empty state with the page kind's line icon.
class LibraryEmptyBadge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryEmptyBadge)

public:
    LibraryEmptyBadge(QString icon, QString color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _icon;
    QString _color;
};

class LibraryPage : public QWidget, public CardHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryPage)

public:
    // |page_kind|: "favorites" or "history".
    LibraryPage(PageHost* host, const QString& page_kind, QWidget* parent = nullptr);
    ~LibraryPage() override;

    QString page_kind() const { return _page_kind; }

    // Fresh counts, the first non-empty tab when |auto_pick| and the current
    // one is empty, and the grid filled from the top.
    void refresh(bool auto_pick = true);
    // |kind| "favorites", "history" or empty for both.
    void on_data_changed(const QString& kind = QString());
    // Every text of the page again.
    void retranslate();

    // A press on a card's heart or remove badge.
    virtual void handle_heart_click(const ordered_json& record) = 0;
    virtual void handle_remove_click(const ordered_json& record) {}

    // CardHost (page part): the grid's badge presses.
    bool card_heart_click(const QVariant& record) override;
    bool card_remove_click(const QVariant& record) override;

    // State, for the owner and tests.
    QString current_tab() const;
    const std::vector<ordered_json>& records() const { return _records; }
    int shown_count() const { return _shown; }
    bool removal_running(const QString& identity) const { return _removing.contains(identity); }
    bool showing_empty_state() const;
    QSize card_icon_size() const { return _icon_size; }
    QSize card_cell_size() const { return _cell_size; }
    // The record of a list item (null when it holds none).
    static constexpr int EMPTY_SUB_W = 420;

    static ordered_json record_of(const QListWidgetItem* item);

    // Entries of the context menu for |record| as texts ("" = separator,
    // disabled header first); the same list _on_context_menu shows.
    QStringList context_menu_texts(const ordered_json& record);

    int refresh_count() const { return _refresh_count; }
    int retranslate_count() const { return _retranslate_count; }
    int data_changed_count() const { return _data_changed_count; }
    QString last_data_changed_kind() const { return _last_kind; }
    bool needs_refresh() const { return _needs_refresh; }

    LibraryTabBar* tab_bar() const { return _tab_bar; }
    SmoothListWidget* grid() const { return _grid; }
    SmoothCardDelegate* delegate() const { return _delegate; }
    QStackedWidget* body_stack() const { return _body_stack; }
    QWidget* empty_state() const { return _empty_state; }
    QLabel* empty_title() const { return _empty_title; }
    QLabel* empty_sub() const { return _empty_sub; }
    QFrame* header() const { return _header; }

protected:
    struct MenuAction {
        QString text;
        std::function<void()> run;
    };

    // Hooks of the page kinds.
    virtual std::vector<ordered_json> _collect(const QString& kind) const { return {}; }
    virtual int _count(const QString& kind) const { return int(_collect(kind).size()); }
    virtual std::pair<QString, QString> _empty_texts(const QString& kind) const { return {}; }
    virtual void _build_header_actions(QHBoxLayout* row) {}
    virtual void _update_actions() {}
    virtual void _retranslate_actions() {}
    virtual QString _menu_header(const ordered_json& record) const { return QString(); }
    virtual std::vector<MenuAction> _context_actions(const ordered_json& record) { return {}; }
    virtual QString _empty_icon() const = 0;
    virtual QString _empty_icon_color() const = 0;

    // Called at the end of each page kind's constructor (the hooks are theirs).
    void _finish_setup();

    // Runs |action| after the card's removal animation (at once without an
    // identity); a second request during the animation is ignored.
    void _animate_remove(const ordered_json& record, std::function<void()> action);
    void _populate(bool keep_scroll = false);
    void _load_next_batch();
    // Adds batches while the shown grid cannot scroll (or is within the
    // trigger distance of its end) and records are left: on a large window
    // the first batch can fit without scrolling, and then no scroll ever
    // asks for more. Run on the next turn of the event loop after a fill, a
    // resize of the grid and a showing of the page.
    void _schedule_fill_view();
    void _fill_view();

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void _open_record(const ordered_json& record);
    void _on_context_menu(const QPoint& pos);

    FavoritesManager* _favorites() const;
    HistoryManager* _history() const;

    PageHost* _host;
    QString _page_kind;

private:
    LibraryTabBar* _tab_bar = nullptr;
    SmoothListWidget* _grid = nullptr;
    SmoothCardDelegate* _delegate = nullptr;
    QStackedWidget* _body_stack = nullptr;
    QWidget* _empty_state = nullptr;
    QLabel* _empty_title = nullptr;
    QLabel* _empty_sub = nullptr;
    QFrame* _header = nullptr;
    void _on_tab_changed(const QString& key);
    void _on_scroll(int value);
    void _push_counts();
    void _apply_texts();
    void _fade_in_body();
    void _set_empty_texts(const std::pair<QString, QString>& texts);

    QHBoxLayout* _header_row = nullptr;
    LibraryEmptyBadge* _empty_badge = nullptr;
    QPropertyAnimation* _fade = nullptr;
    std::vector<ordered_json> _records;
    int _shown = 0;
    QSize _icon_size{150, 225};
    QSize _cell_size{178, 262};
    QSet<QString> _removing;
    bool _fill_view_posted = false;

    int _refresh_count = 0;
    int _retranslate_count = 0;
    int _data_changed_count = 0;
    QString _last_kind;
    bool _needs_refresh = false;
};

}  // namespace orvu
