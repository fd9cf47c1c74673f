#pragma once
// The settings file store in a fresh folder of the test's own, opened as the program opens it,
// with its file written and read as bytes.
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The program's key as its settings file names it.
inline const QString kKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tallix Time");

// A text value as the store keeps it, with its closing zero.
inline QByteArray sz(const QString& text) {
    return text.toUtf8() + '\0';
}

// The text of a value, "<none>" when the store has no such value.
inline QString StoredText(platform::RegistryStore& s, const QString& key, const QString& name) {
    DWORD type = 0;
    QByteArray data;
    if (s.queryValue(key, name, &type, &data) != ERROR_SUCCESS)
        return QStringLiteral("<none>");
    data.chop(1);
    return QString::fromUtf8(data);
}

class StoreFolder : public ::testing::Test {
protected:
    QString folder() const { return dir.path() + QStringLiteral("/tallix-time"); }
    QString file() const { return folder() + QStringLiteral("/registry.conf"); }
    std::unique_ptr<platform::RegistryStore> open() const {
        return platform::MakeFileRegistryStore(folder(), dir.path() + QStringLiteral("/autostart"));
    }
    void writeFile(const QByteArray& content) const {
        QDir().mkpath(folder());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir dir;
};
