// A stored setting is named to the user as the prayer settings show the control that sets it.
#include "core/setting_captions.h"
#include "dialog_fixture.h"
#include "fakes/shown_setting_name.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace {

TEST_F(DialogTest, EachSettingIsNamedByItsFrameAndControlAsTheDialogShowsThem) {
    frmPrayerSettings& d = *open();
    const QString dialog = d.windowTitle().section(QStringLiteral(" - "), 1);
    const struct {
        const char* key;
        QString frame, control; // as the dialog shows them; "" for none
    } cases[] = {
        {"Rounding", d.fraRounding->title(), {}},
        {"Latitude", {}, d.lblLatitude->text()},
        {"FajrDegreesDifference", d.fraAngleTimeDifference->title(),
         d.lblFajrDegreesDifference->text()},
        {"MinuteAdjustActive", {}, d.chkMinuteAdjust->text()},
        {"MinuteAdjust3", d.chkMinuteAdjust->text(), d.lblMinuteAdjust[3]->text()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingCaption(QString::fromLatin1(c.key)),
                  ShownSettingName(c.frame, c.control, dialog))
            << c.key;
}

} // namespace
