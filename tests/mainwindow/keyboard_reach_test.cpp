// The main window with the keyboard alone: Tab and F6 reach the toolbar, the pages and the
// status area's volume; the toolbar's arrows and Space or Return work its buttons, and the focus
// stays on the button pressed (or the one in its place); the volume's arrows, Page keys and
// Space set the sound card's line; the focus shows on the speaker and the toolbar.
#include "core/settings.h"
#include "fakes/fake_mixer.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_sound.h"
#include "fakes/fake_tray.h"
#include "fakes/row_contrast.h"
#include "fakes/wait_for.h"
#include "mainwindow/frmTallix.h"
#include "mainwindow/mVolume.h"
#include "runtime/Clock.h"
#include "runtime/ToolBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace {

class KeyboardReach : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadSettings());
        runtime::SetClock(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
        card_.level = 32768;
        window_ = std::make_unique<frmTallix>();
        window_->Show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        ASSERT_TRUE(window_->VolumeAvailable);
    }
    void TearDown() override {
        window_.reset();
        CloseMixer();
        runtime::SetClock(nullptr);
    }

    QWidget* focused() const { return QApplication::focusWidget(); }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = focused() ? focused() : window_.get();
        QTest::keyClick(target, Qt::Key(key), mods);
        QCoreApplication::processEvents();
    }
    // 0 toolbar, 1 tabs and pages, 2 status area; -1 nowhere.
    int part(const QWidget* w) const {
        if (!w)
            return -1;
        if (window_->tlbMain->isAncestorOf(w))
            return 0;
        if (window_->staMain->isAncestorOf(w))
            return 2;
        return window_->tabMain->isAncestorOf(w) || w == window_->tabMain ? 1 : -1;
    }
    QWidget* button(const char* key) const {
        return window_->tlbMain->widgetForAction(window_->tlbMainButton(QLatin1String(key)));
    }
    QAction* focusedAction() const {
        for (QAction* a : window_->tlbMain->actions())
            if (!a->isSeparator() && window_->tlbMain->widgetForAction(a) == focused())
                return a;
        return nullptr;
    }
    // Right arrow along the toolbar until the button of the key has the focus.
    bool arrowTo(const char* key) {
        for (int i = 0; i < 20; ++i) {
            if (focused() == button(key))
                return true;
            press(Qt::Key_Right);
        }
        return false;
    }

    FakeRegistry registry_;
    FakeSound sound_;
    FakeTray tray_;
    FakeMixer card_;
    FakeShell shell_;
    std::unique_ptr<frmTallix> window_;
};

TEST_F(KeyboardReach, TabGoesOnceThroughTheToolbarAndReachesTheVolume) {
    window_->tabMain->setFocus(Qt::TabFocusReason);
    QList<QWidget*> round;
    for (int i = 0; i < 80; ++i) {
        press(Qt::Key_Tab);
        QWidget* now = focused();
        ASSERT_NE(now, nullptr) << "the focus left the window after " << i << " Tab keys";
        if (!round.isEmpty() && now == round.first())
            break;
        round << now;
    }
    ASSERT_TRUE(round.contains(window_->tabMain->tabBar()) || round.contains(window_->tabMain));
    int inToolbar = 0;
    for (QWidget* w : round)
        inToolbar += part(w) == 0;
    EXPECT_EQ(inToolbar, 1) << "the toolbar is one Tab stop";
    EXPECT_TRUE(round.contains(window_->picVolume));
    EXPECT_TRUE(round.contains(window_->sldVolume));
    // The daily page's pictures right after the tabs, as the page shows them.
    const qsizetype tabs = round.indexOf(window_->tabMain->tabBar());
    ASSERT_GE(tabs, 0);
    const QList<QWidget*> pictures{window_->picClock, window_->imgKabaa,
                                   window_->picNextPrayerIn[0], window_->picQiblah};
    const QList<QWidget*> fromTabs = round.mid(tabs) + round.mid(0, tabs);
    EXPECT_EQ(fromTabs.mid(1, pictures.size()), pictures);

    // Shift+Tab goes the same round backwards.
    QList<QWidget*> back;
    for (qsizetype i = 0; i < round.size(); ++i) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(focused());
    }
    EXPECT_EQ(back.last(), round.last());
    EXPECT_EQ(QSet<QWidget*>(back.begin(), back.end()), QSet<QWidget*>(round.begin(), round.end()));
}

TEST_F(KeyboardReach, F6GoesRoundTheWindowsParts) {
    window_->tabMain->setFocus(Qt::TabFocusReason);
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int part;
    } steps[] = {{Qt::Key_F6, Qt::NoModifier, 2},    {Qt::Key_F6, Qt::NoModifier, 0},
                 {Qt::Key_F6, Qt::NoModifier, 1},    {Qt::Key_F6, Qt::ShiftModifier, 0},
                 {Qt::Key_F6, Qt::ShiftModifier, 2}, {Qt::Key_F6, Qt::ShiftModifier, 1}};
    for (const auto& s : steps) {
        press(s.key, s.mods);
        EXPECT_EQ(part(focused()), s.part) << (s.mods ? "Shift+F6" : "F6") << " to part " << s.part;
    }
    // Without a mixer the status area has nothing to take the focus: F6 passes it by.
    window_->HideVolumePanel();
    window_->tabMain->setFocus(Qt::TabFocusReason);
    press(Qt::Key_F6);
    EXPECT_EQ(part(focused()), 0);
    press(Qt::Key_F6);
    EXPECT_EQ(part(focused()), 1);
}

TEST_F(KeyboardReach, ArrowsGoAlongTheUsableButtonsAndKeysPressThem) {
    window_->tabMain->setFocus(Qt::TabFocusReason);
    press(Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_EQ(part(focused()), 0);
    // A round of Right arrows meets every shown, enabled button once and no other.
    int usable = 0;
    for (QAction* a : window_->tlbMain->actions())
        usable += !a->isSeparator() && a->isVisible() && a->isEnabled();
    QList<QAction*> seen;
    for (int i = 0; i < usable; ++i) {
        QAction* a = focusedAction();
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->objectName().toStdString();
        EXPECT_FALSE(seen.contains(a)) << a->objectName().toStdString();
        seen << a;
        press(Qt::Key_Right);
    }
    EXPECT_EQ(focusedAction(), seen.first()) << "the arrows go round";
    press(Qt::Key_Left);
    EXPECT_EQ(focusedAction(), seen.last());
    press(Qt::Key_Home);
    EXPECT_EQ(focusedAction(), seen.first());
    press(Qt::Key_End);
    EXPECT_EQ(focusedAction(), seen.last());

    // The three toggles, each pressed twice, by Space and by Return; the focus stays on the
    // button pressed or, for the mute pair, moves to the one shown in its place.
    const QRect windowBefore = window_->geometry();
    const struct {
        const char* key;
        int pressKey;
        std::function<int()> state;
        const char* focusAfter;
    } toggles[] = {
        {"Kabaa", Qt::Key_Space, [] { return int(gDisplayKabaa); }, "Kabaa"},
        {"Calendar", Qt::Key_Return, [] { return int(gDisplayHijraa); }, "Calendar"},
        {"AudioOn", Qt::Key_Space, [] { return int(gMuteAll); }, "AudioOff"},
        {"AudioOff", Qt::Key_Enter, [] { return int(gMuteAll); }, "AudioOn"},
    };
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.key);
        ASSERT_TRUE(arrowTo(t.key));
        const int before = t.state();
        press(t.pressKey);
        EXPECT_NE(t.state(), before);
        EXPECT_EQ(focused(), button(t.focusAfter));
        if (QLatin1String(t.key) != QLatin1String(t.focusAfter))
            continue; // the pair goes back with the next row
        press(t.pressKey);
        EXPECT_EQ(t.state(), before);
        EXPECT_EQ(focused(), button(t.key));
    }
    EXPECT_EQ(window_->geometry(), windowBefore) << "the Qiblah panel is back";
    EXPECT_TRUE(window_->fraQiblah->isVisible());
}

TEST_F(KeyboardReach, ThePicturesThatActOnAClickTakeSpaceAndReturn) {
    const struct {
        QWidget* picture;
        int key;
        std::function<int()> state;
    } cases[] = {
        {window_->picQiblah, Qt::Key_Space, [] { return int(gCoordinateSystem); }},
        {window_->picQiblah, Qt::Key_Return, [] { return int(gCoordinateSystem); }},
        {window_->picNextPrayerIn[0], Qt::Key_Space, [] { return int(gProgressBarSegment); }},
        {window_->picNextPrayerIn[0], Qt::Key_Enter, [] { return int(gProgressBarSegment); }},
        {window_->picClock, Qt::Key_Space, [this] { return int(shell_.started.size()); }},
    };
    shell_.programs.insert(QStringLiteral("gnome-control-center"),
                           QStringLiteral("/usr/bin/gnome-control-center"));
    shell_.desktop = QStringLiteral("GNOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture->objectName().toStdString());
        c.picture->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.picture->hasFocus());
        const int before = c.state();
        press(c.key);
        EXPECT_NE(c.state(), before);
        EXPECT_TRUE(c.picture->hasFocus());
    }
}

TEST_F(KeyboardReach, TheVolumesKeysSetTheLineAndTheFocusShows) {
    const LONG max = window_->VolumeMax;
    const auto percent = [&] { return int(std::lround(double(card_.level) * 100.0 / max)); };
    window_->sldVolume->setFocus(Qt::TabFocusReason);
    const int start = percent();
    const struct {
        QWidget* control;
        int key;
        int change; // of the level in percent
        int mute;   // the line's mute switch afterwards
    } steps[] = {
        {window_->sldVolume, Qt::Key_Right, 1, 0}, {window_->sldVolume, Qt::Key_Up, 1, 0},
        {window_->sldVolume, Qt::Key_Left, -1, 0}, {window_->sldVolume, Qt::Key_PageDown, -10, 0},
        {window_->sldVolume, Qt::Key_Space, 0, 1}, {window_->picVolume, Qt::Key_Space, 0, 0},
        {window_->picVolume, Qt::Key_Space, 0, 1}, {window_->sldVolume, Qt::Key_Space, 0, 0},
    };
    int expected = start;
    for (const auto& s : steps) {
        SCOPED_TRACE(QTest::toString(QKeySequence(s.key)));
        s.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(s.control->hasFocus()) << s.control->objectName().toStdString();
        press(s.key);
        expected += s.change;
        EXPECT_EQ(percent(), expected);
        EXPECT_EQ(card_.mute, DWORD(s.mute));
        EXPECT_EQ(window_->picVolume->accessibleName().contains(window_->sMutedText), s.mute == 1);
        EXPECT_EQ(focused(), s.control);
    }
    // Return on the speaker opens the desktop's volume settings.
    shell_.programs.insert(QStringLiteral("pavucontrol"), QStringLiteral("/usr/bin/pavucontrol"));
    window_->picVolume->setFocus(Qt::TabFocusReason);
    const qsizetype started = shell_.started.size();
    press(Qt::Key_Return);
    EXPECT_GT(shell_.started.size(), started);

    // A frame round the focused speaker and toolbar button, which a picture shows no other way.
    const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    const std::pair<QWidget*, QString> shown[] = {{window_->picVolume, QStringLiteral("speaker")},
                                                  {button("Lock"), QStringLiteral("toolbar")},
                                                  {window_->picQiblah, QStringLiteral("qiblah")}};
    for (const auto& [control, name] : shown) {
        SCOPED_TRACE(name.toStdString());
        window_->tabMain->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage away = control->grab().toImage();
        if (control == button("Lock"))
            FocusToolBar(window_->tlbMain);
        else
            control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        EXPECT_GE(EdgeContrast(away, control->grab().toImage()), 200);
        EXPECT_TRUE(window_->grab().save(dir + QStringLiteral("/main-focus-%1.png").arg(name)));
    }
}

} // namespace

// Where no key reaches the tray, its menu opens on the window: the context-menu key and
// Shift+F10 open it, its first command chosen; S (Stop Audio) silences the athan that plays,
// and the next athan sounds all the same.
TEST_F(KeyboardReach, TheTrayMenuOpensFromTheKeyboardAndStopsOnlyThePlayingAthan) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* name;
    } keys[] = {{Qt::Key_Menu, Qt::NoModifier, "context-menu key"},
                {Qt::Key_F10, Qt::ShiftModifier, "Shift+F10"}};
    gMuteAll = 0;
    for (int slot = 0; slot <= 4; ++slot)
        gAudioType[slot] = 1;
    window_->RefreshPrayers();
    const QDate day(2026, 3, 14); // the fixture's day
    const auto athanAt = [&](int slot) {
        ASSERT_TRUE(window_->PrayerSeconds[slot].has_value());
        const QTime t = QTime(0, 0).addSecs(*window_->PrayerSeconds[slot]);
        runtime::SetClock(QDateTime(day, t.addSecs(-1)));
        window_->tmrMain_Timer();
        sound_.clear();
        runtime::SetClock(QDateTime(day, t));
        window_->tmrMain_Timer();
    };
    QMenu* menu = window_->mPopupSys;
    ASSERT_NE(menu, nullptr);
    int slot = 3; // Dhuhr, then Asr
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(athanAt(slot++));
        ASSERT_FALSE(sound_.playingName().isEmpty()) << "no athan";
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        press(k.key, k.mods);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 10000)) << "no menu";
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_TRUE(menu->activeAction()->isEnabled());
        EXPECT_EQ(menu->actions().indexOf(menu->activeAction()), 0);
        QTest::keyClick(menu, Qt::Key_S);
        EXPECT_TRUE(WaitFor([&] { return !menu->isVisible(); }, 10000));
        EXPECT_TRUE(sound_.playingName().isEmpty()) << "Stop Audio left the athan playing";
        EXPECT_EQ(gMuteAll, 0);
    }
    // Later athans sound.
    ASSERT_NO_FATAL_FAILURE(athanAt(slot));
    EXPECT_FALSE(sound_.playingName().isEmpty());
}
