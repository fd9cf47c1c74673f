#include "registry_autostart.h"

#include "filesync.h"
#include "registry_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace platform {

// ---- Exec= quoting of desktop entries ---------------------------------------------------------

QString QuoteExecArgument(const QString& path) {
    // Inside double quotes, ", `, $ and \ take a backslash; the string escape of the desktop
    // entry then doubles every backslash, and a literal % is written %%.
    QString quoted;
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QString UnquoteExecArgument(const QString& exec) {
    QString s = exec.trimmed();
    s.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // Undo the string escape first (\\ -> \), then the quoting rule.
    QString unescaped;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'\\') {
            unescaped += u'\\';
            ++i;
        } else {
            unescaped += s[i];
        }
    }
    if (unescaped.size() < 2 || !unescaped.startsWith(u'"'))
        return unescaped.section(u' ', 0, 0);
    QString out;
    for (int i = 1; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == u'\\' && i + 1 < unescaped.size()) {
            out += unescaped[++i];
        } else if (c == u'"') {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

const QString kRunKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// "TallixTime" -> "tallix-time": the autostart file of a Run value.
QString autostartFileName(const QString& valueName) {
    QString out;
    for (int i = 0; i < valueName.size(); ++i) {
        const QChar c = valueName[i];
        if (c.isUpper() && i > 0 && valueName[i - 1].isLower())
            out += u'-';
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            out += c.toLower();
        else
            out += u'-';
    }
    return out + QStringLiteral(".desktop");
}

} // namespace

bool IsRunKey(const QString& key) {
    return key.compare(kRunKey, Qt::CaseInsensitive) == 0;
}

LONG QueryAutostartEntry(const QString& folder, const QString& name, DWORD* type,
                         QByteArray* data) {
    // Only a regular file is an entry: a named pipe in its place is never waited on. An
    // entry is a few lines; no more than a settings file is read of it.
    QString why;
    QFile f;
    if (!OpenRegularFile(&f, folder + u'/' + autostartFileName(name), &why)) {
        if (!why.isEmpty())
            qWarning("tallix-time: the autostart entry is left alone: %s", qPrintable(why));
        return ERROR_FILE_NOT_FOUND;
    }
    const QStringList lines = QString::fromUtf8(f.read(kMaxRegistryFileSize)).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            *type = REG_SZ;
            *data = UnquoteExecArgument(line.mid(5)).toUtf8() + '\0';
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG SetAutostartEntry(const QString& folder, const QString& name, DWORD type,
                       const QByteArray& data) {
    if (type != REG_SZ || !QDir().mkpath(folder))
        return ERROR_ACCESS_DENIED;
    QByteArray path = data;
    while (path.endsWith('\0'))
        path.chop(1);
    // The entry's name is the value's name with its words spaced: "TallixTime" shows as
    // "Tallix Time" in the desktop's list of start-up programs.
    QString title;
    for (int i = 0; i < name.size(); ++i) {
        if (name[i].isUpper() && i > 0 && name[i - 1].isLower())
            title += u' ';
        title += name[i];
    }
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n"
                                         "Exec=%2\nTerminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(title, QuoteExecArgument(QString::fromUtf8(path)));
    return AtomicWrite(folder + u'/' + autostartFileName(name), entry.toUtf8()) ? ERROR_SUCCESS
                                                                                : ERROR_CANTWRITE;
}

LONG DeleteAutostartEntry(const QString& folder, const QString& name) {
    const QString path = folder + u'/' + autostartFileName(name);
    if (!QFileInfo::exists(path))
        return ERROR_FILE_NOT_FOUND;
    return QFile::remove(path) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

} // namespace platform
