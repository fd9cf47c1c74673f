// The volume display: the slider and speaker follow the sound card's playback line, and
// change it; over a real sound server, through its restart.
#include "core/settings.h"
#include "fakes/child_process.h"
#include "fakes/dark_palette.h"
#include "fakes/fake_mixer.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_sound.h"
#include "fakes/fake_tray.h"
#include "fakes/pulse_server.h"
#include "fakes/wait_for.h"
#include "mainwindow/frmTallix.h"
#include "mainwindow/mVolume.h"
#include "runtime/Contrast.h"
#include "runtime/Mouse.h"
#include "runtime/ToolTipWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QSlider>
#include <alsa/asoundlib.h>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// The tip the window gave the control.
QString tipOf(frmTallix& window, QWidget* control) {
    if (runtime::ToolTipWindow* w = window.ttMain.Window())
        for (int i = 0; i < w->toolCount(); ++i)
            if (w->tool(i) == control)
                return w->toolText(i);
    return control->toolTip();
}

class Volume : public ::testing::Test {
protected:
    void start() {
        window_ = std::make_unique<frmTallix>();
        window_->StartVolume();
    }
    void TearDown() override {
        CloseMixer();
        window_.reset();
    }
    QString tip(QWidget* control) const { return tipOf(*window_, control); }
    bool showsMuted() const {
        return window_->picVolume->Picture().Handle() == window_->imgIconVolume[1].Handle();
    }

    FakeRegistry registry_;
    FakeSound sound_;
    FakeTray tray_;
    FakeMixer card_;
    FakeShell shell_;
    std::unique_ptr<frmTallix> window_;
};

// The speaker shows on the status bar in the light palette and, once the desktop turns dark,
// in the dark one: its figure lies at least a glyph's step in lightness from the window's
// colour, muted or not.
TEST_F(Volume, TheSpeakerShowsInALightAndADarkPalette) {
    start();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        std::optional<DesktopPalette> palette;
        if (dark)
            palette.emplace();
        QApplication::processEvents();
        window_->ColorsChanged();
        const double ground = Lightness(window_->palette().color(QPalette::Window));
        for (const StdPicture& speaker : window_->imgIconVolume) {
            const QImage img = speaker.pixmap().toImage();
            double most = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixelColor(x, y).alpha() == 255)
                        most = std::max(most, std::abs(Lightness(img.pixelColor(x, y)) - ground));
            EXPECT_GE(most, kGlyphStep);
        }
        EXPECT_FALSE(showsMuted());
    }
}

TEST_F(Volume, WithoutAUsableMixerThePanelGoes) {
    const struct {
        const char* what;
        std::function<void(FakeMixer&)> breakIt;
    } cases[] = {
        {"no card", [](FakeMixer& m) { m.devices = 0; }},
        {"does not open", [](FakeMixer& m) { m.opens = false; }},
        {"no playback line", [](FakeMixer& m) { m.line = false; }},
        {"no volume control", [](FakeMixer& m) { m.volumeControl = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMixer card;
        c.breakIt(card);
        start();
        window_->Show();
        EXPECT_FALSE(window_->VolumeAvailable);
        EXPECT_FALSE(window_->picVolume->isVisible());
        EXPECT_FALSE(window_->sldVolume->isVisible());
        card.level = 100;
        window_->RefreshVolume(); // does nothing
        EXPECT_EQ(window_->sldVolume->value(), 0);
        CloseMixer();
    }
}

TEST_F(Volume, SliderAndTipsShowTheLevelAndTheMuteState) {
    card_.level = 32768;
    shell_.programs.insert(QStringLiteral("pavucontrol"), QStringLiteral("/usr/bin/pavucontrol"));
    start();
    EXPECT_TRUE(window_->VolumeAvailable);
    EXPECT_EQ(window_->VolumeMax, 65535);
    EXPECT_EQ(window_->sldVolume->value(), 50);
    EXPECT_EQ(tip(window_->sldVolume), QStringLiteral("Volume 50%"));
    EXPECT_EQ(tip(window_->picVolume), QStringLiteral("Volume"));
    EXPECT_FALSE(showsMuted());

    // Muted by another program: seen at the next refresh.
    card_.mute = 1;
    window_->RefreshVolume();
    EXPECT_TRUE(showsMuted());
    EXPECT_EQ(tip(window_->picVolume), QStringLiteral("Volume (muted)"));
    EXPECT_EQ(tip(window_->sldVolume), QStringLiteral("Volume 50% (muted)"));

    // A line without a mute switch is not shown as muted: its state is unknown.
    card_.muteControl = false;
    window_->RefreshVolume();
    EXPECT_FALSE(showsMuted());
    EXPECT_FALSE(IsMuted());
    EXPECT_FALSE(IsMuteKnown());
    EXPECT_EQ(tip(window_->sldVolume), QStringLiteral("Volume 50%"));
}

TEST_F(Volume, ABoundOfZeroCountsAs65535) {
    card_.maximum = 0;
    card_.level = 65535;
    start();
    EXPECT_EQ(window_->VolumeMax, 65535);
    EXPECT_EQ(window_->sldVolume->value(), 100);
}

// A level that cannot be read is not 0 %: the slider stays where it was, greyed, both tips say
// the level is unknown, and all comes back when the line answers again.
TEST_F(Volume, AnUnreadableLevelShowsAsUnknownUntilTheLineAnswers) {
    const QString unknown = QStringLiteral("Volume unknown (the sound output does not answer)");
    for (const bool fromTheStart : {false, true}) {
        SCOPED_TRACE(fromTheStart ? "unreadable from the start" : "unreadable later");
        FakeMixer card;
        card.level = 32768;
        card.readFails = fromTheStart;
        start();
        if (!fromTheStart) {
            EXPECT_EQ(window_->sldVolume->value(), 50);
            card.readFails = true;
            window_->RefreshVolume();
            EXPECT_EQ(window_->sldVolume->value(), 50);
        }
        EXPECT_TRUE(window_->VolumeAvailable);
        EXPECT_FALSE(window_->sldVolume->isEnabled());
        EXPECT_EQ(tip(window_->sldVolume), unknown);
        EXPECT_TRUE(tip(window_->picVolume).startsWith(unknown)) << tip(window_->picVolume).toStdString();
        EXPECT_FALSE(showsMuted());

        card.readFails = false;
        card.level = 16384;
        card.mute = 1;
        window_->RefreshVolume();
        EXPECT_TRUE(window_->sldVolume->isEnabled());
        EXPECT_EQ(window_->sldVolume->value(), 25);
        EXPECT_EQ(tip(window_->sldVolume), QStringLiteral("Volume 25% (muted)"));
        EXPECT_TRUE(tip(window_->picVolume).startsWith(QStringLiteral("Volume (muted)")));
        EXPECT_TRUE(showsMuted());
        CloseMixer();
    }
}

TEST_F(Volume, SliderAndSpeakerChangeTheLine) {
    card_.maximum = 200;
    start();
    window_->sldVolume->setValue(33);
    ASSERT_FALSE(card_.volumeWrites.isEmpty());
    EXPECT_EQ(card_.volumeWrites.back(), 66u);

    window_->picVolume_MouseUp(vbRightButton);
    EXPECT_EQ(card_.mute, 1u);
    EXPECT_TRUE(showsMuted());
    window_->picVolume_MouseUp(vbRightButton);
    EXPECT_EQ(card_.mute, 0u);
    EXPECT_FALSE(showsMuted());

    // The left button opens the desktop's mixer, when there is one; without one the speaker's
    // tip says why nothing opens.
    EXPECT_FALSE(ShowVolumeControl());
    EXPECT_TRUE(tip(window_->picVolume).contains(QLatin1String("no volume settings program")));
    shell_.programs.insert(QStringLiteral("pavucontrol"), QStringLiteral("/usr/bin/pavucontrol"));
    window_->picVolume_MouseUp(vbLeftButton);
    ASSERT_EQ(shell_.started.size(), 1);
    EXPECT_EQ(shell_.started[0].program, QStringLiteral("/usr/bin/pavucontrol"));
}

// A screen reader meets the speaker (where F6 goes) as the volume's slider: named as its tip
// says, with the level as its value, moved by its keys and actions, which also mute and open the
// mixer as Space and Return do. (That each change is heard is read on the accessibility bus,
// tests/e2e/screen_reader_test.cpp.)
TEST_F(Volume, TheSpeakerIsTheVolumesSliderToAScreenReader) {
    card_.level = 32768;
    start();
    QAccessibleInterface* speaker = QAccessible::queryAccessibleInterface(window_->picVolume);
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->role(), QAccessible::Slider);
    EXPECT_EQ(speaker->text(QAccessible::Name), QStringLiteral("Volume"));
    QAccessibleValueInterface* value = speaker->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 50);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);

    // Another program sets the level.
    card_.level = 16384;
    window_->RefreshVolume();
    EXPECT_EQ(value->currentValue().toInt(), 25);

    // The speaker's own keys move it, and the line.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->picVolume, &up);
    EXPECT_EQ(value->currentValue().toInt(), 26);
    ASSERT_FALSE(card_.volumeWrites.isEmpty());
    EXPECT_EQ(card_.volumeWrites.back(), 17039u);

    // Its actions.
    QAccessibleActionInterface* actions = speaker->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(value->currentValue().toInt(), 27);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(card_.mute, 1u);
    EXPECT_EQ(speaker->text(QAccessible::Name), QStringLiteral("Volume (muted)"));
    shell_.programs.insert(QStringLiteral("pavucontrol"), QStringLiteral("/usr/bin/pavucontrol"));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shell_.started.size(), 1);

    // An unknown level moves nothing.
    card_.readFails = true;
    window_->RefreshVolume();
    QCoreApplication::sendEvent(window_->picVolume, &up);
    EXPECT_EQ(value->currentValue().toInt(), 27);
}

// The volume display over a real PulseAudio, reached as a desktop reaches it: ALSA's default
// mixer set to pulse, and no sound card.
class VolumeOnASoundServer : public ::testing::Test {
protected:
    static constexpr int kAnswer = 30000;

    void SetUp() override {
        ASSERT_TRUE(ToolInstalled(QStringLiteral("pulseaudio"), "pulseaudio"));
        ASSERT_TRUE(ToolInstalled(QStringLiteral("pactl"), "pulseaudio-utils"));
        server_.becomeClient();
        qunsetenv("TALLIX_ALSA_MIXER");
        // ALSA reads its configuration again, with the asoundrc of the server's clients.
        snd_config_update_free_global();
    }
    void TearDown() override {
        CloseMixer();
        window_.reset();
    }

    ::testing::AssertionResult startServer() {
        QString why;
        if (server_.start(&why))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why.toStdString();
    }
    void startWindow() {
        window_ = std::make_unique<frmTallix>();
        window_->StartVolume();
    }
    // Refreshes as the clock tick does until the slider shows the level, readable.
    bool shows(int percent) {
        return WaitFor(
            [&] {
                window_->RefreshVolume();
                return window_->sldVolume->isEnabled() && window_->sldVolume->value() == percent;
            },
            kAnswer);
    }
    // Waits until the sink is at the level.
    ::testing::AssertionResult sinkAt(int percent) {
        if (WaitFor([&] { return server_.sinkVolume() == percent; }, kAnswer))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the sink is at " << server_.sinkVolume() << "%";
    }

    FakeRegistry registry_;
    FakeSound sound_;
    FakeTray tray_;
    FakeShell shell_;
    PulseServer server_;
    std::unique_ptr<frmTallix> window_;
};

TEST_F(VolumeOnASoundServer, FollowsTheSinkThroughARestartOfTheServer) {
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(server_.setSinkVolume(40));
    startWindow();
    ASSERT_TRUE(window_->VolumeAvailable) << "the server's mixer is there without a card";
    EXPECT_TRUE(shows(40));
    // Changed by another program; changed by the slider.
    ASSERT_TRUE(server_.setSinkVolume(55));
    EXPECT_TRUE(shows(55));
    window_->sldVolume->setValue(25);
    EXPECT_TRUE(sinkAt(25));

    // The server goes: the level is unknown until it is back.
    server_.stop();
    EXPECT_TRUE(WaitFor(
        [&] {
            window_->RefreshVolume();
            return !window_->sldVolume->isEnabled();
        },
        kAnswer));
    EXPECT_EQ(window_->sldVolume->value(), 25);
    EXPECT_TRUE(tipOf(*window_, window_->sldVolume).contains(QLatin1String("unknown")));

    // Back, with its sink at 100 %: the slider follows it and moves it; the speaker mutes it.
    ASSERT_TRUE(startServer());
    EXPECT_TRUE(shows(100));
    ASSERT_TRUE(server_.setSinkVolume(30));
    EXPECT_TRUE(shows(30));
    window_->sldVolume->setValue(60);
    EXPECT_TRUE(sinkAt(60));
    ASSERT_FALSE(server_.sinkMuted());
    window_->picVolume_MouseUp(vbRightButton);
    EXPECT_TRUE(WaitFor([&] { return server_.sinkMuted(); }, kAnswer));
}

// The volume control follows the output the sound goes to: the server's default output,
// changed while the window runs.
TEST_F(VolumeOnASoundServer, FollowsTheServersDefaultOutput) {
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(server_.setSinkVolume(40));
    startWindow();
    EXPECT_TRUE(shows(40));
    const QString headset = QStringLiteral("headset");
    ASSERT_TRUE(server_.addDefaultSink(headset));
    ASSERT_TRUE(server_.setSinkVolume(20, headset));
    EXPECT_TRUE(shows(20));
    window_->sldVolume->setValue(35);
    EXPECT_TRUE(WaitFor([&] { return server_.sinkVolume(headset) == 35; }, kAnswer))
        << server_.sinkVolume(headset);
    EXPECT_EQ(server_.sinkVolume(), 40) << "the earlier output is left alone";
}

// A server that hangs (stopped where it stands) holds up neither the window's refreshes, nor
// the slider and the speaker, nor the closing of the mixer: the sound server is only ever
// waited on by the mixer's own thread.
TEST_F(VolumeOnASoundServer, AServerThatHangsNeverHoldsUpTheWindow) {
    ASSERT_TRUE(startServer());
    startWindow();
    EXPECT_TRUE(shows(100));
    ASSERT_TRUE(server_.hang());
    for (int percent : {70, 20, 45}) {
        window_->sldVolume->setValue(percent);
        window_->RefreshVolume();
    }
    window_->picVolume_MouseUp(vbRightButton);
    window_->RefreshVolume();
    CloseMixer();
    ASSERT_TRUE(server_.goOn());
    // Once it goes on, a new opening finds it with the level it was last given.
    ASSERT_TRUE(OpenMixer());
    EXPECT_TRUE(WaitFor(
        [&] {
            const LONG level = GetControlValue(gMixerHandle, gVolumeControl);
            return level >= 0 && std::lround(level * 100.0 / 65535) == server_.sinkVolume();
        },
        kAnswer));
}

// A window that starts before the sound server (at log-in) shows the level as unknown, not
// without a volume panel, and takes it up when the server comes.
TEST_F(VolumeOnASoundServer, WaitsForAServerThatIsNotUpYet) {
    startWindow();
    ASSERT_TRUE(window_->VolumeAvailable);
    window_->RefreshVolume();
    EXPECT_FALSE(window_->sldVolume->isEnabled());
    EXPECT_TRUE(tipOf(*window_, window_->sldVolume).contains(QLatin1String("unknown")));
    ASSERT_TRUE(startServer());
    EXPECT_TRUE(shows(100));
}

} // namespace
