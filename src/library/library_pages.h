#pragma once
// The favourites and history pages. For now they keep only the entry points
// the main window calls (refresh, data-changed notice, retranslation and the
// card clicks); their tabs and grids come later.
#include "core/json_io.h"

#include <QString>
#include <QWidget>

namespace orvu {

class PageHost;

class LibraryPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryPage)

public:
    // |page_kind|: "favorites" or "history".
    LibraryPage(PageHost* host, const QString& page_kind, QWidget* parent = nullptr);

    QString page_kind() const { return _page_kind; }

    // Redraws the tab counts and the grid (auto_pick: move to the first tab
    // with entries when the remembered one is empty).
    virtual void refresh(bool auto_pick = true);
    // |kind| "favorites", "history" or empty for both.
    virtual void on_data_changed(const QString& kind = QString());
    virtual void retranslate();
    virtual void handle_heart_click(const ordered_json& record);
    virtual void handle_remove_click(const ordered_json& record);

    int refresh_count() const { return _refresh_count; }
    int retranslate_count() const { return _retranslate_count; }
    int data_changed_count() const { return _data_changed_count; }
    QString last_data_changed_kind() const { return _last_kind; }
    bool needs_refresh() const { return _needs_refresh; }

protected:
    PageHost* _host;
    QString _page_kind;
    int _refresh_count = 0;
    int _retranslate_count = 0;
    int _data_changed_count = 0;
    QString _last_kind;
    bool _needs_refresh = false;
};

class FavoritesPage final : public LibraryPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FavoritesPage)

public:
    explicit FavoritesPage(PageHost* host, QWidget* parent = nullptr);
};

class HistoryPage final : public LibraryPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryPage)

public:
    explicit HistoryPage(PageHost* host, QWidget* parent = nullptr);
};

}  // namespace orvu
