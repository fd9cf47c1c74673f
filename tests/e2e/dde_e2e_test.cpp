// The real program with its data server on, read by the command-line client as another program
// would: all fourteen items, then the countdown followed in an advise loop.
#include "fakes/child_process.h"
#include "seeded_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The environment of a copy of the program in folders of its own under root.
QProcessEnvironment Environment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TALLIX_ALSA_DEVICE"), QStringLiteral("null"));
    return env;
}

// Runs the command-line client; its exit status, -1 when it did not end within 30 s.
int Client(const QProcessEnvironment& env, const QStringList& args, QString* out,
           QString* err = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TALLIX_DDE_CLIENT), args);
    const bool done = p.waitForFinished(30000);
    *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Starts the program and waits until its data server answers; the item list.
QStringList StartServing(QProcess& program, const QProcessEnvironment& env) {
    program.setProcessEnvironment(env);
    StartInOwnSession(program);
    program.start(QStringLiteral(TALLIX_EXE), {});
    if (!program.waitForStarted(30000))
        return {};
    QString list;
    QElapsedTimer waited;
    waited.start();
    while (Client(env, {QStringLiteral("TopicItemList")}, &list) != 0 && waited.elapsed() < 90000)
        QThread::msleep(50);
    return list.trimmed().split(QLatin1Char('\t'));
}

TEST(DataServer, TheClientReadsEveryItemAndFollowsTheCountdown) {
    QTemporaryDir home;
    ASSERT_TRUE(SeedFolders(home.path(), {{QStringLiteral("ActivateDDEServer"), "1"},
                                          {QStringLiteral("DDEAdviseRate"), "0"}}));
    const QProcessEnvironment env = Environment(home.path());
    QProcess program;
    const QStringList items = StartServing(program, env);
    ASSERT_EQ(items.size(), 14) << items.join(QLatin1Char('\t')).toStdString();
    const auto client = [&env](const QStringList& args, QString* out) {
        return Client(env, args, out);
    };

    QString values;
    ASSERT_EQ(client(items, &values), 0) << "every item answers";
    const QStringList lines = values.split(QLatin1Char('\n'));
    EXPECT_TRUE(QStringList({"FAJR", "SHUROOQ", "DHUHR", "ASR", "MAGHRIB", "ISHAA"})
                    .contains(lines.value(1)))
        << values.toStdString();
    EXPECT_TRUE(lines.value(12).startsWith(QStringLiteral("Location: "))) << values.toStdString();
    EXPECT_EQ(client({QStringLiteral("Sunset")}, &values), 1);
    // An empty item to follow is no item of the server's: said so, not an empty success.
    EXPECT_EQ(client({QStringLiteral("-a"), QString()}, &values), 1);

    // Pushes a second apart: the countdown moves on. A timer's second may be a little short
    // and two pushes may fall into one second of the clock, so it is the last of four that has
    // to have moved.
    QString pushes;
    // The options before the item, as the README gives them.
    ASSERT_EQ(client({QStringLiteral("-a"), QStringLiteral("-n"), QStringLiteral("4"),
                      QStringLiteral("timeremainingseconds")},
                     &pushes),
              0);
    const QStringList counts = pushes.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(counts.size(), 4) << pushes.toStdString();
    const int first = counts.first().toInt(), last = counts.last().toInt();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(last < first || last > 80000) // or the next prayer came meanwhile
        << pushes.toStdString();

    program.kill();
    program.waitForFinished(3000);
}

TEST(DataServer, TheReadmesStepsWorkAsTheyStand) {
    QTemporaryDir home;
    // As the program starts the first time: no data server, the advise rate a minute.
    ASSERT_TRUE(SeedFolders(home.path(), {}));
    const QProcessEnvironment env = Environment(home.path());
    QString out, err;
    // No server: the client says where to switch it on.
    EXPECT_EQ(Client(env, {QStringLiteral("TopicItemList")}, &out, &err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("Options > Preferences... > Other Settings > "
                                            "Activate DDE Server")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(home.path() + QStringLiteral("/run/dde"))) << err.toStdString();

    ASSERT_TRUE(SeedFolders(home.path(), {{QStringLiteral("ActivateDDEServer"), "1"}}));
    QProcess program;
    ASSERT_EQ(StartServing(program, env).size(), 14);
    // Following an item shows its value at once, not at the first push a minute later.
    ASSERT_EQ(Client(env,
                     {QStringLiteral("-a"), QStringLiteral("-n"), QStringLiteral("1"),
                      QStringLiteral("TimeRemainingSeconds")},
                     &out),
              0);
    EXPECT_GT(out.trimmed().toInt(), 0) << out.toStdString();
    // The topic is the server's to judge, but a missing one is no topic.
    EXPECT_EQ(Client(env, {QStringLiteral("-t"), QString(), QStringLiteral("Fajr")}, &out, &err),
              2);
    EXPECT_TRUE(err.contains(QStringLiteral("refused topic"))) << err.toStdString();

    program.kill();
    program.waitForFinished(3000);
}

} // namespace
