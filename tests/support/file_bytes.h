#pragma once
// A whole file's bytes, for checking what a test wrote or fetched.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace orvu::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace orvu::test
