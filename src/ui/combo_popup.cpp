#include "ui/combo_popup.h"

#include "ui/opaque_form.h"

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QFrame>

namespace orvu {

void round_combo_popup(QComboBox* combo) {
    if (!combo || !combo->view()) return;
    QWidget* popup = combo->view()->window();
    if (!popup || popup == combo->window()) return;  // no pop-up window of its own
    popup->setWindowFlags(popup->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground, true);
    if (auto* frame = qobject_cast<QFrame*>(popup)) frame->setFrameShape(QFrame::NoFrame);
    popup->setStyleSheet(QStringLiteral("background: transparent; border: none;") + QLatin1String(OPAQUE_FORM_RULE));
    // Without a compositor the see-through corners would be black: the
    // lists' colour instead.
    follow_compositor(popup, combo->view(), QColor(0x0d, 0x10, 0x17));
}

}  // namespace orvu
