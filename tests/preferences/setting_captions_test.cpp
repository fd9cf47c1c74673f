// A stored setting is named to the user as the Preferences show the control that sets it.
#include "core/setting_captions.h"
#include "fakes/shown_setting_name.h"
#include "prefs_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace {

using PreferencesCaptions = PrefsFixture;

TEST_F(PreferencesCaptions, EachSettingIsNamedByItsFrameAndControlAsTheDialogShowsThem) {
    frmPreferences& d = open();
    // section() keeps everything from the second " - "-separated field to the end, so a title "X -
    // Preferences" gives "Preferences"; a title without " - " gives an empty string.
    const QString dialog = d.windowTitle().section(QStringLiteral(" - "), 1);
    // Expected names are read from the open dialog's own widgets, not written out, so a changed
    // caption changes the expectation with it; a {} entry is an empty QString.
    const struct {
        const char* key;
        QString frame, control; // as the dialog shows them; "" for none
    } cases[] = {
        {"ReminderBefore3", d.fraReminderBefore->title(), d.lblReminderBefore[3]->text()},
        {"ReminderAfter6", d.fraReminderAfter->title(), d.lblReminderAfter[6]->text()},
        {"AudioType0", d.fraFajr->title(), {}},
        {"CustomSound1", d.fraDhuhr->title(), d.optAudioTypeDhuhr[2]->text()},
        {"CustomSoundFolder4", d.fraIshaa->title(), d.optAudioTypeIshaa[3]->text()},
        {"SelectedSound6", d.fraBismillah->title(), d.optAudioTypeBismillah[1]->text()},
        {"DisplayBalloonTipsReminder", d.fraVisualAlertsReminder->title(),
         d.chkDisplayBalloonTipsReminder->text()},
        {"FlashTrayIcon", d.fraVisualAlerts->title(), d.chkFlashTrayIcon->text()},
        {"ActivateDDEServer", {}, d.chkActivateDDEServer->text()},
        {"SelectedImage", d.fraImageSelection->title(), d.optImageType[1]->text()},
        {"DisplaySplashScreen", {}, d.chkDisplaySplashScreen->text()},
    };
    // Each key is run through SettingCaption and compared with the name built from what the dialog
    // shows; the key is streamed into the failure message so a mismatch names its case.
    for (const auto& c : cases)
        EXPECT_EQ(SettingCaption(QString::fromLatin1(c.key)),
                  ShownSettingName(c.frame, c.control, dialog))
            << c.key;
}

} // namespace
