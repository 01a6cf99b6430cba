/*
 * Switches a translucent window between its shadowed form and a square, filled one as the
 * compositor stops and starts. A helper object owned by the window adjusts margins, style property
 * and shadow on each change, and takes over the window's paint events while no compositor runs.
 * Both parts ask for the compositor's state when they need it instead of storing it.
 */
#include "ui/opaque_form.h"

#include "platform/compositor.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace orvu {

const char* const OPAQUE_FORM_RULE = "\n*[opaque_form=\"true\"] { border-radius: 0px; }\n";

bool translucent_windows_composited() { return CompositorWatch::instance().active(); }

namespace {

class OpaqueForm final : public QObject {
public:
    OpaqueForm(QWidget* window, QWidget* card, const QColor& background)
        : QObject(window), _window(window), _card(card), _background(background) {
        _background.setAlpha(255);
        window->installEventFilter(this);
        connect(&CompositorWatch::instance(), &CompositorWatch::changed, this, [this](bool) { apply(); });
        apply();
    }

    void apply() {
        if (!_window) return;
        const bool opaque = !translucent_windows_composited();
        if (QLayout* outer = _window->layout()) {
            // The usual margins are read once, before the first change to 0; reading them later
            // could return the zeros. The layout must therefore have its final margins before
            // follow_compositor is called.
            if (!_margins_known) {
                _margins = outer->contentsMargins();
                _margins_known = true;
            }
            outer->setContentsMargins(opaque ? QMargins() : _margins);
        }
        for (QWidget* w : {_window.data(), _card.data()}) {
            if (!w) continue;
            // A property never set reads as false, so a window that starts under a compositor is
            // not restyled.
            if (w->property("opaque_form").toBool() == opaque) continue;
            w->setProperty("opaque_form", opaque);
            // Style sheet rules that select on a property are not matched again when it changes;
            // the widget has to be polished anew.
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
        if (_card && _card->graphicsEffect()) _card->graphicsEffect()->setEnabled(!opaque);
        _window->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::Paint && !translucent_windows_composited()) {
            // In place of the window's own painting (its shadow): one opaque colour.
            QPainter p(_window);
            p.fillRect(_window->rect(), _background);
            // Returning true keeps the window's own paintEvent from running; child widgets, the
            // card among them, still get their own.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> _window;
    QPointer<QWidget> _card;
    QColor _background;
    QMargins _margins;
    bool _margins_known = false;
};

}  // namespace

void follow_compositor(QWidget* window, QWidget* card, const QColor& background) {
    if (!window) return;
    // Not a leak: the window is the parent and deletes the helper with itself.
    new OpaqueForm(window, card, background);
}

}  // namespace orvu
