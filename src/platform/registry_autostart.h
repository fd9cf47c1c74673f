#pragma once
// The values under the current user's Run key are the user's XDG autostart entries: the value
// "TallixTime" is the file tallix-time.desktop in the autostart folder, its data the program
// the entry's Exec= line starts.
#include "registry.h"

#include <QByteArray>
#include <QString>

namespace platform {

// True for the Run key's full path (without regard to case).
bool IsRunKey(const QString& key);

// The registry calls on a Run value, with the autostart folder they work in.
LONG QueryAutostartEntry(const QString& folder, const QString& name, DWORD* type, QByteArray* data);
LONG SetAutostartEntry(const QString& folder, const QString& name, DWORD type,
                       const QByteArray& data);
LONG DeleteAutostartEntry(const QString& folder, const QString& name);

} // namespace platform
