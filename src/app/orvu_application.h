#pragma once
// The application object: a QApplication whose event dispatch reports an
// error that escapes an event handler (excepthook) and goes on with the next
// event.
#include <QApplication>

namespace orvu {

class OrvuApplication final : public QApplication {
    Q_OBJECT

public:
    OrvuApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace orvu
