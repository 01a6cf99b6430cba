/*
 * Wraps Qt's event dispatch in a catch-all, so that an event whose handler throws is reported and
 * counts as not handled.
 */
#include "app/orvu_application.h"

#include "core/crash_log.h"

#include <exception>

namespace orvu {

OrvuApplication::OrvuApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OrvuApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report_uncaught_exception(std::current_exception());
        return false;
    }
}

}  // namespace orvu
