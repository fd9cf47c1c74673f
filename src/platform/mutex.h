#pragma once
// Named mutexes between the user's processes of this program.
//
// A mutex is a lock file in RuntimeDir(); the process whose handle holds the file's
// open-file-description lock owns the mutex, and the mutex exists while that handle is open
// (the kernel drops the lock when the process ends, however it ends). CreateMutexA takes the
// lock or learns in the same step that another process holds it (ERROR_ALREADY_EXISTS), so two
// starts at the same moment can never both become the owner.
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

// Removes the runtime folder this process took a mutex in (and /tmp/tallix-time-UID above it)
// once no process of the user's on this machine uses it: no lock there is held by another
// process and no window list or socket is left. What the folder holds then (lock files, the
// window-number counter) goes while this process holds every lock there, so a start meanwhile
// waits on a lock and then makes the files anew. Run at the end (an exit handler, End).
void RemoveRuntimeDirIfUnused();

} // namespace platform
