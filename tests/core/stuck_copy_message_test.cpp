// The message of a second start that gives up on the running copy.
#include "core/mMain.h"
#include "fakes/dark_palette.h"
#include "runtime/Contrast.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A start that gives up says why and names the copy to end; the box is saved as a screenshot.
TEST(StuckRunningCopy, TheMessageNamesTheCopyAndHowLongItWaited) {
    QString text;
    QTimer::singleShot(100, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(box->grab().save(dir + QStringLiteral("/stuck_running_copy.png")));
        {
            // Under a dark desktop its text stays readable.
            const DesktopPalette dark;
            QApplication::processEvents();
            EXPECT_EQ(UnreadableTexts(box, kGlyphStep), "");
            EXPECT_TRUE(box->grab().save(dir + QStringLiteral("/stuck_running_copy-dark.png")));
        }
        box->accept();
    });
    ReportStuckRunningCopy(4242);
    EXPECT_TRUE(text.contains(QStringLiteral("(process 4242)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("in %1 seconds").arg(kHandoverPatienceMs / 1000)))
        << text.toStdString();
}

} // namespace
