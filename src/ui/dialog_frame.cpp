#include "ui/dialog_frame.h"

#include "core/i18n.h"
#include "ui/opaque_form.h"

#include <QDialog>

namespace orvu {

void setup_frameless_dialog(QDialog* dialog, bool on_top) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
    if (on_top) flags |= Qt::WindowStaysOnTopHint;
    dialog->setWindowFlags(flags);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setModal(true);
}

QString transparent_window_rule(const QString& object_name) {
    return QStringLiteral("\nQDialog#%1 { background: transparent; border: none; }\n").arg(object_name) +
           QLatin1String(OPAQUE_FORM_RULE);
}

QString tr_or_en(const char* turkish, const char* english) {
    return get_current_language() == QLatin1String("tr") ? QString::fromUtf8(turkish) : QString::fromUtf8(english);
}

}  // namespace orvu
