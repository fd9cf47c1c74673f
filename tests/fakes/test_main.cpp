// The main of every Qt test program: the offscreen platform, and per-user folders of its own
// so that no test touches the real settings or printers or finds a running copy of the
// program. A helper process a test starts (--helper NAME) runs here too, with the folders its
// test gave it.
#include "child_process.h"
#include "platform/mixer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// After each test, passed or failed: what it started in sessions of their own ends with it.
class SessionsEndWithTheTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override {
        if (const int left = EndAllSessions())
            fprintf(stderr, "%s.%s left %d processes running; they were ended\n",
                    test.test_suite_name(), test.name(), left);
    }
};

// The temporary files and folders of this build's tests, and of every process they start, go
// into one private folder of this user in /tmp (TMPDIR) that CTest empties before a run and
// removes after it (tests/temporary_folder.sh), so that what a test killed by the time-out
// left goes too. A short path, as the sockets in it need. Others may pass through it (a test
// run as root gives folders in it to an ordinary user) but neither list nor add to it. Where
// that folder is not ours alone (someone else made it), the system's is kept.
void UseTheTestsTemporaryFolder() {
    // A helper whose test gave it a folder of its own keeps that one.
    if (!qEnvironmentVariableIsEmpty("TALLIX_TESTS_KEEP_TMPDIR"))
        return;
    const QByteArray folder = TALLIX_TEST_TMPDIR "-" + QByteArray::number(::getuid());
    ::mkdir(folder.constData(), 0711);
    struct stat st {};
    if (::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        ::chmod(folder.constData(), 0711) == 0)
        qputenv("TMPDIR", folder);
}

// Points the per-user folder variables at the folders given.
void useFolders(const std::vector<std::pair<const char*, QString>>& folders) {
    for (const auto& [name, path] : folders)
        qputenv(name, QFile::encodeName(path));
}
} // namespace

int main(int argc, char** argv) {
    // The real mixer runs this program as its helper process.
    if (platform::IsMixerHelperRun(argc, argv))
        return platform::RunMixerHelper();
    // The hang-up and Ctrl+C signals at their default actions, as a terminal starts a program,
    // whatever this run was started with (nohup, a script's background job): the program keeps
    // a signal it inherits ignored, and so would each copy the tests start.
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool helper = argc >= 3 && QByteArray(argv[1]) == "--helper";
    if (int code = 0; helper && RunTestHelperFromCommandLine(argc, argv, &code, true))
        return code;
    UseTheTestsTemporaryFolder();
    // A helper runs with the folders its test gave it and makes none of its own: it is often
    // ended by a signal, which would leave them.
    std::unique_ptr<QTemporaryDir> made;
    std::vector<std::pair<const char*, QString>> ownFolders;
    // The cache folder is left as the run was given it (the programs the tests start, in a
    // /tmp of their own say, find their cache under their own HOME), and put back so at the end.
    const bool cacheGiven = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    const QByteArray givenCache = qgetenv("XDG_CACHE_HOME");
    if (!helper) {
        // Named after the test program ("platform-XXXXXX" for test_platform), and short: the
        // program's sockets lie several folders below it, within a socket address's 107 bytes.
        QString name = QFileInfo(QFile::decodeName(argv[0])).fileName();
        if (name.startsWith(QStringLiteral("test_")))
            name.remove(0, 5);
        made = std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + name +
                                               QStringLiteral("-XXXXXX"));
        const QTemporaryDir& home = *made;
        // No bus unless a test starts one: a program finding no address at all would have one
        // started for it (dbus-launch), which outlives the test.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            qputenv("DBUS_SESSION_BUS_ADDRESS",
                    ("unix:path=" + home.path() + QStringLiteral("/no-bus")).toLocal8Bit());
        // A home of the test's own: the program keeps its single-instance lock there, so
        // copies started by different tests never meet.
        ownFolders = {{"HOME", home.path()},
                      {"XDG_CONFIG_HOME", home.path() + QStringLiteral("/config")},
                      {"XDG_RUNTIME_DIR", home.path() + QStringLiteral("/run")}};
        useFolders(ownFolders);
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.path() + QStringLiteral("/run"), QFileDevice::ReadOwner |
                                                                        QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
        // No print server until a test starts its own: no test reaches the machine's printers.
        qputenv("CUPS_SERVER", (home.path() + QStringLiteral("/run/no-cups.sock")).toLocal8Bit());
    }
    qputenv("TALLIX_ALSA_DEVICE", "null");
    QApplication app(argc, argv);
    // "--helper NAME ...": this run is a process a test started, not a test run.
    if (int code = 0; RunTestHelperFromCommandLine(argc, argv, &code, false))
        return code;
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SessionsEndWithTheTest);
    const int result = RUN_ALL_TESTS();
    // The application ends in the test's own folders, whatever folder a test moved HOME or the
    // cache to and then removed: what ends with it may write there (Qt's font database
    // starts fontconfig, which writes its cache into $XDG_CACHE_HOME or ~/.cache when the
    // machine's is older than a font folder), and the test's home goes last.
    useFolders(ownFolders);
    if (cacheGiven)
        qputenv("XDG_CACHE_HOME", givenCache);
    else
        qunsetenv("XDG_CACHE_HOME");
    return result;
}
