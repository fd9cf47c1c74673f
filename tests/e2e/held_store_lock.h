#pragma once
// The settings store's lock held as another writer holds it: a start of the program that writes
// its settings waits for it until it is let go, which holds the start at that moment.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class HeldStoreLock {
public:
    HeldStoreLock() = default;
    HeldStoreLock(const HeldStoreLock&) = delete;
    HeldStoreLock& operator=(const HeldStoreLock&) = delete;
    ~HeldStoreLock() { release(); }

    // Takes the lock of the store in that folder (which must exist); false when it cannot.
    bool hold(const QString& settingsFolder) {
        release();
        file_ = QFile::encodeName(settingsFolder + QStringLiteral("/registry.lock"));
        fd_ = ::open(file_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    // Lets the lock go; the start waiting for it goes on.
    void release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Whether that process waits for the lock, as the kernel's list of locks shows.
    bool waitedForBy(qint64 pid) const {
        struct stat st {};
        if (file_.isEmpty() || ::stat(file_.constData(), &st) != 0)
            return false;
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly))
            return false;
        const QByteArray process = ' ' + QByteArray::number(pid) + ' ';
        const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino)) + ' ';
        for (const QByteArray& line : locks.readAll().split('\n'))
            if (line.contains(" -> FLOCK ") && line.contains(process) && line.contains(inode))
                return true;
        return false;
    }

private:
    QByteArray file_;
    int fd_ = -1;
};
