// The tests' temporary folder: every test program and what it starts keep their temporary files
// in the build's own folder (which CTest removes after the run); a helper process ended by a
// signal, as tests end them, leaves nothing there, nor does the watcher that ends a test
// program's sessions after it, nor a test program whose end writes a font cache.
#include "fakes/child_process.h"
#include "fakes/pulse_server.h"
#include "fakes/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const TestHelperRegistration kWaiter(QStringLiteral("wait-for-end"), [](const QStringList&) {
    fputs("up\n", stdout);
    fflush(stdout);
    ::pause();
    return 0;
});

// A test program in small: its own home and runtime folder, a process in a session of its own
// (which starts the session watcher), and an end at once, its folders removed. Prints the
// process's number.
const TestHelperRegistration kStartAndEnd(QStringLiteral("start-session-and-end"),
                                          [](const QStringList&) {
    const QByteArray givenHome = qgetenv("HOME");
    const QByteArray givenRun = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/home-XXXXXX"));
    const QString run = home.path() + QStringLiteral("/run");
    if (!home.isValid() || !QDir().mkpath(run))
        return 1;
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    auto* sleeper = new QProcess; // left running: the watcher ends it
    StartInOwnSession(*sleeper);
    sleeper->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!sleeper->waitForStarted(30000))
        return 1;
    printf("%lld\n", sleeper->processId());
    fflush(stdout);
    // As the test main does, back in the folders it was given before its application ends
    // (which may write a font cache into the home).
    qputenv("HOME", givenHome);
    qputenv("XDG_RUNTIME_DIR", givenRun);
    return 0;
});

// The processes of this user whose temporary folder is that one.
QList<qint64> processesIn(const QString& folder) {
    QList<qint64> found;
    const QByteArray mark = "\0TMPDIR=" + QFile::encodeName(folder) + '\0';
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid.toLongLong() > 0 && environ.open(QIODevice::ReadOnly) &&
            ('\0' + environ.readAll()).contains(mark))
            found << pid.toLongLong();
    }
    return found;
}

// What is in the folder, in order, separated by blanks.
std::string leftIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                               QDir::Hidden | QDir::System);
    names.sort();
    return names.join(u' ').toStdString();
}

// A process of this test program's whose temporary files go into that folder of the test's
// own: the build's is shared with the test programs running beside this one.
void keepTemporaryFilesIn(QProcess& process, const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), folder);
    env.insert(QStringLiteral("TALLIX_TESTS_KEEP_TMPDIR"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
}

TEST(TemporaryFolder, IsTheBuildsOwnAndAHelperKilledLeavesNothingInIt) {
    const QString folder = QDir::tempPath();
    EXPECT_EQ(folder.toStdString(),
              QStringLiteral(TALLIX_TEST_TMPDIR "-%1").arg(::getuid()).toStdString());

    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    QProcess helper;
    keepTemporaryFilesIn(helper, own.path());
    StartInOwnSession(helper);
    helper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--helper"), QStringLiteral("wait-for-end")});
    ASSERT_TRUE(helper.waitForStarted(30000));
    ASSERT_TRUE(WaitFor([&] { return helper.canReadLine(); }, 60000));
    helper.kill();
    helper.waitForFinished(30000);
    EndSession(helper);

    EXPECT_EQ(leftIn(own.path()), "");
}

// A test program that ends right after starting a process in a session of its own: the
// watcher it started ends that process after it, and leaves nothing in the temporary folder,
// though the program's home and runtime folder are gone by the time the watcher runs.
TEST(TemporaryFolder, TheSessionWatcherOfATestProgramThatEndedAtOnceLeavesNothing) {
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    QProcess program;
    keepTemporaryFilesIn(program, own.path());
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--helper"), QStringLiteral("start-session-and-end")});
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    const qint64 sleeper = program.readAllStandardOutput().trimmed().toLongLong();
    ASSERT_GT(sleeper, 0);

    // The watcher ends the process, then itself.
    EXPECT_TRUE(WaitFor([&] { return processesIn(own.path()).isEmpty(); }, 60000))
        << "still running: " << processesIn(own.path()).size();
    EXPECT_EQ(leftIn(own.path()), "");
    for (const qint64 pid : processesIn(own.path()))
        ::kill(pid_t(pid), SIGKILL);
}

// A test that makes this program a sound server's client, as the sound tests do: once the
// server has ended, the program's home and sound variables are as they were.
TEST(TemporaryFolder, AClientOfASoundServerIsBackInItsOwnHomeOnceTheServerEnds) {
    const auto variables = [] {
        std::string text;
        for (const char* name : {"HOME", "PULSE_SERVER", "PULSE_CLIENTCONFIG"}) {
            text += name;
            if (qEnvironmentVariableIsSet(name))
                text += '=' + qgetenv(name).toStdString();
            text += '\n';
        }
        return text;
    };
    const std::string before = variables();
    {
        PulseServer server;
        server.becomeClient();
        EXPECT_EQ(qgetenv("HOME"), QFile::encodeName(server.home()));
    }
    EXPECT_EQ(variables(), before);
}

// A test program leaves nothing in its temporary folder whatever its end writes into the
// home and cache folders of its tests: as the application ends, Qt's font database starts
// fontconfig, which writes its cache into $XDG_CACHE_HOME or ~/.cache when the machine's is
// older than a font folder (here a folder of the test's own, never cached). The program runs
// the test above, which moves its home for a while, in a copy of its own.
TEST(TemporaryFolder, AFontCacheWrittenAsATestProgramEndsIsLeftNowhere) {
    QTemporaryDir own;
    QTemporaryDir fonts;
    ASSERT_TRUE(own.isValid());
    ASSERT_TRUE(fonts.isValid());
    const QString config = fonts.filePath(QStringLiteral("fonts.conf"));
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<fontconfig><dir>" + QFile::encodeName(fonts.path()) +
                "</dir><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>\n");
    }
    QProcess program;
    keepTemporaryFilesIn(program, own.path());
    QProcessEnvironment env = program.processEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=TemporaryFolder."
                                  "AClientOfASoundServerIsBackInItsOwnHomeOnceTheServerEnds")});
    ASSERT_TRUE(program.waitForFinished(120000));
    const QByteArray output = program.readAll();
    EXPECT_EQ(program.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.constData();

    EXPECT_EQ(leftIn(own.path()), "");
}

} // namespace
