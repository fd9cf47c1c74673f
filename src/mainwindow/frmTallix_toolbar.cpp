// The main window's toolbar: its buttons, left to right, and what a click on each does.
#include "frmTallix.h"

#include "TabListBox.h"
#include "core/audio.h"
#include "core/frmSplash.h"
#include "core/mAPI.h"
#include "core/mMain.h"
#include "core/settings.h"
#include "platform/sysparams.h"
#include "prayersettings/frmPrayerSettings.h"
#include "preferences/frmPreferences.h"
#include "runtime/Interaction.h"
#include "runtime/ResStrings.h"
#include "runtime/ToolBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>

// Builds the toolbar and runs its buttons. One QAction is made per table entry and inserted ahead
// of the AudioOn action, with a separator wherever a group ends; the audio buttons get their text,
// and About is appended last. tlbMain_ButtonClick looks up the clicked action's objectName and
// runs the matching command. While it runs, the toolbar is disabled, and ToolbarActionDepth
// decides when it comes back.
void frmTallix::createToolbarButtons() {
    if (!tlbMain)
        return;
    tlbMain->setIconSize(QSize(24, 24));
    // Each new button is inserted before this action, so the table's buttons keep table order and
    // stay left of the audio buttons.
    QAction* audioOn = tlbMainButton(QStringLiteral("AudioOn"));
    // Tooltip ids; 0: the layout's own text.
    const struct {
        const char* key;
        int tip;
        // When true, a separator follows this button; for example, ScreenSaver ends the group that
        // Lock begins.
        bool groupEnd;
    } buttons[] = {{"Lock", 96, false},  {"ScreenSaver", 386, true}, {"Export", 91, false},
                   {"Print", 410, true}, {"Location", 94, false},    {"Calculation", 95, true},
                   {"Audio", 92, false}, {"Other", 93, false},       {"Reminder", 0, true},
                   {"Kabaa", 88, false}, {"Calendar", 90, true}};
    for (const auto& b : buttons) {
        const QString key = QLatin1String(b.key);
        auto* button =
            new QAction(QIcon(QStringLiteral(":/toolbar/%1.png").arg(key)),
                        b.tip ? LoadResString(b.tip) : QStringLiteral("Reminders"), tlbMain);
        // tlbMain_ButtonClick compares this name, so a table key and its branch there must match
        // exactly.
        button->setObjectName(key);
        tlbMain->insertAction(audioOn, button);
        if (b.groupEnd)
            tlbMain->insertSeparator(audioOn);
    }
    // Both audio states get the same text; an audio action that is absent is skipped.
    for (const char* key : {"AudioOn", "AudioOff"})
        if (QAction* b = tlbMainButton(QLatin1String(key)))
            b->setText(LoadResString(89));
    // addSeparator and addAction append, so About lands after the audio buttons, at the end of the
    // row.
    tlbMain->addSeparator();
    QAction* about =
        tlbMain->addAction(QIcon(QStringLiteral(":/toolbar/About.png")), LoadResString(97));
    about->setObjectName(QStringLiteral("About"));
    // One Tab stop, the arrows along the buttons, Space or Return presses.
    KeepToolBarInReach(tlbMain);
}

void frmTallix::tlbMain_ButtonClick(QAction* Button) {
    if (!Button || !tlbMain)
        return;
    // No second action while one runs, also not after a resize meanwhile.
    QPointer<frmTallix> self(this);
    // Pressed from the keyboard: the focus comes back to the button (or to the one now in its
    // place) once the action is done, wherever the action or the disabled toolbar put it.
    const QWidget* focused = QApplication::focusWidget();
    // This is read before the toolbar is disabled, because disabling it can move the focus away.
    const bool fromKeyboard = focused && tlbMain->isAncestorOf(focused);
    QPointer<QAction> pressed(Button);
    // The depth is a count rather than a flag, so only the outermost of nested clicks re-enables
    // the toolbar.
    ++ToolbarActionDepth;
    tlbMain->setEnabled(false);

    const QString key = Button->objectName();
    // The page is passed both as gStartTab and as the argument. For example, Calculation calls
    // this with false and 1, which gives ShowPrayerSettings(1).
    const auto settingsDialog = [](bool preferences, std::int16_t page) {
        gStartTab = page;
        DoEvents();
        if (preferences)
            ShowPreferencesDialog(page);
        else
            ShowPrayerSettings(page);
    };
    if (key == QLatin1String("Lock")) {
        LockWorkStationCommand();
    } else if (key == QLatin1String("ScreenSaver")) {
        StartScreenSaverCommand();
    } else if (key == QLatin1String("Export")) {
        tlbExport_Click();
    } else if (key == QLatin1String("Print")) {
        tlbPrint_Click();
    } else if (key == QLatin1String("Location")) {
        settingsDialog(false, 0);
    } else if (key == QLatin1String("Calculation")) {
        settingsDialog(false, 1);
    } else if (key == QLatin1String("Audio")) {
        settingsDialog(true, 0);
    } else if (key == QLatin1String("Other")) {
        settingsDialog(true, 1);
    } else if (key == QLatin1String("Reminder")) {
        settingsDialog(true, 2);
    } else if (key == QLatin1String("Kabaa")) {
        // This flips between 1 and 0. Any stored value other than 1 counts as off, so 2 becomes 1.
        const std::int16_t shown = gDisplayKabaa == 1 ? 0 : 1;
        SaveToggleSetting(QStringLiteral("DisplayKabaa"), shown);
        gDisplayKabaa = shown;
        ResizeForm();
    } else if (key == QLatin1String("Calendar")) {
        // The selected rows are kept across the refresh that follows; a list that does not exist
        // gives -1.
        const int monthlyRow = lstMonthlyPrayerTimes ? lstMonthlyPrayerTimes->currentRow() : -1;
        const int yearlyRow = lstYearlyPrayerTimes ? lstYearlyPrayerTimes->currentRow() : -1;
        const std::int16_t hijri = gDisplayHijraa == 1 ? 0 : 1;
        SaveToggleSetting(QStringLiteral("DisplayHijraa"), hijri);
        gDisplayHijraa = hijri;
        DoEvents();
        // DoEvents can let the window be closed, so the refresh and the row restore only touch
        // members that still exist.
        if (self) {
            RefreshPrayers();
            if (lstMonthlyPrayerTimes)
                lstMonthlyPrayerTimes->setCurrentRow(monthlyRow);
            if (lstYearlyPrayerTimes)
                lstYearlyPrayerTimes->setCurrentRow(yearlyRow);
            if (tabMain)
                tabMain->setFocus();
        }
    } else if (key == QLatin1String("AudioOn") || key == QLatin1String("AudioOff")) {
        // AudioOn passes 1 and AudioOff passes 0. A false result is reported only while the window
        // still exists.
        if (!SetMuteAll(key == QLatin1String("AudioOn") ? 1 : 0) && self)
            ReportUnsavedSetting(QStringLiteral("MuteAll"));
    } else if (key == QLatin1String("About")) {
        ShowAboutBox();
    }

    // The window may have been closed from the tray while a dialog was up.
    if (!self)
        return;
    // A depth of zero means the outermost action has ended, so the toolbar and its keyboard focus
    // come back.
    if (--ToolbarActionDepth == 0) {
        tlbMain->setEnabled(true);
        if (fromKeyboard)
            FocusToolBarButton(tlbMain, pressed);
    }
}
