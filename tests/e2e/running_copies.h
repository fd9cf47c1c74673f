#pragma once
// What a test reads of the copies of the program that run: who holds a folder's
// single-instance lock, and the state a copy published for its main window.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <fcntl.h>

// The process that holds a single-instance lock (mutex-*.lock) in the folder, as it wrote
// itself into the lock file once it took it; 0 while none does (or it has not written yet).
inline qint64 MutexHolderIn(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("mutex-*.lock")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadWrite))
            continue;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(file.handle(), F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK)
            return file.readAll().trimmed().toLongLong();
    }
    return 0;
}

// The state ("active", "hidden"...) that the copy with that process id published for its main
// window in the windows folder (any copy for pid 0); "" for none.
inline QByteArray MainWindowStateIn(const QString& windowsFolder, qint64 pid = 0) {
    const QDir windows(windowsFolder);
    const QString pattern = pid ? QStringLiteral("%1.list").arg(pid) : QStringLiteral("*.list");
    for (const QString& name : windows.entryList({pattern}, QDir::Files)) {
        QFile f(windows.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.contains("\tTallix Time - "))
                return line.split('\t').value(1);
    }
    return {};
}
