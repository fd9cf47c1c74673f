#include "mutex.h"

#include "paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

thread_local DWORD tLastError = 0;

struct MutexHandle {
    int fd = -1;
    bool locked = false; // this handle holds the lock: the mutex lives through it
    bool owned = false;  // ownership in the Windows sense, given up by ReleaseMutex
};

std::mutex gTableMutex;
QHash<HANDLE, MutexHandle> gHandles;
HANDLE gNextHandle = 0x40;
// The runtime folder this process took a mutex in, for its removal at the end.
QByteArray gUsedFolder;

QString lockPath(const QString& name) {
    // Object names may hold any character; the file name must not.
    QString safe;
    for (QChar c : name)
        safe += (c.isLetterOrNumber() || c == u'-' || c == u'_') ? c : u'_';
    if (safe.size() > 200 || safe != name)
        safe = safe.left(64) + u'-' +
               QString::fromLatin1(
                   QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
    return platform::RuntimeDir() + QStringLiteral("/mutex-") + safe + QStringLiteral(".lock");
}

struct flock wholeFile(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fl;
}

HANDLE addHandle(const MutexHandle& h) {
    std::lock_guard<std::mutex> g(gTableMutex);
    const HANDLE id = gNextHandle++;
    gHandles.insert(id, h);
    return id;
}

} // namespace

DWORD GetLastError() {
    return tLastError;
}
void SetLastError(DWORD dwErrCode) {
    tLastError = dwErrCode;
}

namespace {
// The lock file at the path, opened (made when missing); -1 when it cannot be. The last copy
// to end removes the folder, so a start that finds it gone the moment it made it tries again.
int openLockFile(const QString& name) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(QFile::encodeName(lockPath(name)).constData(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    return -1;
}

// Whether the file still lies at its path: the last copy removes it while it holds its lock, so
// a lock taken just then is a lock on a file no one else will open.
bool stillAtPath(int fd, const QString& name) {
    struct stat held {
    }, there{};
    return ::fstat(fd, &held) == 0 &&
           ::lstat(QFile::encodeName(lockPath(name)).constData(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

void noteUsedFolder(const QString& name) {
    std::lock_guard<std::mutex> g(gTableMutex);
    if (!gUsedFolder.isEmpty())
        return;
    gUsedFolder = QFile::encodeName(QFileInfo(lockPath(name)).absolutePath());
    std::atexit(platform::RemoveRuntimeDirIfUnused);
}
} // namespace

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL bInitialOwner, const QString& lpName) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = openLockFile(lpName);
        if (fd < 0)
            break;
        struct flock fl = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
            if (!stillAtPath(fd, lpName)) {
                ::close(fd);
                continue;
            }
            // The owner's process number, for another start that waits on it (without it,
            // that start has no owner to watch). The lock is ours, so no one else writes
            // here; a reader checks that the lock is held.
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            const bool told = ::ftruncate(fd, 0) == 0 &&
                              ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size();
            Q_UNUSED(told);
            noteUsedFolder(lpName);
            SetLastError(ERROR_SUCCESS);
            return addHandle(MutexHandle{fd, true, bInitialOwner != 0});
        }
        if (errno == EAGAIN || errno == EACCES) {
            // Someone else's mutex: a handle to it, without ownership.
            SetLastError(ERROR_ALREADY_EXISTS);
            return addHandle(MutexHandle{fd, false, false});
        }
        ::close(fd);
        break;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

HANDLE OpenMutexA(DWORD, BOOL, const QString& lpName) {
    const int fd = ::open(QFile::encodeName(lockPath(lpName)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Ask whether a lock is held, without taking it.
    struct flock fl = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) {
        ::close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return addHandle(MutexHandle{fd, false, false});
}

BOOL ReleaseMutex(HANDLE hMutex) {
    std::lock_guard<std::mutex> g(gTableMutex);
    auto it = gHandles.find(hMutex);
    if (it == gHandles.end() || !it->owned) {
        SetLastError(it == gHandles.end() ? ERROR_INVALID_HANDLE : 288 /* not owner */);
        return 0;
    }
    it->owned = false;
    return 1;
}

BOOL CloseHandle(HANDLE hObject) {
    MutexHandle h;
    {
        std::lock_guard<std::mutex> g(gTableMutex);
        auto it = gHandles.find(hObject);
        if (it == gHandles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        h = *it;
        gHandles.erase(it);
    }
    ::close(h.fd); // closing the description drops its lock
    return 1;
}

namespace platform {

long long MutexHolderProcess(const QString& name) {
    const int fd = ::open(QFile::encodeName(lockPath(name)).constData(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct flock fl = wholeFile(F_WRLCK);
    char buffer[32] = {};
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    const ssize_t n = held ? ::pread(fd, buffer, sizeof buffer - 1, 0) : 0;
    ::close(fd);
    bool ok = false;
    const long long pid = n > 0 ? QByteArray(buffer, n).trimmed().toLongLong(&ok) : 0;
    return ok && pid > 0 ? pid : 0;
}

namespace {
bool isLockFileName(const char* name) {
    const size_t n = std::strlen(name);
    return n > 11 && std::strncmp(name, "mutex-", 6) == 0 &&
           std::strcmp(name + n - 5, ".lock") == 0;
}

// Whether a handle of ours holds the lock of the file.
bool heldHere(const struct stat& file) {
    std::lock_guard<std::mutex> g(gTableMutex);
    for (const MutexHandle& h : std::as_const(gHandles)) {
        struct stat st {};
        if (h.locked && ::fstat(h.fd, &st) == 0 && st.st_dev == file.st_dev &&
            st.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// Whether the windows folder holds nothing but the window-number counter.
bool noWindowsLeft(const QByteArray& windows) {
    DIR* d = ::opendir(windows.constData());
    if (!d)
        return errno == ENOENT;
    bool empty = true;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
            std::strcmp(e->d_name, "handles") != 0)
            empty = false;
    ::closedir(d);
    return empty;
}
} // namespace

void RemoveRuntimeDirIfUnused() {
    QByteArray folder;
    {
        std::lock_guard<std::mutex> g(gTableMutex);
        folder = gUsedFolder;
    }
    DIR* d = folder.isEmpty() ? nullptr : ::opendir(folder.constData());
    if (!d)
        return;
    // Every lock there taken (or ours already), so that no copy runs or starts meanwhile.
    std::vector<QByteArray> locks;
    std::vector<int> taken;
    bool used = false;
    while (const dirent* e = used ? nullptr : ::readdir(d)) {
        if (!isLockFileName(e->d_name))
            continue;
        const QByteArray path = folder + '/' + e->d_name;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        locks.push_back(path);
        if (heldHere(st))
            continue;
        const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct flock fl = wholeFile(F_WRLCK);
        if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            taken.push_back(fd);
        else
            used = true;
        if (fd >= 0 && used)
            ::close(fd);
    }
    ::closedir(d);
    const QByteArray windows = folder + "/windows";
    if (!used && noWindowsLeft(windows)) {
        ::unlink((windows + "/handles").constData());
        ::rmdir(windows.constData());
        // A start that opened a lock file before it went finds it gone once it has the lock,
        // and makes the folder and file anew.
        for (const QByteArray& path : locks)
            ::unlink(path.constData());
        if (::rmdir(folder.constData()) == 0 &&
            QFileInfo(QFile::decodeName(folder)).absolutePath() == SharedRuntimeBase())
            ::rmdir(QFile::encodeName(SharedRuntimeBase()).constData());
    }
    for (const int fd : taken)
        ::close(fd);
}

} // namespace platform
