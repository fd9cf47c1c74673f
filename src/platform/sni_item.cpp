/*
 * Marshals the icon pixmaps and the tooltip as D-Bus structures and implements the
 * StatusNotifierItem on a bus connection private to each item. publish exports the object and the
 * menu, asks the bus for a name without waiting, and only when that answer arrives registers with
 * the watcher under the name it got, or under the connection's unique name. Clicks from the host
 * are queued and handed out by a zero-interval single-shot timer, one per turn of the event loop,
 * and never inside a report still running. The destructor unregisters, releases the name, deletes
 * the menu and only then drops the connection.
 */
#include "sni_item.h"

#include "dbus_menu.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QtEndian>
#include <atomic>
#include <unistd.h>

// The fields are written in the same order they are read below, which gives the structure int,
// int, byte array.
QDBusArgument& operator<<(QDBusArgument& arg, const SniIconPixmap& p) {
    arg.beginStructure();
    arg << p.width << p.height << p.bytes;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniIconPixmap& p) {
    arg.beginStructure();
    arg >> p.width >> p.height >> p.bytes;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t) {
    arg.beginStructure();
    arg << t.iconName << t.icon << t.title << t.text;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t) {
    arg.beginStructure();
    arg >> t.iconName >> t.icon >> t.title >> t.text;
    arg.endStructure();
    return arg;
}

namespace platform {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/StatusNotifierItem/Menu");

std::atomic<int> g_items{0};

// The static local's initializer runs once per process, and C++ makes that thread-safe, so however
// many items exist the types are registered once.
void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<SniIconPixmap>();
        qDBusRegisterMetaType<SniIconPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    Q_UNUSED(done);
}

SniIconPixmaps pixmapsOf(const QIcon& icon) {
    SniIconPixmaps out;
    // Sizes the icon cannot supply come back as null images and are skipped, so an icon with none
    // gives an empty list; width and height are taken from the image, which may be smaller than
    // asked.
    for (int side : {16, 22, 32, 48}) {
        QImage image = icon.pixmap(QSize(side, side)).toImage();
        if (image.isNull())
            continue;
        // Converting to ARGB32 makes each pixel one quint32 0xAARRGGBB; qToBigEndian stores it as
        // the bytes A, R, G, B, so opaque red becomes FF FF 00 00.
        image = image.convertToFormat(QImage::Format_ARGB32);
        SniIconPixmap p;
        p.width = image.width();
        p.height = image.height();
        // The multiplication is done in qsizetype so a large image cannot overflow int, and it
        // allows exactly one quint32 per pixel written below.
        p.bytes.resize(qsizetype(p.width) * p.height * 4);
        auto* to = reinterpret_cast<quint32*>(p.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *to++ = qToBigEndian(row[x]);
        }
        out.append(p);
    }
    return out;
}

// The item's own connection to the session bus: a host that floods the item waits in the
// item's queue, not in that of the program's other uses of the bus.
QDBusConnection connectTrayBus(const QString& name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

} // namespace

// number_ is the counter's value plus one, so the first item is 1. connectionName_ is declared
// before bus_, so it is already built when bus_ uses it.
StatusNotifierItem::StatusNotifierItem(QMenu* menu, Report report, QObject* parent)
    : QObject(parent), report_(std::move(report)), number_(g_items.fetch_add(1) + 1),
      connectionName_(QStringLiteral("tallix-tray-%1").arg(number_)),
      bus_(connectTrayBus(connectionName_)) {
    registerTypes();
    // For example, the first item of process 4242 is org.kde.StatusNotifierItem-4242-1.
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(number_);
    // A timer of its own: a zero-time single shot would come to the item as a call does.
    reportTimer_ = new QTimer(this);
    reportTimer_->setSingleShot(true);
    reportTimer_->setInterval(0);
    connect(reportTimer_, &QTimer::timeout, this, &StatusNotifierItem::deliverReports);
    if (menu)
        menu_ = new DBusMenu(menu, this);
}

StatusNotifierItem::~StatusNotifierItem() {
    // ReleaseName is only sent, never awaited, so the destructor does not block on the bus.
    if (published_) {
        bus_.unregisterObject(kItemPath);
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << service_;
        bus_.send(release);
    }
    // The menu goes off the connection before the connection goes.
    delete menu_;
    menu_ = nullptr;
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool StatusNotifierItem::publish() {
    // published_ is set only after registerObject succeeds, so the destructor unregisters only
    // what was registered.
    if (!bus_.isConnected() ||
        !bus_.registerObject(kItemPath, this, QDBusConnection::ExportAllContents))
        return false;
    published_ = true;
    if (menu_)
        menu_->publish(bus_, kMenuPath);
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << service_ << uint(4); // DBUS_NAME_FLAG_DO_NOT_QUEUE
    // publish returns before the name is granted. The watcher is parented to the item, so it goes
    // with the item if the item is deleted first.
    auto* named = new QDBusPendingCallWatcher(bus_.asyncCall(request), this);
    connect(named, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // Without the name the host finds the item by the connection's own name.
        if (call->isError())
            service_ = bus_.baseService();
        registerWithWatcher();
    });
    return true;
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // Without auto-start the bus does not launch a watcher to deliver the call; when none runs,
    // the call fails and its reply is simply discarded.
    call.setAutoStartService(false);
    auto* registered = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(registered, &QDBusPendingCallWatcher::finished, this,
            [](QDBusPendingCallWatcher* reply) { reply->deleteLater(); });
}

// Both signals are emitted, even for the same icon, because IconPixmap and AttentionIconPixmap
// both read pixmaps_.
void StatusNotifierItem::setIcon(const QIcon& icon) {
    pixmaps_ = pixmapsOf(icon);
    emit NewIcon();
    emit NewAttentionIcon();
}

void StatusNotifierItem::setToolTip(const QString& tip) {
    // An unchanged value emits nothing; the same holds for setStatus.
    if (tip == tip_)
        return;
    tip_ = tip;
    emit NewToolTip();
}

void StatusNotifierItem::setStatus(const QString& status) {
    if (status == status_)
        return;
    status_ = status;
    emit NewStatus(status_);
}

QString StatusNotifierItem::id() const {
    return QCoreApplication::applicationName();
}

QString StatusNotifierItem::title() const {
    const QString shown = QGuiApplication::applicationDisplayName();
    return shown.isEmpty() ? QCoreApplication::applicationName() : shown;
}

SniToolTip StatusNotifierItem::toolTip() const {
    // Only the title is filled; the tooltip's icon name, pixmaps and text stay empty.
    SniToolTip t;
    t.title = tip_;
    return t;
}

QDBusObjectPath StatusNotifierItem::menuPath() const {
    return QDBusObjectPath(menu_ ? kMenuPath : QStringLiteral("/NO_DBUSMENU"));
}

// The host's call returns at once; the report comes later from the timer.
void StatusNotifierItem::Activate(int, int) {
    queueReport(1);
}

void StatusNotifierItem::SecondaryActivate(int, int) {
    queueReport(2);
}

void StatusNotifierItem::ContextMenu(int, int) {
    queueReport(3);
}

void StatusNotifierItem::Scroll(int, const QString&) {}

bool StatusNotifierItem::event(QEvent* e) {
    // An event that DropTrayBusCall accepts for this connection is consumed here and never reaches
    // QObject's handling.
    if (DropTrayBusCall(bus_, e))
        return true;
    return QObject::event(e);
}

void StatusNotifierItem::queueReport(int what) {
    // A click of a kind already waiting is that click again.
    if (!pendingReports_.contains(what))
        pendingReports_.append(what);
    if (!reporting_)
        reportTimer_->start();
}

void StatusNotifierItem::deliverReports() {
    if (pendingReports_.isEmpty())
        return;
    const int what = pendingReports_.takeFirst();
    // The report may run the event loop (the next clicks come meanwhile) or end the icon.
    QPointer<StatusNotifierItem> alive(this);
    reporting_ = true;
    if (report_)
        report_(what);
    if (!alive)
        return;
    // Cleared before the restart, so clicks queued from now on start the timer themselves.
    reporting_ = false;
    // One report per turn of the event loop.
    if (!pendingReports_.isEmpty())
        reportTimer_->start();
}

void StatusNotifierItem::ProvideXdgActivationToken(const QString&) {
    // Qt 6.4 takes no activation token once it runs; the window comes forward as it does
    // for a click.
}

} // namespace platform
