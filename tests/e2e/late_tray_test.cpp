// A StatusNotifier tray that starts after the real program, as at log-on: Debian's
// status-notifier-watcher and a host come once the program is up, and the program's item
// registers with the watcher within seconds, on X11 (gtk-sni-tray-standalone as the host, an
// XEmbed tray before it) and natively on Wayland (weston). The item's menu is read over the bus
// as such a host reads it, and a click on Mute All mutes the program.
#include "desktop_session.h"
#include "signal_process.h"
#include "wayland_session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <csignal>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The tray's side of the bus at that address, as a host reads it.
class TrayReader {
public:
    explicit TrayReader(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("late-tray-reader"))) {}
    ~TrayReader() { QDBusConnection::disconnectFromBus(QStringLiteral("late-tray-reader")); }
    bool connected() const { return bus_.isConnected(); }
    QString name() const { return bus_.baseService(); }
    QString names() const {
        QString out;
        for (const QString& n : bus_.interface()->registeredServiceNames().value())
            out += n + QLatin1Char('=') + QString::number(bus_.interface()->servicePid(n).value()) +
                   QLatin1Char(' ');
        return out;
    }

    // The items the watcher holds ("service" or "service/path"); empty when it does not answer.
    QStringList items() const {
        const QVariant v = get(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                               QStringLiteral("RegisteredStatusNotifierItems"));
        return v.toStringList();
    }
    bool watcherAnswers() const {
        return get(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                   QStringLiteral("IsStatusNotifierHostRegistered"))
            .isValid();
    }
    bool watcherHasHost() const {
        return get(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                   QStringLiteral("IsStatusNotifierHostRegistered"))
            .toBool();
    }
    // Registers this connection as a tray host with the watcher, as a panel does.
    bool registerAsHost() {
        QDBusMessage m =
            QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                           kWatcher, QStringLiteral("RegisterStatusNotifierHost"));
        m << bus_.baseService();
        return bus_.call(m, QDBus::Block, kStep).type() == QDBusMessage::ReplyMessage;
    }

    // The labels of the item's menu, its first level (access keys left out, "-" a separator),
    // and the ids by label.
    QStringList menu(const QString& item, QMap<QString, int>* ids = nullptr) const {
        const QString service = item.section(u'/', 0, 0);
        const QString path = menuPath(service);
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        m << 0 << 1 << QStringList();
        const QDBusMessage reply = bus_.call(m, QDBus::Block, kStep);
        QStringList labels;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return labels;
        const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
        int id = 0;
        QVariantMap props;
        root.beginStructure();
        root >> id >> props;
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant child;
            root >> child;
            const QDBusArgument c = child.variant().value<QDBusArgument>();
            int cid = 0;
            QVariantMap cprops;
            c.beginStructure();
            c >> cid >> cprops;
            c.endStructure();
            const QString label =
                cprops.value(QStringLiteral("type")).toString() == u"separator"
                    ? QStringLiteral("-")
                    : cprops.value(QStringLiteral("label")).toString().remove(u'_');
            labels << label;
            if (ids)
                ids->insert(label, cid);
        }
        root.endArray();
        root.endStructure();
        return labels;
    }
    bool click(const QString& item, int id) const {
        const QString service = item.section(u'/', 0, 0);
        const QString path = menuPath(service);
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        m << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
        return bus_.call(m, QDBus::Block, kStep).type() == QDBusMessage::ReplyMessage;
    }

private:
    // Where the item of that service publishes its menu.
    QString menuPath(const QString& service) const {
        return get(service, QStringLiteral("/StatusNotifierItem"),
                   QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu"))
            .value<QDBusObjectPath>()
            .path();
    }
    QVariant get(const QString& service, const QString& path, const QString& interface,
                 const QString& name) const {
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        m << interface << name;
        const QDBusMessage reply = bus_.call(m, QDBus::Block, kStep);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first().value<QDBusVariant>().variant()
                   : QVariant();
    }
    QDBusConnection bus_;
};

using LateTray = Desktop;

TEST_F(LateTray, AStatusNotifierTrayStartedAfterTheProgramGetsItsIconAndMenu) {
    ASSERT_TRUE(ToolInstalled(QStringLiteral("status-notifier-watcher"),
                              "haskell-status-notifier-item-utils"));
    ASSERT_TRUE(
        ToolInstalled(QStringLiteral("gtk-sni-tray-standalone"), "haskell-gtk-sni-tray-utils"));
    const Wid main = startProgram({QStringLiteral("\"MuteAll\"=\"0\"")});
    ASSERT_NE(main, 0u);
    TrayReader tray(env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    ASSERT_TRUE(tray.connected());

    // The watcher and its host come after the program is up.
    start(QStringLiteral("status-notifier-watcher"), {});
    ASSERT_TRUE(WaitFor([&] { return tray.watcherAnswers(); }, kStep))
        << readLog(QStringLiteral("status-notifier-watcher")).toStdString();
    start(QStringLiteral("gtk-sni-tray-standalone"), {QStringLiteral("--bottom")});
    ASSERT_TRUE(WaitFor([&] { return tray.watcherHasHost(); }, kStep))
        << readLog(QStringLiteral("gtk-sni-tray-standalone")).toStdString();
    QElapsedTimer took;
    took.start();
    QStringList items;
    ASSERT_TRUE(WaitFor(
        [&] {
            items = tray.items();
            return !items.isEmpty();
        },
        kStep))
        << "the program's item never registered\n"
        << readLog(QStringLiteral("tallix-time")).toStdString();
    std::cout << "registered " << took.elapsed() << " ms after the host" << std::endl;

    // The host reads the whole menu, and a click on Mute All mutes the program.
    QMap<QString, int> ids;
    EXPECT_EQ(tray.menu(items.first(), &ids).join(u'|').toStdString(),
              "Pray Now|-|Prayer Settings...|Preferences...|-|Quran|Mute All|Stop Audio|"
              "Open Tallix Time|-|Exit|About...");
    ASSERT_TRUE(ids.contains(QStringLiteral("Mute All")));
    EXPECT_TRUE(tray.click(items.first(), ids.value(QStringLiteral("Mute All"))));
    EXPECT_TRUE(WaitFor([&] { return stored(QStringLiteral("MuteAll")) == u"1"; }, kStep))
        << stored(QStringLiteral("MuteAll")).toStdString();
}

// Natively on Wayland, where no XEmbed tray exists: the watcher and a host come after the
// program is up, and the item registers.
TEST(LateTrayOnWayland, TheItemRegistersWithAWatcherThatCameLater) {
    ASSERT_TRUE(ToolInstalled(QStringLiteral("weston"), "weston"));
    ASSERT_TRUE(ToolInstalled(QStringLiteral("dbus-daemon"), "dbus-daemon"));
    ASSERT_TRUE(ToolInstalled(QStringLiteral("status-notifier-watcher"),
                              "haskell-status-notifier-item-utils"));
    QTemporaryDir home;
    const QString run = home.path() + QStringLiteral("/run");
    QProcessEnvironment env =
        WaylandSessionEnvironment(home.path(), QStringLiteral("tallix-late-tray"));
    ASSERT_FALSE(env.isEmpty());
    const QString address = QStringLiteral("unix:path=") + run + QStringLiteral("/bus");
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    // The bus, the compositor, the program and the watcher end with the test.
    std::vector<std::unique_ptr<QProcess>> procs;
    const auto launch = [&](const QString& program, const QStringList& args) -> QProcess& {
        procs.push_back(std::make_unique<QProcess>());
        QProcess& p = *procs.back();
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        StartInOwnSession(p);
        p.start(program, args);
        p.waitForStarted(kStep);
        return p;
    };
    launch(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                           QStringLiteral("--address=") + address});
    QProcess& compositor =
        launch(QStringLiteral("weston"),
               {QStringLiteral("--backend=headless-backend.so"),
                QStringLiteral("--socket=tallix-late-tray"), QStringLiteral("--idle-time=0")});
    ASSERT_TRUE(
        WaitFor([&] { return QFile::exists(run + QStringLiteral("/tallix-late-tray")); }, kStep))
        << compositor.readAll().constData();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(run + QStringLiteral("/bus")); }, kStep));
    TrayReader tray(address);
    ASSERT_TRUE(tray.connected());

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    QProcess& program = launch(QStringLiteral(TALLIX_EXE), {});
    const QString list = ProgramRuntimeFolder(home.path()) +
                         QStringLiteral("/windows/%1.list").arg(program.processId());
    QByteArray said;
    ASSERT_TRUE(WaitFor(
        [&] {
            said += program.readAll();
            QFile f(list);
            return (f.open(QIODevice::ReadOnly) && f.readAll().contains("Tallix Time - ")) ||
                   program.state() != QProcess::Running;
        },
        kStep));
    ASSERT_EQ(program.state(), QProcess::Running) << said.constData();

    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    launch(QStringLiteral("status-notifier-watcher"), {});
    ASSERT_TRUE(WaitFor([&] { return tray.registerAsHost(); }, kStep));
    QStringList items;
    EXPECT_TRUE(WaitFor(
        [&] {
            items = tray.items();
            return !items.isEmpty();
        },
        kStep))
        << "the program's item never registered: " << said.constData()
        << program.readAll().constData();
    // The item is the program's (no other item, Qt's own included), and has its menu.
    ASSERT_EQ(items.size(), 1) << items.join(u' ').toStdString() << " on "
                               << tray.names().toStdString() << "; the program is "
                               << program.processId();
    EXPECT_TRUE(tray.menu(items.first()).contains(QStringLiteral("Stop Audio")))
        << said.constData() << program.readAll().constData();

    ASSERT_EQ(SignalProcess(program.processId(), SIGTERM), 0);
    EXPECT_TRUE(program.waitForFinished(kStep));
    EXPECT_EQ(program.exitCode(), 0);
    for (auto it = procs.rbegin(); it != procs.rend(); ++it)
        EndSession(**it);
}

} // namespace
