/*
 * Prepares, sizes and places frameless dialogs. Window flags come first, then the contents and
 * their style sheet, then growing to fit the text, and placement over the owner once the size is
 * known.
 */
#include "ui/dialog_frame.h"

#include "core/i18n.h"
#include "ui/opaque_form.h"
#include "ui/window_fit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orvu {

// Replaces the window flags as a whole. Call it before the dialog is shown, since setWindowFlags
// hides a visible window.
void setup_frameless_dialog(QDialog* dialog, bool on_top) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
    if (on_top) flags |= Qt::WindowStaysOnTopHint;
    dialog->setWindowFlags(flags);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setModal(true);
}

// The #name selector outranks a plain QWidget rule, but matches only while the dialog's objectName
// equals |object_name|.
QString transparent_window_rule(const QString& object_name) {
    return QStringLiteral("\nQDialog#%1 { background: transparent; border: none; }\n").arg(object_name) +
           QLatin1String(OPAQUE_FORM_RULE);
}

void grow_dialog_to_contents(QDialog* dialog) {
    QLayout* layout = dialog ? dialog->layout() : nullptr;
    if (!layout) return;
    dialog->ensurePolished();  // the style sheet's fonts decide the text's lines
    layout->activate();
    // Wrapped labels make the height depend on the width; a layout without such items has one
    // fixed hint.
    const auto needed = [layout](int width) {
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    };
    QScreen* screen = dialog->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    int w = std::max(dialog->width(), layout->totalMinimumSize().width());
    int h = needed(w);
    if (avail.isValid()) {
        // Widens in steps of 80 px and measures again: if 480 px of width needs more than the
        // screen's height, 560 is tried next, then 640, until the text fits or the full width is
        // reached.
        while (h > avail.height() && w < avail.width()) {
            w = std::min(avail.width(), w + 80);
            h = needed(w);
        }
        w = std::min(w, std::max(avail.width(), dialog->width()));
        // A text still too tall at full width is limited to the screen's height.
        h = std::min(h, avail.height());
    }
    if (w <= dialog->width() && h <= dialog->height()) return;
    const QSize size(std::max(w, dialog->width()), std::max(h, dialog->height()));
    dialog->resize(size);
    // Growing a visible dialog could push its edge off the screen; a hidden one is left where it
    // is.
    if (dialog->isVisible() && avail.isValid()) dialog->move(place_inside(dialog->frameGeometry(), avail));
}

void place_over_owner(QDialog* dialog) {
    QWidget* parent = dialog ? dialog->parentWidget() : nullptr;
    if (!parent) return;
    const QWidget* owner = parent->window();
    const QRect client(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    // The screen under the owner's centre decides; if the centre lies on none, the owner's own
    // screen is used.
    QScreen* screen = QGuiApplication::screenAt(client.center());
    if (!screen) screen = owner->screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    dialog->move(dialog_place(dialog->frameGeometry().size(), client, avail));
}

// Both texts must be UTF-8. Every language other than "tr" gets the English one.
QString tr_or_en(const char* turkish, const char* english) {
    return get_current_language() == QLatin1String("tr") ? QString::fromUtf8(turkish) : QString::fromUtf8(english);
}

}  // namespace orvu
