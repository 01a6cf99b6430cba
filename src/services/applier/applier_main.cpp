// orvu-update-applier: started detached by the update window with an
// argument list (never through a shell); applies a downloaded package once
// the program has quit, then starts the program again.
#include "services/applier/update_apply.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    const auto plan = orvu::parse_applier_arguments(app.arguments().mid(1), &error);
    if (!plan) {
        std::fprintf(stderr, "orvu-update-applier: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    const orvu::ApplyOutcome outcome = orvu::run_apply(*plan);
    return outcome.applied ? 0 : 1;
}
