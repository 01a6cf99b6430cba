/*
 * Gives a test a folder that QTemporaryDir removes together with the struct, and maps plain names
 * to files in it.
 */
#pragma once
// A temporary folder for store files: write raw bytes, read them back.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvu::test {

struct StoreDir {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        // On failure this leaves write() only: the test is marked failed, but the caller runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read(const char* name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A missing file reads as empty bytes, which parse() answers with an exception.
    nlohmann::ordered_json json(const char* name) const {
        return nlohmann::ordered_json::parse(read(name).toStdString());
    }
};

}  // namespace orvu::test
