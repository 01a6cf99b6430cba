/*
 * Keeps windows and dialogs on their screen through an event filter on the application, put in
 * place by install() once that object exists. A Show event runs fit_window_to_screen, which
 * gathers screen, frame and wishes, lets fit_window decide and applies the result. What the window
 * asked for and what the fit set are both kept as properties of the window, so a later fit starts
 * from the wish. The first fit may have to assume a frame; when a Move or Resize reveals the real
 * one, a second fit is queued.
 */
#include "ui/window_fit_guard.h"

#include "ui/window_fit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace orvu {

namespace {

// Per-window notes, as dynamic properties of the window.
constexpr const char* DESIGN_MIN = "_orvu_fit_design_min";     // the minimum the window asked for
constexpr const char* APPLIED_MIN = "_orvu_fit_applied_min";   // the minimum the fit set
constexpr const char* DESIGN_SIZE = "_orvu_fit_design_size";   // the size the window asked for
constexpr const char* APPLIED_SIZE = "_orvu_fit_applied_size"; // the size the fit set
constexpr const char* MAPPED = "_orvu_fit_mapped";             // shown on screen before
constexpr const char* FRAME_FITTED = "_orvu_fit_frame_done";   // fitted once with the real frame
constexpr const char* SCREEN_HOOKED = "_orvu_fit_screen_hook"; // follows its screen

WindowFitGuard* g_guard = nullptr;
QMargins g_last_frame;  // the last real frame seen on a framed window
bool g_have_last_frame = false;

QMargins real_frame(const QWidget* w) {
    const QRect g = w->geometry();
    const QRect f = w->frameGeometry();
    // Both rectangles count their last pixel in, so the differences on the right and bottom need
    // no correction.
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

bool frameless(const QWidget* w) {
    const Qt::WindowFlags flags = w->windowFlags();
    return flags.testFlag(Qt::FramelessWindowHint) || flags.testFlag(Qt::X11BypassWindowManagerHint);
}

QScreen* screen_of(const QWidget* w) {
    if (QWindow* handle = w->windowHandle(); handle && handle->screen())
        return handle->screen();
    if (QScreen* s = QGuiApplication::screenAt(w->geometry().center()))
        return s;
    if (const QWidget* parent = w->parentWidget(); parent && parent->window() != w)
        if (QScreen* s = screen_of(parent->window()))
            return s;
    return QGuiApplication::primaryScreen();
}

// The size the window asks for: its own last choice, not the fit's.
QSize asked(QWidget* w, const char* design_key, const char* applied_key, const QSize& now) {
    const QVariant applied = w->property(applied_key);
    // A value equal to what the last fit set is not a new choice, so the earlier wish still holds.
    // Example: a window asks for 1400 x 900 and is cut to 1280 x 700; on a larger screen it is
    // still 1280 x 700, so 1400 x 900 is returned and it can grow back.
    if (applied.isValid() && applied.toSize() == now) {
        const QVariant design = w->property(design_key);
        if (design.isValid())
            return design.toSize();
    }
    w->setProperty(design_key, now);
    return now;
}

void hook_screen(QWidget* w) {
    QWindow* handle = w->windowHandle();
    if (!handle || w->property(SCREEN_HOOKED).toBool())
        return;
    w->setProperty(SCREEN_HOOKED, true);
    QPointer<QWidget> guarded(w);
    // The window as context object ends the connection when it is destroyed.
    QObject::connect(handle, &QWindow::screenChanged, w, [guarded](QScreen*) {
        if (guarded && guarded->isVisible())
            fit_window_to_screen(guarded);
    });
}

}  // namespace

bool fits_to_screen(const QWidget* widget) {
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

QMargins window_frame_margins(const QWidget* window) {
    if (frameless(window))
        return {};
    if (window->property(MAPPED).toBool()) {
        // Null margins mean that no frame is known yet, so the last seen or estimated one is used.
        const QMargins m = real_frame(window);
        if (!m.isNull())
            return m;
    }
    return g_have_last_frame ? g_last_frame : ESTIMATED_WINDOW_FRAME;
}

void fit_window_to_screen(QWidget* window) {
    if (!window)
        return;
    QScreen* screen = screen_of(window);
    if (!screen)
        return;
    WindowFitRequest request;
    request.available = screen->availableGeometry();
    request.frame = window_frame_margins(window);
    request.minimum = asked(window, DESIGN_MIN, APPLIED_MIN, window->minimumSize());
    request.wanted = asked(window, DESIGN_SIZE, APPLIED_SIZE, window->size());
    // The window manager decides the size and place of a maximised or full-screen window, so only
    // its minimum is fitted.
    const bool placed_by_manager = window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const bool has_place = window->testAttribute(Qt::WA_Moved) || window->property(MAPPED).toBool() ||
                           (window->parentWidget() && window->windowType() == Qt::Dialog);
    if (has_place && !placed_by_manager && !window->testAttribute(Qt::WA_DontShowOnScreen))
        request.at = window->geometry().topLeft();

    const WindowFitResult fit = fit_window(request);
    // The minimum goes first: with an old minimum of 1200, a resize to 1000 would be held at 1200.
    if (fit.minimum != window->minimumSize())
        window->setMinimumSize(fit.minimum);
    window->setProperty(APPLIED_MIN, fit.minimum);
    if (placed_by_manager) {
        // An invalid QVariant removes the property, so the next asked() takes the size it then
        // finds as the window's own.
        window->setProperty(APPLIED_SIZE, QVariant());
        return;
    }
    if (fit.size != window->size())
        window->resize(fit.size);
    window->setProperty(APPLIED_SIZE, fit.size);
    // move() places a window by its frame, while fit.at is the client area's corner, so the left
    // and top margins come off.
    if (fit.at)
        window->move(fit.at->x() - request.frame.left(), fit.at->y() - request.frame.top());
}

WindowFitGuard::WindowFitGuard(QObject* parent) : QObject(parent) {}

WindowFitGuard* WindowFitGuard::install() {
    // Without an application object this returns null, and a later call can still install the
    // guard.
    if (!g_guard && qApp) {
        g_guard = new WindowFitGuard(qApp);
        qApp->installEventFilter(g_guard);
    }
    return g_guard;
}

WindowFitGuard* WindowFitGuard::instance() { return g_guard; }

bool WindowFitGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter sees the events of all objects in the application's thread, so the cheapest test
    // comes first. It returns false on every path, and the window still gets its event.
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!fits_to_screen(w))
        return false;
    if (type == QEvent::Show) {
        fit_window_to_screen(w);
        hook_screen(w);
        // Set after the fit above, so that a first showing does not read a frame the window does
        // not have yet. Clearing FRAME_FITTED arms the second fit.
        if (!w->testAttribute(Qt::WA_DontShowOnScreen) && !w->property(MAPPED).toBool()) {
            w->setProperty(MAPPED, true);
            w->setProperty(FRAME_FITTED, false);
        }
        return false;
    }
    // Once the window manager has framed a shown window: fit again with the
    // real frame (once per showing of a new window).
    if (!w->isVisible() || !w->property(MAPPED).toBool() || w->property(FRAME_FITTED).toBool() || frameless(w))
        return false;
    const QMargins m = real_frame(w);
    if (m.isNull())
        return false;
    // Kept for windows shown later, whose first fit then uses a real frame instead of the
    // estimate.
    g_last_frame = m;
    g_have_last_frame = true;
    // Set before the fit is queued, since the moves and resizes it causes come through this filter
    // again and would queue another.
    w->setProperty(FRAME_FITTED, true);
    QPointer<QWidget> guarded(w);
    // After the event: the geometry the window manager just gave is in place.
    QMetaObject::invokeMethod(
        this,
        [guarded] {
            if (guarded && guarded->isVisible())
                fit_window_to_screen(guarded);
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace orvu
