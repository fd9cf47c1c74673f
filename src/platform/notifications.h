#pragma once
// Desktop notifications (org.freedesktop.Notifications on the session bus), for a balloon of a
// StatusNotifier tray icon or one that has no tray icon to come from: a desktop without a tray
// still shows the program's messages.
#include "wintypes.h"

#include <QString>
#include <functional>

namespace platform {

// Shows a notification with the title and text; infoFlags as a balloon's (NIIF_INFO,
// NIIF_WARNING...) choose its urgency (a byte, as the standard has it). Sent without waiting;
// when no notification server takes it (none on the bus, an error, no bus) the message shows
// in our own balloon window instead (balloon_window.h), whose click runs onClick. False when
// it could be shown neither way.
bool ShowDesktopNotification(const QString& title, const QString& text, DWORD infoFlags,
                             std::function<void()> onClick = {});

// Tests see the notifications instead of the session bus; nullptr goes back to the bus.
using NotificationHook = bool (*)(const QString& title, const QString& text, DWORD infoFlags);
void InstallNotificationHook(NotificationHook hook);

} // namespace platform
