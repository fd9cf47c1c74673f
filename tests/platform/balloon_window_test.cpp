// The program's own balloon, for a message no notification server takes: its title and text
// at the corner of the work area, heard by a screen reader as a notification, gone after its
// time or at a click, which runs the click's action. A desktop notification sent where there is
// no bus at all shows there.
#include "fakes/dark_palette.h"
#include "fakes/wait_for.h"
#include "platform/balloon_window.h"
#include "platform/notifications.h"
#include "platform/tray.h"
#include "runtime/Accessible.h"
#include "runtime/Contrast.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QWidget* shownBalloon() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("platform::BalloonWindow") && w->isVisible())
            return w;
    return nullptr;
}

TEST(BalloonWindow, ShowsTheMessageAtTheCornerAndEndsAtAClickOrItsTime) {
    runtime::InstallAccessibleForms(); // as the program does
    bool clicked = false;
    platform::ShowBalloonWindow(QStringLiteral("Tallix Time"),
                                QStringLiteral("It is now time to pray Asr."), 60000,
                                [&] { clicked = true; });
    QPointer<QWidget> balloon = shownBalloon();
    ASSERT_NE(balloon, nullptr);
    QStringList texts;
    for (QLabel* label : balloon->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts.join(u'|').toStdString(), "Tallix Time|It is now time to pray Asr.");
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(balloon);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->role(), QAccessible::Notification);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Tallix Time"));
    EXPECT_EQ(heard->text(QAccessible::Description), QStringLiteral("It is now time to pray Asr."));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(balloon->geometry()));
    EXPECT_LE(area.right() - balloon->geometry().right(), 16);
    EXPECT_LE(area.bottom() - balloon->geometry().bottom(), 16);
    const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(balloon->grab().toImage().save(dir + QStringLiteral("/balloon-window.png")));
    {
        // Under a dark desktop its texts stay readable.
        const DesktopPalette dark;
        QApplication::processEvents();
        EXPECT_EQ(UnreadableTexts(balloon, kGlyphStep), "");
        EXPECT_TRUE(
            balloon->grab().toImage().save(dir + QStringLiteral("/balloon-window-dark.png")));
    }

    QTest::mouseClick(balloon, Qt::LeftButton);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(WaitFor([&] { return !balloon; }, 10000));

    // Left alone, it goes after its time.
    platform::ShowBalloonWindow(QStringLiteral("Tallix Time Reminder"), QStringLiteral("Asr"), 200);
    balloon = shownBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(WaitFor([&] { return !balloon; }, 10000));
}

TEST(BalloonWindow, ANotificationWithNoBusShowsInIt) {
    // The tests' session bus is unreachable.
    ASSERT_TRUE(platform::ShowDesktopNotification(
        QStringLiteral("Tallix Time"), QStringLiteral("It is now time to pray Dhuhr."), NIIF_INFO));
    QWidget* balloon = shownBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->accessibleDescription(), QStringLiteral("It is now time to pray Dhuhr."));
    balloon->close();
}

} // namespace
