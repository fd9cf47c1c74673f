/*
 * Implements the store's file steps with POSIX calls: an exclusive flock on a regular lock file,
 * replacement of the whole file by a temporary written beside it and renamed over it, and dated
 * copies placed the same way. Each function keeps errno set to the first failure, even though
 * later cleanup calls could change it.
 */
#include "registry_files.h"

#include "filesync.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileLock::FileLock(const QString& path) {
    // O_NONBLOCK keeps the open itself from waiting when a named pipe sits under the lock's name;
    // the type check below then rejects it.
    fd_ = ::open(QFile::encodeName(path).constData(),
                 O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd_ < 0) {
        why_ = QStringLiteral("%1 cannot be locked: %2")
                   .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        why_ = NotRegularFileText(path, st.st_mode);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Waits until no other process holds the lock; a signal that interrupts the wait only makes it
    // try again.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing releases the lock
}

bool AtomicWrite(const QString& path, const QByteArray& content) {
    QByteArray tmp;
    const int fd = CreateBeside(path, 0600, &tmp);
    if (fd < 0)
        return false;
    int failure = WriteSyncClose(fd, content);
    // The rename runs only after the content has been written and closed without error, so a
    // failed write never replaces the file.
    if (failure == 0 && ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(tmp.constData());
        // Set again after unlink, which may change errno, so the caller sees the write's or the
        // rename's error.
        errno = failure;
        return false;
    }
    SyncFolder(QFileInfo(path).absolutePath());
    return true;
}

QString FollowLinks(const QString& path) {
    QString p = path;
    // At most 40 links are followed; a longer chain or a loop ends at the last path reached.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(p);
        if (!info.isSymLink())
            return p;
        const QString target = QFile::symLinkTarget(p);
        if (target.isEmpty())
            return p;
        p = target;
    }
    return p;
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

// The name a copy of the store with that tag starts from.
QString asideName(const QString& file, const QString& tag) {
    return file + u'.' + tag + u'-' +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

// Renames the written temporary to a free name from name on; its path, or "" with errno set
// (and the temporary gone) when writing it failed (failure) or the rename did.
QString placeAside(const QByteArray& tmp, const QString& name, int failure) {
    const QString placed = failure == 0 ? RenameToFreeName(tmp, name) : QString();
    // Taken before unlink can overwrite errno: the write's error when it failed, otherwise the
    // rename's.
    const int error = failure != 0 ? failure : errno;
    if (placed.isEmpty()) {
        ::unlink(tmp.constData());
        errno = error;
    }
    return placed;
}

} // namespace

QString WriteAside(const QString& file, const QString& tag, const QByteArray& content) {
    const QString name = asideName(file, tag);
    QByteArray tmp;
    const int fd = CreateBeside(name, 0600, &tmp);
    if (fd < 0)
        return {};
    return placeAside(tmp, name, WriteSyncClose(fd, content));
}

QString CopyAside(const QString& file, const QString& tag, int fd) {
    const QString name = asideName(file, tag);
    QByteArray tmp;
    const int out = CreateBeside(name, 0600, &tmp);
    // The failure is worked out before fd is closed, so close cannot change the errno that is
    // reported.
    const int failure = out < 0 ? errno : CopySyncClose(fd, out);
    ::close(fd);
    if (out < 0) {
        errno = failure;
        return {};
    }
    return placeAside(tmp, name, failure);
}

QString MoveAside(const QString& file, const QString& tag) {
    struct stat st {};
    // lstat, not stat: renaming a link would move only the link, so a link goes to the copy below.
    if (::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return RenameToFreeName(QFile::encodeName(file), asideName(file, tag));
    QString why;
    const int fd = OpenRegularFile(file, &why);
    return fd < 0 ? QString() : CopyAside(file, tag, fd);
}

} // namespace platform
