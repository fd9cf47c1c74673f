/*
 * Puts the program's icon in the notification area and answers its clicks, using one
 * NOTIFYICONDATA record kept on the main window. AddTrayIcon fills that record, hooks the window
 * procedure and adds the icon, retrying on a timer if the shell refuses; RemoveTrayIcon undoes
 * those steps. Tray events reach TrayWndProc as the callback message and are run later as commands
 * by handleTrayEvent, which restores the window, opens the menu or stops the icon's flashing.
 * Balloons go through the same icon, or to a desktop notification when no icon is shown, and a
 * watchdog timer ends them and starts the flash.
 */
#include "mTray.h"

#include "core/mAPI.h"
#include "core/mMain.h"
#include "core/settings.h"
#include "frmTallix.h"
#include "platform/notifications.h"
#include "platform/window.h"
#include "runtime/CommandGate.h"
#include "runtime/Interaction.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <cstring>

// While true, tray clicks neither restore the window nor open the menu (see noDialogInTheWay).
bool gExitQuestionShown = false;
// Ticks of the flash counter; reset to 0 when flashing starts or stops.
std::int32_t gTrayFlashing = 0;
// True only between a SetTimer that returned the requested id and StopBalloonTimer, so the
// watchdog is never armed twice.
bool gBalloonTimerActive = false;
// The procedure TrayWndProc replaced; null while no hook is in place. Every message other than the
// tray callback is passed on to it.
WNDPROC lpPrevTrayProc = nullptr;
// Written to cbSize of every record; 0 until AddTrayIcon first calls InitNotifyIconSize.
LONG lNidSize = 0;

namespace {

// True from a successful NIM_ADD until the icon is deleted; ShowBalloon turns to a desktop
// notification while it is false.
bool g_iconShown = false;
HWND g_hooked = 0; // the window TrayWndProc is hooked on
// Created once by AddTrayIcon after a refused add and deleted by RemoveTrayIcon, after which the
// QPointer reads null.
QPointer<QTimer> g_retry;

// The record every tray call writes: the main window's, or a static fallback while there is no
// main window, so callers always get a reference.
NOTIFYICONDATA& record() {
    static NOTIFYICONDATA fallback;
    frmTallix* window = MainWindow();
    return window ? window->gTrayIconData : fallback;
}

// Delivers the tray's reports through the window's procedures, as the shell does.
void trayEvent(HWND hWnd, UINT uCallbackMessage, UINT uID, LONG lParam) {
    // The icon's id goes in wParam and the mouse or balloon event in lParam, which is what
    // handleTrayEvent switches on.
    SendMessageA(hWnd, uCallbackMessage, LONG(uID), lParam);
}

// NIM_SETVERSION follows only a successful add and uses uTimeoutOrVersion, which AddTrayIcon sets
// to 3.
bool sendAdd() {
    NOTIFYICONDATA& nid = record();
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    if (Shell_NotifyIconA(NIM_ADD, &nid) != 1)
        return false;
    Shell_NotifyIconA(NIM_SETVERSION, &nid);
    // Later changes of the record carry icon and tip; an empty balloon field would end a
    // balloon on screen.
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    g_iconShown = true;
    return true;
}

// Runs from the retry timer and from ReAddTrayIcon. Without a window handle in the record nothing
// is sent; after a success the timer stops so the add is not repeated.
void retryAdd() {
    if (g_iconShown || record().hWnd == 0)
        return;
    if (sendAdd() && g_retry)
        g_retry->stop();
}

} // namespace

// Installed as the tray host hook: the shown icon is deleted and the add tried again at once. A
// failed add here is repeated only while the retry timer is still running.
void ReAddTrayIcon() {
    NOTIFYICONDATA& nid = record();
    if (nid.hWnd == 0)
        return;
    if (g_iconShown) {
        Shell_NotifyIconA(NIM_DELETE, &nid);
        g_iconShown = false;
    }
    retryAdd();
}

namespace {

// True only when none of the four named forms is loaded and the exit question is not up.
bool noDialogInTheWay() {
    for (const char* name : {"frmSplash", "frmPreferences", "frmPrayerSettings", "frmUpdate"})
        if (IsFormLoaded(QString::fromLatin1(name)))
            return false;
    return !gExitQuestionShown;
}

} // namespace

// Copies at most width bytes of the UTF-8 text and fills the rest with spaces; no NUL is added
// unless the text has one. For width 4: "ab" gives a,b,space,space; "ab" plus QChar(0) gives
// a,b,NUL,space; "abcdef" gives "abcd".
void PutTrayField(char* field, std::size_t width, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::size_t n = std::min<std::size_t>(width, std::size_t(bytes.size()));
    std::memcpy(field, bytes.constData(), n);
    std::memset(field + n, ' ', width - n);
}

void InitNotifyIconSize() {
    lNidSize =
        IsShellVersionAtLeast(5) ? LONG(kNotifyIconDataBalloonSize) : LONG(kNotifyIconDataOldSize);
}

// Always takes the shell as version 6: true for any iMajor up to 6, false above, so
// InitNotifyIconSize picks the balloon size.
bool IsShellVersionAtLeast(std::int16_t iMajor) {
    return 6 >= iMajor;
}

// Rebuilds the record from zero and installs the hooks before the add, so the first event is
// already handled. If the shell refuses, a timer parented to the application calls retryAdd every
// kTrayRetryMs until one succeeds.
void AddTrayIcon(HWND hWnd, HANDLE hIcon, const QString& sTip) {
    if (lNidSize == 0)
        InitNotifyIconSize();
    NOTIFYICONDATA& nid = record();
    nid = NOTIFYICONDATA();
    nid.cbSize = DWORD(lNidSize);
    nid.hWnd = hWnd;
    nid.uID = kTrayIconId;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    nid.dwState = 2;
    nid.hIcon = hIcon;
    PutTrayField(nid.szTip, sizeof nid.szTip, sTip);
    nid.uTimeoutOrVersion = 3;
    nid.uCallbackMessage = kTrayCallbackMessage;
    platform::InstallTrayEventHook(&trayEvent);
    platform::InstallTrayHostHook(&ReAddTrayIcon);
    // A tray that shows the menu itself shows the one the window pops up.
    if (frmTallix* window = MainWindow())
        platform::SetTrayMenu(hWnd, kTrayIconId, window->mPopupSys);
    // Hooking the same window again would save TrayWndProc itself as the previous procedure.
    if (!lpPrevTrayProc || g_hooked != hWnd)
        HookTrayWindow(hWnd);
    if (sendAdd())
        return;
    if (!g_retry && QCoreApplication::instance()) {
        g_retry = new QTimer(QCoreApplication::instance());
        QObject::connect(g_retry.data(), &QTimer::timeout, g_retry.data(), &retryAdd);
    }
    if (g_retry)
        g_retry->start(kTrayRetryMs);
}

// Undoes AddTrayIcon: a running balloon watchdog stops (which also starts the flash), the retry
// timer is deleted, the host hook is dropped so nothing re-adds the icon, then the icon is deleted
// and the procedure restored before DoEvents.
void RemoveTrayIcon(HWND hWnd) {
    NOTIFYICONDATA& nid = record();
    nid.cbSize = DWORD(lNidSize);
    nid.hWnd = hWnd;
    nid.uID = kTrayIconId;
    if (gBalloonTimerActive)
        StopBalloonTimer(hWnd);
    delete g_retry.data();
    platform::InstallTrayHostHook(nullptr);
    Shell_NotifyIconA(NIM_DELETE, &nid);
    g_iconShown = false;
    UnhookTrayWindow(hWnd);
    DoEvents();
}

void SetTrayTip(const QString& sTip) {
    NOTIFYICONDATA& nid = record();
    PutTrayField(nid.szTip, sizeof nid.szTip, sTip);
    Shell_NotifyIconA(NIM_MODIFY, &nid);
}

// Works on its own record, so the shared one keeps its flags without NIF_INFO; the appended
// QChar(0) ends each field when the text fits.
void ShowBalloon(HWND hWnd, LONG lInfoFlags, const QString& sTitle, const QString& sText,
                 std::int16_t iAudioSlot) {
    NOTIFYICONDATA nid;
    nid.cbSize = DWORD(lNidSize);
    nid.hWnd = hWnd;
    nid.uID = kTrayIconId;
    nid.uFlags = NIF_INFO;
    nid.dwInfoFlags = DWORD(lInfoFlags);
    PutTrayField(nid.szInfoTitle, sizeof nid.szInfoTitle, sTitle + QChar(0));
    PutTrayField(nid.szInfo, sizeof nid.szInfo, sText + QChar(0));
    nid.uTimeoutOrVersion = 0;
    // Without a tray icon (a desktop without a tray) the message still reaches the desktop.
    if (!g_iconShown) {
        // The text is read back from the field, so the desktop shows the same cut text a balloon
        // would.
        platform::ShowDesktopNotification(
            sTitle, platform::FieldText(nid.szInfo, sizeof nid.szInfo), DWORD(lInfoFlags));
        return;
    }
    Shell_NotifyIconA(NIM_MODIFY, &nid);
}

void HideBalloon(HWND hWnd) {
    NOTIFYICONDATA nid;
    nid.cbSize = DWORD(lNidSize);
    nid.hWnd = hWnd;
    nid.uID = kTrayIconId;
    nid.uFlags = NIF_TIP | NIF_INFO;
    PutTrayField(nid.szTip, sizeof nid.szTip, QString(QChar(0)));
    nid.uTimeoutOrVersion = 3;
    Shell_NotifyIconA(NIM_MODIFY, &nid);
}

// A second call while the watchdog runs, or a time of 0, does nothing.
void StartBalloonTimer(HWND hWnd, LONG lMilliseconds) {
    if (gBalloonTimerActive || lMilliseconds == 0)
        return;
    gBalloonTimerActive =
        SetTimer(hWnd, kBalloonTimerId, UINT(lMilliseconds), &BalloonTimerProc) == kBalloonTimerId;
}

// Starts the tray flash after ending the watchdog, so the flash follows each balloon whose
// watchdog was running; StartTrayFlash checks the user's flash settings itself.
void StopBalloonTimer(HWND hWnd) {
    if (!gBalloonTimerActive)
        return;
    KillTimer(hWnd, kBalloonTimerId);
    gBalloonTimerActive = false;
    if (frmTallix* window = MainWindow())
        window->StartTrayFlash();
}

// Fires only if the balloon is still up when the time runs out: the watchdog stops, starting the
// flash, and the balloon is hidden. Late ticks after the flag cleared are ignored.
LONG BalloonTimerProc(HWND hWnd, UINT uMsg, UINT idEvent, DWORD dwTime) {
    if (uMsg == WM_TIMER && idEvent == kBalloonTimerId && gBalloonTimerActive) {
        StopBalloonTimer(hWnd);
        if (frmTallix* window = MainWindow())
            HideBalloon(window->hWnd());
    }
    return 0;
}

void HookTrayWindow(HWND hWnd) {
    lpPrevTrayProc = SetWindowLongA(hWnd, GWL_WNDPROC, &TrayWndProc);
    g_hooked = hWnd;
}

void UnhookTrayWindow(HWND hWnd) {
    if (!lpPrevTrayProc)
        return;
    SetWindowLongA(hWnd, GWL_WNDPROC, lpPrevTrayProc);
    lpPrevTrayProc = nullptr;
    g_hooked = 0;
}

namespace {

void handleTrayEvent(frmTallix* window, HWND hWnd, LONG lParam);

} // namespace

// Only the tray callback for the current main window is taken; it is answered with 0 at once and
// queued as a command keyed by the event. The main window is looked up again when the command
// runs, as it may have changed.
LONG TrayWndProc(HWND hWnd, UINT uMsg, LONG wParam, LONG lParam) {
    frmTallix* window = MainWindow();
    if (!window || hWnd != window->hWnd() || uMsg != kTrayCallbackMessage)
        return CallWindowProcA(lpPrevTrayProc, hWnd, uMsg, wParam, lParam);
    // A command of the user's, as a menu's click is: never run inside another's DoEvents. An
    // event that comes meanwhile waits (each kind once) and is handled from the event loop.
    runtime::RunCommand(QStringLiteral("tray %1").arg(lParam), [hWnd, lParam] {
        if (frmTallix* now = MainWindow(); now && now->hWnd() == hWnd)
            handleTrayEvent(now, hWnd, lParam);
    });
    return 0;
}

namespace {

// Any click while the icon flashes only stops the flash. Otherwise a left click or either double
// click restores the window and a right click opens the menu with Pray Now as default, unless a
// modal window or a dialog is in the way. Balloon show arms the watchdog; hide, timeout and click
// stop it.
void handleTrayEvent(frmTallix* window, HWND hWnd, LONG lParam) {
    const bool flashing = window->tmrFlash && window->tmrFlash->isActive();
    switch (lParam) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (flashing) {
            StopTrayFlash();
        } else if (BringModalWindowForward()) {
            // A modal window of the program is up (a dialog, the exit question): it is what
            // the click shows, minimised or not.
        } else if (noDialogInTheWay()) {
            DoEvents();
            window->RestoreFromTray();
            ApplyAlwaysOnTop();
        }
        break;
    case WM_RBUTTONUP:
        if (flashing) {
            StopTrayFlash();
        } else if (BringModalWindowForward()) {
            // No menu while a modal window is up: the window shows instead.
        } else if (noDialogInTheWay()) {
            DoEvents();
            SetForegroundWindow(window->hWnd());
            window->PopupMenu(window->mPopupSys, window->mnuPrayNow);
        }
        break;
    case NIN_BALLOONSHOW:
        StartBalloonTimer(hWnd, LONG(kBalloonWatchdogMs));
        break;
    case NIN_BALLOONHIDE:
    case NIN_BALLOONTIMEOUT:
    case NIN_BALLOONUSERCLICK:
        StopBalloonTimer(hWnd);
        break;
    default:
        break;
    }
}

} // namespace

// Puts back the plain icon, index 0 when not muted and 2 when muted; any other gMuteAll leaves the
// icon as it is. TrayFlashKind returns to 0 so the next flash starts from the plain kind.
void StopTrayFlash() {
    frmTallix* window = MainWindow();
    if (!window)
        return;
    if (window->tmrCounter)
        window->tmrCounter->stop();
    if (window->tmrFlash)
        window->tmrFlash->stop();
    gTrayFlashing = 0;
    window->TrayFlashKind = 0;
    NOTIFYICONDATA& nid = window->gTrayIconData;
    if (gMuteAll == 0 && window->imgIconKabaa[0])
        nid.hIcon = window->imgIconKabaa[0]->Picture().Handle();
    else if (gMuteAll == 1 && window->imgIconKabaa[2])
        nid.hIcon = window->imgIconKabaa[2]->Picture().Handle();
    nid.uFlags = NIF_ICON | NIF_TIP;
    Shell_NotifyIconA(NIM_MODIFY, &nid);
    window->UpdateCurrentTime();
}

bool IsTrayIconShown() {
    return g_iconShown;
}
