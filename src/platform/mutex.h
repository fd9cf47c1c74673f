#pragma once
// Named mutexes between the user's processes of this program.
//
// A mutex is an abstract Unix socket name of this user, home and machine (boot), bound and
// listening, and a lock file in RuntimeDir(); the process whose handle holds the name (and the
// file's open-file-description lock) owns the mutex, and the mutex exists while that handle is
// open (the kernel drops both when the process ends, however it ends). CreateMutexA takes them
// or learns in the same step that another process holds either (ERROR_ALREADY_EXISTS), so two
// starts at the same moment can never both become the owner. The name lives in no folder, so
// a cache folder removed under a running owner leaves its mutex whole; who holds the name is
// asked of the kernel (the listener's user and process), so another user's process that took
// it is never taken for ours. Where another user's process holds the name, the owner holds a
// name of its own beside it (the name, '/', random hex digits), which other starts find in the
// machine's list of socket names (/proc/net/unix) and ask the kernel about in the same way.
// The owner makes its lock file anew when it was removed (KeepMutexFilesInPlace).
#include "registry.h" // SECURITY_ATTRIBUTES
#include "wintypes.h"

#include <QString>

constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
constexpr DWORD SYNCHRONIZE = 0x00100000;

HANDLE CreateMutexA(SECURITY_ATTRIBUTES* lpMutexAttributes, BOOL bInitialOwner,
                    const QString& lpName);
HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, const QString& lpName);
BOOL ReleaseMutex(HANDLE hMutex);
BOOL CloseHandle(HANDLE hObject);

// The last error of the calling thread, as the calls above leave it.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

namespace platform {

// The process that holds the named mutex, as its owner wrote it into the lock file when it took
// it; 0 when no one holds it or the owner is not known.
long long MutexHolderProcess(const QString& name);

// Why the last CreateMutexA that failed could not make sure of its mutex ("" after one that
// did): neither the name nor the lock file could be had.
QString MutexProblem();

// Makes the lock file of each mutex this process owns anew (and locks it) where it was removed
// with its folder, whether a name or the lock file alone keeps the mutex its own. Run now and
// then by the copy that runs.
void KeepMutexFilesInPlace();

// Removes the runtime folder this process took a mutex in once no process of the user's on
// this machine uses it: no lock there is held by another process and no window list or socket
// is left; and the folder above it when that is /tmp/tallix-time-UID or
// $XDG_RUNTIME_DIR/tallix-time and left empty. What the folder holds then (lock files, the
// window-number counter) goes while this process holds every lock there, so a start meanwhile
// waits on a lock and then makes the files anew. Run at the end (an exit handler, End).
void RemoveRuntimeDirIfUnused();

} // namespace platform
