// What the start has to tell, with no one there to answer (a program started at log-on, a
// mosque's display): the real program on a desktop of its own, its clock started shortly before
// Makkah's Dhuhr, shows its start-up message and leaves it unanswered. The window is up, the
// athan sounds at Dhuhr, the data server answers and another start hands over while the message
// waits; once it is answered the window names the prayer it is in and counts down to the next.
#include "desktop_session.h"
#include "seeded_folders.h"

#include <QLocalServer>
#include <utility>

namespace {

// How long before Dhuhr the program's clock starts (seconds): room for its start on a busy
// machine; the athan is due while the message waits.
constexpr int kBeforeDhuhr = 40;

class StartupMessage : public Desktop {
protected:
    // A settings store holding those values, as a user's file holds them.
    bool seed(const std::vector<std::pair<QString, QByteArray>>& settings) {
        return SeedStore(dir.filePath(QStringLiteral("home/.config")), settings);
    }

    // The data server's answer to a request for that item, empty when it gives none.
    QString ask(const QString& item) const {
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(TALLIX_DDE_CLIENT), {item});
        if (!client.waitForFinished(kStep) || client.exitStatus() != QProcess::NormalExit ||
            client.exitCode() != 0)
            return QString();
        return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
    }

    // The program's message box: a window titled as the program other than the main window.
    Wid message(Wid main) const {
        return newWindows(QStringLiteral("^Tallix Time$"), {main}).value(0);
    }
};

struct Case {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> settings;
    bool socketTaken; // another program listens where the data server goes
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class EachStartupMessage : public StartupMessage, public ::testing::WithParamInterface<Case> {};

TEST_P(EachStartupMessage, WaitsWhileTheClockTheAthanAndTheDataServerGoOn) {
    const Case& c = GetParam();
    // The data server on, and no start-up sound to wait for.
    std::vector<std::pair<QString, QByteArray>> settings{{QStringLiteral("ActivateDDEServer"), "1"},
                                                         {QStringLiteral("AudioType6"), "0"}};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    ASSERT_TRUE(seed(settings));
    QLocalServer squatter;
    if (c.socketTaken) {
        const QString dde = dir.filePath(QStringLiteral("run/dde"));
        ASSERT_TRUE(QDir().mkpath(dde));
        QFile::setPermissions(dde, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        ASSERT_TRUE(squatter.listen(dde + QStringLiteral("/TallixTime")))
            << squatter.errorString().toStdString();
    }
    env.insert(QStringLiteral("TALLIX_CLOCK_START"),
               QStringLiteral("2024-03-10T") +
                   QTime(12, 32).addSecs(-kBeforeDhuhr).toString(QStringLiteral("HH:mm:ss")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tallix.alerts.info=true"));
    startTheProgram();

    // The message, unanswered.
    Wid box = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            box = message(0);
            return box != 0 || program->state() != QProcess::Running;
        },
        kStep * 2))
        << startReport();
    ASSERT_NE(box, 0u) << startReport();
    if (!c.socketTaken) {
        EXPECT_EQ(ask(QStringLiteral("NextPrayerName")), QStringLiteral("DHUHR"))
            << "the data server does not answer while the message waits";
    }
    // Dhuhr's athan, the message still waiting.
    EXPECT_TRUE(WaitFor([&] { return dhuhrSounded(); }, (kBeforeDhuhr + 90) * 1000))
        << startReport();
    EXPECT_TRUE(viewable(box)) << "the message went without an answer";

    // The window beside it; another start hands over to this copy and ends.
    const Wid main = waitForWindow(QStringLiteral("^Tallix Time - .*Prayer is"));
    ASSERT_NE(main, 0u) << "no main window while the message waits\n" << startReport();
    EXPECT_EQ(message(main), box);
    QProcess& second = start(QStringLiteral(TALLIX_EXE), {});
    EXPECT_TRUE(second.waitForFinished(kStep * 2)) << "the second start waits";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(message(main), box);
    screenshot(QStringLiteral("startup-message-") + QString::fromLatin1(c.name));

    // Answered, the window is in Dhuhr and counts down to Asr.
    activate(box);
    key(QStringLiteral("Return"));
    EXPECT_TRUE(WaitFor([&] { return message(main) == 0; }, kStep)) << startReport();
    EXPECT_TRUE(WaitFor(
        [&] {
            return !search(QStringLiteral("--name"),
                           QStringLiteral("^Tallix Time - Current Prayer is Dhuhr$"))
                        .isEmpty();
        },
        kStep))
        << xd->windowsOf(programPid).toStdString();
    if (!c.socketTaken) {
        EXPECT_EQ(ask(QStringLiteral("NextPrayerName")), QStringLiteral("ASR"));
        const int left = ask(QStringLiteral("TimeRemainingSeconds")).toInt();
        EXPECT_GT(left, 3600) << "a countdown to Asr, not to Dhuhr gone by";
        EXPECT_LT(left, 4 * 3600);
    }
    EXPECT_EQ(program->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Messages, EachStartupMessage,
                         ::testing::Values(Case{"settings_set_back",
                                                {{QStringLiteral("SliderTickStyle"), "banana"}},
                                                false},
                                           Case{"data_server_socket_taken", {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two messages of the start come one after the other, each once the one before is answered;
// a log-out while the first waits ends the program, the second untold.
TEST_F(StartupMessage, TwoComeInTurnAndALogOutEndsThem) {
    const QString dde = dir.filePath(QStringLiteral("run/dde"));
    ASSERT_TRUE(QDir().mkpath(dde));
    QFile::setPermissions(dde,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QLocalServer squatter;
    ASSERT_TRUE(squatter.listen(dde + QStringLiteral("/TallixTime")));
    ASSERT_TRUE(seed({{QStringLiteral("ActivateDDEServer"), "1"},
                      {QStringLiteral("AudioType6"), "0"},
                      {QStringLiteral("Rounding"), "9"}}));
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "answered" : "logged out");
        // The value set back is stored again for the second start.
        ASSERT_TRUE(seed({{QStringLiteral("Rounding"), "9"}}));
        const Wid main = startProgram();
        ASSERT_NE(main, 0u);
        Wid first = 0;
        ASSERT_TRUE(WaitFor([&] { return (first = message(main)) != 0; }, kStep * 2))
            << startReport();
        if (answer) {
            activate(first);
            key(QStringLiteral("Return"));
            Wid second = 0;
            EXPECT_TRUE(WaitFor(
                [&] {
                    second = message(main);
                    return second != 0 && second != first;
                },
                kStep))
                << "the second message did not come";
            EXPECT_EQ(newWindows(QStringLiteral("^Tallix Time$"), {main}).size(), 1);
            activate(second);
            key(QStringLiteral("Return"));
            EXPECT_TRUE(WaitFor([&] { return message(main) == 0; }, kStep)) << startReport();
        }
        program->terminate();
        EXPECT_TRUE(program->waitForFinished(kStep)) << startReport();
        EXPECT_EQ(program->exitCode(), 0);
    }
}

} // namespace
