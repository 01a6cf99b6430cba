// Test entry: one QApplication for the whole program (an X server is provided
// by scripts/test), then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_LOGGING_RULES", "qt.gui.icc=false;*.warning=false");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvu Player tests"));
    return RUN_ALL_TESTS();
}
