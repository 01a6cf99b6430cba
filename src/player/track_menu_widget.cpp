#include "player/track_menu_widget.h"

#include "player/apple_icon_factory.h"
#include "player/player_buttons.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace orvu {

namespace {

QIcon icon_for(const MenuEntry& e) {
    if (e.icon.isEmpty()) return {};
    return QIcon(AppleIconFactory::create(e.icon, e.icon_color.isEmpty() ? QStringLiteral("#f1f5f9") : e.icon_color, 20));
}

// Entry texts come from translations and from track names: an "&" in them is
// a character to show, never a mnemonic marker (shown_as_is).
void fill(QMenu* menu, const MenuEntries& entries, std::function<void()>* chosen) {
    // Room on the right for a submenu's arrow next to the longest label.
    menu->setStyleSheet(DARK_STYLESHEET + QStringLiteral("QMenu::item { padding: 8px 34px 8px 12px; }"));
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
            case MenuEntry::Kind::Separator: menu->addSeparator(); break;
            case MenuEntry::Kind::Inert: menu->addAction(shown_as_is(e.text))->setEnabled(false); break;
            case MenuEntry::Kind::Submenu: {
                QMenu* sub = menu->addMenu(icon_for(e), shown_as_is(e.text));
                fill(sub, e.children, chosen);
                break;
            }
            case MenuEntry::Kind::Action: {
                QAction* a = menu->addAction(icon_for(e), shown_as_is(e.text));
                const std::function<void()> run = e.run;
                if (chosen)
                    QObject::connect(a, &QAction::triggered, menu, [chosen, run] { *chosen = run; });
                else
                    QObject::connect(a, &QAction::triggered, menu, [run] {
                        if (run) run();
                    });
                break;
            }
        }
    }
}

// The entry a menu opened from the keyboard starts on: the marked one (the
// track, ratio or speed in use), else the first that can be chosen. The
// menu's actions stand in the entries' order.
QAction* keyboard_start(QMenu* menu, const MenuEntries& entries) {
    const QList<QAction*> actions = menu->actions();
    QAction* first = nullptr;
    for (int i = 0; i < actions.size() && i < static_cast<int>(entries.size()); ++i) {
        QAction* a = actions[i];
        if (a->isSeparator() || !a->isEnabled()) continue;
        if (entries[static_cast<size_t>(i)].marked) return a;
        if (!first) first = a;
    }
    return first;
}

}  // namespace

void fill_track_menu(QMenu* menu, const MenuEntries& entries) { fill(menu, entries, nullptr); }

QPoint track_menu_position(const QRect& button, const QRect& bar, const QRect& window, const QSize& menu) {
    const int gap = TRACK_MENU_GAP;
    const int w = menu.width(), h = menu.height();
    // Horizontally: centred on the button, then inside the window's sides.
    int x = button.left() + (button.width() - w) / 2;
    if (w + 2 * gap > window.width()) {
        x = window.left() + std::max(0, (window.width() - w) / 2);
    } else {
        x = std::min(x, window.right() + 1 - gap - w);
        x = std::max(x, window.left() + gap);
    }
    // Vertically: the bottom edge a gap above the bar (or the button).
    const int bar_top = bar.isEmpty() ? button.top() : bar.top();
    int y = bar_top - gap - h;
    if (y < window.top() + gap) y = std::max(window.top(), std::min(window.top() + gap, bar_top - h));
    return {x, y};
}

QRect global_rect(const QWidget* widget) {
    if (!widget) return {};
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

void run_track_menu(const MenuEntries& entries, QWidget* parent, const QWidget* anchor) {
    if (entries.empty()) return;
    // On the heap: the parent may go while the menu runs its own loop.
    auto* menu = new QMenu(parent);
    QPointer<QMenu> alive(menu);
    std::function<void()> chosen;
    fill(menu, entries, &chosen);
    QPoint at = QCursor::pos();
    if (anchor && parent) {
        menu->ensurePolished();
        menu->adjustSize();
        at = track_menu_position(global_rect(anchor), global_rect(anchor->window()), global_rect(parent->window()),
                                 menu->sizeHint());
    }
    // Opened from the keyboard (the button wears the bars' ring): an entry is
    // chosen at once, so Return takes it and the arrows move from it.
    const auto* button = qobject_cast<const PlayerPaintedButton*>(anchor);
    if (button && button->has_keyboard_ring()) {
        QPointer<QAction> start(keyboard_start(menu, entries));
        QTimer::singleShot(0, menu, [menu, start] {
            if (start) menu->setActiveAction(start);
        });
    }
    menu->exec(at);
    if (!alive) return;  // the parent went, and the entries' owners with it
    alive->deleteLater();
    if (chosen) chosen();
}

}  // namespace orvu
