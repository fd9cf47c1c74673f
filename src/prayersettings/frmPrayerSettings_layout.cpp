// The dialog's controls and their places on the two pages.
#include "frmPrayerSettings.h"

#include "core/mMain.h"
#include "core/numfilter.h"
#include "core/settings.h"
#include "runtime/FocusFrame.h"
#include "runtime/Interaction.h"
#include "runtime/ListBox.h"
#include "runtime/ScrollPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Creates a T owned by its Qt parent, which deletes it later, and gives it an object name from a
// Latin-1 literal. Most controls in this layout are made through here.
template <typename T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A label whose buddy takes the focus when the label's mnemonic key is pressed. Its text is left
// empty here and set by TranslateForm.
QLabel* label(QWidget* parent, const char* name, QWidget* buddy) {
    auto* l = named<QLabel>(parent, name);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// Builds the two tab pages and the button row below them with every caption empty. TranslateForm
// fills the texts and lists afterwards, so this must run first: the control pointers created here
// are used there.
void frmPrayerSettings::createControls() {
    auto* outer = new QVBoxLayout(this);
    tabMain = named<QTabWidget>(this, "tabMain");
    outer->addWidget(tabMain);

    // ---- page 0: location ----
    auto* location = new QWidget(tabMain);
    auto* locationLayout = new QVBoxLayout(location);
    // The top row holds the list frame and the manual-entry frame side by side. They share spare
    // width 3 to 2, the stretch factors given when each is added.
    auto* top = new QHBoxLayout;
    locationLayout->addLayout(top);

    fraLocationByList = named<QGroupBox>(location, "fraLocationByList");
    auto* byList = new QGridLayout(fraLocationByList);
    // Each tells a screen reader its current row only while it has the focus: the city list
    // refilled as the keys move through the countries is not heard in their stead.
    lstCountry = named<runtime::ListBox>(fraLocationByList, "lstCountry");
    lstCity = named<runtime::ListBox>(fraLocationByList, "lstCity");
    lblCountries = label(fraLocationByList, "lblCountries", lstCountry);
    lblCities = label(fraLocationByList, "lblCities", lstCity);
    byList->addWidget(lblCountries, 0, 0);
    byList->addWidget(lblCities, 0, 1);
    byList->addWidget(lstCountry, 1, 0);
    byList->addWidget(lstCity, 1, 1);
    // Both lists are set up through their QListWidget base: at least 200 wide, no horizontal
    // scroll bar, and over-long names cut with an ellipsis at the right. Each has a fixed height
    // of 2175 / 15 = 145 pixels, so neither grows with its contents.
    for (QListWidget* lst : {lstCountry, lstCity}) {
        lst->setMinimumWidth(200);
        lst->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lst->setTextElideMode(Qt::ElideRight);
        lst->setFixedHeight(2175 / 15);
        ShowListFocus(lst);
    }
    top->addWidget(fraLocationByList, 3);

    fraLocation = named<QGroupBox>(location, "fraLocation");
    auto* manual = new QGridLayout(fraLocation);
    cboCountry = named<QComboBox>(fraLocation, "cboCountry");
    // Editable, so a name can be typed. NoInsert keeps typed text out of the list, so its entries
    // stay the set that was filled in.
    cboCountry->setEditable(true);
    cboCountry->setInsertPolicy(QComboBox::NoInsert);
    // As wide as the longest country it lists ("South Georgia The South Sandwitch Islands").
    cboCountry->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboCity = named<QComboBox>(fraLocation, "cboCity");
    cboCity->setEditable(true);
    cboCity->setInsertPolicy(QComboBox::NoInsert);
    // A city typed by hand is cut off at 50 characters.
    cboCity->lineEdit()->setMaxLength(50);
    txtProvince = named<QLineEdit>(fraLocation, "txtProvince");
    txtLatitude = named<QLineEdit>(fraLocation, "txtLatitude");
    txtLongitude = named<QLineEdit>(fraLocation, "txtLongitude");
    // The coordinate boxes offer no context menu: its Paste would pass by the key filter.
    txtLatitude->setContextMenuPolicy(Qt::NoContextMenu);
    txtLongitude->setContextMenuPolicy(Qt::NoContextMenu);
    cboTimezone = named<QComboBox>(fraLocation, "cboTimezone");
    lblCountry = label(fraLocation, "lblCountry", cboCountry);
    lblCity = label(fraLocation, "lblCity", cboCity);
    lblProvince = label(fraLocation, "lblProvince", txtProvince);
    lblLatitude = label(fraLocation, "lblLatitude", txtLatitude);
    lblLongitude = label(fraLocation, "lblLongitude", txtLongitude);
    lblTimezone = label(fraLocation, "lblTimezone", cboTimezone);
    // row counts the pairs placed. After the loop it is 6, the first empty row, which then takes
    // all spare height so the six rows stay packed at the top.
    int row = 0;
    // Each label goes in column 0 and its control in column 1, one pair per row in this order.
    for (auto [lbl, ctl] : {std::pair<QLabel*, QWidget*>{lblCountry, cboCountry},
                            {lblCity, cboCity},
                            {lblProvince, txtProvince},
                            {lblLatitude, txtLatitude},
                            {lblLongitude, txtLongitude},
                            {lblTimezone, cboTimezone}}) {
        manual->addWidget(lbl, row, 0);
        manual->addWidget(ctl, row++, 1);
    }
    // Column 1 takes all extra width and is never narrower than 150.
    manual->setColumnStretch(1, 1);
    manual->setColumnMinimumWidth(1, 150);
    manual->setRowStretch(row, 1);
    top->addWidget(fraLocation, 2);

    fraDaylightSavings = named<QGroupBox>(location, "fraDaylightSavings");
    auto* dst = new QGridLayout(fraDaylightSavings);
    auto* dstGroup = new QButtonGroup(fraDaylightSavings);
    // The three options share one object name and are told apart by their Index property, which
    // equals their group id 0, 1 or 2. The button group keeps only one checked. Option i sits in
    // row i, so the zone list lands beside option 0 and the hour list beside option 1, while
    // option 2 has nothing beside it.
    for (int i = 0; i < 3; ++i) {
        optDayLightSavings[i] = named<QRadioButton>(fraDaylightSavings, "optDayLightSavings");
        optDayLightSavings[i]->setProperty("Index", i);
        dstGroup->addButton(optDayLightSavings[i], i);
        dst->addWidget(optDayLightSavings[i], i, 0);
    }
    cboWindowsTimezone = named<QComboBox>(fraDaylightSavings, "cboWindowsTimezone");
    cboDaylightSavingsTime = named<QComboBox>(fraDaylightSavings, "cboDaylightSavingsTime");
    dst->addWidget(cboWindowsTimezone, 0, 1);
    // AlignLeft keeps the hour list at its own width instead of stretching across column 1.
    dst->addWidget(cboDaylightSavingsTime, 1, 1, Qt::AlignLeft);
    dst->setColumnStretch(1, 1);
    locationLayout->addWidget(fraDaylightSavings);

    // Starts hidden; while hidden the layout gives it no space.
    lblPlaceFile = named<QLabel>(location, "lblPlaceFile");
    lblPlaceFile->setWordWrap(true);
    lblPlaceFile->hide();
    locationLayout->addWidget(lblPlaceFile);
    // The stretch pushes the frames up when the page is taller than they need.
    locationLayout->addStretch(1);
    // The page is wrapped in a ScrollPage and added with an empty title, which TranslateForm sets
    // as tab 0.
    tabMain->addTab(new ScrollPage(location, tabMain), QString());

    // ---- page 1: calculation method ----
    auto* method = new QWidget(tabMain);
    // In this grid the methods frame fills column 0, rows 0 to 3. The juristic, Maghrib, Dhuhr and
    // rounding frames stack in column 1, rows 0 to 3. The minute-adjust frame spans both columns
    // in row 4, and row 5 takes the spare height.
    auto* methodLayout = new QGridLayout(method);

    fraCalculationMethod = named<QGroupBox>(method, "fraCalculationMethod");
    auto* methods = new QVBoxLayout(fraCalculationMethod);
    // All eight options join one button group with ids 0 to 7 before any is placed. The group
    // keeps them exclusive even though options 0 and 7 are moved into frames of their own, so the
    // column reads option 0's frame, options 1 to 6, then option 7's frame.
    auto* methodGroup = new QButtonGroup(fraCalculationMethod);
    for (int i = 0; i < 8; ++i) {
        optCalculationMethod[i] = named<QRadioButton>(fraCalculationMethod, "optCalculationMethod");
        optCalculationMethod[i]->setProperty("Index", i);
        methodGroup->addButton(optCalculationMethod[i], i);
    }
    // Builds a frame inside the methods frame: the option at the left spans both rows, with two
    // list-and-label rows beside it. The created pointers are written back to the members through
    // the reference parameters.
    auto angleFrame = [&](QGroupBox*& fra, const char* name, QRadioButton* opt, QComboBox*& cbo1,
                          const char* cbo1Name, QLabel*& lbl1, const char* lbl1Name,
                          QComboBox*& cbo2, const char* cbo2Name, QLabel*& lbl2,
                          const char* lbl2Name) {
        fra = named<QGroupBox>(fraCalculationMethod, name);
        auto* grid = new QGridLayout(fra);
        // The option is reparented from the methods frame into its new frame before it is laid out
        // there.
        opt->setParent(fra);
        cbo1 = named<QComboBox>(fra, cbo1Name);
        cbo2 = named<QComboBox>(fra, cbo2Name);
        lbl1 = label(fra, lbl1Name, cbo1);
        lbl2 = label(fra, lbl2Name, cbo2);
        grid->addWidget(opt, 0, 0, 2, 1, Qt::AlignTop);
        grid->addWidget(cbo1, 0, 1);
        grid->addWidget(lbl1, 0, 2);
        grid->addWidget(cbo2, 1, 1);
        grid->addWidget(lbl2, 1, 2);
        // Column 2, the labels, takes the spare width so the lists keep their natural size.
        grid->setColumnStretch(2, 1);
        // The dialog's eventFilter sees this frame's events before the frame does.
        fra->installEventFilter(this);
        methods->addWidget(fra);
    };
    angleFrame(fraAngleDegrees, "fraAngleDegrees", optCalculationMethod[0], cboFajrDegrees,
               "cboFajrDegrees", lblFajrDegrees, "lblFajrDegrees", cboIshaDegrees, "cboIshaDegrees",
               lblIshaDegrees, "lblIshaDegrees");
    // Options 1 to 6 go straight into the column, between the two frames.
    for (int i = 1; i <= 6; ++i)
        methods->addWidget(optCalculationMethod[i]);
    angleFrame(fraAngleTimeDifference, "fraAngleTimeDifference", optCalculationMethod[7],
               cboFajrDegreesDifference, "cboFajrDegreesDifference", lblFajrDegreesDifference,
               "lblFajrDegreesDifference", cboIshaMinutes, "cboIshaMinutes", lblIshaMinutes,
               "lblIshaMinutes");
    methodLayout->addWidget(fraCalculationMethod, 0, 0, 4, 1);

    fraJuristicMethod = named<QGroupBox>(method, "fraJuristicMethod");
    auto* juristic = new QVBoxLayout(fraJuristicMethod);
    // Only indexes 1 and 2 are created; index 0 of the array is not set here. With no button
    // group, the two stay exclusive as radio buttons sharing one parent.
    for (int i = 1; i <= 2; ++i) {
        optJuristicMethod[i] = named<QRadioButton>(fraJuristicMethod, "optJuristicMethod");
        optJuristicMethod[i]->setProperty("Index", i);
        juristic->addWidget(optJuristicMethod[i]);
    }
    methodLayout->addWidget(fraJuristicMethod, 0, 1);

    // Builds a frame with one list. When lbl is not null, a label beside the list takes the spare
    // width; with a null lbl, a stretch fills that space instead.
    auto minutesFrame = [&](QGroupBox*& fra, const char* name, QComboBox*& cbo, const char* cboName,
                            QLabel** lbl, const char* lblName) {
        fra = named<QGroupBox>(method, name);
        auto* h = new QHBoxLayout(fra);
        cbo = named<QComboBox>(fra, cboName);
        h->addWidget(cbo);
        if (lbl) {
            *lbl = label(fra, lblName, cbo);
            h->addWidget(*lbl, 1);
        } else {
            h->addStretch(1);
        }
    };
    minutesFrame(fraMaghribMinutes, "fraMaghribMinutes", cboMaghribMinutes, "cboMaghribMinutes",
                 &lblMaghribMinutes, "lblMaghribMinutes");
    minutesFrame(fraDhuhrMinutes, "fraDhuhrMinutes", cboDhuhrMinutes, "cboDhuhrMinutes",
                 &lblDhuhrMinutes, "lblDhuhrMinutes");
    // The rounding frame has no label; TranslateForm gives its list a screen-reader name instead.
    minutesFrame(fraRounding, "fraRounding", cboRounding, "cboRounding", nullptr, nullptr);
    methodLayout->addWidget(fraMaghribMinutes, 1, 1);
    methodLayout->addWidget(fraDhuhrMinutes, 2, 1);
    methodLayout->addWidget(fraRounding, 3, 1);

    fraMinuteAdjust = named<QGroupBox>(method, "fraMinuteAdjust");
    auto* adjust = new QGridLayout(fraMinuteAdjust);
    chkMinuteAdjust = named<QCheckBox>(fraMinuteAdjust, "chkMinuteAdjust");
    adjust->addWidget(chkMinuteAdjust, 0, 0, 1, 6);
    // Six label-and-list pairs, indexed 1 to 6, sit three per row under the check box, which spans
    // all six columns of row 0. With r = 1 + (i - 1) / 3 and c = 2 * ((i - 1) % 3), i = 1 goes to
    // row 1 columns 0 and 1, i = 4 to row 2 columns 0 and 1, and i = 6 to row 2 columns 4 and 5.
    for (int i = 1; i <= 6; ++i) {
        cboMinuteAdjust[i] = named<QComboBox>(fraMinuteAdjust, "cboMinuteAdjust");
        cboMinuteAdjust[i]->setProperty("Index", i);
        lblMinuteAdjust[i] = label(fraMinuteAdjust, "lblMinuteAdjust", cboMinuteAdjust[i]);
        const int r = 1 + (i - 1) / 3;
        const int c = 2 * ((i - 1) % 3);
        adjust->addWidget(lblMinuteAdjust[i], r, c, Qt::AlignRight);
        adjust->addWidget(cboMinuteAdjust[i], r, c + 1, Qt::AlignLeft);
    }
    methodLayout->addWidget(fraMinuteAdjust, 4, 0, 1, 2);
    methodLayout->setRowStretch(5, 1);
    tabMain->addTab(new ScrollPage(method, tabMain), QString());

    // ---- buttons ----
    auto* buttons = new QHBoxLayout;
    // The buttons belong to the dialog itself, outside the tabs, so they stay in view on either
    // page.
    cmdDefaults = named<QPushButton>(this, "cmdDefaults");
    cmdSave = named<QPushButton>(this, "cmdSave");
    cmdExit = named<QPushButton>(this, "cmdExit");
    // The line that says OK waits for the system to take the new zone; hidden until then.
    lblSystemZone = named<QLabel>(this, "lblSystemZone");
    lblSystemZone->setWordWrap(true);
    lblSystemZone->hide();
    // Row order is Defaults, the zone label taking spare width, a zero stretch, then Save and
    // Exit. While the label is hidden the layout ignores it and the stretch fills the gap, so Save
    // and Exit stay at the right.
    buttons->addWidget(cmdDefaults);
    buttons->addWidget(lblSystemZone, 1);
    buttons->addStretch(0);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    outer->addLayout(buttons);
}
