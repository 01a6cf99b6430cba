// Test entry: one QApplication for the whole program (an X server is provided
// by scripts/test), then GoogleTest.
#include "platform/compositor.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_LOGGING_RULES", "qt.gui.icc=false;*.warning=false");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvu Player tests"));
    // The looks under test are the composited ones; tests of the opaque form
    // (no compositor, as on plain Xvfb) ask for it themselves.
    orvu::CompositorWatch::instance().force_for_tests(true);
    return RUN_ALL_TESTS();
}
