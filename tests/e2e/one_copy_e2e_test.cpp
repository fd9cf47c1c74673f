// One copy per user on each machine, as users start it: a second start finds the running copy
// whatever the session's XDG_RUNTIME_DIR says, whoever made folders in /tmp, wherever the
// home can hold the program's folder and whatever a cleaning tool removed under the running
// copy; a start on another machine that shares the home (one cloned from the same image too)
// runs its own copy and leaves the first machine's files alone; a folder refused is named; a
// second start that cannot hand over says so instead of waiting in silence; and nothing of the
// program stays in /tmp or in the session's runtime folder.
//
// Each copy runs in a mount namespace of its own whose /tmp is a folder of the test's (the same
// for every copy of a machine), so the test sees all that the program makes there and never
// meets the machine's /tmp. A second machine is a namespace with its own host name, /tmp, and
// machine id, boot id or process numbers. An ordinary user gets the namespaces in a user
// namespace of its own where it is root.
#include "fakes/child_process.h"
#include "fakes/wait_for.h"
#include "platform/paths.h"
#include "running_copies.h"
#include "seeded_folders.h"
#include "signal_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// How long a step may take on a busy machine; the tests go on as soon as it is done.
constexpr int kStep = 60000;
// A second start that cannot hand over says so within a minute; this is only how long the
// test waits for it.
constexpr int kSaysSoWithin = 150000;

// The shell line a copy starts with in its namespaces: the test's folder over /tmp (and the
// build tree back where it was, when it lies under /tmp), then what the case asks, then the
// program in place of the shell. $0 is the folder for /tmp, $1 the program.
QString namespaceScript(const QString& more) {
    QString script = QStringLiteral("set -e; ");
    const QString build = QStringLiteral(TALLIX_BUILD_DIR);
    if (build.startsWith(QStringLiteral("/tmp/")))
        script += QStringLiteral("mount --bind '%1' \"$0%2\"; mount --rbind \"$0\" /tmp; ")
                      .arg(build, build.mid(4));
    else
        script += QStringLiteral("mount --bind \"$0\" /tmp; ");
    return script + (more.isEmpty() ? QStringLiteral(":") : more) + QStringLiteral("; exec \"$1\"");
}

// The program's kernel names (abstract socket names) that the process listens on, as the
// machine's list of socket names shows them, without the leading '@'.
QList<QByteArray> programNamesOf(qint64 pid) {
    QList<QByteArray> inodes;
    const QByteArray fds = QByteArray("/proc/") + QByteArray::number(pid) + "/fd";
    for (const QString& fd : QDir(QString::fromLatin1(fds)).entryList(QDir::System)) {
        char target[64] = {};
        const QByteArray link = fds + '/' + QFile::encodeName(fd);
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 &&
            std::strncmp(target, "socket:[", 8) == 0)
            inodes << QByteArray(target + 8).chopped(1);
    }
    QList<QByteArray> names;
    QFile list(QStringLiteral("/proc/net/unix"));
    if (!list.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 8 && inodes.contains(fields[6]) &&
            fields[7].startsWith("@tallix-time/") && !names.contains(fields[7].mid(1)))
            names << fields[7].mid(1);
    }
    return names;
}

// A process that holds a kernel name and never takes a connection on it, ended with the test:
// another user's that listens on it, or one of this user's that only binds it.
class NameHolder {
public:
    NameHolder(const QByteArray& name, bool anotherUser) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path + 1, name.constData(), size_t(name.size()));
            const socklen_t size =
                socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool held = (!anotherUser || (::setgroups(0, nullptr) == 0 &&
                                                ::setresgid(65534, 65534, 65534) == 0 &&
                                                ::setresuid(65534, 65534, 65534) == 0)) &&
                              ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), size) == 0 &&
                              (!anotherUser || ::listen(fd, SOMAXCONN) == 0);
            (void)::write(ready[1], held ? "1" : "0", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        pollfd p{ready[0], POLLIN, 0};
        char answer = '0';
        if (pid > 0 && ::poll(&p, 1, kStep) == 1 && ::read(ready[0], &answer, 1) == 1)
            holds = answer == '1';
        ::close(ready[0]);
    }
    ~NameHolder() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    NameHolder(const NameHolder&) = delete;
    NameHolder& operator=(const NameHolder&) = delete;

    bool holds = false;

private:
    pid_t pid = -1;
};

class OneCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ToolInstalled(QStringLiteral("unshare"), "util-linux"));
        // Not under /tmp: the copies' /tmp is another folder.
        ASSERT_TRUE(root.isValid());
        ::chmod(QFile::encodeName(root.path()).constData(), 0755);
        ASSERT_TRUE(SeedFolders(root.path(), {{QStringLiteral("ActivateDDEServer"), "1"}}));
        for (const QString& dir : {home(), tmp(), otherRun()})
            ASSERT_TRUE(QDir().mkpath(dir));
        for (const QString& dir : {tmp(), otherRun()})
            ::chmod(QFile::encodeName(dir).constData(), dir == tmp() ? 01777 : 0700);
        // The namespaces the copies run in, as this user can have them.
        makeBuildTreePlace(tmp());
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
                    namespaceOptions(true) << QStringLiteral("--") << QStringLiteral("mount")
                                           << QStringLiteral("--bind") << tmp() << tmp());
        if (!probe.waitForFinished(kStep) || probe.exitCode() != 0)
            GTEST_SKIP() << "no namespaces of its own for this user: "
                         << probe.readAllStandardError().trimmed().constData()
                         << " (root, or user namespaces allowed to ordinary users, is needed)";
    }
    void TearDown() override {
        for (auto& p : started)
            EndGently(*p);
    }

    // Root makes its namespaces; an ordinary user makes them in a user namespace where it is
    // root (an ordinary user cannot mount in its own). A machine has its own host name and
    // process numbers too.
    static QStringList namespaceOptions(bool machine, bool ownPids = true) {
        QStringList args{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                         QStringLiteral("private")};
        if (machine)
            args << QStringLiteral("--uts");
        if (machine && ownPids)
            args << QStringLiteral("--pid") << QStringLiteral("--fork");
        if (::geteuid() != 0)
            args.prepend(QStringLiteral("--map-root-user"));
        return args;
    }

    // Where the build tree goes back in, in a folder that becomes /tmp, when it lies under /tmp.
    static void makeBuildTreePlace(const QString& folder) {
        const QString build = QStringLiteral(TALLIX_BUILD_DIR);
        if (build.startsWith(QStringLiteral("/tmp/")))
            QDir().mkpath(folder + build.mid(4));
    }

    QString home() const {
        return deepHome ? root.filePath(QStringLiteral("home/") + QString(60, u'h'))
                        : root.filePath(QStringLiteral("home"));
    }
    QString tmp() const { return root.filePath(QStringLiteral("tmp")); }
    QString run() const { return root.filePath(QStringLiteral("run")); }
    QString otherRun() const { return root.filePath(QStringLiteral("run2")); }
    // The copies are root in their namespaces.
    QString squatted() const { return tmp() + QStringLiteral("/tallix-time-0"); }

    // Every folder where a copy on this machine might keep its lock and window lists, as the
    // copies' /tmp is seen from here.
    QStringList instanceFolders() const {
        const QString machine = QStringLiteral("/") + platform::MachineFolderName();
        return {ProgramRuntimeFolder(home()), run() + QStringLiteral("/tallix-time") + machine,
                otherRun() + QStringLiteral("/tallix-time") + machine, squatted() + machine};
    }
    QByteArray mainWindowState(qint64 pid) const {
        for (const QString& folder : instanceFolders())
            if (const QByteArray state =
                    MainWindowStateIn(folder + QStringLiteral("/windows"), pid);
                !state.isEmpty())
                return state;
        return {};
    }
    qint64 mutexHolder() const {
        for (const QString& folder : instanceFolders())
            if (const qint64 pid = MutexHolderIn(folder))
                return pid;
        return 0;
    }
    // Whether the copy has its main window on the screen (a hidden one is still being made).
    bool mainWindowShown(qint64 pid) const {
        const QByteArray state = mainWindowState(pid);
        return !state.isEmpty() && state != "hidden";
    }

    // Starts a copy with XDG_RUNTIME_DIR as given (unset when null), its log and output in one
    // channel, in a session of its own; in its namespace, the shell line `more` runs before it.
    // With a machine, the copy runs in the namespaces of a machine of its own, whose /tmp is
    // machineTmp; or in those of the process `enter` (the shell line is not run then).
    QProcess* start(const QString& runtimeDir, const QString& more = QString(),
                    const QString& machineTmp = QString(), qint64 enter = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TALLIX_ALSA_DEVICE"), QStringLiteral("null"));
        env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        if (runtimeDir.isNull())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        const QString ownTmp = machineTmp.isEmpty() ? tmp() : machineTmp;
        if (enter <= 0)
            makeBuildTreePlace(ownTmp);
        started.push_back(std::make_unique<QProcess>());
        QProcess* p = started.back().get();
        output.erase(p);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        StartInOwnSession(*p);
        if (enter > 0) {
            // Into the namespaces of a process already there: another start on its machine.
            QStringList args{QStringLiteral("--target"), QString::number(enter)};
            if (::geteuid() != 0) // its user, root there already (no groups may be set there)
                args << QStringLiteral("--user") << QStringLiteral("--preserve-credentials");
            args << QStringLiteral("--mount") << QStringLiteral("--uts");
            if (machinesHaveOwnPids)
                args << QStringLiteral("--pid");
            args << QStringLiteral("--") << QStringLiteral(TALLIX_EXE);
            p->start(QStringLiteral("nsenter"), args);
        } else
            p->start(QStringLiteral("unshare"),
                     namespaceOptions(!machineTmp.isEmpty(), machinesHaveOwnPids)
                         << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
                         << namespaceScript(more) << ownTmp << QStringLiteral(TALLIX_EXE));
        EXPECT_TRUE(p->waitForStarted(kStep));
        return p;
    }

    // What the copies left in their /tmp (the test's own /tmp unless another is named). The
    // sound server's client folder (pulse-XXXXXX, which its library makes for every client of
    // the user without XDG_RUNTIME_DIR, links from ~/.config/pulse and keeps for them all) is
    // the sound server's, not the program's; the folders the build tree goes back in are the
    // test's.
    QStringList leftInTmp(QString folder = QString()) const {
        if (folder.isEmpty())
            folder = tmp();
        const QString build = QString(QStringLiteral(TALLIX_BUILD_DIR)).mid(4);
        QStringList left;
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next().mid(folder.size());
            const bool buildTree =
                QString(QStringLiteral(TALLIX_BUILD_DIR)).startsWith(QStringLiteral("/tmp/")) &&
                (build.startsWith(path + u'/') || build == path || path.startsWith(build + u'/'));
            if (!path.startsWith(QStringLiteral("/pulse-")) && !buildTree)
                left << path;
        }
        return left;
    }

    // Where a path a copy names (a socket in its list) is seen from here: its /tmp is a folder
    // of the test's, with the build tree back in its place.
    static QString seenFromHere(const QString& path, const QString& copysTmp) {
        const QString build = QStringLiteral(TALLIX_BUILD_DIR);
        if (path.startsWith(QStringLiteral("/tmp/")) && !path.startsWith(build + u'/'))
            return copysTmp + path.mid(4);
        return path;
    }

    // All a copy has said on its output so far.
    QByteArray said(QProcess* p) {
        QByteArray& all = output[p];
        all += p->readAll();
        return all;
    }

    QTemporaryDir root{QStringLiteral(TALLIX_BUILD_DIR "/one-copy-XXXXXX")};
    std::vector<std::unique_ptr<QProcess>> started;
    std::map<QProcess*, QByteArray> output; // a new process may take a gone one's address
    // Machines are made with their own process numbers (else in the first process-number space,
    // as every machine runs).
    bool machinesHaveOwnPids = true;
    // A home so deep that a copy's socket goes into a short folder in /tmp.
    bool deepHome = false;
};

// A second start with the environment changed since the first, or the shared folder of /tmp
// squatted by another user for the first start and gone by the second, or a home that cannot
// hold the program's folder: it hands over to the running copy and ends; and once the copy has
// ended, nothing of it is left in /tmp.
TEST_F(OneCopy, ASecondStartFindsTheRunningCopyWhateverTheEnvironment) {
    enum class Cache { Usable, AFile, ReadOnly, HomeReadOnly };
    struct Case {
        const char* what;
        QString first, second; // XDG_RUNTIME_DIR of each start; null: unset
        bool squat;            // another user's folder where the shared one goes, for the first
        Cache cache = Cache::Usable;
    };
    const QString unset;
    const Case cases[] = {
        {"unset, then set", unset, run(), false},
        {"set, then unset", run(), unset, false},
        {"set, then set to another folder", run(), otherRun(), false},
        {"unset both times, /tmp squatted for the first", unset, unset, true},
        {"set both times, /tmp squatted for the first", run(), run(), true},
        {"~/.cache a file; set, then unset", run(), unset, false, Cache::AFile},
        {"~/.cache a file; unset, then set", unset, run(), false, Cache::AFile},
        {"~/.cache read-only; set, then unset", run(), unset, false, Cache::ReadOnly},
        {"~/.cache read-only; unset, then set", unset, run(), false, Cache::ReadOnly},
        {"the home read-only; set, then unset", run(), unset, false, Cache::HomeReadOnly},
        {"the home read-only; unset, then set", unset, run(), false, Cache::HomeReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cache = home() + QStringLiteral("/.cache");
        QDir(cache).removeRecursively();
        QFile::remove(cache);
        QString more;
        switch (c.cache) {
        case Cache::Usable:
            break;
        case Cache::AFile: {
            QFile file(cache);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            break;
        }
        case Cache::ReadOnly:
            ASSERT_TRUE(QDir().mkpath(cache));
            more = QStringLiteral("mount --bind \"$HOME/.cache\" \"$HOME/.cache\"; "
                                  "mount -o remount,bind,ro \"$HOME/.cache\"");
            break;
        case Cache::HomeReadOnly:
            more = QStringLiteral("mount --bind \"$HOME\" \"$HOME\"; "
                                  "mount -o remount,bind,ro \"$HOME\"");
            break;
        }
        if (c.squat) {
            ASSERT_TRUE(QDir().mkdir(squatted()));
            ::chmod(QFile::encodeName(squatted()).constData(), 0700);
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(QFile::encodeName(squatted()).constData(), 65534, 65534), 0);
            }
        }
        QProcess* first = start(c.first, more);
        ASSERT_TRUE(WaitFor([&] { return !mainWindowState(first->processId()).isEmpty(); }, kStep))
            << first->readAll().constData();
        if (c.squat) {
            ASSERT_TRUE(QDir(squatted()).removeRecursively());
        }

        QProcess* second = start(c.second, more);
        const qint64 secondPid = second->processId();
        const bool ended = second->waitForFinished(kStep);
        EXPECT_TRUE(ended) << "the second start runs beside the first: "
                           << second->readAll().constData();
        if (ended) {
            EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second->exitCode(), 0) << second->readAll().constData();
        }
        EXPECT_EQ(first->state(), QProcess::Running);
        EXPECT_TRUE(mainWindowState(secondPid).isEmpty()) << "a second main window";

        for (auto& p : started)
            EndGently(*p);
        EXPECT_EQ(first->exitCode(), 0);
        EXPECT_TRUE(leftInTmp().isEmpty())
            << "left in /tmp: " << leftInTmp().join(u' ').toStdString();
        QDir(tmp()).removeRecursively();
        QDir().mkpath(tmp());
        ::chmod(QFile::encodeName(tmp()).constData(), 01777);
        started.clear();
    }
}

// A cleaning tool (or the user) removes the cache under the running copy, all of it or a part,
// or puts something else where it was: a second and a third start still hand over to the
// running copy and end, so that one copy sounds each athan; the copy puts its files back where
// starts look for them, and leaves nothing in /tmp once it ends.
TEST_F(OneCopy, TheRunningCopyStaysTheOnlyOneWhateverIsCleaned) {
    struct Case {
        const char* what;
        QString removed;
        bool fileInstead;  // a file where the folder was: the home cannot hold it any more
        bool deep = false; // the copy's socket in a short folder of /tmp, which stays
    };
    deepHome = false;
    const QString cache = home() + QStringLiteral("/.cache");
    const Case cases[] = {
        {"~/.cache removed", cache, false},
        {"the run folder removed", ProgramRuntimeFolder(home()), false},
        {"the windows folder removed", ProgramRuntimeFolder(home()) + QStringLiteral("/windows"),
         false},
        {"~/.cache removed and a file made in its place", cache, true},
        {"~/.cache removed and a file made in its place, a deep home", QString(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deepHome = c.deep;
        ASSERT_TRUE(QDir().mkpath(home()));
        const QString removed =
            c.removed.isEmpty() ? home() + QStringLiteral("/.cache") : c.removed;
        QProcess* first = start(QString());
        ASSERT_TRUE(WaitFor([&] { return mainWindowShown(first->processId()); }, kStep))
            << said(first).constData();
        // As a cleaning tool does, while the copy may be writing there (then again).
        ASSERT_TRUE(WaitFor([&] { return QDir(removed).removeRecursively(); }, kStep));
        if (c.fileInstead) {
            QFile file(removed);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        for (const char* which : {"a second start", "a third start"}) {
            SCOPED_TRACE(which);
            QProcess* again = start(QString());
            const qint64 againPid = again->processId();
            const bool ended = again->waitForFinished(kStep);
            EXPECT_TRUE(ended) << "it runs beside the first: " << said(again).constData();
            if (ended) {
                EXPECT_EQ(again->exitCode(), 0) << said(again).constData();
            }
            EXPECT_EQ(first->state(), QProcess::Running);
            EXPECT_TRUE(mainWindowState(againPid).isEmpty()) << "a second main window";
        }
        EXPECT_TRUE(mainWindowShown(first->processId())) << "the copy's list was not put back";
        for (auto& p : started)
            EndGently(*p);
        EXPECT_EQ(first->exitCode(), 0);
        EXPECT_TRUE(leftInTmp().isEmpty())
            << "left in /tmp: " << leftInTmp().join(u' ').toStdString();
        started.clear();
        QFile::remove(removed);
    }
    deepHome = false;
}

// Another user's process listens on the copy's kernel name (anyone can work it out), or a
// socket that never listens holds it (the closest to that an ordinary user can make: the
// program cannot tell whose it is either), when the copy starts; a cleaning tool then removes
// the cache under it: a second and a third start still hand over to the copy and end, and the
// copy's log says what keeps it the only one. Only root can run a process as another user.
TEST_F(OneCopy, TheRunningCopyStaysTheOnlyOneWhileItsNameIsHeldByAnother) {
    // The name, as the kernel shows it while a copy holds it.
    QProcess* probe = start(QString());
    ASSERT_TRUE(WaitFor([&] { return mainWindowShown(probe->processId()); }, kStep))
        << said(probe).constData();
    const QList<QByteArray> names = programNamesOf(probe->processId());
    ASSERT_EQ(names.size(), 1) << names.join(' ').constData();
    EndGently(*probe);
    started.clear();

    struct Case {
        const char* what;
        bool anotherUser;
        QString removed;
    };
    const QString cache = home() + QStringLiteral("/.cache");
    const Case cases[] = {
        {"another user listens on the name, ~/.cache removed", true, cache},
        {"another user listens on the name, the run folder removed", true,
         ProgramRuntimeFolder(home())},
        {"a socket that never listens holds the name, ~/.cache removed", false, cache},
        {"a socket that never listens holds the name, the run folder removed", false,
         ProgramRuntimeFolder(home())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUser && ::geteuid() != 0)
            continue;
        const NameHolder holder(names.first(), c.anotherUser);
        ASSERT_TRUE(holder.holds);
        QProcess* first = start(QString());
        ASSERT_TRUE(WaitFor([&] { return mainWindowShown(first->processId()); }, kStep))
            << said(first).constData();
        EXPECT_TRUE(said(first).contains("a name of this copy's own beside it does so now"))
            << "the log does not say what keeps it one copy: " << said(first).constData();
        ASSERT_TRUE(WaitFor([&] { return QDir(c.removed).removeRecursively(); }, kStep));
        for (const char* which : {"a second start", "a third start"}) {
            SCOPED_TRACE(which);
            QProcess* again = start(QString());
            const bool ended = again->waitForFinished(kStep);
            EXPECT_TRUE(ended) << "it runs beside the first: " << said(again).constData();
            if (ended) {
                EXPECT_EQ(again->exitCode(), 0) << said(again).constData();
            }
            EXPECT_EQ(first->state(), QProcess::Running);
        }
        for (auto& p : started)
            EndGently(*p);
        EXPECT_EQ(first->exitCode(), 0);
        started.clear();
    }
}

// Where /tmp/tallix-time-UID is no private folder of this user (another user's, open to all,
// a link), it is refused and named. With the session's runtime folder, the copy keeps its
// files there, a second start hands over, and nothing is left there once it ends. With no
// folder at all (a read-only home too), one copy still runs: a second start says plainly why
// it cannot bring it forward, naming the folder, and runs no copy of its own.
TEST_F(OneCopy, AFolderRefusedIsNamedAndOneCopyRunsAllTheSame) {
    enum class Planted { AnotherUsers, OpenToAll, ALink };
    struct Case {
        const char* what;
        Planted planted;
        bool runtimeDir; // XDG_RUNTIME_DIR set to a private folder
    };
    const Case cases[] = {
        {"another user's, the session's folder set", Planted::AnotherUsers, true},
        {"open to all, the session's folder set", Planted::OpenToAll, true},
        {"a link, the session's folder set", Planted::ALink, true},
        {"another user's, no session's folder", Planted::AnotherUsers, false},
        {"open to all, no session's folder", Planted::OpenToAll, false},
        {"a link, no session's folder", Planted::ALink, false},
    };
    const QString readOnlyHome = QStringLiteral("mount --bind \"$HOME\" \"$HOME\"; "
                                                "mount -o remount,bind,ro \"$HOME\"");
    const QString target = root.filePath(QStringLiteral("planted-target"));
    const QByteArray named = "/tmp/tallix-time-0"; // the copies are root in their namespaces
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.planted == Planted::AnotherUsers && ::geteuid() != 0)
            continue; // only root can give a folder away
        ASSERT_TRUE(QDir().mkpath(target));
        ::chmod(QFile::encodeName(target).constData(), 0700);
        if (c.planted == Planted::ALink) {
            ASSERT_TRUE(QFile::link(target, squatted()));
        } else {
            ASSERT_TRUE(QDir().mkdir(squatted()));
            ::chmod(QFile::encodeName(squatted()).constData(),
                    c.planted == Planted::OpenToAll ? 0777 : 0700);
            if (c.planted == Planted::AnotherUsers) {
                ASSERT_EQ(::chown(QFile::encodeName(squatted()).constData(), 65534, 65534), 0);
            }
        }
        const QString runtimeDir = c.runtimeDir ? run() : QString();
        ASSERT_TRUE(QDir().mkpath(run()));
        ::chmod(QFile::encodeName(run()).constData(), 0700);

        QProcess* first = start(runtimeDir, readOnlyHome);
        if (c.runtimeDir) {
            ASSERT_TRUE(WaitFor([&] { return mainWindowShown(first->processId()); }, kStep))
                << said(first).constData();
        } else {
            ASSERT_TRUE(WaitFor([&] { return said(first).contains("no folder can hold"); }, kStep))
                << said(first).constData();
        }
        EXPECT_TRUE(said(first).contains(named))
            << "the folder refused is not named: " << said(first).constData();
        EXPECT_LE(said(first).count("tallix-time-0"), 1) << "said more than once";

        QProcess* second = start(runtimeDir, readOnlyHome);
        if (c.runtimeDir) {
            const bool ended = second->waitForFinished(kStep);
            EXPECT_TRUE(ended) << "it runs beside the first: " << said(second).constData();
            if (ended) {
                EXPECT_EQ(second->exitCode(), 0) << said(second).constData();
            }
        } else {
            EXPECT_TRUE(WaitFor(
                [&] {
                    return said(second).contains("already running") ||
                           second->state() != QProcess::Running;
                },
                kStep));
            EXPECT_TRUE(said(second).contains(
                QStringLiteral("(process %1)").arg(first->processId()).toUtf8()))
                << said(second).constData();
            EXPECT_TRUE(said(second).contains(named)) << said(second).constData();
            EXPECT_FALSE(said(second).contains("cannot listen")) << said(second).constData();
        }
        EXPECT_EQ(first->state(), QProcess::Running);
        EXPECT_FALSE(said(first).contains("cannot listen")) << said(first).constData();

        for (auto& p : started)
            EndGently(*p);
        started.clear();
        EXPECT_TRUE(QDir(target).isEmpty()) << "written into the planted folder's target";
        if (c.planted != Planted::ALink) {
            EXPECT_TRUE(QDir(squatted()).isEmpty()) << "written into the planted folder";
        }
        EXPECT_FALSE(QFileInfo::exists(run() + QStringLiteral("/tallix-time")))
            << "left in the session's runtime folder";
        if (c.planted == Planted::AnotherUsers) {
            ::chown(QFile::encodeName(squatted()).constData(), ::getuid(), ::getgid());
        }
        QFile::remove(squatted());
        QDir(squatted()).removeRecursively();
        QDir(target).removeRecursively();
        EXPECT_TRUE(leftInTmp().isEmpty())
            << "left in /tmp: " << leftInTmp().join(u' ').toStdString();
    }
}

// Two machines that share the home (a network folder), each with its own host name and /tmp:
// a start on the second runs a copy of its own there and leaves the first machine's window list
// and socket alone; on each machine a second start hands over to that machine's copy; and
// nothing is left in either /tmp. Machines cloned from one image share their machine id and
// each runs in its first process-number space (whose number is the same on every machine):
// only the id of their boot tells them apart.
TEST_F(OneCopy, EachMachineThatSharesTheHomeRunsItsOwnCopy) {
    struct Case {
        const char* what;
        bool cloned; // one machine id, each machine its own boot, no process numbers of its own
    };
    const Case cases[] = {
        {"machines of their own ids and process numbers", false},
        {"machines cloned from one image", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machinesHaveOwnPids = !c.cloned;
        struct Machine {
            QString name, tmp, id, boot;
        };
        Machine machines[2];
        for (int m = 0; m < 2; ++m) {
            Machine& machine = machines[m];
            machine.name = QStringLiteral("machine-%1").arg(m);
            machine.tmp = root.filePath(machine.name + QStringLiteral("-tmp"));
            machine.id = root.filePath(machine.name + QStringLiteral("-id"));
            machine.boot = root.filePath(machine.name + QStringLiteral("-boot"));
            QDir(machine.tmp).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(machine.tmp));
            ::chmod(QFile::encodeName(machine.tmp).constData(), 01777);
            QFile id(machine.id);
            ASSERT_TRUE(id.open(QIODevice::WriteOnly));
            id.write(QByteArray(32, c.cloned ? 'c' : "ab"[m]) + '\n');
            QFile boot(machine.boot);
            ASSERT_TRUE(boot.open(QIODevice::WriteOnly));
            boot.write(QStringLiteral("%1-2222-3333-4444-555555555555\n")
                           .arg(QString(8, QChar(u"01"[m])))
                           .toUtf8());
        }
        // A machine's own name and id (where the system has one), and boot for a clone, around
        // the program.
        const auto startOn = [&](const Machine& machine) {
            QString more = QStringLiteral("hostname '%1'").arg(machine.name);
            if (QFileInfo::exists(QStringLiteral("/etc/machine-id")))
                more += QStringLiteral("; mount --bind '%1' /etc/machine-id").arg(machine.id);
            if (c.cloned)
                more += QStringLiteral("; mount --bind '%1' /proc/sys/kernel/random/boot_id")
                            .arg(machine.boot);
            return start(QString(), more, machine.tmp);
        };
        // The copy a machine's first start runs, as this test sees it: the child of the
        // namespaces' maker, or the maker itself where no process-number space is made.
        const auto copyOf = [&](QProcess* maker) {
            if (!machinesHaveOwnPids)
                return maker->processId();
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(maker->processId()));
            return children.open(QIODevice::ReadOnly) ? children.readAll().trimmed().toLongLong()
                                                      : 0;
        };
        // The folders of the shared home that hold a copy's main window, with that window's
        // list.
        const auto copiesInHome = [&] {
            QStringList lists;
            const QDir run(home() + QStringLiteral("/.cache/tallix-time/run"));
            QStringList folders = run.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            folders << QStringLiteral(".");
            for (const QString& folder : folders) {
                const QDir windows(run.filePath(folder) + QStringLiteral("/windows"));
                for (const QString& list :
                     windows.entryList({QStringLiteral("*.list")}, QDir::Files))
                    if (!MainWindowStateIn(windows.path(), list.section(u'.', 0, 0).toLongLong())
                             .isEmpty())
                        lists << windows.filePath(list);
            }
            return lists;
        };
        // Where the copy of the list listens: the list's first line names it (beside the list,
        // or in a short folder of its machine's /tmp when that path is too deep for a socket).
        const auto socketOf = [&](const QString& list, const Machine& machine) {
            QFile file(list);
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            const QList<QByteArray> first = file.readLine().trimmed().split('\t');
            if (first.size() != 2 || first[0] != "@socket")
                return QString();
            return seenFromHere(QString::fromUtf8(first[1]), machine.tmp);
        };

        QProcess* first = startOn(machines[0]);
        ASSERT_TRUE(WaitFor([&] { return copiesInHome().size() == 1; }, kStep))
            << first->readAll().constData();
        const QString firstList = copiesInHome().value(0);
        const QString firstSocket = socketOf(firstList, machines[0]);
        ASSERT_TRUE(QFileInfo::exists(firstSocket)) << firstSocket.toStdString();

        QProcess* other = startOn(machines[1]);
        EXPECT_TRUE(WaitFor([&] { return copiesInHome().size() == 2; }, kStep))
            << "no copy of its own on the second machine: " << other->readAll().constData();
        EXPECT_EQ(other->state(), QProcess::Running) << other->readAll().constData();
        EXPECT_TRUE(QFileInfo::exists(firstList)) << "the first machine's window list was removed";
        EXPECT_TRUE(QFileInfo::exists(firstSocket)) << "the first machine's socket was removed";

        // One copy on each machine: a second start there hands over to it.
        for (QProcess* copy : {first, other}) {
            SCOPED_TRACE(copy == first ? "the first machine" : "the second machine");
            ASSERT_GT(copyOf(copy), 0);
            QProcess* again = start(QString(), QString(), QString(), copyOf(copy));
            const bool ended = again->waitForFinished(kStep);
            EXPECT_TRUE(ended) << "a second start runs beside the machine's copy: "
                               << again->readAll().constData();
            if (ended) {
                EXPECT_EQ(again->exitCode(), 0) << again->readAll().constData();
            }
            EXPECT_EQ(copiesInHome().size(), 2);
        }
        EXPECT_EQ(first->state(), QProcess::Running);
        EXPECT_EQ(other->state(), QProcess::Running);

        // Each copy ends as at the end of a session (in a namespace of its own, the program is
        // its first process, which only a signal it handles ends).
        for (auto& p : started)
            EndSession(*p, kStep);
        started.clear();
        for (const Machine& machine : machines)
            EXPECT_TRUE(leftInTmp(machine.tmp).isEmpty())
                << machine.name.toStdString()
                << " left in /tmp: " << leftInTmp(machine.tmp).join(u' ').toStdString();
    }
}

// The first copy is stuck before its window: a second start asks it to come forward, gets no
// answer, and says so within a minute (to standard error, beside its message box); the first
// copy is left alone. (A start-up message no longer stands before the window: a second start
// then hands over, see startup_message_e2e_test.cpp.)
TEST_F(OneCopy, ASecondStartThatCannotHandOverSaysSo) {
    struct Case {
        const char* what;
        bool stop; // stopped by a signal
    };
    const Case cases[] = {
        {"the first copy is stopped", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess* first = start(run());
        ASSERT_TRUE(WaitFor([&] { return mutexHolder() == first->processId(); }, kStep))
            << first->readAll().constData();
        if (c.stop)
            SignalProcess(first->processId(), SIGSTOP);
        QProcess* second = start(run());
        QByteArray said;
        EXPECT_TRUE(WaitFor(
            [&] {
                said += second->readAll();
                return said.contains("it has not brought its window forward");
            },
            kSaysSoWithin))
            << "the second start said nothing: " << said.constData();
        EXPECT_TRUE(said.contains(QStringLiteral("(process %1)").arg(first->processId()).toUtf8()))
            << said.constData();
        EXPECT_EQ(first->state(), QProcess::Running);
        EXPECT_FALSE(mainWindowShown(first->processId())) << "the first copy came up";
        if (c.stop)
            SignalProcess(first->processId(), SIGCONT);
        for (auto& p : started)
            EndGently(*p);
        started.clear();
    }
}

} // namespace
