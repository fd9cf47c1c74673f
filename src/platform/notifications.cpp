#include "notifications.h"

#include "balloon_window.h"
#include "tray.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>
#include <atomic>

namespace platform {
namespace {
std::atomic<NotificationHook> g_hook{nullptr};
// How long our own balloon stays: the shortest a tray keeps one.
constexpr int kBalloonMs = 10000;
} // namespace

bool ShowDesktopNotification(const QString& title, const QString& text, DWORD infoFlags,
                             std::function<void()> onClick) {
    if (NotificationHook hook = g_hook.load())
        return hook(title, text, infoFlags);
    const bool ownBalloon = qobject_cast<QApplication*>(QCoreApplication::instance());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (ownBalloon)
            ShowBalloonWindow(title, text, kBalloonMs, std::move(onClick));
        return ownBalloon;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // 0 low, 1 normal, 2 critical; a byte.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(uchar((infoFlags & 0xF) == NIIF_ERROR ? 2 : 1)));
    const QString icon = (infoFlags & 0xF) == NIIF_WARNING ? QStringLiteral("dialog-warning")
                                                           : QStringLiteral("dialog-information");
    notify << QCoreApplication::applicationName() << uint(0) << icon << title << text
           << QStringList() << hints << int(-1);
    // Sent without waiting: a slow service must not hold up the clock tick. Its refusal (or
    // no service at all) comes back later, and then our own balloon shows the message.
    if (!ownBalloon)
        return bus.send(notify);
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(notify, kBalloonMs),
                                             QCoreApplication::instance());
    QObject::connect(call, &QDBusPendingCallWatcher::finished, call,
                     [title, text, onClick = std::move(onClick)](QDBusPendingCallWatcher* reply) {
                         reply->deleteLater();
                         if (reply->isError())
                             ShowBalloonWindow(title, text, kBalloonMs, onClick);
                     });
    return true;
}

void InstallNotificationHook(NotificationHook hook) {
    g_hook.store(hook);
}

} // namespace platform
