#include "tray.h"

#include "icons.h"
#include "notifications.h"
#include "sni_item.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMap>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <memory>

namespace platform {

QString FieldText(const char* field, std::size_t width) {
    const void* nul = std::memchr(field, '\0', width);
    const auto length = nul ? static_cast<const char*>(nul) - field : static_cast<qsizetype>(width);
    QByteArray bytes(field, length);
    // A field cut in the middle of a character drops the broken character.
    int keep = int(bytes.size());
    int i = keep - 1;
    while (i >= 0 && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80)
        --i;
    if (i >= 0) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (keep - i < need)
            keep = i;
    }
    bytes.truncate(keep);
    return QString::fromUtf8(bytes);
}

namespace {

std::atomic<TrayEventHook> g_eventHook{nullptr};
TrayHostHook g_hostHook = nullptr;

void report(HWND hWnd, UINT message, UINT uID, LONG event) {
    if (message == 0)
        return;
    if (TrayEventHook hook = g_eventHook.load())
        hook(hWnd, message, uID, event);
}

// A tray icon of ours and what the shell keeps of its record.
struct Icon {
    HWND hWnd = 0;
    UINT uID = 0;
    UINT callbackMessage = 0;
    UINT version = 0;
    // Owned by the application object, so none outlives it: an XEmbed icon, or our own item
    // where the tray is a StatusNotifierWatcher.
    QPointer<QSystemTrayIcon> tray;
    QPointer<StatusNotifierItem> item;
    QTimer* balloonTimeout = nullptr; // a child of the icon
    bool balloonShown = false;

    QObject* object() const {
        return tray ? static_cast<QObject*>(tray.data()) : static_cast<QObject*>(item.data());
    }
};

QIcon iconOf(HANDLE handle) {
    QIcon icon = IconOfHandle(handle);
    if (icon.isNull()) {
        // An icon handle that names nothing shows an empty square, as the shell does.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        icon = QIcon(blank);
    }
    return icon;
}

QSystemTrayIcon::MessageIcon balloonIcon(DWORD infoFlags) {
    switch (infoFlags & 0xF) {
    case NIIF_INFO:
        return QSystemTrayIcon::Information;
    case NIIF_WARNING:
        return QSystemTrayIcon::Warning;
    case NIIF_ERROR:
        return QSystemTrayIcon::Critical;
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

// What is known of the desktop's StatusNotifier tray: a watcher on the session bus with a host
// registered. Learnt and followed without waiting on the bus: a service watcher, an
// asynchronous question at the start and at each new watcher, and the watcher's signal for a
// host that registers later.
class TrayHostWatch final : public QObject {
    Q_OBJECT
public:
    enum State { Unknown, Absent, Present };

    static TrayHostWatch& instance() {
        static QPointer<TrayHostWatch> watch;
        if (!watch)
            watch = new TrayHostWatch(QCoreApplication::instance());
        return *watch;
    }
    State state() const { return state_; }
    // Whether a watcher holds its name (with or without a host).
    bool watcherPresent() const { return watcherPresent_; }

public slots:
    void hostRegistered() { setState(Present); }

private:
    explicit TrayHostWatch(QObject* parent) : QObject(parent), bus_(QDBusConnection::sessionBus()) {
        if (!bus_.isConnected()) {
            state_ = Absent;
            return;
        }
        auto* watcher = new QDBusServiceWatcher(kWatcherService, bus_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    watcherPresent_ = !owner.isEmpty();
                    if (owner.isEmpty()) {
                        setState(Absent);
                        return;
                    }
                    // A new watcher knows no item yet: once it answers, the icon is added
                    // to it anew.
                    state_ = Unknown;
                    ask(0);
                });
        bus_.connect(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
                     QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
        ask(0);
    }

    // Whether the watcher is there and has a host. A watcher that has taken its name but does
    // not answer yet is asked again.
    void ask(int attempt) {
        const int asking = ++asking_;
        QDBusMessage get = QDBusMessage::createMethodCall(
            kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        get.setAutoStartService(false);
        auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, 10000), this);
        connect(call, &QDBusPendingCallWatcher::finished, this,
                [this, asking, attempt](QDBusPendingCallWatcher* reply) {
                    reply->deleteLater();
                    if (asking != asking_)
                        return;
                    const QDBusMessage answer = reply->reply();
                    if (answer.type() == QDBusMessage::ReplyMessage) {
                        watcherPresent_ = true;
                        const bool host =
                            answer.arguments().value(0).value<QDBusVariant>().variant().toBool();
                        // A watcher without a host yet says so by its signal when one comes.
                        setState(host ? Present : Absent);
                    } else if (answer.errorName() ==
                                   QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                               answer.errorName() ==
                                   QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
                               attempt >= 10) {
                        watcherPresent_ = attempt >= 10 && watcherPresent_;
                        setState(Absent);
                    } else {
                        QTimer::singleShot(500, this, [this, attempt] { ask(attempt + 1); });
                    }
                });
    }

    void setState(State state) {
        if (state == state_)
            return;
        state_ = state;
        if (g_hostHook)
            g_hostHook();
    }

    const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus_;
    State state_ = Unknown;
    bool watcherPresent_ = false;
    int asking_ = 0;
};

class DesktopTray final : public TrayBackend {
public:
    BOOL notifyIcon(DWORD message, const NOTIFYICONDATA& data) override {
        if (data.cbSize < kNotifyIconDataOldSize || !qobject_cast<QApplication*>(qApp))
            return FALSE_;
        const auto key = qMakePair(data.hWnd, data.uID);
        auto found = icons_.find(key);
        if (found != icons_.end() && !(*found)->object()) {
            icons_.erase(found); // gone with the application object
            found = icons_.end();
        }
        switch (message) {
        case NIM_ADD: {
            if (found != icons_.end())
                return FALSE_;
            auto icon = std::make_shared<Icon>();
            icon->hWnd = data.hWnd;
            icon->uID = data.uID;
            if (!create(*icon, menus_.value(key)))
                return FALSE_;
            setIcon(*icon, iconOf(0));
            connect(*icon);
            // The icon shows with its picture and tip before any balloon of the record.
            NOTIFYICONDATA withoutBalloon = data;
            withoutBalloon.uFlags &= ~NIF_INFO;
            apply(*icon, withoutBalloon);
            if (icon->tray)
                icon->tray->show();
            else if (!icon->item->publish()) {
                destroy(*icon);
                return FALSE_;
            }
            if (data.uFlags & NIF_INFO)
                apply(*icon, data);
            icons_.insert(key, icon);
            return TRUE_;
        }
        case NIM_MODIFY:
            if (found == icons_.end())
                return FALSE_;
            apply(**found, data);
            return TRUE_;
        case NIM_DELETE:
            if (found == icons_.end())
                return FALSE_;
            destroy(**found);
            icons_.erase(found);
            return TRUE_;
        case NIM_SETVERSION:
            if (found == icons_.end())
                return FALSE_;
            (*found)->version = data.uTimeoutOrVersion;
            return TRUE_;
        default:
            return FALSE_;
        }
    }

    void setMenu(HWND hWnd, UINT uID, QMenu* menu) { menus_.insert(qMakePair(hWnd, uID), menu); }

private:
    // Our own StatusNotifierItem where the desktop's tray is a watcher with a host, else Qt's
    // XEmbed icon where an XEmbed tray runs. Until the bus has said which, there is none: the
    // icon is offered again once it has (the host hook).
    static bool create(Icon& icon, QMenu* menu) {
        switch (TrayHostWatch::instance().state()) {
        case TrayHostWatch::Present: {
            Icon* const p = &icon;
            icon.item = new StatusNotifierItem(
                menu,
                [p](int what) {
                    report(p->hWnd, p->callbackMessage, p->uID,
                           what == 1   ? WM_LBUTTONUP
                           : what == 2 ? WM_MBUTTONUP
                                       : WM_RBUTTONUP);
                },
                qApp);
            return true;
        }
        case TrayHostWatch::Absent:
            // Qt's tray decides once whether to be a StatusNotifierItem of its own, at the
            // first question while a watcher is there: it is asked only without a watcher,
            // and only where an XEmbed tray can exist.
            if (TrayHostWatch::instance().watcherPresent() ||
                QGuiApplication::platformName() != QLatin1String("xcb") ||
                !QSystemTrayIcon::isSystemTrayAvailable())
                return false;
            icon.tray = new QSystemTrayIcon(qApp);
            return true;
        default:
            return false;
        }
    }

    static void destroy(Icon& icon) {
        if (icon.tray)
            icon.tray->hide();
        delete icon.tray.data();
        delete icon.item.data();
    }

    static void setIcon(Icon& icon, const QIcon& picture) {
        if (icon.tray)
            icon.tray->setIcon(picture);
        else if (icon.item)
            icon.item->setIcon(picture);
    }

    static void connect(Icon& icon) {
        Icon* const p = &icon;
        if (icon.tray) {
            QObject::connect(icon.tray.data(), &QSystemTrayIcon::activated, icon.tray.data(),
                             [p](QSystemTrayIcon::ActivationReason reason) {
                                 switch (reason) {
                                 case QSystemTrayIcon::Trigger:
                                     report(p->hWnd, p->callbackMessage, p->uID, WM_LBUTTONUP);
                                     break;
                                 case QSystemTrayIcon::DoubleClick:
                                     report(p->hWnd, p->callbackMessage, p->uID, WM_LBUTTONDBLCLK);
                                     break;
                                 case QSystemTrayIcon::Context:
                                     report(p->hWnd, p->callbackMessage, p->uID, WM_RBUTTONUP);
                                     break;
                                 case QSystemTrayIcon::MiddleClick:
                                     report(p->hWnd, p->callbackMessage, p->uID, WM_MBUTTONUP);
                                     break;
                                 default:
                                     break;
                                 }
                             });
            QObject::connect(icon.tray.data(), &QSystemTrayIcon::messageClicked, icon.tray.data(),
                             [p] { endBalloon(*p, NIN_BALLOONUSERCLICK); });
        }
        icon.balloonTimeout = new QTimer(icon.object());
        icon.balloonTimeout->setSingleShot(true);
        QObject::connect(icon.balloonTimeout, &QTimer::timeout, icon.object(),
                         [p] { endBalloon(*p, NIN_BALLOONTIMEOUT); });
    }

    // Where the tray shows no messages itself, Qt shows its own balloon window, with neither
    // it nor its close button named: a screen reader hears the title, then the text, and the
    // button's standard caption.
    static void nameBalloon(const QString& title, const QString& text) {
        const QString said = QString(text).replace(u'\r', u' ').replace(u'\n', u' ').simplified();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->inherits("QBalloonTip") || !window->isVisible())
                continue;
            window->setAccessibleName(title.isEmpty() ? said : title);
            window->setAccessibleDescription(said);
            for (QAbstractButton* close : window->findChildren<QAbstractButton*>())
                if (close->text().isEmpty())
                    close->setAccessibleName(
                        QCoreApplication::translate("QPlatformTheme", "Close"));
        }
    }

    static void endBalloon(Icon& icon, LONG event) {
        if (!icon.balloonShown)
            return;
        icon.balloonShown = false;
        icon.balloonTimeout->stop();
        if (icon.item)
            icon.item->setStatus(QStringLiteral("Active"));
        report(icon.hWnd, icon.callbackMessage, icon.uID, event);
    }

    static void apply(Icon& icon, const NOTIFYICONDATA& data) {
        const bool balloonRecord = data.cbSize >= kNotifyIconDataBalloonSize;
        if (data.uFlags & NIF_MESSAGE)
            icon.callbackMessage = data.uCallbackMessage;
        if (data.uFlags & NIF_ICON)
            setIcon(icon, iconOf(data.hIcon));
        if (data.uFlags & NIF_TIP) {
            QString tip = FieldText(data.szTip, balloonRecord ? sizeof data.szTip : 64);
            tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (icon.tray)
                icon.tray->setToolTip(tip);
            else if (icon.item)
                icon.item->setToolTip(tip);
        }
        if ((data.uFlags & NIF_INFO) && balloonRecord) {
            const QString text = FieldText(data.szInfo, sizeof data.szInfo);
            if (text.isEmpty()) {
                // The desktop offers no way to take a message back; the balloon just ends.
                endBalloon(icon, NIN_BALLOONHIDE);
                return;
            }
            // The shell keeps a balloon between 10 and 30 seconds.
            const int timeout = int(qBound<UINT>(10000, data.uTimeoutOrVersion, 30000));
            const QString title = FieldText(data.szInfoTitle, sizeof data.szInfoTitle);
            if (icon.tray) {
                icon.tray->showMessage(title, text, balloonIcon(data.dwInfoFlags), timeout);
                nameBalloon(title, text);
            } else if (icon.item) {
                // The desktop's notification, or our own balloon where no server takes it; the
                // item asks for attention meanwhile.
                Icon* const p = &icon;
                QPointer<QObject> alive = icon.object();
                ShowDesktopNotification(title, text, data.dwInfoFlags, [p, alive] {
                    if (alive)
                        endBalloon(*p, NIN_BALLOONUSERCLICK);
                });
                icon.item->setStatus(QStringLiteral("NeedsAttention"));
            }
            icon.balloonTimeout->start(timeout);
            if (!icon.balloonShown) {
                icon.balloonShown = true;
                const HWND hWnd = icon.hWnd;
                const UINT message = icon.callbackMessage;
                const UINT uID = icon.uID;
                QTimer::singleShot(0, icon.object(), [hWnd, message, uID] {
                    report(hWnd, message, uID, NIN_BALLOONSHOW);
                });
            }
        }
    }

    QMap<QPair<HWND, UINT>, std::shared_ptr<Icon>> icons_;
    QMap<QPair<HWND, UINT>, QPointer<QMenu>> menus_;
};

DesktopTray& desktopTray() {
    static DesktopTray tray;
    return tray;
}

std::atomic<TrayBackend*> g_installedBackend{nullptr};

} // namespace

TrayBackend& CurrentTrayBackend() {
    TrayBackend* installed = g_installedBackend.load();
    return installed ? *installed : desktopTray();
}

void InstallTrayBackend(TrayBackend* backend) {
    g_installedBackend.store(backend);
}

void InstallTrayEventHook(TrayEventHook hook) {
    g_eventHook.store(hook);
}

void SetTrayMenu(HWND hWnd, UINT uID, QMenu* menu) {
    desktopTray().setMenu(hWnd, uID, menu);
}

void WatchTrayHost() {
    if (QCoreApplication::instance())
        TrayHostWatch::instance();
}

void InstallTrayHostHook(TrayHostHook hook) {
    g_hostHook = hook;
    if (hook)
        WatchTrayHost();
}

} // namespace platform

BOOL Shell_NotifyIconA(DWORD dwMessage, NOTIFYICONDATA* pnid) {
    if (!pnid)
        return FALSE_;
    try {
        return platform::CurrentTrayBackend().notifyIcon(dwMessage, *pnid) ? TRUE_ : FALSE_;
    } catch (...) {
        return FALSE_;
    }
}

#include "tray.moc"
