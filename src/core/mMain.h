#pragma once
// The program's entry and the services every window uses: the single-instance guard, the busy
// pointer, the error reporter and the loaded-forms query. The settings state is in settings.h.
#include "cMutex.h"
#include "settings.h"

#include <QString>
#include <cstdint>
#include <memory>

// The name every copy of the program gives its single-instance mutex.
extern const QString kMutexName;

extern std::unique_ptr<cMutex> gMutex;
extern HANDLE gMutexHandle;
extern LONG gPlatformId;
extern std::int16_t gSplashMode;

// Runs the program: hands over to a running copy and ends, or starts and runs the event loop.
// Returns the process's exit code.
int Main();

// The end of the session (SIGTERM, SIGHUP, SIGINT): unloads the main window as a log-out does,
// and the program ends with status 0. While Main is still bringing the program up it ends at
// once, after unloading the main window if there is one yet. Acts on the first call only: the
// signals that come while the program ends change nothing.
void EndSessionOfMainWindow();

// How long a second start asks the running copy to bring its window forward before it gives
// up and says so: a copy still starting is up well within it, and a start never waits in
// silence for a minute, whatever that copy is doing.
constexpr long long kHandoverPatienceMs = 50000;

// Tells the user (and standard error) that the copy holding the mutex (process pid, 0 when not
// known) has not taken the hand-over within kHandoverPatienceMs, so this start ends without it.
void ReportStuckRunningCopy(long long pid);
// Tells the user that another copy runs (process pid, 0 when not known) but that this start
// cannot bring it forward, as no folder can hold the files a copy is found by (why: problem).
void ReportUnreachableRunningCopy(long long pid, const QString& problem);
// Tells the user (once the main window is up) that nothing makes sure this is the only copy
// (why: problem), so another start may run a second one.
void ReportNoSingleCopy(const QString& problem);

// The start-up sound: slot 6, or the recitation of slot 5 for audio type 4; nothing else.
void PlayStartupSound();

// The maker's web site: the About box's link and the timetables' project home.
QString MakerWebSite();

void SetAppTaskVisible(bool visible);
bool IsFormLoaded(const QString& formName);
void SetBusy(bool busy);
void ReportError();

// The busy counter, for the code that checks on it.
std::int16_t BusyCount();
