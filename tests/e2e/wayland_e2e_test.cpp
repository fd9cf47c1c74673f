// The real program run natively on a Wayland desktop, as the README offers it
// (QT_QPA_PLATFORM=wayland): on a headless Wayland compositor (weston) it starts, shows its main
// window and ends on SIGTERM with status 0; it does not abort for want of Qt's Wayland plugin.
// Qt draws the title bars there, with minimise on every window: a dialog minimised comes back at
// once, and a second start shows a main window put away, as the compositor's screen shows.
#include "fakes/child_process.h"
#include "fakes/wait_for.h"
#include "platform/wayland_windows.h"
#include "runtime/Form.h"
#include "runtime/Interaction.h"
#include "signal_process.h"
#include "wayland_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// How long a step may take on a busy machine; the test goes on as soon as it is done.
constexpr int kStep = 60000;

TEST(Wayland, TheProgramRunsNativelyWhenAsked) {
    ASSERT_TRUE(ToolInstalled(QStringLiteral("weston"), "weston"));
    QTemporaryDir home;
    const QString run = home.path() + QStringLiteral("/run");
    QProcessEnvironment env = WaylandSessionEnvironment(home.path(), QStringLiteral("tallix-test"));
    ASSERT_FALSE(env.isEmpty());

    // The compositor and what it starts (its shell, its keyboard) end with the test.
    QProcess compositor;
    compositor.setProcessEnvironment(env);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    StartInOwnSession(compositor);
    compositor.start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=headless-backend.so"),
                      QStringLiteral("--socket=tallix-test"), QStringLiteral("--idle-time=0")});
    ASSERT_TRUE(compositor.waitForStarted(kStep));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(run + QStringLiteral("/tallix-test")); }, kStep))
        << compositor.readAll().constData();

    QProcess program;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    StartInOwnSession(program);
    program.start(QStringLiteral(TALLIX_EXE), {});
    ASSERT_TRUE(program.waitForStarted(kStep));
    // Its main window is shown: the program published it, as it does on every platform.
    const QString list = ProgramRuntimeFolder(home.path()) +
                         QStringLiteral("/windows/%1.list").arg(program.processId());
    QByteArray said;
    bool shown = false;
    WaitFor(
        [&] {
            said += program.readAll();
            QFile f(list);
            shown = f.open(QIODevice::ReadOnly) && f.readAll().contains("\tnormal\tTallix Time - ");
            return shown || program.state() != QProcess::Running;
        },
        kStep);
    ASSERT_EQ(program.state(), QProcess::Running)
        << "status " << program.exitCode() << ": " << said.constData();
    EXPECT_TRUE(shown) << said.constData();
    EXPECT_FALSE(said.contains("platform plugin")) << said.constData();

    ASSERT_EQ(SignalProcess(program.processId(), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(kStep));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().constData();
    EndSession(program);
    EndSession(compositor);
}

// A headless weston of the test's own that draws its screen (pixman) and lets
// weston-screenshooter take it (--debug); it ends with the test.
class WaylandDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [tool, package] :
             {std::pair{"weston", "weston"}, std::pair{"weston-screenshooter", "weston"}})
            ASSERT_TRUE(ToolInstalled(QString::fromLatin1(tool), package));
        ASSERT_TRUE(dir.isValid());
        run = dir.filePath(QStringLiteral("run"));
        env = WaylandSessionEnvironment(dir.path(), QStringLiteral("tallix-test"));
        ASSERT_TRUE(!env.isEmpty() && QDir().mkpath(dir.filePath(QStringLiteral("shots"))));
        compositor.setProcessEnvironment(env);
        compositor.setProcessChannelMode(QProcess::MergedChannels);
        StartInOwnSession(compositor);
        compositor.start(QStringLiteral("weston"),
                         {QStringLiteral("--backend=headless-backend.so"),
                          QStringLiteral("--socket=tallix-test"), QStringLiteral("--idle-time=0"),
                          QStringLiteral("--use-pixman"), QStringLiteral("--width=1024"),
                          QStringLiteral("--height=768"), QStringLiteral("--debug")});
        ASSERT_TRUE(compositor.waitForStarted(kStep));
        ASSERT_TRUE(
            WaitFor([&] { return QFile::exists(run + QStringLiteral("/tallix-test")); }, kStep))
            << compositor.readAll().constData();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    }
    void TearDown() override { EndSession(compositor); }

    // The screen as weston shows it now (null when no picture could be taken).
    QImage shot() {
        QDir shots(dir.filePath(QStringLiteral("shots")));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(shots.path());
        StartInOwnSession(tool);
        tool.start(QStringLiteral("weston-screenshooter"), {});
        if (!tool.waitForFinished(kStep))
            EndSession(tool);
        QImage image;
        for (const QString& name : shots.entryList({QStringLiteral("*.png")}, QDir::Files)) {
            image.load(shots.filePath(name));
            shots.remove(name);
        }
        return image;
    }
    // How many of the picture's pixels are as light as a window's face (a dialog, the main
    // window): weston's background and panel are dark.
    static int windowPixels(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() >= 0xE0 && c.green() >= 0xE0 && c.blue() >= 0xE0;
            }
        return n;
    }
    // Waits until the screen shows a window (or shows none); saves the last picture.
    bool screenShowsWindow(bool shown, const QString& savedAs) {
        QImage last;
        const bool met = WaitFor(
            [&] {
                last = shot();
                return !last.isNull() && (windowPixels(last) > kWindowPixels) == shown;
            },
            kStep);
        QDir().mkpath(QStringLiteral(TALLIX_BUILD_DIR "/screenshots"));
        last.save(QStringLiteral(TALLIX_BUILD_DIR "/screenshots/") + savedAs);
        return met;
    }

    // More than the panel's clock ever shows, less than the smallest message box.
    static constexpr int kWindowPixels = 5000;
    QTemporaryDir dir;
    QString run;
    QProcessEnvironment env;
    QProcess compositor;
};

// A dialog of the program's with a title bar and close box only, as Prayer Settings and
// Preferences have, shown modally.
class FixedDialog final : public Form {
public:
    FixedDialog() : Form(QStringLiteral("frmFixed")) {
        MakeFixedDialog();
        setWindowTitle(QStringLiteral("Fixed"));
        resize(320, 200);
    }
};

// A dialog of the program's ("box": a message box; "form": a fixed dialog) shown modally,
// natively on Wayland, and minimised as Qt's minimise button does it (the window asks for the
// minimised state) or maximised. Says "shown", "minimised", "maximised", "answered" as it goes;
// a line "minimise", "maximise" or "answer" on its input does that; "state" is answered with
// "state maximised" or "state normal".
const TestHelperRegistration
    minimisedDialog(QStringLiteral("wayland-minimised-dialog"), [](const QStringList& args) {
        platform::KeepDialogsOnScreen();
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, [&input] {
            char line[64] = {};
            if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
                input.setEnabled(false);
                return;
            }
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            if (QByteArray(line).startsWith("minimise")) {
                dialog->windowHandle()->setWindowState(Qt::WindowMinimized);
                QTimer::singleShot(0, [] {
                    std::puts("minimised");
                    std::fflush(stdout);
                });
            } else if (QByteArray(line).startsWith("maximise")) {
                dialog->windowHandle()->setWindowState(Qt::WindowMaximized);
                QTimer::singleShot(0, [] {
                    std::puts("maximised");
                    std::fflush(stdout);
                });
            } else if (QByteArray(line).startsWith("state")) {
                std::puts(dialog->windowHandle()->windowStates() & Qt::WindowMaximized
                              ? "state maximised"
                              : "state normal");
                std::fflush(stdout);
            } else if (QByteArray(line).startsWith("answer")) {
                if (auto* box = qobject_cast<QMessageBox*>(dialog))
                    box->button(QMessageBox::Ok)->click();
                else
                    dialog->hide();
            }
        });
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll] {
            const QWidget* dialog = QApplication::activeModalWidget();
            if (dialog && dialog->windowHandle() && dialog->windowHandle()->isExposed()) {
                std::puts("shown");
                std::fflush(stdout);
                poll->deleteLater();
            }
        });
        poll->start(50);
        if (args.value(0) == QLatin1String("form"))
            (new FixedDialog)->Show(vbModal);
        else
            MsgBox(QStringLiteral("A question that waits for its answer."), vbOKOnly,
                   QStringLiteral("Box"));
        std::puts("answered");
        std::fflush(stdout);
        return 0;
    });

TEST_F(WaylandDesktop, ADialogMinimisedComesBackAndStillWaits) {
    for (const char* kind : {"box", "form"}) {
        SCOPED_TRACE(kind);
        QProcess dialog;
        dialog.setProcessEnvironment(env);
        StartInOwnSession(dialog);
        dialog.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--helper"), QStringLiteral("wayland-minimised-dialog"),
                      QString::fromLatin1(kind)});
        ASSERT_TRUE(dialog.waitForStarted(kStep));
        QByteArray said;
        const auto saw = [&](const char* what) {
            return WaitFor(
                       [&] {
                           said += dialog.readAllStandardOutput();
                           return said.contains(what) || dialog.state() != QProcess::Running;
                       },
                       kStep) &&
                   said.contains(what);
        };
        const QString shots = QStringLiteral("wayland_%1_%2.png").arg(QString::fromLatin1(kind));
        ASSERT_TRUE(saw("shown")) << dialog.readAllStandardError().constData();
        ASSERT_TRUE(screenShowsWindow(true, shots.arg(QStringLiteral("shown"))));

        dialog.write("minimise\n");
        ASSERT_TRUE(saw("minimised")) << dialog.readAllStandardError().constData();
        EXPECT_TRUE(screenShowsWindow(true, shots.arg(QStringLiteral("minimised"))))
            << "the dialog stays minimised, where nothing brings it back";
        // Maximised (the program would end on the protocol error of a window that keeps its
        // fixed size), it keeps its size on the screen.
        dialog.write("maximise\n");
        ASSERT_TRUE(saw("maximised")) << dialog.readAllStandardError().constData();
        // Its window ends normal, whatever the compositor answered meanwhile.
        said.clear();
        qsizetype asked = 0;
        EXPECT_TRUE(WaitFor(
                        [&] {
                            said += dialog.readAllStandardOutput();
                            if (said.count("state ") == asked && !said.contains("state normal")) {
                                dialog.write("state\n");
                                ++asked;
                            }
                            return said.contains("state normal") ||
                                   dialog.state() != QProcess::Running;
                        },
                        kStep) &&
                    said.contains("state normal"))
            << "the dialog stays maximised";
        QImage last;
        EXPECT_TRUE(WaitFor(
            [&] {
                last = shot();
                const int n = windowPixels(last);
                return n > kWindowPixels && n < last.width() * last.height() / 4;
            },
            kStep))
            << "the dialog took the whole screen";
        last.save(QStringLiteral(TALLIX_BUILD_DIR "/screenshots/") +
                  shots.arg(QStringLiteral("maximised")));
        // It still waits for its answer, and takes it.
        EXPECT_FALSE(said.contains("answered"));
        EXPECT_EQ(dialog.state(), QProcess::Running) << dialog.readAllStandardError().constData();
        dialog.write("answer\n");
        EXPECT_TRUE(saw("answered")) << dialog.readAllStandardError().constData();
        EXPECT_TRUE(dialog.waitForFinished(kStep));
        EXPECT_EQ(dialog.exitCode(), 0);
        EndSession(dialog);
        // The next dialog is alone on the screen.
        ASSERT_TRUE(screenShowsWindow(false, shots.arg(QStringLiteral("gone"))));
    }
}

TEST_F(WaylandDesktop, ASecondStartShowsTheMainWindowPutAway) {
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    StartInOwnSession(program);
    program.start(QStringLiteral(TALLIX_EXE), {});
    ASSERT_TRUE(program.waitForStarted(kStep));
    const QString windows = ProgramRuntimeFolder(dir.path()) + QStringLiteral("/windows");
    QByteArray hwnd;
    ASSERT_TRUE(WaitFor(
        [&] {
            QFile f(windows + QStringLiteral("/%1.list").arg(program.processId()));
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& line : f.readAll().split('\n'))
                    if (line.contains("\tTallix Time - ") && !line.contains("\thidden\t"))
                        hwnd = line.split('\t').value(0);
            return !hwnd.isEmpty() || program.state() != QProcess::Running;
        },
        kStep));
    ASSERT_FALSE(hwnd.isEmpty()) << program.readAll().constData();
    ASSERT_TRUE(screenShowsWindow(true, QStringLiteral("wayland_main_shown.png")));

    // Its close box with no tray minimises it, as this request does; the compositor keeps it
    // out of sight.
    QLocalSocket handover;
    handover.connectToServer(windows + QStringLiteral("/%1.sock").arg(program.processId()));
    ASSERT_TRUE(handover.waitForConnected(kStep));
    handover.write("MINIMIZE " + hwnd + "\n");
    ASSERT_TRUE(WaitFor([&] { return handover.canReadLine(); }, kStep));
    ASSERT_EQ(handover.readLine().trimmed(), "OK");
    handover.close();
    ASSERT_TRUE(screenShowsWindow(false, QStringLiteral("wayland_main_minimised.png")));

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    StartInOwnSession(second);
    second.start(QStringLiteral(TALLIX_EXE), {});
    ASSERT_TRUE(second.waitForFinished(kStep));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().constData();
    EXPECT_TRUE(screenShowsWindow(true, QStringLiteral("wayland_main_second_start.png")))
        << "the second start left the window out of sight";
    EXPECT_EQ(program.state(), QProcess::Running);

    ASSERT_EQ(SignalProcess(program.processId(), SIGTERM), 0);
    EXPECT_TRUE(program.waitForFinished(kStep));
    EndSession(second);
    EndSession(program);
}

} // namespace
