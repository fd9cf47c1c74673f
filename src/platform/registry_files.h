#pragma once
// How the settings store's files are written safely: the lock every writer holds, the atomic
// replacement of the file, and the dated copies kept beside it ("registry.conf.damaged-...",
// "registry.conf.before-reset-...").
#include <QByteArray>
#include <QString>

namespace platform {

// The lock every writer of the store holds: a regular file beside it. Anything else found
// under its name (a named pipe, a device) is never opened to wait on: the lock then fails, and
// why() says what is there.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool ok() const { return fd_ >= 0; }
    // Why the lock could not be taken.
    const QString& why() const { return why_; }

private:
    int fd_ = -1;
    QString why_;
};

// Writes the whole file under a new name beside it (see CreateBeside: a planted name is never
// followed), flushes it to disk and renames it into place, so that readers and a crash see
// either the old file or the new one, with the old file's permissions. errno tells why it
// failed.
bool AtomicWrite(const QString& path, const QByteArray& content);

// The file a path names once symbolic links are followed (the path itself when it is none);
// the target need not exist yet.
QString FollowLinks(const QString& path);

// strerror's text for an errno value.
QString ErrorText(int error);

// Dated copies of the store's file: "<file>.<tag>-<yyyyMMdd-HHmmss-zzz>", on a free name.
// Each returns the copy's path, or "" with errno set.
// The bytes given, as a new copy.
QString WriteAside(const QString& file, const QString& tag, const QByteArray& content);
// The file behind the descriptor, copied a piece at a time (little memory whatever its size).
// Closes fd.
QString CopyAside(const QString& file, const QString& tag, int fd);
// The file itself, unread: a plain file is renamed (at once, whatever its size), one behind a
// link is copied.
QString MoveAside(const QString& file, const QString& tag);

} // namespace platform
