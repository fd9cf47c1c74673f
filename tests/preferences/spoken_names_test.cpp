// What a screen reader names the Preferences' buttons by: each athan frame's two Play and two
// Stop buttons, which show the same pictures and tips, by the athan each plays.
#include "prefs_fixture.h"

#include <QAccessible>
#include <QGroupBox>
#include <QPushButton>
#include <QSet>

namespace {

using PreferencesSpokenNames = PrefsFixture;

QString spokenName(QWidget* control) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    return iface ? iface->text(QAccessible::Name) : QString();
}

TEST_F(PreferencesSpokenNames, EachAthansPlayAndStopButtonsAreNamedByWhatTheyPlay) {
    frmPreferences& d = open();
    const struct {
        QGroupBox* frame;
        const char* prayer;
    } frames[] = {{d.fraFajr, "Fajr"},
                  {d.fraDhuhr, "Dhuhr"},
                  {d.fraAsr, "Asr"},
                  {d.fraMaghrib, "Maghrib"},
                  {d.fraIshaa, "Ishaa"}};
    QSet<QString> all;
    for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE(frames[s].prayer);
        const auto i = std::size_t(s);
        const QString prayer = QString::fromLatin1(frames[s].prayer);
        const struct {
            QPushButton* button;
            QString name;
        } buttons[] = {
            {d.cmdSoundPreview[i], QStringLiteral("Play Selected %1 Athan").arg(prayer)},
            {d.cmdSoundStop[i], QStringLiteral("Stop Selected %1 Athan").arg(prayer)},
            {d.cmdCustomSoundPreview[i], QStringLiteral("Play Custom %1 Athan").arg(prayer)},
            {d.cmdCustomSoundStop[i], QStringLiteral("Stop Custom %1 Athan").arg(prayer)},
        };
        for (const auto& b : buttons) {
            ASSERT_TRUE(frames[s].frame->isAncestorOf(b.button));
            EXPECT_EQ(spokenName(b.button).toStdString(), b.name.toStdString());
            all.insert(spokenName(b.button));
        }
        // What a sighted user reads stays as it was.
        EXPECT_EQ(d.cmdSoundPreview[i]->toolTip().toStdString(), "Play Athan");
        EXPECT_EQ(d.cmdCustomSoundStop[i]->toolTip().toStdString(), "Stop Athan");
    }
    EXPECT_EQ(all.size(), 20) << "names given twice";
}

} // namespace
