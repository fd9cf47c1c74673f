// A real install: `cmake --install` into a temporary prefix, the tree moved elsewhere, and the
// moved program started headless on fresh folders until its data server answers with times
// computed by the installed library. `make install` wraps the same command.
#include "fakes/child_process.h"
#include "seeded_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The value of a key of a desktop entry's main group.
QString entryValue(const QString& path, const QString& key) {
    for (const QByteArray& line : readAll(path).split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

TEST(Install, TheMovedTreeRunsAndServesRealTimes) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString first = root.filePath(QStringLiteral("first"));
    QProcess install;
    install.start(QStringLiteral(TALLIX_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(TALLIX_BUILD_DIR),
                   QStringLiteral("--prefix"), first});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();

    // Moved as a whole: nothing may point back at where it was installed.
    const QString prefix = root.filePath(QStringLiteral("elsewhere/tallix"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QDir().rename(first, prefix));
    const QString program = prefix + QStringLiteral("/bin/tallix-time");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_TRUE(QFile::exists(prefix + QStringLiteral("/lib/libtallixtime.so")));
    EXPECT_FALSE(QFile::exists(prefix + QStringLiteral("/bin/libtallixtime.so")));
    EXPECT_GT(QFileInfo(prefix + QStringLiteral("/share/tallix-time/TallixTime.xml")).size(),
              1000000);
    const QString launcher = prefix + QStringLiteral("/share/applications/tallix-time.desktop");
    EXPECT_EQ(entryValue(launcher, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entryValue(launcher, QStringLiteral("Exec")), QStringLiteral("tallix-time"));
    EXPECT_EQ(entryValue(launcher, QStringLiteral("Icon")), QStringLiteral("tallix-time"));
    EXPECT_FALSE(entryValue(launcher, QStringLiteral("Comment")).isEmpty());
    const QImage icon(prefix + QStringLiteral("/share/icons/hicolor/256x256/apps/tallix-time.png"));
    EXPECT_EQ(icon.size(), QSize(256, 256));

    // Fresh folders, and the data server switched on in the settings.
    const QString config = root.filePath(QStringLiteral("config"));
    const QString run = root.filePath(QStringLiteral("run"));
    ASSERT_TRUE(SeedFolders(root.path(), {{QStringLiteral("ActivateDDEServer"), "1"}}));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TALLIX_ALSA_DEVICE"), QStringLiteral("null"));
    QProcess tallix;
    tallix.setProcessEnvironment(env);
    StartInOwnSession(tallix);
    tallix.start(program, {});
    ASSERT_TRUE(tallix.waitForStarted(30000));

    const auto client = [&](const QStringList& items, QString* out) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TALLIX_DDE_CLIENT), items);
        const bool done = p.waitForFinished(30000);
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QStringList items = {QStringLiteral("Fajr"), QStringLiteral("Dhuhr"),
                               QStringLiteral("Ishaa"), QStringLiteral("Qiblah")};
    QString answer;
    QElapsedTimer waited;
    waited.start();
    while (client(items, &answer) != 0 && waited.elapsed() < 90000 &&
           tallix.state() == QProcess::Running)
        QThread::msleep(100);
    const QStringList lines = answer.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << answer.toStdString() << tallix.readAllStandardError().constData();
    // Times the library computed, not "N/A" for a library that was not found.
    const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d\\d(:\\d\\d)?( ?[AP]M)?$"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(time.match(lines[i].trimmed()).hasMatch()) << answer.toStdString();
    EXPECT_TRUE(lines[3].contains(QRegularExpression(QStringLiteral("\\d"))))
        << answer.toStdString();

    // The log-on entry names the program that was started.
    const QString autostart = config + QStringLiteral("/autostart/tallix-time.desktop");
    EXPECT_TRUE(entryValue(autostart, QStringLiteral("Exec")).contains(program))
        << readAll(autostart).constData();

    tallix.kill();
    tallix.waitForFinished(3000);
}

// An ordinary user's build tree and installs, as the README has them: `make install` into a
// folder the user cannot write (through sudo), then into a prefix of their own. Run as root, the
// user is 65534 with sudo allowed for the one install command; otherwise it is whoever runs the
// tests, when sudo works for them without a password: the "system" folder is then made root's
// through sudo and removed through sudo after the test.
class InstallAsUser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ToolInstalled(QStringLiteral("sudo"), "sudo"));
        ASSERT_TRUE(ToolInstalled(QStringLiteral("setpriv"), "util-linux"));
        ASSERT_TRUE(ToolInstalled(QStringLiteral("make"), "make"));
        asRoot = ::geteuid() == 0;
        uid = asRoot ? 65534 : ::getuid();
        // In a folder only root may add to, so the sudo rule names paths no one else can make.
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        ASSERT_TRUE(QDir().mkpath(tree()) && QDir().mkpath(home()));
        own(tree());
        own(home());
        if (asRoot) {
            ASSERT_TRUE(QDir().mkpath(system()));
            rule = QStringLiteral("/etc/sudoers.d/tallix-install-test-%1").arg(::getpid());
            QFile f(rule);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            const struct passwd* user = ::getpwuid(uid);
            ASSERT_NE(user, nullptr);
            f.write(QStringLiteral("%1 ALL=(root) NOPASSWD: %2 --install %3 --prefix %4\n")
                        .arg(QString::fromLocal8Bit(user->pw_name))
                        .arg(QStringLiteral(TALLIX_CMAKE_COMMAND), tree(), system())
                        .toUtf8());
            f.close();
            ::chmod(QFile::encodeName(rule).constData(), 0440);
            return;
        }
        if (asUser({QStringLiteral("sudo"), QStringLiteral("-n"), QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "sudo asks this user for a password, so no install through sudo can "
                            "be tried: "
                         << output.trimmed().constData();
        // What an earlier run killed by the time-out left of root's.
        const QDir build(QStringLiteral(TALLIX_BUILD_DIR));
        for (const QString& earlier :
             build.entryList({QStringLiteral("install-as-user-??????")}, QDir::Dirs))
            if (build.filePath(earlier) != dir.path())
                asUser({QStringLiteral("sudo"), QStringLiteral("-n"), QStringLiteral("rm"),
                        QStringLiteral("-rf"), QStringLiteral("--"), build.filePath(earlier)});
        madeThroughSudo = true;
        ASSERT_EQ(
            asUser({QStringLiteral("sudo"), QStringLiteral("-n"), QStringLiteral("mkdir"),
                    QStringLiteral("-m"), QStringLiteral("755"), QStringLiteral("--"), system()}),
            0)
            << output.constData();
        ASSERT_FALSE(QFileInfo(system()).isWritable()) << "root's folder";
    }
    void TearDown() override {
        if (!rule.isEmpty())
            QFile::remove(rule);
        if (madeThroughSudo) {
            EXPECT_EQ(asUser({QStringLiteral("sudo"), QStringLiteral("-n"), QStringLiteral("rm"),
                              QStringLiteral("-rf"), QStringLiteral("--"), system()}),
                      0)
                << output.constData();
        }
    }

    QString tree() const { return dir.filePath(QStringLiteral("build")); }
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString system() const { return dir.filePath(QStringLiteral("usr-local")); }
    QString manifest() const { return tree() + QStringLiteral("/install_manifest.txt"); }

    void own(const QString& path) const {
        if (asRoot)
            GiveToOrdinaryUser(path);
    }

    // Runs the command as the user, in the source tree, with a home of their own; gives its
    // exit code and keeps its output.
    int asUser(QStringList command) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        for (const char* name : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL"})
            env.remove(QLatin1String(name));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(QStringLiteral(TALLIX_SOURCE_DIR));
        if (asRoot)
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid),
                                  QStringLiteral("--regid=%1").arg(uid),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                      command;
        StartInOwnSession(p);
        p.start(command.takeFirst(), command);
        const bool done = p.waitForFinished(300000);
        output = p.readAll();
        EndSession(p);
        return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Whatever in the build tree is not the user's.
    QStringList notTheUsers() const {
        QStringList found;
        QDirIterator it(tree(),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != uid)
                found << path.mid(tree().size());
        }
        return found;
    }

    QStringList manifestLines() const {
        QStringList lines = QString::fromUtf8(readAll(manifest())).split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    QTemporaryDir dir{QStringLiteral(TALLIX_BUILD_DIR "/install-as-user-XXXXXX")};
    bool asRoot = false;
    uid_t uid = 0;
    QString rule;
    bool madeThroughSudo = false;
    QByteArray output;
};

TEST_F(InstallAsUser, TheBuildTreeStaysTheirsAndTheManifestListsTheLastInstall) {
    // Configured as `make run` configures it on a machine without the test packages.
    ASSERT_EQ(asUser({QStringLiteral(TALLIX_CMAKE_COMMAND), QStringLiteral("-S"),
                      QStringLiteral(TALLIX_SOURCE_DIR), QStringLiteral("-B"), tree(),
                      QStringLiteral("-DCMAKE_BUILD_TYPE=RelWithDebInfo"),
                      QStringLiteral("-DTALLIX_BUILD_TESTS=OFF"),
                      QStringLiteral("-DTALLIX_BUILD_BENCH=OFF")}),
              0)
        << output.constData();
    // The data server's client the README calls after `make run` is a target of that tree.
    ASSERT_EQ(asUser({QStringLiteral(TALLIX_CMAKE_COMMAND), QStringLiteral("--build"), tree(),
                      QStringLiteral("--target"), QStringLiteral("tallix-dde-client")}),
              0)
        << output.constData();
    EXPECT_TRUE(QFileInfo(tree() + QStringLiteral("/tallix-dde-client")).isExecutable());
    // The program and its library as this build made them, in their places in the tree.
    for (const char* built :
         {"tallix-time", "libtallixtime.so", "resources/pictures/icons/tallix-time.png"}) {
        const QString to = tree() + u'/' + QLatin1String(built);
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(TALLIX_BUILD_DIR "/") + QLatin1String(built), to))
            << built;
    }
    own(tree());

    const auto install = [&](const QString& prefix) {
        return asUser({QStringLiteral("make"), QStringLiteral("--no-print-directory"),
                       QStringLiteral("install-built"), QStringLiteral("BUILD=") + tree(),
                       QStringLiteral("PREFIX=") + prefix});
    };
    const auto listsOnly = [&](const QString& prefix) {
        const QStringList lines = manifestLines();
        if (lines.isEmpty())
            return false;
        for (const QString& line : lines)
            if (!line.startsWith(prefix + u'/'))
                return false;
        return true;
    };
    // Into a folder the user cannot write: through sudo.
    ASSERT_EQ(install(system()), 0) << output.constData();
    struct stat st {};
    ASSERT_EQ(
        ::lstat(QFile::encodeName(system() + QStringLiteral("/bin/tallix-time")).constData(), &st),
        0);
    EXPECT_EQ(st.st_uid, 0u) << "installed through sudo";
    EXPECT_TRUE(notTheUsers().isEmpty()) << notTheUsers().join(u' ').toStdString();
    EXPECT_TRUE(listsOnly(system())) << manifestLines().join(u' ').toStdString();

    // Then into a prefix of their own, as the README says.
    const QString local = home() + QStringLiteral("/.local");
    ASSERT_EQ(install(local), 0) << output.constData();
    EXPECT_TRUE(notTheUsers().isEmpty()) << notTheUsers().join(u' ').toStdString();
    EXPECT_TRUE(listsOnly(local)) << manifestLines().join(u' ').toStdString();
    EXPECT_TRUE(QFile::exists(local + QStringLiteral("/bin/tallix-time")));

    // The README's uninstall removes that install and nothing else.
    ASSERT_EQ(asUser({QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("xargs rm -f < \"$0\""), manifest()}),
              0)
        << output.constData();
    EXPECT_FALSE(QFile::exists(local + QStringLiteral("/bin/tallix-time")));
    EXPECT_TRUE(QFile::exists(system() + QStringLiteral("/bin/tallix-time")));
}

TEST(Install, MakeInstallWrapsTheCMakeInstallIntoPrefix) {
    ASSERT_TRUE(ToolInstalled(QStringLiteral("make"), "make"));
    QTemporaryDir dir;
    const QString build = dir.filePath(QStringLiteral("build"));
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    const auto dryRun = [&](const QStringList& extra) {
        QProcess make;
        make.start(QStringLiteral("make"),
                   QStringList{QStringLiteral("-n"), QStringLiteral("-C"),
                               QStringLiteral(TALLIX_SOURCE_DIR), QStringLiteral("install"),
                               QStringLiteral("BUILD=") + build} +
                       extra);
        make.waitForFinished(30000);
        EXPECT_EQ(make.exitCode(), 0) << make.readAllStandardError().constData();
        return make.readAllStandardOutput();
    };
    const QByteArray out = dryRun({QStringLiteral("PREFIX=") + prefix});
    EXPECT_TRUE(out.contains("--target tallix-time tallixtime")) << out.constData();
    EXPECT_TRUE(out.contains(
        QStringLiteral("cmake --install %1 --prefix \"%2\"").arg(build, prefix).toUtf8()))
        << out.constData();
    EXPECT_TRUE(dryRun({}).contains("--prefix \"/usr/local\""));
}

} // namespace
