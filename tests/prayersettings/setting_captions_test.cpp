// A stored setting is named to the user as the prayer settings show the control that sets it.
#include "core/setting_captions.h"
#include "dialog_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace {

// A caption as a user reads it: no mnemonic marks, no padding, no trailing colon.
QString readable(QString text) {
    text.remove(u'&');
    text = text.trimmed();
    return text.endsWith(u':') ? text.chopped(1) : text;
}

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
    for (const auto& c : cases) {
        QStringList parts;
        for (const QString& part : {c.frame, c.control})
            if (!part.isEmpty())
                parts << readable(part);
        EXPECT_EQ(SettingCaption(QString::fromLatin1(c.key)),
                  parts.join(QStringLiteral(": ")) + QStringLiteral(" (") + dialog + u')')
            << c.key;
    }
}

} // namespace
