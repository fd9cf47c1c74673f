// The splash and About window: its timers, clicks, link looks, the recitation, the version
// caption and a screenshot; ShowAboutBox brings the main window back where it was.
#include "core/frmSplash.h"
#include "core/mMain.h"
#include "core/settings.h"
#include "fakes/dark_palette.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_sound.h"
#include "fakes/fake_tray.h"
#include "fakes/wait_for.h"
#include "mainwindow/frmTallix.h"
#include "runtime/App.h"
#include "runtime/Contrast.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Sends a left press and then a release at local point (3, 3) straight to the widget with
// sendEvent, so the click is handled at once without a real mouse or an active window. The release
// reports NoButton as still held, as a real release would.
void click(QWidget* w) {
    const QPointF at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Handles pending events and then delivers deferred deletions, so a form that closed itself with
// deleteLater is really destroyed and any QPointer to it reads null before the test checks it.
void flush() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The fakes live as members, so each test starts with empty records of played sounds, opened URLs,
// tray calls and stored settings. gMuteAll is cleared in SetUp because it is a global that another
// test may have left set, which would silence the recitation.
class About : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadSettings());
        gMuteAll = 0;
    }
    // gSplashMode is set before the form is built; in these tests 0 gives the splash and 1 the
    // About box. A QPointer is returned so a test can see the form delete itself when it closes.
    QPointer<frmSplash> open(std::int16_t mode) {
        gSplashMode = mode;
        QPointer<frmSplash> f = new frmSplash();
        f->Show();
        return f;
    }

    FakeRegistry registry;
    FakeSound sound;
    FakeShell shell;
    FakeTray tray;
};

TEST_F(About, SplashWaitsFiveSecondsAboutCloses35SecondsOrAtAClick) {
    auto splash = open(0);
    EXPECT_EQ(splash->tmrSplash.interval(), 5000);
    EXPECT_TRUE(splash->tmrSplash.isActive());
    // In splash mode these two clicks must not close the form; the ASSERT after flush checks that
    // the pointer survived them.
    click(splash->imgBismillah);
    click(splash->lblTallixTime);
    flush();
    ASSERT_TRUE(splash);
    // Restarting the timer at 1 ms makes it fire at once instead of after 5 s. WaitFor then polls
    // for up to 10 s, flushing each time so the deferred delete can null the pointer.
    splash->tmrSplash.setInterval(1);
    splash->tmrSplash.start();
    EXPECT_TRUE(WaitFor(
        [&] {
            flush();
            return !splash;
        },
        10000));

    auto about = open(1);
    EXPECT_EQ(about->tmrSplash.interval(), 35000);
    click(about->imgBismillah);
    flush();
    EXPECT_FALSE(about);
}

TEST_F(About, TheRecitationPlaysUnlessEverythingIsMuted) {
    gAudioType[6] = 0; // no start-up sound: the About box plays its own
    auto about = open(1);
    // The About box's own recitation must be the last recorded call, with the resource flags that
    // audio_test also uses for built-in recordings.
    ASSERT_FALSE(sound.calls().isEmpty());
    EXPECT_EQ(sound.calls().back().name, QStringLiteral("ALFATIHA"));
    EXPECT_EQ(sound.calls().back().flags, 0x42007u);
    // Unloading before reopening keeps one form at a time, and clearing the fake means the muted
    // check sees only the second form's calls.
    about->Unload();
    sound.clear();
    gMuteAll = 1;
    about = open(1);
    EXPECT_TRUE(sound.calls().isEmpty());
    about->Unload();
    flush();
}

TEST_F(About, VersionCaptionShowsARevisionOnlyFromOne) {
    // Only Revision is saved and restored; Major and Minor are set back to 1 and 0 afterwards.
    // Revision 0 leaves the caption at two parts, while revision 3 appends ".3".
    const int revision = App.Revision;
    App.Major = 1;
    App.Minor = 8;
    for (const auto& [rev, caption] : {std::pair{0, "Tallix Time 1.8"}, {3, "Tallix Time 1.8.3"}}) {
        App.Revision = rev;
        auto about = open(1);
        EXPECT_EQ(about->lblTallixTime->text(), QString::fromLatin1(caption));
        about->Unload();
    }
    App.Revision = revision;
    App.Major = 1;
    App.Minor = 0;
    flush();
}

TEST_F(About, TheLinkLightsUpInAboutModeAndOpensTheSiteInBoth) {
    auto about = open(1);
    // Hovering in About mode gives colour 0xFF0000 with an underline and starts tmrURL. Pressing
    // switches to 0x0000FF, and releasing returns to 0xFF0000.
    about->lblURL_MouseMove();
    EXPECT_EQ(about->LinkColor(), 0xFF0000);
    EXPECT_TRUE(about->LinkUnderlined());
    EXPECT_TRUE(about->tmrURL.isActive());
    about->lblURL_MouseDown();
    EXPECT_EQ(about->LinkColor(), 0x0000FF);
    about->lblURL_MouseUp();
    EXPECT_EQ(about->LinkColor(), 0xFF0000);
    // Onto the picture: the normal look at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // A move over the picture resets the link to colour 0 without an underline at once, without
    // waiting for tmrURL.
    QApplication::sendEvent(about->imgBismillah, &move);
    EXPECT_EQ(about->LinkColor(), 0);
    EXPECT_FALSE(about->LinkUnderlined());
    about->lblURL_Click();
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0].toString(), MakerWebSite());
    about->Unload();

    auto splash = open(0);
    // In splash mode hovering leaves the link at colour 0, yet a click still opens the site.
    // shell.opened accumulates across both forms, so it is expected to hold 2.
    splash->lblURL_MouseMove();
    EXPECT_EQ(splash->LinkColor(), 0);
    splash->lblURL_Click();
    EXPECT_EQ(shell.opened.size(), 2);
    splash->Unload();
    flush();
}

TEST_F(About, EscapeReturnAndSpaceCloseItAndTabReachesTheLink) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        auto about = open(1);
        about->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        // The key goes to the focused widget when there is one, otherwise to the form itself. Each
        // key gets a fresh box, and any box a key failed to close is unloaded so the next key
        // starts clean.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget*>(about),
                        key);
        flush();
        EXPECT_FALSE(about) << "key " << key;
        if (about)
            about->Unload();
    }

    // Tab: the link, drawn with the focus; Return and Space open the site and the box stays.
    auto about = open(1);
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    // The link is grabbed before Tab, so a differing image afterwards shows that the focus is
    // drawn on it.
    const QImage unfocused = about->lblURL->grab().toImage();
    QTest::keyClick(about, Qt::Key_Tab);
    EXPECT_TRUE(about->lblURL->hasFocus());
    EXPECT_NE(about->lblURL->grab().toImage(), unfocused) << "the link shows no focus";
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        flush();
        ASSERT_TRUE(about) << "key " << key;
    }
    // The one opening from the click loop is absent here, because this box is new but shell counts
    // from the start of the test. The two entries come from Return and Space on the link.
    ASSERT_EQ(shell.opened.size(), 2);
    EXPECT_EQ(shell.opened[1].toString(), MakerWebSite());
    // Escape still closes it from the link.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    flush();
    EXPECT_FALSE(about);
}

TEST_F(About, ShowAboutBoxBringsTheMainWindowBackWhereItWas) {
    auto* main = new frmTallix();
    main->move(120, 90);
    // Hiding the window places it in the tray; afterwards it is expected visible again at the same
    // position.
    main->hide(); // in the tray
    const QPoint where = main->pos();
    // The timer has to fire while ShowAboutBox is running, so the check relies on that call
    // handling events until the box closes. The lambda finds the form by name, checks that the
    // main window is hidden meanwhile, saves a screenshot and calls CloseSplash, which lets
    // ShowAboutBox return.
    QTimer::singleShot(50, [] {
        for (Form* f : Forms())
            if (f->Name() == QLatin1String("frmSplash")) {
                EXPECT_FALSE(MainWindow()->isVisible());
                // Screenshot of the About box, to look at.
                const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
                QDir().mkpath(dir);
                EXPECT_TRUE(f->grab().toImage().save(dir + QStringLiteral("/about.png")));
                static_cast<frmSplash*>(f)->CloseSplash();
            }
    });
    ShowAboutBox();
    EXPECT_EQ(gSplashMode, 1);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->pos(), where);
    delete main;
    flush();
}

// Under a dark desktop the About box keeps its texts readable.
TEST_F(About, TheAboutBoxStaysReadableInADarkPalette) {
    const DesktopPalette dark;
    QPointer<frmSplash> f = open(1);
    // Pending layout and paint events are handled before the grab and the readability check.
    QApplication::processEvents();
    const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(f->grab().toImage().save(dir + QStringLiteral("/about-dark.png")));
    EXPECT_EQ(UnreadableTexts(f, kGlyphStep), "");
    f->CloseSplash();
    flush();
}

} // namespace
