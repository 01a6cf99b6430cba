// The plain window that stands for the login or main window until those are
// plugged into the start-up chain.
#include "app/startup_chain.h"

#include "core/version.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace orvu {

// Built hidden and without a parent, so the caller must delete it; the layout and both labels go
// with it.
QWidget* make_placeholder_window() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("StartupPlaceholder"));
    w->setWindowTitle(QString::fromUtf8(APP_NAME));
    w->resize(1100, 700);
    // The object name in the selector keeps the dark background to this window. The title takes
    // its colour from here, while the version label's own sheet overrides it.
    w->setStyleSheet(QStringLiteral("QWidget#StartupPlaceholder { background: #0b0f17; }"
                                    "QLabel { color: #e2e8f0; background: transparent; }"));
    auto* layout = new QVBoxLayout(w);
    auto* title = new QLabel(QString::fromUtf8(APP_NAME), w);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 34px; font-weight: 700;"));
    auto* version = new QLabel(QStringLiteral("v") + QString::fromUtf8(APP_VERSION), w);
    version->setAlignment(Qt::AlignCenter);
    version->setStyleSheet(QStringLiteral("color: #64748b; font-size: 13px;"));
    // Equal stretches above and below keep the two labels centred vertically at every height.
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addStretch(1);
    return w;
}

}  // namespace orvu
