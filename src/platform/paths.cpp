#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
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

// A real folder (no link) of this user that no one else may enter.
bool isPrivateFolderOfOurs(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

// Makes the folder (never through a link) or takes the one there when it is ours, made
// private; "" when what is there is not a folder of ours.
QString privateSubfolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    ::mkdir(p.constData(), 0700);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 0777) != 0700 && ::chmod(p.constData(), 0700) != 0)
        return {};
    return path;
}
} // namespace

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

QString RuntimeDir() {
    // One place per user whatever the session's variables say or who made what in /tmp, so
    // that every start finds the running copy: a folder in the user's own home, where no one
    // else can make or take it.
    const QString cache = HomeFolder() + QStringLiteral("/.cache");
    const QString home = cache + QStringLiteral("/tallix-time/run");
    QDir().mkpath(cache + QStringLiteral("/tallix-time"));
    if (!privateSubfolder(home).isEmpty())
        return home;
    // A home that cannot hold it (read-only, another user's): the session's runtime folder
    // when it is the user's own and private, else a private folder of ours in /tmp.
    const QString base = envDir("XDG_RUNTIME_DIR");
    if (!base.isEmpty() && isPrivateFolderOfOurs(base)) {
        const QString dir = privateSubfolder(base + QStringLiteral("/tallix-time"));
        if (!dir.isEmpty())
            return dir;
    }
    // Created private and never followed through a link.
    const QString shared = gSharedBase + QStringLiteral("/tallix-time-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(shared).constData(), 0700);
    return isPrivateFolderOfOurs(shared) ? shared : home;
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
