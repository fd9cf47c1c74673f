// One copy per user, as users start it: a second start finds the running copy whatever the
// session's XDG_RUNTIME_DIR says and whoever made folders in /tmp; a second start that cannot
// hand over says so instead of waiting in silence; and nothing of the program stays in /tmp.
//
// Each copy runs in a mount namespace of its own whose /tmp is a folder of the test's (the same
// for every copy), so the test sees all that the program makes there and never meets the
// machine's /tmp.
#include "fakes/child_process.h"
#include "fakes/wait_for.h"
#include "running_copies.h"
#include "seeded_folders.h"
#include "signal_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// How long a step may take on a busy machine; the tests go on as soon as it is done.
constexpr int kStep = 60000;
// A second start that cannot hand over says so within a minute; this is only how long the
// test waits for it.
constexpr int kSaysSoWithin = 150000;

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
    }
    void TearDown() override {
        for (auto& p : started)
            EndGently(*p);
    }

    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString tmp() const { return root.filePath(QStringLiteral("tmp")); }
    QString run() const { return root.filePath(QStringLiteral("run")); }
    QString otherRun() const { return root.filePath(QStringLiteral("run2")); }
    QString squatted() const { return tmp() + QStringLiteral("/tallix-time-%1").arg(::getuid()); }

    // Every folder where a copy might keep its lock and window lists, as the copies' /tmp is
    // seen from here.
    QStringList instanceFolders() const {
        return {ProgramRuntimeFolder(home()), run() + QStringLiteral("/tallix-time"),
                otherRun() + QStringLiteral("/tallix-time"), squatted()};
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
    // channel, in a session of its own.
    QProcess* start(const QString& runtimeDir) {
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
        started.push_back(std::make_unique<QProcess>());
        QProcess* p = started.back().get();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        StartInOwnSession(*p);
        // The namespace's /tmp is the test's folder; then the program replaces the shell.
        QStringList args{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                         QStringLiteral("private")};
        if (::geteuid() != 0)
            args.prepend(QStringLiteral("--map-current-user"));
        args << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
             << QStringLiteral("mount --bind \"$0\" /tmp && exec \"$1\"") << tmp()
             << QStringLiteral(TALLIX_EXE);
        p->start(QStringLiteral("unshare"), args);
        EXPECT_TRUE(p->waitForStarted(kStep));
        return p;
    }

    // What the copies left in their /tmp. The sound server's client folder (pulse-XXXXXX,
    // which its library makes for every client of the user without XDG_RUNTIME_DIR, links
    // from ~/.config/pulse and keeps for them all) is the sound server's, not the program's.
    QStringList leftInTmp() const {
        QStringList left;
        QDirIterator it(tmp(),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString path = it.next().mid(tmp().size());
                !path.startsWith(QStringLiteral("/pulse-")))
                left << path;
        return left;
    }

    QTemporaryDir root{QStringLiteral(TALLIX_BUILD_DIR "/one-copy-XXXXXX")};
    std::vector<std::unique_ptr<QProcess>> started;
};

// A second start with the environment changed since the first, or the shared folder of /tmp
// squatted by another user for the first start and gone by the second: it hands over to the
// running copy and ends; and once the copy has ended, nothing of it is left in /tmp.
TEST_F(OneCopy, ASecondStartFindsTheRunningCopyWhateverTheEnvironment) {
    struct Case {
        const char* what;
        QString first, second; // XDG_RUNTIME_DIR of each start; null: unset
        bool squat;            // another user's folder where the shared one goes, for the first
    };
    const QString unset;
    const Case cases[] = {
        {"unset, then set", unset, run(), false},
        {"set, then unset", run(), unset, false},
        {"set, then set to another folder", run(), otherRun(), false},
        {"unset both times, /tmp squatted for the first", unset, unset, true},
        {"set both times, /tmp squatted for the first", run(), run(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.squat) {
            ASSERT_TRUE(QDir().mkdir(squatted()));
            ::chmod(QFile::encodeName(squatted()).constData(), 0700);
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(QFile::encodeName(squatted()).constData(), 65534, 65534), 0);
            }
        }
        QProcess* first = start(c.first);
        ASSERT_TRUE(WaitFor([&] { return !mainWindowState(first->processId()).isEmpty(); }, kStep))
            << first->readAll().constData();
        if (c.squat) {
            ASSERT_TRUE(QDir(squatted()).removeRecursively());
        }

        QProcess* second = start(c.second);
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
