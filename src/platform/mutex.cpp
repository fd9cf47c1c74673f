#include "mutex.h"

#include "paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

thread_local DWORD tLastError = 0;

// The guard of a mutex this process holds: a socket bound to the mutex's abstract name and
// listening, with a thread that takes and closes each connection (a start that asks learns
// who holds the name from the kernel, not from what the connection says).
struct Guard {
    int fd = -1;
    int wake[2] = {-1, -1}; // written to end the thread
    std::thread thread;
};

struct MutexHandle {
    int fd = -1;
    bool locked = false;    // this handle holds the lock: the mutex lives through it
    bool owned = false;     // ownership in the Windows sense, given up by ReleaseMutex
    Guard* guard = nullptr; // this handle holds the mutex's name: the mutex lives through it
    QString name;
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

// The mutex's name among the machine's abstract socket names. Those live in the kernel, not in
// a folder: no cleaning of the cache or of /tmp removes one, a home shared by machines never
// holds one, and it goes with the process that holds it, however that ends. The name is a hash
// keyed by what tells this machine (and its boot) apart, over the user, the home folder (as
// the run folder, the mutex is the home's: one copy per user and home on each machine; the
// tests give each test a home of its own) and the mutex's name.
QByteArray guardName(const QString& name) {
    QString home = platform::HomeFolder();
    const QString canonical = QFileInfo(home).canonicalFilePath();
    if (!canonical.isEmpty())
        home = canonical;
    const QByteArray what = QByteArray("tallix-time mutex\n") + QByteArray::number(::getuid()) +
                            '\n' + home.toUtf8() + '\n' + name.toUtf8();
    return QByteArray("tallix-time/") +
           QMessageAuthenticationCode::hash(what, platform::MachineIdentity(),
                                            QCryptographicHash::Sha256)
               .toHex()
               .left(32);
}

socklen_t guardAddress(const QByteArray& name, sockaddr_un* addr) {
    *addr = {};
    addr->sun_family = AF_UNIX;
    // An abstract name: a leading NUL, then the name's bytes, no terminator.
    std::memcpy(addr->sun_path + 1, name.constData(), size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
}

enum class NameHolder { None, Ours, Stranger };

// Who listens on the name: no one, a process of this user (its number in *holder, 0 when it
// is not in our process-number space), or a process of another user (or one that does not
// take the connection), whose name it is not ours to trust. A name that refuses is asked again
// a moment later, up to `attempts` times.
NameHolder askGuard(const QByteArray& name, long long* holder, int attempts = 50) {
    sockaddr_un addr;
    const socklen_t size = guardAddress(name, &addr);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return NameHolder::Stranger;
        const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), size);
        const int error = errno;
        struct ucred cred {};
        socklen_t credSize = sizeof cred;
        const bool known =
            rc == 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credSize) == 0;
        ::close(fd);
        if (known) {
            if (cred.uid != ::getuid())
                return NameHolder::Stranger;
            if (holder)
                *holder = cred.pid;
            return NameHolder::Ours;
        }
        if (rc != 0 && error == ENOENT)
            return NameHolder::None; // no one has the name
        // Refused: its holder is between binding and listening, or a socket that never
        // listens has it; busy: its queue is full. Asked again a moment later.
        if (rc != 0 && error != ECONNREFUSED && error != EAGAIN)
            return NameHolder::Stranger;
        if (attempt + 1 < attempts)
            ::usleep(2000);
    }
    return NameHolder::Stranger;
}

void serveGuard(int fd, int wake) {
    // The program's signals are for its window's thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    int pause = -1;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int n = ::poll(fds, 2, pause);
        if (n < 0 && errno != EINTR)
            return;
        if (n > 0 && fds[1].revents != 0)
            return;
        pause = -1;
        for (;;) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                ::close(client);
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pause = 250; // no descriptor now: the clients wait in the queue
            else if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
                pause = 1000;
            break;
        }
    }
}

// Binds the name and listens on it, with a thread that serves it; nullptr when it cannot be had
// (*error: why, EADDRINUSE when someone has it).
Guard* listenOn(const QByteArray& name, int* error) {
    sockaddr_un addr;
    const socklen_t size = guardAddress(name, &addr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), size) == 0 &&
        ::listen(fd, SOMAXCONN) == 0) {
        auto* guard = new Guard;
        guard->fd = fd;
        if (::pipe2(guard->wake, O_CLOEXEC) == 0) {
            guard->thread = std::thread(serveGuard, fd, guard->wake[0]);
            return guard;
        }
        *error = errno;
        ::close(fd);
        delete guard;
        return nullptr;
    }
    *error = errno;
    ::close(fd);
    return nullptr;
}

// Takes the mutex's name: a guard when it was free, nullptr when someone has it (who, in
// *holder) or when the name cannot be had (*holder says NameHolder::Stranger then).
Guard* takeGuard(const QString& mutexName, NameHolder* holder, long long* pid) {
    const QByteArray name = guardName(mutexName);
    for (int attempt = 0; attempt < 5; ++attempt) {
        int error = 0;
        if (Guard* guard = listenOn(name, &error)) {
            *holder = NameHolder::None;
            return guard;
        }
        if (error != EADDRINUSE)
            break;
        *holder = askGuard(name, pid);
        if (*holder != NameHolder::None)
            return nullptr;
        // Its holder ended just now: the name is free again.
    }
    *holder = NameHolder::Stranger;
    return nullptr;
}

// Where another user's process holds the mutex's name, each copy of ours holds a name of its
// own beside it: that name, '/' and random hex digits picked anew by each copy, so that no
// one can take it first (one who reads it off the machine's list can only take it once the
// copy has ended, and a later copy picks another). Starts find these names in the machine's
// list of socket names and ask the kernel whose each is, as for the mutex's name.
constexpr int kOwnPartSize = 16;

QByteArray ownNamePrefix(const QString& mutexName) {
    return guardName(mutexName) + '/';
}

// The names beside the mutex's that the machine's list shows (each once, whoever holds it);
// false when the list cannot be read.
bool listOwnNames(const QString& mutexName, std::vector<QByteArray>* names) {
    QFile list(QStringLiteral("/proc/net/unix"));
    if (!list.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = list.readAll();
    // An abstract name is shown as '@' and its bytes, the last column of its line.
    const QByteArray shown = " @" + ownNamePrefix(mutexName);
    for (qsizetype at = all.indexOf(shown); at >= 0; at = all.indexOf(shown, at + 1)) {
        const qsizetype start = at + shown.size();
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArray part = all.mid(start, end - start);
        const bool hex =
            part.size() == kOwnPartSize && std::all_of(part.begin(), part.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            });
        const QByteArray name = shown.mid(2) + part;
        if (hex && std::find(names->begin(), names->end(), name) == names->end())
            names->push_back(name);
    }
    return true;
}

// Whether a process of ours holds a name beside the mutex's (its number in *pid); *listed is
// false when the machine's list of names cannot be read, so that no such name can be found.
bool ownNameHeld(const QString& mutexName, long long* pid, bool* listed) {
    std::vector<QByteArray> names;
    *listed = listOwnNames(mutexName, &names);
    for (const QByteArray& name : names)
        if (askGuard(name, pid, 1) == NameHolder::Ours)
            return true;
    return false;
}

// Takes a name of our own beside the mutex's; nullptr when none can be had.
Guard* takeOwnName(const QString& mutexName) {
    const QByteArray prefix = ownNamePrefix(mutexName);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QByteArray part = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                                    .rightJustified(kOwnPartSize, '0');
        int error = 0;
        if (Guard* guard = listenOn(prefix + part, &error))
            return guard;
        if (error != EADDRINUSE)
            break;
    }
    return nullptr;
}

void dropGuard(Guard* guard) {
    if (!guard)
        return;
    const char end = 0;
    (void)::write(guard->wake[1], &end, 1);
    if (guard->thread.joinable())
        guard->thread.join();
    ::close(guard->fd); // the name is free from here on
    ::close(guard->wake[0]);
    ::close(guard->wake[1]);
    delete guard;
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
    const QByteArray folder = QFile::encodeName(QFileInfo(lockPath(name)).absolutePath());
    std::lock_guard<std::mutex> g(gTableMutex);
    const bool first = gUsedFolder.isEmpty();
    gUsedFolder = folder; // the folder made anew may be another one
    if (first)
        std::atexit(platform::RemoveRuntimeDirIfUnused);
}
} // namespace

namespace {
QString gProblem; // why the last CreateMutexA could not make sure of its mutex

void tellOnce(const QString& text) {
    static QStringList told;
    std::lock_guard<std::mutex> g(gTableMutex);
    if (told.contains(text))
        return;
    told << text;
    qWarning("tallix-time: %s", qPrintable(text));
}

// Takes the lock file of the mutex: its descriptor, locked, with our number in it; -1 when
// another process holds it (*held) or when it cannot be had.
int takeLockFile(const QString& name, bool* held) {
    *held = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = openLockFile(name);
        if (fd < 0)
            return -1;
        struct flock fl = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
            if (!stillAtPath(fd, name)) {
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
            noteUsedFolder(name);
            return fd;
        }
        *held = errno == EAGAIN || errno == EACCES;
        ::close(fd);
        return -1;
    }
    return -1;
}
} // namespace

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL bInitialOwner, const QString& lpName) {
    // The name first: while a process of ours holds it, the mutex is that process's, whatever
    // became of the files (a cleaning tool may take the whole cache folder away).
    NameHolder holder = NameHolder::None;
    long long pid = 0;
    Guard* guard = takeGuard(lpName, &holder, &pid);
    // A copy of ours that found the name another user's holds one of its own beside it (asked
    // too when the name was free: that user may have let it go since).
    bool listed = false;
    if (holder == NameHolder::Ours || ownNameHeld(lpName, nullptr, &listed)) {
        dropGuard(guard);
        SetLastError(ERROR_ALREADY_EXISTS);
        return addHandle(MutexHandle{-1, false, false, nullptr, lpName});
    }
    if (holder == NameHolder::Stranger && listed)
        guard = takeOwnName(lpName);
    // Then the lock file, which every copy takes too (one that started before the name was
    // taken holds only the file).
    bool held = false;
    const int fd = takeLockFile(lpName, &held);
    if (held) {
        dropGuard(guard);
        SetLastError(ERROR_ALREADY_EXISTS);
        return addHandle(MutexHandle{-1, false, false, nullptr, lpName});
    }
    const QString folder = QFileInfo(lockPath(lpName)).absolutePath();
    if (holder == NameHolder::Stranger && (fd >= 0 || guard))
        tellOnce(guard ? QStringLiteral("another user's process holds the name that keeps this "
                                        "program to one copy on this machine: a name of this "
                                        "copy's own beside it does so now, with the lock file "
                                        "in %1")
                             .arg(folder)
                       : QStringLiteral("another user's process holds the name that keeps this "
                                        "program to one copy on this machine, and no name of its "
                                        "own can be found by other starts: only the lock file "
                                        "in %1 does so now")
                             .arg(folder));
    if (fd >= 0 || guard) {
        // A name without a file (no folder can hold it) still keeps the mutex ours.
        gProblem.clear();
        SetLastError(ERROR_SUCCESS);
        return addHandle(MutexHandle{fd, fd >= 0, bInitialOwner != 0, guard, lpName});
    }
    const QString problem = platform::RuntimeDirProblem();
    gProblem = QStringLiteral("the name that keeps it to one copy on this machine is another "
                              "user's, and its lock file cannot be made in %1")
                   .arg(problem.isEmpty() ? folder : problem);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

HANDLE OpenMutexA(DWORD, BOOL, const QString& lpName) {
    bool listed = false;
    if (askGuard(guardName(lpName), nullptr) == NameHolder::Ours ||
        ownNameHeld(lpName, nullptr, &listed)) {
        SetLastError(ERROR_SUCCESS);
        return addHandle(MutexHandle{-1, false, false, nullptr, lpName});
    }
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
    return addHandle(MutexHandle{fd, false, false, nullptr, lpName});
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
    if (h.fd >= 0)
        ::close(h.fd); // closing the description drops its lock
    dropGuard(h.guard);
    return 1;
}

namespace platform {

QString MutexProblem() {
    return gProblem;
}

long long MutexHolderProcess(const QString& name) {
    long long holder = 0;
    bool listed = false;
    if ((askGuard(guardName(name), &holder) == NameHolder::Ours ||
         ownNameHeld(name, &holder, &listed)) &&
        holder > 0)
        return holder;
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

void KeepMutexFilesInPlace() {
    struct Missing {
        HANDLE handle;
        QString name;
        bool named;
    };
    std::vector<Missing> missing;
    {
        std::lock_guard<std::mutex> g(gTableMutex);
        for (auto it = gHandles.cbegin(); it != gHandles.cend(); ++it)
            if (it->guard || it->locked)
                missing.push_back({it.key(), it->name, it->guard != nullptr});
    }
    for (const Missing& m : missing) {
        int old = -1;
        {
            std::lock_guard<std::mutex> g(gTableMutex);
            old = gHandles.value(m.handle).fd;
        }
        if (old >= 0 && stillAtPath(old, m.name))
            continue;
        // Taken away (with the folder, most often). A name of ours kept the mutex ours
        // meanwhile, so the file made anew is ours to lock. With the lock file alone, the
        // sooner it is back the better: a start meanwhile found no copy.
        bool held = false;
        const int fd = takeLockFile(m.name, &held);
        if (fd < 0) {
            if (held)
                tellOnce(QStringLiteral("another process took the lock file in %1 while it "
                                        "was gone%2")
                             .arg(QFileInfo(lockPath(m.name)).absolutePath(),
                                  m.named ? QString() : QStringLiteral(": a second copy may run")));
            continue;
        }
        std::lock_guard<std::mutex> g(gTableMutex);
        auto it = gHandles.find(m.handle);
        if (it == gHandles.end()) {
            ::close(fd);
            continue;
        }
        if (it->fd >= 0)
            ::close(it->fd);
        it->fd = fd;
        it->locked = true;
    }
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
        // The folder above goes too when it is one of the fallbacks and nothing else is in it
        // (the home's cache folders stay).
        const QString above = QFileInfo(QFile::decodeName(folder)).absolutePath();
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (::rmdir(folder.constData()) == 0 &&
            (above == SharedRuntimeBase() ||
             (runtime.startsWith('/') && above == QDir::cleanPath(QFile::decodeName(runtime)) +
                                                      QStringLiteral("/tallix-time"))))
            ::rmdir(QFile::encodeName(above).constData());
    }
    for (const int fd : taken)
        ::close(fd);
}

} // namespace platform
