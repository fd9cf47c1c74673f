/*
 * Carries out the registry calls over whatever RegistryStore is current. A handle names an entry
 * in a mutex-guarded table from handle to full key path, while the three predefined roots are
 * recognised by value without the table. Every call first turns its handle and sub-key into a full
 * path with fullPath, then hands that path to CurrentRegistryStore(), which is a test's installed
 * store or a file store made on first use. RegCloseKey only drops the table entry and never
 * touches the store.
 */
#include "registry.h"

#include "paths.h"

#include <QHash>

#include <cstring>
#include <mutex>

namespace platform {

// The case values are the same numbers as the HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE constants declared in registry.h.
QString RootKeyName(HKEY root) {
    switch (static_cast<DWORD>(root)) {
    case 0x80000000u:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case 0x80000001u:
        return QStringLiteral("HKEY_CURRENT_USER");
    case 0x80000002u:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    default:
        return {};
    }
}

namespace {

// The keys this process has open, by handle.

std::mutex gKeysMutex;
QHash<HKEY, QString> gOpenKeys;
// Handles come from this counter and are never reused; it starts well above 0, which is the value
// the open calls write on failure.
HKEY gNextKey = 0x100;
// Not owned: the installer keeps it alive while it is installed.
RegistryStore* gInstalled = nullptr;
std::unique_ptr<RegistryStore> gFileStore;

// The full path of an open key or root joined with a sub-key; "" when hKey is unknown.
QString fullPath(HKEY hKey, const QString& subKey) {
    // The roots are checked first; only other handles are looked up, under the lock.
    QString base = RootKeyName(hKey);
    if (base.isEmpty()) {
        std::lock_guard<std::mutex> g(gKeysMutex);
        base = gOpenKeys.value(hKey);
    }
    if (base.isEmpty())
        return {};
    // Backslashes at both ends are trimmed, so "\Software\X\" under HKEY_CURRENT_USER gives
    // "HKEY_CURRENT_USER\Software\X", and an empty sub-key gives the open key itself.
    QString sub = subKey;
    while (sub.startsWith(u'\\'))
        sub.remove(0, 1);
    while (sub.endsWith(u'\\'))
        sub.chop(1);
    return sub.isEmpty() ? base : base + u'\\' + sub;
}

HKEY openHandle(const QString& path) {
    std::lock_guard<std::mutex> g(gKeysMutex);
    const HKEY h = gNextKey++;
    gOpenKeys.insert(h, path);
    return h;
}

} // namespace

RegistryStore& CurrentRegistryStore() {
    if (gInstalled)
        return *gInstalled;
    // Made only on first use, with its autostart folder below ConfigHome().
    if (!gFileStore)
        gFileStore =
            MakeFileRegistryStore(ConfigDir(), ConfigHome() + QStringLiteral("/autostart"));
    return *gFileStore;
}

void InstallRegistryStore(RegistryStore* store) {
    // Dropping the file store means that installing nullptr later builds a fresh one.
    gInstalled = store;
    gFileStore.reset();
}

} // namespace platform

using platform::CurrentRegistryStore;

LONG RegCreateKeyExA(HKEY hKey, const QString& lpSubKey, DWORD, const QString&, DWORD, DWORD,
                     SECURITY_ATTRIBUTES*, HKEY* phkResult, DWORD* lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = 0;
    const QString path = platform::fullPath(hKey, lpSubKey);
    if (path.isEmpty())
        return ERROR_INVALID_HANDLE;
    bool created = false;
    // The store reports through created whether the key is new, which decides the disposition.
    const LONG rc = CurrentRegistryStore().createKey(path, &created);
    if (rc != ERROR_SUCCESS)
        return rc;
    *phkResult = platform::openHandle(path);
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY hKey, const QString& lpSubKey, DWORD, DWORD, HKEY* phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = 0;
    const QString path = platform::fullPath(hKey, lpSubKey);
    if (path.isEmpty())
        return ERROR_INVALID_HANDLE;
    if (!CurrentRegistryStore().keyExists(path))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = platform::openHandle(path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, const QString& lpValueName, DWORD*, DWORD* lpType, void* lpData,
                      DWORD* lpcbData) {
    // Values always belong to the handle's own key, so the sub-key is empty.
    const QString path = platform::fullPath(hKey, QString());
    if (path.isEmpty())
        return ERROR_INVALID_HANDLE;
    // A buffer with no size given is refused before the store is asked.
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    DWORD type = REG_NONE;
    QByteArray data;
    const LONG rc = CurrentRegistryStore().queryValue(path, lpValueName, &type, &data);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (lpType)
        *lpType = type;
    const auto size = static_cast<DWORD>(data.size());
    if (!lpcbData)
        return ERROR_SUCCESS;
    if (!lpData) {
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    // With a 5-byte value and a 4-byte buffer, *lpcbData becomes 5, ERROR_MORE_DATA is returned
    // and nothing is copied.
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, data.constData(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY hKey, const QString& lpValueName, DWORD, DWORD dwType, const void* lpData,
                    DWORD cbData) {
    const QString path = platform::fullPath(hKey, QString());
    if (path.isEmpty())
        return ERROR_INVALID_HANDLE;
    // Null data with a size of zero is accepted and stores an empty value.
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    const QByteArray data =
        cbData ? QByteArray(static_cast<const char*>(lpData), static_cast<qsizetype>(cbData))
               : QByteArray();
    return CurrentRegistryStore().setValue(path, lpValueName, dwType, data);
}

LONG RegSetValuesA(HKEY hKey, const QString& lpSubKey,
                   const std::vector<platform::RegistryWrite>& values) {
    const QString path = platform::fullPath(hKey, lpSubKey);
    if (path.isEmpty())
        return ERROR_INVALID_HANDLE;
    return CurrentRegistryStore().setValues(path, values);
}

LONG RegDeleteValueA(HKEY hKey, const QString& lpValueName) {
    const QString path = platform::fullPath(hKey, QString());
    if (path.isEmpty())
        return ERROR_INVALID_HANDLE;
    return CurrentRegistryStore().deleteValue(path, lpValueName);
}

LONG RegCloseKey(HKEY hKey) {
    std::lock_guard<std::mutex> g(platform::gKeysMutex);
    // A handle that is unknown or already closed gives ERROR_INVALID_HANDLE.
    return platform::gOpenKeys.remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
