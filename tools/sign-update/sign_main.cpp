// orvu-sign-update: the maker's tool that makes the update-signing key and
// signs update packages (see sign_update.h).
#include "sign_update.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return orvu::run_sign_tool(app.arguments().mid(1), stdout, stderr);
}
