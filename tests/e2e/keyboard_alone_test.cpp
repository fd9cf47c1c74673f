// The real program with the keyboard alone, as a screen reader follows it: a listener on the
// desktop's accessibility bus hears which control takes the focus. Tab and F6 reach the
// toolbar, its arrows reach the Qiblah, calendar and mute buttons, and Space or Return press
// them (the panel goes and comes back, the calendars change places, the sound goes off and on);
// Tab reaches Preferences' "..." that opens the sound-file dialog, where Tab reaches Play and
// Stop, which a screen reader names, and Space or Return starts and stops the preview on a real
// sound server (PulseAudio).
#include "desktop_session.h"
#include "fakes/wave_file.h"

#include <QRegularExpression>
#include <cmath>

namespace {

class KeyboardAlone : public Desktop {
protected:
    // The accessibility bus, with a listener for the focus on it, before the program starts.
    void listen() {
        tree = startAccessibility();
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->followFocus()) << "the accessibility bus takes no listener";
    }

    // The control that took the focus after the keys, as the listener heard it; an empty
    // control when none took it within the deadline.
    AccessibleTree::Control focusAfter(const QString& keys) {
        const qsizetype heard = tree->focusTaken(program->processId()).size();
        key(keys);
        QList<AccessibleTree::Control> taken;
        WaitFor(
            [&] {
                taken = tree->focusTaken(program->processId());
                return taken.size() > heard;
            },
            kStep);
        return taken.size() > heard ? taken.last() : AccessibleTree::Control{};
    }
    // Presses the keys until the control named so takes the focus; false after `most` presses,
    // or at once when a press moves the focus nowhere.
    bool pressUntil(const QString& keys, const QString& name, int most) {
        for (int i = 0; i < most; ++i) {
            const AccessibleTree::Control c = focusAfter(keys);
            if (c.name == name)
                return true;
            if (c.role.isEmpty())
                return false;
        }
        return false;
    }
    // The shown controls of the main window's daily page whose names match.
    QList<AccessibleTree::Control> shown(const QRegularExpression& name) {
        QList<AccessibleTree::Control> out;
        for (const auto& c :
             tree->controls(program->processId(), QStringLiteral("^Tallix Time - ")))
            if (c.showing && name.match(c.name).hasMatch())
                out << c;
        return out;
    }

    // A sound server of the test's own with a sink that plays in real time to nowhere, ALSA's
    // default going to it (the pulse plugin), so a sound is a stream on it while it plays.
    void startSoundServer() {
        ASSERT_TRUE(ToolInstalled(QStringLiteral("pulseaudio"), "pulseaudio"));
        ASSERT_TRUE(ToolInstalled(QStringLiteral("pactl"), "pulseaudio-utils"));
        start(QStringLiteral("pulseaudio"),
              {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
               QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-L"),
               QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
               QStringLiteral("module-null-sink"), QStringLiteral("--log-target=stderr")});
        // Its clients (pactl, the program) name it, so none starts a server of its own.
        env.insert(QStringLiteral("PULSE_SERVER"),
                   QStringLiteral("unix:") + dir.filePath(QStringLiteral("run/pulse/native")));
        ASSERT_TRUE(WaitFor(
            [&] {
                return x({QStringLiteral("pactl"), QStringLiteral("info")}).contains(u"null");
            },
            kStep))
            << "no sound server: " << readLog(QStringLiteral("pulseaudio")).toStdString();
        QFile asoundrc(dir.filePath(QStringLiteral("home/.asoundrc")));
        ASSERT_TRUE(asoundrc.open(QIODevice::WriteOnly));
        asoundrc.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n");
        asoundrc.close();
        env.insert(QStringLiteral("TALLIX_ALSA_DEVICE"), QStringLiteral("default"));
    }
    // The streams playing on the sound server.
    QString streams() const {
        return x({QStringLiteral("pactl"), QStringLiteral("list"), QStringLiteral("short"),
                  QStringLiteral("sink-inputs")})
            .trimmed();
    }

    std::unique_ptr<AccessibleTree> tree;
};

const QString kQiblah = QStringLiteral("Hide/Display Qiblah Direction and Image");
const QString kCalendar = QStringLiteral("Toggle between Hijri/Gregorian Calendars");
const QString kAudio = QStringLiteral("Audio On/Off");

TEST_F(KeyboardAlone, TabAndF6ReachTheToolbarWhoseTogglesTheKeysPress) {
    ASSERT_NO_FATAL_FAILURE(listen());
    const Wid main = startProgram();
    ASSERT_NE(main, 0u);
    activate(main);
    ASSERT_TRUE(WaitFor([&] { return active() == main; }, kStep));

    // Tab from where the window starts reaches the toolbar's first button.
    ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), QStringLiteral("Lock Workstation"), 40))
        << "Tab never reaches the toolbar";
    // F6 goes on to the tabs and (no volume on this machine) back to the toolbar.
    const AccessibleTree::Control tabs = focusAfter(QStringLiteral("F6"));
    EXPECT_TRUE(tabs.role.startsWith(QStringLiteral("page tab"))) << tabs.role.toStdString();
    EXPECT_EQ(focusAfter(QStringLiteral("F6")).name, QStringLiteral("Lock Workstation"));
    EXPECT_TRUE(focusAfter(QStringLiteral("shift+F6")).role.startsWith(QStringLiteral("page tab")));
    EXPECT_EQ(focusAfter(QStringLiteral("F6")).name, QStringLiteral("Lock Workstation"));

    // The Qiblah panel: Space hides it (the window is shorter by it), Space brings it back.
    ASSERT_TRUE(pressUntil(QStringLiteral("Right"), kQiblah, 16));
    const QRegularExpression bearing(QStringLiteral("North"));
    ASSERT_TRUE(WaitFor([&] { return !shown(bearing).isEmpty(); }, kStep)) << "no Qiblah shown";
    const int fullHeight = xd->geometry(main).height();
    for (const bool showing : {false, true}) {
        SCOPED_TRACE(showing ? "shown again" : "hidden");
        key(QStringLiteral("space"));
        EXPECT_TRUE(WaitFor([&] { return shown(bearing).isEmpty() != showing; }, kStep));
        EXPECT_TRUE(
            WaitFor([&] { return (xd->geometry(main).height() == fullHeight) == showing; }, kStep))
            << "window " << xd->geometry(main).height() << " px high, first " << fullHeight;
        EXPECT_EQ(stored(QStringLiteral("DisplayKabaa")),
                  showing ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // The calendars: Return makes the Hijri date the first of the day's caption, and the focus
    // stays on the button (the next arrow goes on from it).
    const QRegularExpression caption(QStringLiteral("^(.+) / (.+)$"));
    QList<AccessibleTree::Control> before;
    ASSERT_TRUE(WaitFor([&] { return !(before = shown(caption)).isEmpty(); }, kStep));
    const QRegularExpressionMatch first = caption.match(before.first().name);
    ASSERT_TRUE(pressUntil(QStringLiteral("Right"), kCalendar, 16));
    key(QStringLiteral("Return"));
    const QString swapped = first.captured(2) + QStringLiteral(" / ") + first.captured(1);
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto now = shown(caption);
            return !now.isEmpty() && now.first().name == swapped;
        },
        kStep))
        << "the caption was " << before.first().name.toStdString();
    EXPECT_EQ(stored(QStringLiteral("DisplayHijraa")), QStringLiteral("1"));
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto taken = tree->focusTaken(program->processId());
            return !taken.isEmpty() && taken.last().name == kCalendar;
        },
        kStep))
        << "the focus did not come back to the button";
    EXPECT_EQ(focusAfter(QStringLiteral("Right")).name, kAudio) << "the focus left the toolbar";

    // Audio On/Off: Space mutes, and the button shown in its place has the focus: Space again
    // brings the sound back.
    for (const char* muted : {"1", "0"}) {
        SCOPED_TRACE(muted);
        const qsizetype heard = tree->focusTaken(program->processId()).size();
        key(QStringLiteral("space"));
        EXPECT_TRUE(WaitFor(
            [&] { return stored(QStringLiteral("MuteAll")) == QLatin1String(muted); }, kStep));
        // The focus comes back to the pair once the action is done.
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto taken = tree->focusTaken(program->processId());
                return taken.size() > heard && taken.last().name == kAudio;
            },
            kStep));
    }
    EXPECT_EQ(program->state(), QProcess::Running);
}

// A WAVE file of a tone that lasts, 8 kHz mono.
bool writeTone(const QString& path, int seconds) {
    QByteArray pcm;
    for (int i = 0; i < 8000 * seconds; ++i) {
        const auto v = quint16(qint16(8000 * std::sin(i * 2 * M_PI * 440 / 8000)));
        pcm.append(char(v & 0xFF)).append(char(v >> 8));
    }
    return WriteMonoWave(path, pcm);
}

TEST_F(KeyboardAlone, TabReachesThePreviewButtonsWhoseKeysStartAndStopTheSound) {
    ASSERT_NO_FATAL_FAILURE(listen());
    ASSERT_NO_FATAL_FAILURE(startSoundServer());

    // The Fajr athan is a file of one's own, the one file of the home folder, where the dialog
    // opens; no sound but the preview.
    const QString tone = dir.filePath(QStringLiteral("home/tone.wav"));
    ASSERT_TRUE(writeTone(tone, 60));
    const Wid main =
        startProgram({QStringLiteral("\"AudioType0\"=\"2\""),
                      QStringLiteral("\"CustomSound0\"=\"%1\"").arg(tone),
                      QStringLiteral("\"AudioType6\"=\"0\""), QStringLiteral("\"MuteAll\"=\"1\"")});
    ASSERT_NE(main, 0u);
    activate(main);
    key(QStringLiteral("ctrl+p"));
    const Wid preferences = waitForWindow(QStringLiteral("Preferences$"));
    ASSERT_NE(preferences, 0u) << "no Preferences";
    // The first athan's "..." (the one of the rows whose own file is chosen, named by its
    // tip), then Space.
    ASSERT_TRUE(WaitFor([&] { return active() == preferences; }, kStep));
    ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), QStringLiteral("Select Fajr Athan"), 40))
        << "Tab never reaches the \"...\" of the Fajr athan";
    key(QStringLiteral("space"));
    const Wid soundFile = waitForWindow(QStringLiteral("Fajr"), {preferences, main});
    ASSERT_NE(soundFile, 0u) << "no sound-file dialog";
    ASSERT_TRUE(WaitFor([&] { return active() == soundFile; }, kStep));
    ASSERT_TRUE(WaitFor([&] { return streams().isEmpty(); }, kStep)) << streams().toStdString();

    // Into the file list (its first file, the tone, becomes the current one), then on to Play.
    bool inList = false;
    for (int i = 0; i < 30 && !inList; ++i) {
        const AccessibleTree::Control c = focusAfter(QStringLiteral("Tab"));
        // The files' view (a tree of one level), not the places beside it (a list).
        inList = c.role.startsWith(QStringLiteral("tree"));
    }
    ASSERT_TRUE(inList) << "Tab never reaches the file list";
    key(QStringLiteral("Home"));
    ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), QStringLiteral("Play"), 20))
        << "Tab never reaches Play";
    key(QStringLiteral("space"));
    EXPECT_TRUE(WaitFor([&] { return !streams().isEmpty(); }, kStep))
        << "Space on Play plays nothing (is libasound2-plugins installed?) "
        << readLog(QStringLiteral("tallix-time")).toStdString();
    const AccessibleTree::Control stop = focusAfter(QStringLiteral("Tab"));
    EXPECT_EQ(stop.name, QStringLiteral("Stop"));
    EXPECT_EQ(stop.role, QStringLiteral("push button"));
    key(QStringLiteral("space"));
    EXPECT_TRUE(WaitFor([&] { return streams().isEmpty(); }, kStep)) << "Stop leaves it playing";

    // Return on Play plays as well, and leaves the dialog up; closing it ends the preview.
    EXPECT_EQ(focusAfter(QStringLiteral("shift+Tab")).name, QStringLiteral("Play"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(WaitFor([&] { return !streams().isEmpty(); }, kStep)) << "Return plays nothing";
    EXPECT_TRUE(viewable(soundFile)) << "Return closed the dialog";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitFor([&] { return !viewable(soundFile) && streams().isEmpty(); }, kStep));
    activate(preferences);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(answerYesUntil(
        main, [&] { return !viewable(preferences); }, kStep * 2));
    EXPECT_EQ(program->state(), QProcess::Running);
}

} // namespace

// The tray's commands from the keyboard alone, where no key reaches the tray: at Dhuhr the
// athan plays (a long tone on the sound server); Shift+F10 opens the tray menu on the main
// window, its first usable command chosen as a screen reader hears it, and S (Stop Audio) ends
// the athan.
// Nothing is muted: later athans still sound.
TEST_F(KeyboardAlone, ShiftF10OpensTheTrayMenuWhoseStopAudioEndsThePlayingAthan) {
    ASSERT_NO_FATAL_FAILURE(listen());
    ASSERT_NO_FATAL_FAILURE(startSoundServer());
    const QString tone = dir.filePath(QStringLiteral("home/athan.wav"));
    ASSERT_TRUE(writeTone(tone, 240));
    const int margin = startTheClockBeforeDhuhr(10000);
    const Wid main =
        startProgram({QStringLiteral("\"AudioType1\"=\"2\""),
                      QStringLiteral("\"CustomSound1\"=\"%1\"").arg(tone),
                      QStringLiteral("\"AudioType6\"=\"0\""), QStringLiteral("\"MuteAll\"=\"0\"")});
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(
        WaitFor([&] { return dhuhrSounded() && !streams().isEmpty(); }, margin * 1000 + kStep))
        << "no athan at Dhuhr: " << readLog(QStringLiteral("tallix-time")).toStdString();

    activate(main);
    const AccessibleTree::Control first = focusAfter(QStringLiteral("shift+F10"));
    EXPECT_EQ(first.role, QStringLiteral("menu item")) << first.name.toStdString();
    EXPECT_FALSE(first.name.isEmpty());
    key(QStringLiteral("s"));
    EXPECT_TRUE(WaitFor([&] { return streams().isEmpty(); }, kStep))
        << "the athan plays on: " << streams().toStdString();
    EXPECT_NE(stored(QStringLiteral("MuteAll")), QStringLiteral("1"));
}
