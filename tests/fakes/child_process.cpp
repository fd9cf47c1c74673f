/*
 * Runs the real processes tests need: forked children that can drop to an ordinary uid and gid,
 * QProcess children that each lead a session of their own, and helper functions picked by a
 * "--helper NAME" command line. StartInOwnSession records each session leader in a process-wide
 * list and reports it to a watcher, a copy of this program running the "end-sessions-after"
 * helper. EndSession and EndAllSessions end a session's processes and report it closed, so the
 * watcher ends only sessions still open when the test program's pipe to it closes. Session members
 * are read from /proc each time, never kept.
 */
#include "child_process.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Used as both the uid and the gid, for forked children and for files given to them.
constexpr uid_t kOrdinaryUser = 65534;

// plain is matched against the plain argument of RunTestHelperFromCommandLine, which decides in
// which of its two passes the helper runs.
struct RegisteredHelper {
    TestHelper run;
    bool plain = false;
};
// A function-local static, so registrations made by static TestHelperRegistration objects find the
// map built whatever the order of static initialisation.
QMap<QString, RegisteredHelper>& helpers() {
    static QMap<QString, RegisteredHelper> h;
    return h;
}

// The sessions StartInOwnSession made, by the process id of their leader.
std::vector<pid_t>& sessions() {
    static std::vector<pid_t> s;
    return s;
}

// Holds the leader's pid on the QProcess; a process never started through StartInOwnSession has no
// such property and reads as 0.
const char* const kSessionProperty = "tallixTestSession";

// The live processes of a session (zombies, which no signal ends, left out).
std::vector<pid_t> sessionMembers(pid_t session) {
    std::vector<pid_t> members;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        // Entries of /proc that are not numbers are skipped.
        const pid_t pid = pid_t(name.toInt(&number));
        if (!number)
            continue;
        QFile stat(proc.filePath(name) + QStringLiteral("/stat"));
        // A process that ended between listing and opening is skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid pgrp session ...": the name may hold spaces and brackets.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields[3].toInt() == session && fields[0] != "Z" &&
            fields[0] != "X")
            members.push_back(pid);
    }
    return members;
}

// Ends the session: SIGTERM to each of its processes, SIGKILL to what is left after ms. Gives
// how many processes it had.
int endSessionMembers(pid_t session, int ms) {
    // The count is taken before any signal, so it is how many there were, not how many a signal
    // ended.
    const std::vector<pid_t> found = sessionMembers(session);
    if (found.empty())
        return 0;
    for (const int sig : {SIGTERM, SIGKILL}) {
        ::kill(-session, sig);
        for (const pid_t pid : sessionMembers(session))
            ::kill(pid, sig);
        QElapsedTimer waited;
        waited.start();
        while (!sessionMembers(session).empty() && waited.elapsed() < (sig == SIGTERM ? ms : 5000))
            QThread::msleep(20);
        if (sessionMembers(session).empty())
            break;
    }
    return int(found.size());
}

pid_t sessionOf(const QProcess& process) {
    return pid_t(process.property(kSessionProperty).toLongLong());
}

// "end-sessions-after": reads "+PID" (a session started) and "-PID" (ended) lines until its
// input closes, which is when the test program ends, however it ends (a crash included); then
// ends the sessions still open.
int watchSessions(const QStringList&) {
    // Its output is the test program's, whose reader may be gone by now.
    std::signal(SIGPIPE, SIG_IGN);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    std::vector<pid_t> open;
    // readLine gives an empty array only at the end of input, since a blank line still holds its
    // '\n'; so the loop lasts until the write end closes.
    for (QByteArray line; !(line = in.readLine()).isEmpty();) {
        const pid_t pid = pid_t(line.mid(1).trimmed().toInt());
        if (line.startsWith('+'))
            open.push_back(pid);
        else
            open.erase(std::remove(open.begin(), open.end(), pid), open.end());
    }
    for (const pid_t session : open)
        endSessionMembers(session, 2000);
    return 0;
}
// Plain: it outlives the test program, whose home and runtime folder are gone by then.
const TestHelperRegistration kSessionWatch(QStringLiteral("end-sessions-after"), watchSessions,
                                           true);

// Tells the watcher of this test program about a session; starts the watcher, in a session of
// its own, at the first one.
void tellWatcher(char what, pid_t session) {
    static QProcess* watcher = nullptr; // never deleted: it must outlive the test program
    if (!watcher) {
        watcher = new QProcess;
        // Leading a new session and group, the watcher is not reached by a signal to the test
        // program's group.
        watcher->setChildProcessModifier([] { ::setsid(); });
        // Its output goes to the test program's own, hence SIGPIPE being ignored in watchSessions.
        watcher->setProcessChannelMode(QProcess::ForwardedChannels);
        watcher->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--helper"), QStringLiteral("end-sessions-after")});
        watcher->waitForStarted(30000);
    }
    // When the watcher failed to start, messages are dropped and only EndSession and
    // EndAllSessions end sessions.
    if (watcher->state() == QProcess::Running) {
        watcher->write(what + QByteArray::number(session) + '\n');
        watcher->waitForBytesWritten(5000);
    }
}
} // namespace

void StartInOwnSession(QProcess& process) {
    // setsid runs in the child before exec, so the pid seen at started is both the session id and
    // the group id that kill(-session) reaches. The lambda keeps a reference: process must outlive
    // its start.
    process.setChildProcessModifier([] { ::setsid(); });
    QObject::connect(&process, &QProcess::started, &process, [&process] {
        const pid_t leader = pid_t(process.processId());
        process.setProperty(kSessionProperty, qint64(leader));
        sessions().push_back(leader);
        tellWatcher('+', leader);
    });
}

// The leader is dropped from the list and reported closed after its processes are gone, so neither
// this program nor the watcher signals that session id again.
void EndSession(QProcess& process, int ms) {
    const pid_t session = sessionOf(process);
    if (session <= 0)
        return;
    endSessionMembers(session, ms);
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(3000);
    auto& all = sessions();
    all.erase(std::remove(all.begin(), all.end(), session), all.end());
    tellWatcher('-', session);
}

int EndAllSessions(int ms) {
    int left = 0;
    // Every recorded session is reported closed, also one with no process left.
    for (const pid_t session : sessions()) {
        left += endSessionMembers(session, ms);
        tellWatcher('-', session);
    }
    sessions().clear();
    return left;
}

::testing::AssertionResult ToolInstalled(const QString& program, const char* package) {
    if (!QStandardPaths::findExecutable(program).isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << program.toStdString() << " is not installed: this test needs the Debian package "
           << package << " (make test installs it; or apt-get install " << package << ")";
}

// Returns -2 when fork fails. The child leads a group of its own; as root with ordinaryUser it
// drops supplementary groups, then the gid, then the uid, since after setuid it can no longer
// change its gid; any failure exits 120. A child killed by a signal gives 128 plus the signal, so
// 137 for SIGKILL; on exit the rest of its group is killed too.
int RunInChild(const std::function<int()>& fn, int timeoutMs, bool ordinaryUser) {
    const pid_t child = ::fork();
    if (child < 0)
        return -2;
    if (child == 0) {
        // A group of its own: what it starts is ended with it.
        ::setpgid(0, 0);
        if (ordinaryUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 ||
             ::setuid(kOrdinaryUser) != 0))
            ::_exit(120);
        ::_exit(fn());
    }
    // Polls every 10 ms: timeoutMs 100 gives eleven polls.
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            ::kill(-child, SIGKILL);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        QThread::msleep(10);
    }
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

void GiveToOrdinaryUser(const QString& path) {
    if (::geteuid() != 0)
        return;
    // Only root can change owners; when the folder itself fails nothing under it is tried. lchown
    // changes links themselves, not their targets.
    if (::lchown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryUser) != 0)
        return;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        (void)::lchown(QFile::encodeName(it.next()).constData(), kOrdinaryUser, kOrdinaryUser);
}

void EndGently(QProcess& program, int ms) {
    if (program.state() != QProcess::NotRunning) {
        // SIGTERM first; SIGKILL only when it has not ended within ms.
        program.terminate();
        if (!program.waitForFinished(ms)) {
            program.kill();
            program.waitForFinished(3000);
        }
    }
    // Does nothing for a program not started in its own session.
    EndSession(program, 1000);
}

QString ProgramRuntimeFolder(const QString& home) {
    // An empty home falls back to the HOME variable.
    return (home.isEmpty() ? qEnvironmentVariable("HOME") : home) +
           QStringLiteral("/.cache/tallix-time/run/") + platform::MachineFolderName();
}

void RemoveShortSocketFolders(const QString& home) {
    const QDir windows(ProgramRuntimeFolder(home) + QStringLiteral("/windows"));
    for (const QString& name : windows.entryList({QStringLiteral("*.list")}, QDir::Files)) {
        QFile list(windows.filePath(name));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        // Only the first 64 KiB of a list is read. A line "@socket\t/tmp/tallix-ab/s" names socket
        // s, removed before its folder /tmp/tallix-ab; the 8 characters of "@socket\t" are cut
        // off.
        for (const QByteArray& line : list.read(64 * 1024).split('\n')) {
            const QString socket = QFile::decodeName(line.mid(8));
            const QFileInfo folder(QFileInfo(socket).absolutePath());
            if (!line.startsWith("@socket\t") || folder.absolutePath() != QStringLiteral("/tmp") ||
                !folder.fileName().startsWith(QStringLiteral("tallix-")))
                continue;
            QFile::remove(socket);
            // rmdir removes the folder only when it is empty.
            QDir().rmdir(folder.absoluteFilePath());
        }
    }
}

void RegisterTestHelper(const QString& name, TestHelper helper, bool plain) {
    // A later registration under the same name replaces the earlier one.
    helpers().insert(name, {std::move(helper), plain});
}

// Returns false, leaving exitCode untouched, for a command line that is not a helper's or names
// one of the other kind, so the caller can try its other pass; an unknown name gives 127 in either
// pass.
bool RunTestHelperFromCommandLine(int argc, char** argv, int* exitCode, bool plain) {
    if (argc < 3 || QByteArray(argv[1]) != "--helper")
        return false;
    const auto it = helpers().constFind(QString::fromLocal8Bit(argv[2]));
    if (it == helpers().constEnd()) {
        *exitCode = 127;
        return true;
    }
    if (it->plain != plain)
        return false;
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    *exitCode = it->run(args);
    return true;
}
