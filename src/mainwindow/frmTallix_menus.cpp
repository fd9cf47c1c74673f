// The main window's menus: the menu bar (File, Quran, Options, Help), the tray menu's items,
// and what each item does. The timetable items are wired with the timetable routines.
#include "frmTallix.h"

#include "core/audio.h"
#include "core/frmSplash.h"
#include "core/frmUpdate.h"
#include "core/kaaba.h"
#include "core/mAPI.h"
#include "core/mMain.h"
#include "core/setting_captions.h"
#include "core/settings.h"
#include "platform/sound.h"
#include "platform/sysparams.h"
#include "prayersettings/frmPrayerSettings.h"
#include "preferences/frmPreferences.h"
#include "runtime/App.h"
#include "runtime/CommandGate.h"
#include "runtime/Interaction.h"
#include "runtime/ResStrings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// The recitation captions by menu index: the ayaat, then the suras.
constexpr int kAyaatIds[12] = {17, 491, 492, 18, 19, 20, 21, 22, 23, 24, 25, 499};
// Each array's index is the menu position: entry i captions item i of its list, and the same i
// reaches mnuAyaat_Click or mnuSura_Click. Both lists have twelve entries, matching the
// std::array<QAction*, 12> members and the 0 to 11 bounds of the random picks.
constexpr int kSuraIds[12] = {70, 71, 72, 498, 73, 74, 75, 76, 77, 78, 79, 80};

// Adds an action captioned from resource string id and sets its object name, so the item can be
// found by name later. The shortcut is set only when one is given, so the default empty sequence
// leaves any existing binding alone.
QAction* item(QMenu* menu, const char* name, int id, const QKeySequence& shortcut = {}) {
    QAction* a = menu->addAction(LoadResString(id));
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

// Creates the menu but does not attach it: the caller must addMenu it where it belongs. The owner
// only holds it as its Qt parent, which ends its life with the owner's.
QMenu* submenu(QWidget* owner, const char* name, int id) {
    auto* m = new QMenu(LoadResString(id), owner);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

// Builds the menu bar first and the tray menu after it. Every item is wired through
// runtime::OnCommand. When mPopupSys is absent, the early return still leaves a complete menu bar.
void frmTallix::createMenuControls() {
    mnuBar = new QMenuBar(this);
    mnuBar->setObjectName(QStringLiteral("mnuBar"));
    // Keeps the bar inside the window instead of handing it to a platform-wide menu bar.
    mnuBar->setNativeMenuBar(false);

    // File: export and print (their month items come with the date names), lock, saver, exit.
    mnuFile = mnuBar->addMenu(LoadResString(28));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuExportMonthlyPrayerTimes = submenu(this, "mnuExportMonthlyPrayerTimes", 65);
    mnuPrintMonthlyPrayerTimes = submenu(this, "mnuPrintMonthlyPrayerTimes", 409);
    // The Gregorian and Hijri submenus are existing members: this lambda only titles, names and
    // attaches them, and it dereferences them unchecked, so they must already exist.
    const auto calendars = [](QMenu* parent, QMenu* gregorian, QMenu* hijri, const char* gName,
                              const char* hName) {
        gregorian->setTitle(LoadResString(29));
        gregorian->setObjectName(QLatin1String(gName));
        hijri->setTitle(LoadResString(32));
        hijri->setObjectName(QLatin1String(hName));
        parent->addMenu(gregorian);
        parent->addMenu(hijri);
    };
    calendars(mnuExportMonthlyPrayerTimes, mnuExportGregorian, mnuExportHijri, "mnuExportGregorian",
              "mnuExportHijri");
    calendars(mnuPrintMonthlyPrayerTimes, mnuPrintGregorian, mnuPrintHijri, "mnuPrintGregorian",
              "mnuPrintHijri");
    mnuFile->addMenu(mnuExportMonthlyPrayerTimes);
    mnuFile->addMenu(mnuPrintMonthlyPrayerTimes);
    mnuFile->addSeparator();
    mnuLockWorkStation =
        item(mnuFile, "mnuLockWorkStation", 35, QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuScreenSaver = item(mnuFile, "mnuScreenSaver", 385, QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuFile->addSeparator();
    mnuExit = item(mnuFile, "mnuExit", 27);
    runtime::OnCommand(mnuLockWorkStation, this, &frmTallix::mnuLockWorkStation_Click);
    runtime::OnCommand(mnuScreenSaver, this, &frmTallix::mnuScreenSaver_Click);
    runtime::OnCommand(mnuExit, this, &frmTallix::mnuExit_Click);

    // Quran: the recitations, each list with a random pick, and the supplication.
    const auto recitations = [this](QMenu* ayaatMenu, std::array<QAction*, 12>& ayaat,
                                    QAction*& ayaatRandom, QMenu* surasMenu,
                                    std::array<QAction*, 12>& suras, QAction*& suraRandom,
                                    const QString& suffix) {
        // The index is std::int16_t to match the click handlers, and it is captured by value, so
        // each action passes its own position. The suffix keeps the two copies apart: "mnuAyaat3"
        // on the menu bar, "mnuAyaatPopup3" in the tray.
        for (std::int16_t i = 0; i < 12; ++i) {
            ayaat[i] = ayaatMenu->addAction(LoadResString(kAyaatIds[i]));
            ayaat[i]->setObjectName(QStringLiteral("mnuAyaat%1%2").arg(suffix).arg(i));
            runtime::OnCommand(ayaat[i], this, [this, i] { mnuAyaat_Click(i); });
            suras[i] = surasMenu->addAction(LoadResString(kSuraIds[i]));
            suras[i]->setObjectName(QStringLiteral("mnuSura%1%2").arg(suffix).arg(i));
            runtime::OnCommand(suras[i], this, [this, i] { mnuSura_Click(i); });
        }
        // The random pick sits after a separator, below the twelve fixed items of each list.
        ayaatMenu->addSeparator();
        ayaatRandom = ayaatMenu->addAction(LoadResString(26));
        ayaatRandom->setObjectName(QStringLiteral("mnuAyaatRandom") + suffix);
        runtime::OnCommand(ayaatRandom, this, &frmTallix::mnuAyaatRandom_Click);
        surasMenu->addSeparator();
        suraRandom = surasMenu->addAction(LoadResString(81));
        suraRandom->setObjectName(QStringLiteral("mnuSuraRandom") + suffix);
        runtime::OnCommand(suraRandom, this, &frmTallix::mnuSuraRandom_Click);
    };
    mnuQuranMain = mnuBar->addMenu(LoadResString(66));
    mnuQuranMain->setObjectName(QStringLiteral("mnuQuranMain"));
    mnuSelectedAyaat = submenu(this, "mnuSelectedAyaat", 67);
    mnuSelectedSuras = submenu(this, "mnuSelectedSuras", 68);
    mnuDuas = submenu(this, "mnuDuas", 495);
    recitations(mnuSelectedAyaat, mnuAyaat, mnuAyaatRandom, mnuSelectedSuras, mnuSura,
                mnuSuraRandom, QString());
    mnuQuranMain->addMenu(mnuSelectedAyaat);
    mnuQuranMain->addMenu(mnuSelectedSuras);
    mnuQuranMain->addMenu(mnuDuas);
    mnuDuaAfterAthan = item(mnuDuas, "mnuDuaAfterAthan", 496);
    runtime::OnCommand(mnuDuaAfterAthan, this, &frmTallix::mnuDuaAfterAthan_Click);

    // Options: four stored switches, then the two settings dialogs.
    mnuOptions = mnuBar->addMenu(LoadResString(61));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    // An item starts checked only when its stored setting is exactly 1. Its handler flips the
    // stored value, so the check mark and the setting move together.
    const auto option = [this](const char* name, int id, std::int16_t setting,
                               void (frmTallix::*handler)()) {
        QAction* a = item(mnuOptions, name, id);
        a->setCheckable(true);
        a->setChecked(setting == 1);
        runtime::OnCommand(a, this, handler, runtime::Repeat::Toggle);
        return a;
    };
    mnuAlwaysOnTop = option("mnuAlwaysOnTop", 16, gAlwaysOnTop, &frmTallix::mnuAlwaysOnTop_Click);
    mnuHideWhenMinimized = option("mnuHideWhenMinimized", 31, gHideWhenMinimized,
                                  &frmTallix::mnuHideWhenMinimized_Click);
    mnuLaunchMinimized =
        option("mnuLaunchMinimized", 33, gLaunchMinimized, &frmTallix::mnuLaunchMinimized_Click);
    mnuLaunchOnStartup =
        option("mnuLaunchOnStartup", 34, gLaunchOnStartup, &frmTallix::mnuLaunchOnStartup_Click);
    mnuOptions->addSeparator();
    mnuPrayerSettings =
        item(mnuOptions, "mnuPrayerSettings", 62, QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuPreferences = item(mnuOptions, "mnuPreferences", 64, QKeySequence(Qt::CTRL | Qt::Key_P));
    runtime::OnCommand(mnuPrayerSettings, this, &frmTallix::mnuPrayerSettings_Click);
    runtime::OnCommand(mnuPreferences, this, &frmTallix::mnuPreferences_Click);

    // Help: the update check (greyed without a connection) and About.
    mnuHelp = mnuBar->addMenu(LoadResString(30));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    // The update item is re-greyed each time Help opens, so its state follows the connection at
    // that moment rather than at start.
    connect(mnuHelp, &QMenu::aboutToShow, this, &frmTallix::mnuHelp_Click);
    if (mnuCheckForUpdate) {
        // One handler only: the item may have come with one already.
        disconnect(mnuCheckForUpdate, &QAction::triggered, this, nullptr);
        mnuCheckForUpdate->setText(LoadResString(401));
        mnuHelp->addAction(mnuCheckForUpdate);
        runtime::OnCommand(mnuCheckForUpdate, this, &frmTallix::mnuCheckForUpdate_Click);
    }
    mnuHelp->addSeparator();
    mnuAbout = item(mnuHelp, "mnuAbout", 15);
    runtime::OnCommand(mnuAbout, this, &frmTallix::mnuAbout_Click);

    // The tray menu in its order: Pray Now, the dialogs, the Quran, sound, the window, Exit.
    if (!mPopupSys)
        return;
    // The tray's own dialog items share their handlers with the menu-bar items, so both paths open
    // the same dialogs.
    mnuPrayerSettingsPopup = new QAction(LoadResString(62), mPopupSys);
    mnuPrayerSettingsPopup->setObjectName(QStringLiteral("mnuPrayerSettingsPopup"));
    runtime::OnCommand(mnuPrayerSettingsPopup, this, &frmTallix::mnuPrayerSettings_Click);
    mnuPreferencesPopMenu = new QAction(LoadResString(64), mPopupSys);
    mnuPreferencesPopMenu->setObjectName(QStringLiteral("mnuPreferencesPopMenu"));
    runtime::OnCommand(mnuPreferencesPopMenu, this, &frmTallix::mnuPreferences_Click);
    mnuQuranMainPopup = submenu(mPopupSys, "mnuQuranMainPopup", 66);
    mnuSelectedAyaatPopup = submenu(mnuQuranMainPopup, "mnuSelectedAyaatPopup", 67);
    mnuSelectedSurasPopup = submenu(mnuQuranMainPopup, "mnuSelectedSurasPopup", 68);
    recitations(mnuSelectedAyaatPopup, mnuAyaatPopup, mnuAyaatRandomPopup, mnuSelectedSurasPopup,
                mnuSuraPopup, mnuSuraRandomPopup, QStringLiteral("Popup"));
    mnuQuranMainPopup->addMenu(mnuSelectedAyaatPopup);
    mnuQuranMainPopup->addMenu(mnuSelectedSurasPopup);
    mnuStopAthanPopup = new QAction(LoadResString(69), mPopupSys);
    mnuStopAthanPopup->setObjectName(QStringLiteral("mnuStopAthanPopup"));
    runtime::OnCommand(mnuStopAthanPopup, this, &frmTallix::mnuStopAthanPopup_Click);
    // Same reason as for the update item: any earlier triggered connection to this window is
    // dropped, so one click runs mnuPrayNow_Click once.
    if (mnuPrayNow) {
        disconnect(mnuPrayNow, &QAction::triggered, this, nullptr);
        runtime::OnCommand(mnuPrayNow, this, &frmTallix::mnuPrayNow_Click);
    }

    // Separators are actions too, so this empties the tray menu completely and the order below is
    // the whole menu. Items made elsewhere (mnuPrayNow, mnuMuteAll, mPopRestore, mPopExit,
    // mPopAbout) are slotted in among the ones made here.
    for (QAction* a : mPopupSys->actions())
        mPopupSys->removeAction(a);
    // A missing item is skipped, while the separators around it are still added.
    const auto add = [this](QAction* a) {
        if (a)
            mPopupSys->addAction(a);
    };
    add(mnuPrayNow);
    mPopupSys->addSeparator();
    add(mnuPrayerSettingsPopup);
    add(mnuPreferencesPopMenu);
    mPopupSys->addSeparator();
    mPopupSys->addMenu(mnuQuranMainPopup);
    add(mnuMuteAll);
    add(mnuStopAthanPopup);
    add(mPopRestore);
    mPopupSys->addSeparator();
    add(mPopExit);
    add(mPopAbout);
    if (mnuPrayNow)
        mPopupSys->setDefaultAction(mnuPrayNow);
}

// Writes "1" only for 1 and "0" for any other value, so a stored 2 is saved as "0". A failed write
// is reported to the user and returns false.
bool frmTallix::SaveToggleSetting(const QString& name, std::int16_t value) {
    if (RegSetString(kSettingsKey, name, value == 1 ? QStringLiteral("1") : QStringLiteral("0")))
        return true;
    ReportUnsavedSetting(name);
    return false;
}

// Shows the setting's caption from SettingCaption, not its key name, because the user never sees
// key names.
void frmTallix::ReportUnsavedSetting(const QString& name) {
    MsgBox(QStringLiteral("The setting \"%1\" could not be saved to the settings file. The "
                          "change holds until Tallix Time ends.\r\n\r\nCheck that the settings "
                          "folder can be written to, then choose the command again.")
               .arg(SettingCaption(name)),
           vbExclamation, App.Title);
}

// Any nonzero setting becomes 0 and 0 becomes 1. The side effects (topmost state, startup entry)
// come first, then the save. The in-memory value changes even when the save fails, which is why
// the message says the change holds until the program ends. Example: gLaunchOnStartup 1 gives on =
// 0; SetRunAtStartup(false) runs and is reported under kRunValueName if it fails; "0" is saved,
// and the global becomes 0. Form_Load re-applies the startup entry from the setting at every
// start.
void frmTallix::toggleOption(QAction* item, std::int16_t& setting, const QString& name) {
    const std::int16_t on = setting == 0 ? 1 : 0;
    if (item == mnuAlwaysOnTop)
        SetTopMost(hWnd(), on == 1);
    if (item == mnuLaunchOnStartup && !SetRunAtStartup(on == 1))
        ReportUnsavedSetting(kRunValueName);
    SaveToggleSetting(name, on);
    setting = on;
    if (item)
        item->setChecked(on == 1);
}

// The key name is both the value written by SaveToggleSetting and the name SettingCaption looks up
// in a failure message.
void frmTallix::mnuAlwaysOnTop_Click() {
    toggleOption(mnuAlwaysOnTop, gAlwaysOnTop, QStringLiteral("AlwaysOnTop"));
}

void frmTallix::mnuHideWhenMinimized_Click() {
    toggleOption(mnuHideWhenMinimized, gHideWhenMinimized, QStringLiteral("HideWhenMinimized"));
}

void frmTallix::mnuLaunchMinimized_Click() {
    toggleOption(mnuLaunchMinimized, gLaunchMinimized, QStringLiteral("LaunchMinimized"));
}

void frmTallix::mnuLaunchOnStartup_Click() {
    toggleOption(mnuLaunchOnStartup, gLaunchOnStartup, QStringLiteral("LaunchOnStartup"));
}

// Both commands ask the desktop without waiting for it: the answer comes while the window
// goes on ticking, and only a refusal is told.
void frmTallix::StartScreenSaverCommand() {
    // The QPointer turns null if the window is destroyed before the desktop answers, and the
    // callback then shows nothing.
    StartScreenSaver([self = QPointer<frmTallix>(this)](bool started) {
        if (started || !self)
            return;
        MsgBox(QStringLiteral("The screen saver could not be started: the desktop offers none "
                              "that Tallix Time can start, or it refused."),
               vbExclamation, App.Title);
    });
}

void frmTallix::LockWorkStationCommand() {
    // The second argument is not used; only the locked flag decides whether a message is shown.
    LockWorkStation([self = QPointer<frmTallix>(this)](bool locked, const QString&) {
        if (locked || !self)
            return;
        MsgBox(QStringLiteral("The session could not be locked: neither the desktop's screen "
                              "locker nor the login manager would lock it."),
               vbExclamation, App.Title);
    });
}

void frmTallix::mnuLockWorkStation_Click() {
    LockWorkStationCommand();
}

void frmTallix::mnuScreenSaver_Click() {
    StartScreenSaverCommand();
}

void frmTallix::mnuExit_Click() {
    // The exit question comes first; No keeps everything running.
    Unload();
}

void frmTallix::mnuAyaat_Click(std::int16_t Index) {
    PlayAyaat(Index, 0);
}

// The bounds are the first and last of the twelve menu indexes, so the pick always names an
// existing recitation.
void frmTallix::mnuAyaatRandom_Click() {
    PlayAyaat(Random(0, 11), 0);
}

void frmTallix::mnuSura_Click(std::int16_t Index) {
    PlaySura(Index, 0);
}

void frmTallix::mnuSuraRandom_Click() {
    PlaySura(Random(0, 11), 0);
}

// When everything is muted, nothing plays. Otherwise the resource named "DUA" is played from the
// application module, and a fallback beep is used if that call fails.
void frmTallix::mnuDuaAfterAthan_Click() {
    if (gMuteAll != 0)
        return;
    if (!PlaySoundA(QStringLiteral("DUA"), App.hInstance, kResourcePlayFlags))
        PlayFallbackBeep();
}

// gStartTab is reset before the dialog is asked for, and pending events are let through first.
// mnuPrayerSettingsPopup shares this handler, so the tray opens the same dialog.
void frmTallix::mnuPrayerSettings_Click() {
    gStartTab = 0;
    DoEvents();
    ShowPrayerSettings(0);
}

void frmTallix::mnuPreferences_Click() {
    gStartTab = 0;
    DoEvents();
    ShowPreferencesDialog(0);
}

// Runs from aboutToShow, not from a click. Form_Resize does the same check whenever the window is
// restored.
void frmTallix::mnuHelp_Click() {
    if (mnuCheckForUpdate)
        mnuCheckForUpdate->setEnabled(IsInternetConnected());
}

void frmTallix::mnuCheckForUpdate_Click() {
    DoEvents();
    ShowUpdateCheck();
}

void frmTallix::mnuAbout_Click() {
    ShowAboutBox();
}

// Platform 1, or security type 1, starts the screen saver; security type 0 on any other platform
// locks the session. Any other pair does nothing: gPlatformId 2 with gSecurityType 2 matches
// neither branch.
void frmTallix::mnuPrayNow_Click() {
    if (gPlatformId == 1 || gSecurityType == 1)
        StartScreenSaverCommand();
    else if (gSecurityType == 0)
        LockWorkStationCommand();
}

// Gives PlaySoundA an empty name, no module and no flags. The dua item uses the same call to start
// its sound.
void frmTallix::mnuStopAthanPopup_Click() {
    PlaySoundA(QString(), 0, 0);
}
