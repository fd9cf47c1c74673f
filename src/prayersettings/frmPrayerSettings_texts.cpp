// Every text the dialog shows, and its fixed value lists; a list's positions are the stored
// values.
#include "frmPrayerSettings.h"

#include "runtime/Accessible.h"
#include "runtime/Convert.h"
#include "runtime/ResStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Shorthand for the string-table lookup by id.
QString res(int id) {
    return LoadResString(id);
}

} // namespace

// Fills the fixed lists and sets every caption, tip and screen-reader name, then keeps the texts
// used later in members. The controls must already exist, since every control pointer is used
// here.
void frmPrayerSettings::TranslateForm() {
    QStringList items;
    // Four entries built from (i + 1) * 0.5, giving 0.5, 1, 1.5 and 2. The first two are followed
    // by string 204 and the last two by 205.
    for (int i = 0; i <= 3; ++i)
        items << Str((i + 1) * 0.5) + res(i < 2 ? 204 : 205);
    fillCombo(cboDaylightSavingsTime, items);
    items.clear();
    for (int i = 0; i <= 90; ++i)
        items << QString::number(i);
    fillCombo(cboDhuhrMinutes, items);
    items.clear();
    // 51 entries in half steps from 0 to 25. Position p shows p / 2, so position 36 shows 18. The
    // same list serves all three angle lists.
    for (int i = 0; i <= 50; ++i)
        items << Str(i * 0.5);
    fillCombo(cboFajrDegrees, items);
    fillCombo(cboFajrDegreesDifference, items);
    fillCombo(cboIshaDegrees, items);
    items.clear();
    // 19 entries from 30 to 120 in steps of 5. Position p shows 30 + 5p, so position 6 shows 60.
    for (int i = 0; i <= 18; ++i)
        items << QString::number(30 + 5 * i);
    fillCombo(cboIshaMinutes, items);
    items.clear();
    for (int i = 0; i <= 15; ++i)
        items << QString::number(i);
    fillCombo(cboMaghribMinutes, items);
    items.clear();
    // 21 entries from -10 to +10, the positive ones with a plus sign. Position p shows p - 10, so
    // 0 sits at position 10. The same list serves all six adjust lists.
    for (int i = -10; i <= 10; ++i)
        items << (i > 0 ? QStringLiteral("+%1").arg(i) : QString::number(i));
    for (int i = 1; i <= 6; ++i)
        fillCombo(cboMinuteAdjust[i], items);

    chkMinuteAdjust->setText(res(440));
    setTip(chkMinuteAdjust, LoadResStringLines(441));
    setTip(fraMinuteAdjust, LoadResStringLines(441));
    // Labels 1 to 6 take strings 442 to 447.
    for (int i = 1; i <= 6; ++i)
        lblMinuteAdjust[i]->setText(res(441 + i));
    fillCombo(cboRounding, {res(206), res(207), res(208), res(209)});
    FillGmtOffsets();

    cmdDefaults->setText(res(210));
    cmdExit->setText(res(211));
    cmdSave->setText(res(212));
    fraAngleDegrees->setTitle(res(213));
    fraAngleTimeDifference->setTitle(res(214));
    fraCalculationMethod->setTitle(res(215));
    setTip(fraCalculationMethod, LoadResStringLines(216));
    fraDaylightSavings->setTitle(res(217));
    fraDhuhrMinutes->setTitle(res(218));
    fraJuristicMethod->setTitle(res(219));
    setTip(fraJuristicMethod, LoadResStringLines(220));
    fraLocation->setTitle(res(221));
    fraLocationByList->setTitle(res(222));
    fraMaghribMinutes->setTitle(res(223));
    fraRounding->setTitle(res(224));
    setTip(fraRounding, LoadResStringLines(225));
    setWindowTitle(res(226));
    lblCities->setText(res(227));
    lblCity->setText(res(228));
    lblCountries->setText(res(229));
    lblCountry->setText(res(230));
    lblDhuhrMinutes->setText(res(231));
    lblFajrDegrees->setText(res(232));
    lblFajrDegreesDifference->setText(res(233));
    lblIshaDegrees->setText(res(234));
    lblIshaMinutes->setText(res(235));
    lblLatitude->setText(res(236));
    lblLongitude->setText(res(237));
    lblMaghribMinutes->setText(res(238));
    lblProvince->setText(res(239));
    lblTimezone->setText(res(240));
    // Options 1 to 6 take their caption from captions[i] and their tip from the next id; options 2
    // and 3 both use 243 and 244. Options 0 and 7 get no text here, since their frames carry
    // titles 213 and 214.
    const int captions[7] = {0, 241, 243, 243, 245, 247, 249};
    for (int i = 1; i <= 6; ++i) {
        optCalculationMethod[i]->setText(res(captions[i]));
        optCalculationMethod[i]->setToolTip(res(captions[i] + 1));
    }
    for (int i = 0; i < 3; ++i)
        optDayLightSavings[i]->setText(res(251 + i));
    // The zone and the hour lists stand beside the options they serve; the rounding list is
    // alone in its frame.
    runtime::LabelForScreenReaders(cboWindowsTimezone, optDayLightSavings[0]->text());
    runtime::LabelForScreenReaders(cboDaylightSavingsTime, optDayLightSavings[1]->text());
    runtime::LabelForScreenReaders(cboRounding, res(224));
    // Only option 0 gets a tip.
    setTip(optDayLightSavings[0], LoadResStringLines(254));
    optJuristicMethod[1]->setText(res(255));
    optJuristicMethod[2]->setText(res(256));
    tabMain->setTabText(0, res(257));
    tabMain->setTabText(1, res(258));

    // These texts are kept in members for code outside this method.
    LocationManualCaption = res(259);
    // RoundingText takes 260 to 263, apart from the rounding list's own entries 206 to 209.
    for (int i = 0; i < 4; ++i)
        RoundingText[i] = res(260 + i);
    DefaultCityText = res(264);
    DefaultsQuestionText = res(266);
    ZoneQuestionText = res(267);
    ZoneListUnavailableText = res(269);
    CountryListUnavailableText = res(270);
    CityListUnavailableText = res(271);
}
