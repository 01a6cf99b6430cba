#pragma once
// Applies the rule of window_fit.h to the program's windows: the main
// window, the login window, the settings and account windows, the update
// window and every dialog. Installed once on the application, it fits each
// normal window or dialog (not menus, tool tips, tool windows or the splash)
// when it is shown, again once the window manager's real frame is known, and
// when the window moves to another screen. A window's own first size and
// minimum are what it asks for; the fit only ever cuts them to the screen's
// room (and gives them back on a larger screen).
#include <QMargins>
#include <QObject>

class QWidget;

namespace orvu {

class WindowFitGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowFitGuard)

public:
    // Installs the one guard on the application (a second call does nothing).
    static WindowFitGuard* install();
    static WindowFitGuard* instance();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowFitGuard(QObject* parent);
};

// True for the windows the guard fits: shown top-level widgets of type
// Qt::Window or Qt::Dialog.
bool fits_to_screen(const QWidget* widget);

// The frame around |window|'s client area: none for a frameless window, the
// real one once it is known, else the last real one seen or the estimate.
QMargins window_frame_margins(const QWidget* window);

// Fits |window| to the available area of its screen now (see window_fit.h):
// its minimum and size cut to the room, and, when it has a place and its frame
// reaches past an edge, moved inside. A maximised or full-screen window only
// gets its minimum cut.
void fit_window_to_screen(QWidget* window);

}  // namespace orvu
