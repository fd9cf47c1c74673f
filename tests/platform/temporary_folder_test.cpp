// The tests' temporary folder: every test program and what it starts keep their temporary files
// in the build's own folder (which CTest removes after the run), and a helper process ended by a
// signal, as tests end them, leaves nothing there.
#include "fakes/child_process.h"
#include "fakes/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const TestHelperRegistration kWaiter(QStringLiteral("wait-for-end"), [](const QStringList&) {
    fputs("up\n", stdout);
    fflush(stdout);
    ::pause();
    return 0;
});

QSet<QString> entries(const QString& folder) {
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                     QDir::Hidden | QDir::System);
    return QSet<QString>(names.begin(), names.end());
}

TEST(TemporaryFolder, IsTheBuildsOwnAndAHelperKilledLeavesNothingInIt) {
    const QString folder = QDir::tempPath();
    EXPECT_EQ(folder.toStdString(),
              QStringLiteral(TALLIX_TEST_TMPDIR "-%1").arg(::getuid()).toStdString());

    // The helper keeps its files in a folder of this test's own: the build's is shared with the
    // test programs running beside this one.
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), own.path());
    env.insert(QStringLiteral("TALLIX_TESTS_KEEP_TMPDIR"), QStringLiteral("1"));
    helper.setProcessEnvironment(env);
    StartInOwnSession(helper);
    helper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--helper"), QStringLiteral("wait-for-end")});
    ASSERT_TRUE(helper.waitForStarted(30000));
    ASSERT_TRUE(WaitFor([&] { return helper.canReadLine(); }, 60000));
    helper.kill();
    helper.waitForFinished(30000);
    EndSession(helper);

    QStringList left = entries(own.path()).values();
    left.sort();
    EXPECT_EQ(left.join(u' ').toStdString(), "");
}

} // namespace
