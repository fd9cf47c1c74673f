#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {
QString gSharedBase = QStringLiteral("/tmp");

QString envDir(const char* name) {
    const QByteArray v = qgetenv(name);
    if (v.isEmpty() || v.at(0) != '/')
        return {};
    return QString::fromLocal8Bit(v);
}

// Why the folder at the path is no private folder of this user (a link, another user's...);
// "" when it is one.
QString notPrivateFolderOfOurs(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("it belongs to another user");
    if ((st.st_mode & 0077) != 0)
        return QStringLiteral("other users may enter it");
    return {};
}

// Makes the folder (never through a link) or takes the one there when it is ours, made
// private and writable; "" when what is there is not a folder of ours that we can write in
// (a read-only home), and then why in *why.
QString privateSubfolder(const QString& path, QString* why = nullptr) {
    const QByteArray p = QFile::encodeName(path);
    const int made = ::mkdir(p.constData(), 0700) == 0 ? 0 : errno;
    const auto refused = [&](const QString& reason) {
        if (why)
            *why = reason;
        return QString();
    };
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return refused(QString::fromLocal8Bit(std::strerror(made ? made : errno)));
    if (S_ISLNK(st.st_mode))
        return refused(QStringLiteral("it is a link"));
    if (!S_ISDIR(st.st_mode))
        return refused(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::getuid())
        return refused(QStringLiteral("it belongs to another user"));
    if ((st.st_mode & 0777) != 0700 && ::chmod(p.constData(), 0700) != 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    if (::access(p.constData(), W_OK | X_OK) != 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    return path;
}

QByteArray firstLineOf(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readLine(256).trimmed() : QByteArray();
}

// Says a refusal on standard error once per process: a folder refused is named, not passed
// over in silence.
void tellOnce(const QString& text) {
    static std::mutex guard;
    static QStringList told;
    std::lock_guard<std::mutex> g(guard);
    if (told.contains(text))
        return;
    told << text;
    qWarning("tallix-time: %s", qPrintable(text));
}

struct Resolved {
    QString dir;
    QString problem; // why no folder could be had: every one refused, and why
};

Resolved resolveRuntimeDir() {
    // One place per user and machine whatever the session's variables say or who made what in
    // /tmp, so that every start finds the running copy: a folder in the user's own home, where
    // no one else can make or take it, with a folder of its own for each machine that shares
    // the home (the files name process numbers and sockets that only mean something there).
    const QString machine = QStringLiteral("/") + MachineFolderName();
    const QString cache = HomeFolder() + QStringLiteral("/.cache");
    const QString run = cache + QStringLiteral("/tallix-time/run");
    QDir().mkpath(cache + QStringLiteral("/tallix-time"));
    QString why;
    if (!privateSubfolder(run, &why).isEmpty() && !privateSubfolder(run + machine, &why).isEmpty())
        return {run + machine, {}};
    // Said by the first folder of the way that could not be made (a read-only home, a file).
    for (const QString& above : {cache, cache + QStringLiteral("/tallix-time")}) {
        struct stat st {};
        if (::mkdir(QFile::encodeName(above).constData(), 0700) != 0 && errno != EEXIST) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (::stat(QFile::encodeName(above).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            why = QStringLiteral("%1 is not a folder").arg(above);
            break;
        }
    }
    QStringList refused{QStringLiteral("%1 cannot be used (%2)").arg(run, why)};
    // A home that cannot hold it (read-only, another user's, a file in the way): one fixed
    // place of ours on this machine, created private and never followed through a link.
    const QString shared = SharedRuntimeBase();
    ::mkdir(QFile::encodeName(shared).constData(), 0700);
    why = notPrivateFolderOfOurs(shared);
    if (why.isEmpty() && !privateSubfolder(shared + machine, &why).isEmpty())
        return {shared + machine, {}};
    refused << QStringLiteral("%1 is not used: %2").arg(shared, why);
    // Only when another user took that place: the session's runtime folder, when private.
    const QString base = envDir("XDG_RUNTIME_DIR");
    if (!base.isEmpty()) {
        why = notPrivateFolderOfOurs(base);
        QString dir;
        if (why.isEmpty())
            dir = privateSubfolder(base + QStringLiteral("/tallix-time"), &why);
        if (!dir.isEmpty() && !privateSubfolder(dir + machine, &why).isEmpty()) {
            tellOnce(refused.last());
            return {dir + machine, {}};
        }
        refused << QStringLiteral("%1 is not used: %2").arg(base, why);
    }
    return {run + machine, refused.join(QStringLiteral("; "))};
}
} // namespace

QByteArray MachineIdentity() {
    // Read once: neither the machine, its boot nor our process-number space changes while we
    // run.
    static const QByteArray identity = [] {
        QByteArray machine = firstLineOf("/etc/machine-id");
        if (machine.isEmpty())
            machine = firstLineOf("/var/lib/dbus/machine-id");
        if (machine.isEmpty()) {
            char host[256] = {};
            ::gethostname(host, sizeof host - 1);
            machine = host;
        }
        // Machines cloned from one image share their machine id, and each runs in its first
        // process-number space, whose number is the same everywhere: the kernel's id of its
        // boot tells them apart.
        const QByteArray boot = firstLineOf("/proc/sys/kernel/random/boot_id");
        // Containers of one machine have their own process numbers: the files name processes.
        char ns[64] = {};
        (void)::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
        return machine + '\n' + boot + '\n' + QByteArray(ns);
    }();
    return identity;
}

QString MachineFolderName() {
    static const QString name = [] {
        // The machine's id itself is not to be shown: a hash keyed by it names the folder.
        const QByteArray identity = MachineIdentity();
        const QByteArray machine = identity.left(identity.indexOf('\n'));
        return QString::fromLatin1(
            QMessageAuthenticationCode::hash(QByteArray("tallix-time run folder\n") +
                                                 identity.mid(machine.size() + 1),
                                             machine, QCryptographicHash::Sha256)
                .toHex()
                .left(16));
    }();
    return name;
}

QString ConfigHome() {
    QString base = envDir("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base;
}

QString ConfigDir() {
    const QString dir = ConfigHome() + QStringLiteral("/tallix-time");
    QDir().mkpath(dir);
    return dir;
}

QString HomeFolder() {
    const QString home = envDir("HOME");
    if (!home.isEmpty())
        return home;
    const struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? QFile::decodeName(pw->pw_dir)
                                                    : QDir::homePath();
}

QString SharedRuntimeBase() {
    return gSharedBase + QStringLiteral("/tallix-time-%1").arg(::getuid());
}

QString RuntimeDir() {
    return resolveRuntimeDir().dir;
}

QString RuntimeDirProblem() {
    return resolveRuntimeDir().problem;
}

namespace {
char* gQtRuntimeFolder = nullptr; // kept as a plain C string for the exit handler
} // namespace

void NoteQtRuntimeFolder() {
    if (gQtRuntimeFolder || !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const struct passwd* pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_name)
        return;
    const QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") +
                                                QFile::decodeName(pw->pw_name));
    struct stat st {};
    if (::lstat(folder.constData(), &st) == 0)
        return; // someone's already: not ours to remove
    gQtRuntimeFolder = ::strdup(folder.constData());
    std::atexit(RemoveQtRuntimeFolderIfMade);
}

void RemoveQtRuntimeFolderIfMade() {
    struct stat st {};
    // Only a real, empty folder of ours (rmdir leaves one with anything in it).
    if (gQtRuntimeFolder && ::lstat(gQtRuntimeFolder, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid())
        ::rmdir(gQtRuntimeFolder);
}

namespace {
char* gPulseLink = nullptr;   // the client's link to its runtime folder
char* gPulseBefore = nullptr; // the folder it named at the start, "" for none that was there

// The link's target, "" when there is no link.
std::string linkTarget(const char* link) {
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// The machine's id as the sound server's client reads it: the id files, else the host name.
QByteArray pulseMachineId() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(file));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray id = f.readLine().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    char host[256] = {};
    return ::gethostname(host, sizeof host - 1) == 0 ? QByteArray(host) : QByteArray();
}
} // namespace

void NoteSoundServerRuntimeFolder() {
    if (gPulseLink || !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") ||
        !qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH"))
        return;
    QString config = qEnvironmentVariable("PULSE_CONFIG_PATH");
    if (config.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        config = (xdg.isEmpty() ? HomeFolder() + QStringLiteral("/.config") : xdg) +
                 QStringLiteral("/pulse");
    }
    const QByteArray id = pulseMachineId();
    if (id.isEmpty())
        return;
    const QByteArray link = QFile::encodeName(config) + '/' + id + "-runtime";
    std::string before = linkTarget(link.constData());
    struct stat st {};
    if (!before.empty() && (::lstat(before.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        before.clear(); // a link left dangling: the client makes a new folder
    gPulseLink = ::strdup(link.constData());
    gPulseBefore = ::strdup(before.c_str());
    std::atexit(RemoveSoundServerRuntimeFolderIfMade);
}

void RemoveSoundServerRuntimeFolderIfMade() {
    if (!gPulseLink || !gPulseBefore)
        return;
    const std::string target = linkTarget(gPulseLink);
    if (target.empty() || target == gPulseBefore)
        return; // none, or the one that was there before: not ours
    const std::size_t slash = target.rfind('/');
    struct stat st {};
    // Only the client's own kind of folder, ours, and empty (rmdir leaves one with anything
    // in it, such as a server's socket).
    if (slash == std::string::npos || target.compare(slash + 1, 6, "pulse-") != 0 ||
        ::lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        ::rmdir(target.c_str()) != 0)
        return;
    if (linkTarget(gPulseLink) == target)
        ::unlink(gPulseLink);
}

QString MakeShortPrivateFolder() {
    QByteArray templ = QFile::encodeName(gSharedBase + QStringLiteral("/tallix-XXXXXX"));
    if (!::mkdtemp(templ.data())) // made with mode 0700
        return {};
    return QFile::decodeName(templ);
}

QString SharedFolderBase() {
    return gSharedBase;
}

void SetSharedFolderBase(const QString& base) {
    gSharedBase = base.isEmpty() ? QStringLiteral("/tmp") : base;
}

} // namespace platform
