// Test entry of the widget-free folders (core, catalogue): one
// QCoreApplication, so these tests need no display, then GoogleTest.
#include "support/offline.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    orvu::test::keep_off_the_network();
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvu Player tests"));
    return RUN_ALL_TESTS();
}
