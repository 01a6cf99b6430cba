#pragma once
// One entry of a track menu as data: the menus are built as lists of these
// (testable without widgets) and turned into QMenus by track_menu_widget.h.
// No widget headers.
#include <QString>
#include <functional>
#include <vector>

namespace orvu {

struct MenuEntry {
    enum class Kind { Action, Separator, Submenu, Inert };
    Kind kind = Kind::Action;
    QString text;
    QString icon;        // icon kind ("check" for the marked entry)
    QString icon_color;  // "#rrggbb"
    bool marked = false;
    std::function<void()> run;         // Action
    std::vector<MenuEntry> children;  // Submenu

    static MenuEntry action(const QString& text, const QString& icon, const QString& color, std::function<void()> run,
                            bool marked = false) {
        MenuEntry e;
        e.text = text;
        e.marked = marked;
        e.icon = marked ? QStringLiteral("check") : icon;
        e.icon_color = marked ? QStringLiteral("#f1f5f9") : color;
        e.run = std::move(run);
        return e;
    }
    static MenuEntry separator() {
        MenuEntry e;
        e.kind = Kind::Separator;
        return e;
    }
    static MenuEntry submenu(const QString& text, const QString& icon, std::vector<MenuEntry> children) {
        MenuEntry e;
        e.kind = Kind::Submenu;
        e.text = text;
        e.icon = icon;
        e.icon_color = QStringLiteral("#f1f5f9");
        e.children = std::move(children);
        return e;
    }
    static MenuEntry inert(const QString& text) {
        MenuEntry e;
        e.kind = Kind::Inert;
        e.text = text;
        return e;
    }
};

using MenuEntries = std::vector<MenuEntry>;

}  // namespace orvu
