// Compiles in every widget-free library: Qt Core's headers, in both spellings.
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QObject>

int orvu_layer_probe_core() { return QString(QStringLiteral("core")).size(); }
