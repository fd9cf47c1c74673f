// The tray on a desktop whose tray is a StatusNotifierWatcher, on a bus of the test's own: the
// main window (real tray code, a fake sound) runs in a helper process; the test is the tray
// host. The watcher comes after the program is up and gets the item; the host reads the item's
// menu over com.canonical.dbusmenu and clicks its items (Mute All toggles and the menu shows
// it, Stop Audio stops the athan, Pray Now greys with the screen saver); the athan's balloon
// is a notification whose urgency is a byte, or, with no notification server, a balloon of the
// program's own. A host that floods the item or any item of the menu with clicks, or the menu
// with reads whose answers it never reads, neither ends the program nor holds up its clock or
// its data server, and the memory the flood took goes back; a question about an item or
// property the menu lacks is answered with an error.
#include "core/settings.h"
#include "fakes/child_process.h"
#include "fakes/fake_mixer.h"
#include "fakes/fake_network.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_sound.h"
#include "fakes/fake_tray_watcher.h"
#include "fakes/private_bus.h"
#include "fakes/raw_bus_client.h"
#include "fakes/wait_for.h"
#include "mainwindow/frmTallix.h"
#include "mainwindow/mTray.h"
#include "platform/dbus_menu.h"
#include "platform/dde.h"
#include "platform/wndproc.h"
#include "runtime/Clock.h"
#include "runtime/Form.h"
#include "runtime/Interaction.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocalSocket>
#include <QTimer>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace {

constexpr int kWait = 60000;

// What the helper tells of its tray procedure: how deep it ran inside itself at most, and how
// many tray events it took.
int g_trayDepth = 0;
int g_trayMaxDepth = 0;
int g_trayEvents = 0;
WNDPROC g_belowCounter = nullptr;
LONG countingTrayProc(HWND hWnd, UINT uMsg, LONG wParam, LONG lParam) {
    if (uMsg != kTrayCallbackMessage)
        return CallWindowProcA(g_belowCounter, hWnd, uMsg, wParam, lParam);
    ++g_trayEvents;
    g_trayMaxDepth = std::max(g_trayMaxDepth, ++g_trayDepth);
    const LONG r = CallWindowProcA(g_belowCounter, hWnd, uMsg, wParam, lParam);
    --g_trayDepth;
    return r;
}

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// What the tray's connection to the bus holds unsent, in KiB (libdbus tells; Qt does not).
long unsentKiB() {
    using OutgoingSize = long (*)(void*);
    static const auto outgoingSize =
        reinterpret_cast<OutgoingSize>(::dlsym(RTLD_DEFAULT, "dbus_connection_get_outgoing_size"));
    void* connection = QDBusConnection(QStringLiteral("tallix-tray-1")).internalPointer();
    return outgoingSize && connection ? outgoingSize(connection) / 1024 : -1;
}

// How many event loops run inside one another on this thread now: the program's own, a
// window's that waits for the user, a DoEvents (each is a frame of the event dispatcher's
// processEvents; Qt's symbols are exported). Counted up to 2000 frames.
int nestedEventLoops() {
    void* frames[2000];
    const int n = ::backtrace(frames, 2000);
    int loops = 0;
    for (int i = 0; i < n; ++i) {
        Dl_info info;
        if (::dladdr(frames[i], &info) && info.dli_sname &&
            std::strstr(info.dli_sname, "EventDispatcher") &&
            std::strstr(info.dli_sname, "processEvents"))
            ++loops;
    }
    return loops;
}

// The program's dialogs loaded now.
int dialogsLoaded() {
    int n = 0;
    for (const char* name : {"frmPrayerSettings", "frmPreferences", "frmSplash", "frmUpdate"})
        for (Form* f : Forms())
            n += f->Name() == QLatin1String(name) ? 1 : 0;
    return n;
}

// "tray-on-bus [yes] [store]": the main window with the desktop's tray on the bus of
// DBUS_SESSION_BUS_ADDRESS. It says on its output what a user would see: whether the icon is
// in a tray, the sound playing, the mute state and the text of a balloon of its own. Once the
// icon is in a tray, Dhuhr comes. Its questions are answered No, or Yes when asked so; its
// settings are in memory, or in the settings file when asked so.
const TestHelperRegistration kTrayOnBus(QStringLiteral("tray-on-bus"), [](const QStringList& args) {
    const bool yes = args.contains(QStringLiteral("yes"));
    // The settings in the home's settings file, as the program keeps them, when asked.
    std::optional<FakeRegistry> registry;
    if (!args.contains(QStringLiteral("store")))
        registry.emplace();
    FakeSound sound;
    FakeNetwork network;
    FakeMixer mixer;
    if (!LoadSettings())
        return 2;
    const QDate day(2024, 3, 10);
    runtime::SetClock(QDateTime(day, QTime(10, 0, 0)));
    gMuteAll = 0;
    gSecurityType = 1; // Pray Now starts the screen saver: greyed without one
    gDisplayMainScreen = 0;
    gDisplayBalloonTips = 1;
    gLaunchMinimized = 0;
    gActivateDDEServer = 1;
    for (int slot = 0; slot <= 4; ++slot)
        gAudioType[slot] = 1;
    runtime::SetMsgBoxAnswerer([yes](const QString& prompt, int buttons, const QString&) {
        std::cout << "box: " << prompt.toStdString() << std::endl;
        return (buttons & 0x7) == vbYesNo ? (yes ? vbYes : vbNo) : vbOK;
    });
    auto* window = new frmTallix();
    window->Load();
    window->Show();
    g_belowCounter = SetWindowLongA(window->hWnd(), GWL_WNDPROC, &countingTrayProc);
    std::cout << "loaded" << std::endl;
    // A timer on the window's thread, as the clock's: how late it came at most in the last half
    // second, and, at most at one of its ticks, how many event loops ran inside one another and
    // how many dialogs were loaded; with the tray procedure's counts and the memory in use,
    // every half second.
    QElapsedTimer since;
    since.start();
    qint64 due = 100;
    qint64 latest = 0;
    int loops = 0;
    int dialogs = 0;
    QTimer clock;
    clock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        const qint64 now = since.elapsed();
        latest = std::max(latest, now - due);
        due = now + 100;
        loops = std::max(loops, nestedEventLoops());
        dialogs = std::max(dialogs, dialogsLoaded());
        if (now / 500 != (now - 100) / 500) {
            std::cout << "flood: late=" << latest << " rss=" << residentKiB()
                      << " unsent=" << unsentKiB() << " depth=" << g_trayMaxDepth
                      << " trays=" << g_trayEvents << " loops=" << loops << " dialogs=" << dialogs
                      << std::endl;
            latest = 0;
            loops = 0;
            dialogs = 0;
        }
    });
    clock.start(100);
    QString said;
    bool athan = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QString balloon;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("platform::BalloonWindow") && w->isVisible())
                balloon = w->accessibleDescription();
        const QString now = QStringLiteral("icon=%1 sound=%2 mute=%3 balloon=%4")
                                .arg(IsTrayIconShown() ? 1 : 0)
                                .arg(sound.playingName())
                                .arg(gMuteAll)
                                .arg(balloon);
        if (now != said) {
            said = now;
            std::cout << now.toStdString() << std::endl;
        }
        if (IsTrayIconShown() && !athan && window->PrayerSeconds[3]) {
            athan = true;
            const QTime dhuhr = QTime(0, 0).addSecs(*window->PrayerSeconds[3]);
            runtime::SetClock(QDateTime(day, dhuhr.addSecs(-1)));
            window->tmrMain_Timer();
            runtime::SetClock(QDateTime(day, dhuhr));
            window->tmrMain_Timer();
        }
    });
    watch.start(50);
    QTimer::singleShot(4 * kWait, qApp, &QCoreApplication::quit);
    QApplication::exec();
    return 0;
});

// "menu-flood ADDRESS ITEM MENU IDS SECONDS CONNECTIONS READ PER_TICK": a host gone wild. Over
// that many connections of its own it sends every read of the menu and the item, PER_TICK calls
// every 10 ms for SECONDS, and reads the answers at READ bytes a second per connection at most
// (0: never). Says how many calls it wrote and how many bytes it read.
const TestHelperRegistration kMenuFlood(QStringLiteral("menu-flood"), [](const QStringList& args) {
    if (args.size() < 8)
        return 2;
    const QString item = args.at(1);
    const QString menu = args.at(2);
    QList<qint32> ids;
    for (const QString& id : args.at(3).split(u',', Qt::SkipEmptyParts))
        ids << id.toInt();
    const qint64 seconds = args.at(4).toLongLong();
    const int connections = std::max(1, args.at(5).toInt());
    const qint64 readRate = args.at(6).toLongLong();
    const int perTick = std::max(1, args.at(7).toInt());
    std::vector<std::unique_ptr<RawBusClient>> clients;
    for (int i = 0; i < connections; ++i) {
        clients.push_back(std::make_unique<RawBusClient>(args.at(0)));
        if (!clients.back()->trouble().isEmpty()) {
            std::cout << "trouble: " << clients.back()->trouble().toStdString() << std::endl;
            return 3;
        }
    }
    const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString sni = QStringLiteral("org.kde.StatusNotifierItem");
    QElapsedTimer flooding;
    flooding.start();
    qint64 sent = 0;
    qint64 read = 0;
    for (int round = 0; flooding.elapsed() < seconds * 1000; ++round) {
        auto& client = *clients[size_t(round) % clients.size()];
        for (int i = 0; i < perTick; ++i, ++sent) {
            switch (i % 6) {
            case 0:
                client.call(item, menu, dbusmenu, QStringLiteral("GetLayout"),
                            RawBusClient::Body().i(0).i(-1).as({}));
                break;
            case 1:
                client.call(item, menu, dbusmenu, QStringLiteral("GetGroupProperties"),
                            RawBusClient::Body().ai(ids).as({}));
                break;
            case 2:
                client.call(item, menu, properties, QStringLiteral("GetAll"),
                            RawBusClient::Body().s(dbusmenu));
                break;
            case 3:
                client.call(item, menu, dbusmenu, QStringLiteral("AboutToShow"),
                            RawBusClient::Body().i(0));
                break;
            case 4:
                client.call(item, menu, dbusmenu, QStringLiteral("GetProperty"),
                            RawBusClient::Body().i(ids.value(0)).s(QStringLiteral("label")));
                break;
            default:
                client.call(item, QStringLiteral("/StatusNotifierItem"), sni,
                            QStringLiteral("Scroll"),
                            RawBusClient::Body().i(1).s(QStringLiteral("vertical")));
                break;
            }
        }
        for (auto& c : clients) {
            c->flush();
            if (readRate > 0)
                read += c->drain(readRate / 100);
        }
        while (flooding.elapsed() < (round + 1) * 10)
            ::usleep(1000);
        if (round % 100 == 0)
            std::cout << "flooder: sent=" << sent << " read=" << read << std::endl;
    }
    for (auto& c : clients)
        c->flush(100);
    std::cout << "flooder: done sent=" << sent << " read=" << read << std::endl;
    // The connections stay open, unread, until the test ends the flooder (or four minutes
    // have passed).
    ::sleep(240);
    return 0;
});

// The desktop's notification server: keeps each body and the type of its urgency hint.
class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList bodies;
    QList<int> urgencyTypes;
public slots:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body,
                const QStringList&, const QVariantMap& hints, int) {
        bodies.append(body);
        urgencyTypes.append(hints.value(QStringLiteral("urgency")).metaType().id());
        return uint(bodies.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// The desktop's screen saver: only its presence counts here.
class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    bool GetActive() { return false; }
};

// Menu changes the host is told of.
class MenuSignals : public QObject {
    Q_OBJECT
public:
    QList<DBusMenuItem> updated;
    int layouts = 0;
public slots:
    void itemsUpdated(const QList<DBusMenuItem>& items, const QList<DBusMenuItemKeys>&) {
        updated += items;
    }
    void layoutUpdated(uint, int) { ++layouts; }
};

class TrayOnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.trouble().isEmpty()) << bus.trouble().toStdString();
        host = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-host")));
        ASSERT_TRUE(host->isConnected());
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<QList<DBusMenuItem>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        helper.setProcessEnvironment(bus.environment());
        helper.setProcessChannelMode(QProcess::MergedChannels);
        StartInOwnGroup(helper, QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("--helper"), QStringLiteral("tray-on-bus")} +
                            helperArguments());
        ASSERT_TRUE(helper.waitForStarted(kWait));
    }
    virtual QStringList helperArguments() const { return {}; }
    void TearDown() override {
        EndProcessGroup(helper);
        host.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
    }

    // The helper's output so far; whether a line of it (its latest state) matches.
    QString output() {
        out += QString::fromLocal8Bit(helper.readAll());
        return out;
    }
    bool said(const QString& part) {
        const QStringList lines = output().split(u'\n', Qt::SkipEmptyParts);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->startsWith(QLatin1String("icon=")))
                return it->contains(part);
        return false;
    }

    // A call to the item's service that the test waits for with the event loop running (the
    // tray's own objects answer from this loop too); the reply's arguments, empty on error.
    QList<QVariant> call(const QString& path, const QString& interface, const QString& method,
                         const QList<QVariant>& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(item, path, interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = host->asyncCall(m, kWait);
        WaitFor([&] { return pending.isFinished(); }, kWait);
        const QDBusMessage reply = pending.reply();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QList<QVariant>();
    }
    QVariant property(const QString& name) {
        const QList<QVariant> r =
            call(QStringLiteral("/StatusNotifierItem"),
                 QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.kde.StatusNotifierItem"), name});
        return r.isEmpty() ? QVariant() : r.first().value<QDBusVariant>().variant();
    }
    DBusMenuLayoutItem layout() {
        const QList<QVariant> r = call(menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                       QStringLiteral("GetLayout"), {0, -1, QStringList()});
        return r.size() < 2 ? DBusMenuLayoutItem()
                            : qdbus_cast<DBusMenuLayoutItem>(r.at(1).value<QDBusArgument>());
    }
    void click(int id) {
        call(menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
             {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(QString()))),
              0u});
    }
    // The item of that label (its "_" access key left out) anywhere in the menu.
    static const DBusMenuLayoutItem* find(const DBusMenuLayoutItem& in, const QString& label) {
        if (in.properties.value(QStringLiteral("label")).toString().remove(u'_') == label)
            return &in;
        for (const DBusMenuLayoutItem& child : in.children)
            if (const DBusMenuLayoutItem* found = find(child, label))
                return found;
        return nullptr;
    }
    // The menu's first level as a host draws it: labels, "-" for separators, "+" for submenus.
    static QStringList drawn(const DBusMenuLayoutItem& root) {
        QStringList out;
        for (const DBusMenuLayoutItem& c : root.children) {
            if (c.properties.value(QStringLiteral("type")).toString() == u"separator")
                out << QStringLiteral("-");
            else
                out << c.properties.value(QStringLiteral("label")).toString().remove(u'_') +
                           (c.children.isEmpty() ? QString() : QStringLiteral("+"));
        }
        return out;
    }

    // The helper's "flood:" lines from that place of its output on, as numbers by name.
    QList<QMap<QString, qint64>> floodLines(qsizetype from = 0) {
        QList<QMap<QString, qint64>> all;
        for (const QString& line : output().mid(from).split(u'\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("flood: ")))
                continue;
            QMap<QString, qint64> values;
            for (const QString& pair : line.mid(7).split(u' ', Qt::SkipEmptyParts))
                values.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1).toLongLong());
            all.append(values);
        }
        return all;
    }
    // The latest of them.
    QMap<QString, qint64> flood() {
        const auto all = floodLines();
        return all.isEmpty() ? QMap<QString, qint64>() : all.last();
    }
    // The largest value of that name in the lines from that place on.
    qint64 most(const QString& name, qsizetype from) {
        qint64 m = 0;
        for (const auto& line : floodLines(from))
            m = std::max(m, line.value(name));
        return m;
    }
    // A flood line newer than the output read so far.
    QMap<QString, qint64> nextFlood() {
        const qsizetype seen = output().size();
        WaitFor(
            [&] {
                return (output().indexOf(QLatin1String("flood: "), seen) >= 0 &&
                        output().endsWith(u'\n')) ||
                       helper.state() != QProcess::Running;
            },
            kWait);
        return flood();
    }
    // Sends without waiting for the answer.
    void post(const QString& path, const QString& interface, const QString& method,
              const QList<QVariant>& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(item, path, interface, method);
        m.setArguments(args);
        host->send(m);
    }
    // Every item of the menu below that one that a click acts on, the submenus' too.
    static QList<const DBusMenuLayoutItem*> leaves(const DBusMenuLayoutItem& in) {
        QList<const DBusMenuLayoutItem*> all;
        for (const DBusMenuLayoutItem& c : in.children) {
            if (!c.children.isEmpty())
                all += leaves(c);
            else if (c.properties.value(QStringLiteral("type")).toString() != u"separator")
                all << &c;
        }
        return all;
    }
    // The data server, asked for the next prayer's name: connects, then how long an answer
    // took (kWait when none came).
    void connectDataServer() {
        data.connectToServer(platform::DdeSocketPath(QStringLiteral("TallixTime"), false));
        ASSERT_TRUE(data.waitForConnected(kWait)) << data.errorString().toStdString();
        data.write("CONNECT TallixTime\n");
        ASSERT_TRUE(WaitFor([&] { return data.canReadLine(); }, kWait));
        ASSERT_EQ(data.readLine().trimmed().toStdString(), "OK");
    }
    qint64 askDataServer() {
        QElapsedTimer asked;
        asked.start();
        data.write("REQUEST NextPrayerName\n");
        // DATA n, then n bytes and a LF.
        const auto until = [&](const std::function<bool()>& done) {
            WaitFor([&] { return done() || helper.state() != QProcess::Running; }, kWait);
            return done();
        };
        bool answered = until([&] { return data.canReadLine(); });
        const QByteArray head = answered ? data.readLine().trimmed() : QByteArray();
        const qint64 size = head.startsWith("DATA ") ? head.mid(5).toLongLong() + 1 : 0;
        answered = answered && until([&] { return data.bytesAvailable() >= size; });
        data.read(size);
        return answered ? asked.elapsed() : qint64(kWait);
    }
    // The answer of a call that may fail, within the time given.
    QDBusMessage ask(const QString& method, const QList<QVariant>& args, int ms) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            item, menuPath, QStringLiteral("com.canonical.dbusmenu"), method);
        m.setArguments(args);
        QDBusPendingCall pending = host->asyncCall(m, ms);
        WaitFor([&] { return pending.isFinished(); }, ms + kWait);
        return pending.reply();
    }

    // The watcher comes after the program is up; the item registers with it.
    void watcherComesLate() {
        ASSERT_TRUE(WaitFor([&] { return output().contains(QLatin1String("loaded")); }, kWait))
            << output().toStdString();
        ASSERT_TRUE(WaitFor([&] { return said(QStringLiteral("icon=0")); }, kWait))
            << output().toStdString();
        ASSERT_TRUE(host->registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                         QDBusConnection::ExportAllSlots |
                                             QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(host->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        ASSERT_TRUE(WaitFor([&] { return !watcher.registered.isEmpty(); }, kWait))
            << "the item never registered: " << output().toStdString();
        item = watcher.registered.first();
        ASSERT_TRUE(WaitFor([&] { return said(QStringLiteral("icon=1")); }, kWait))
            << output().toStdString();
        menuPath = property(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        ASSERT_FALSE(menuPath.isEmpty());
        ASSERT_NE(menuPath, QStringLiteral("/NO_DBUSMENU"));
    }

    PrivateBus bus;
    std::unique_ptr<QDBusConnection> host;
    QLocalSocket data;
    QProcess helper;
    QString out;
    FakeTrayWatcher watcher;
    QString item;
    QString menuPath;
};

TEST_F(TrayOnTheBus, ALateHostGetsTheItemWhoseMenuActsAndFollowsTheProgram) {
    ScreenSaver saver;
    ASSERT_TRUE(host->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                     QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(host->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_NO_FATAL_FAILURE(watcherComesLate());
    MenuSignals changes;
    ASSERT_TRUE(host->connect(item, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                              QStringLiteral("ItemsPropertiesUpdated"), &changes,
                              SLOT(itemsUpdated(QList<DBusMenuItem>, QList<DBusMenuItemKeys>))));

    // Every command of the tray menu, in its order, with its separators and the Quran's
    // submenus.
    DBusMenuLayoutItem menu = layout();
    EXPECT_EQ(drawn(menu).join(u'|').toStdString(),
              "Pray Now|-|Prayer Settings...|Preferences...|-|Quran+|Mute All|Stop Audio|"
              "Open Tallix Time|-|Exit|About...");
    const DBusMenuLayoutItem* quran = find(menu, QStringLiteral("Quran"));
    ASSERT_NE(quran, nullptr);
    EXPECT_EQ(quran->properties.value(QStringLiteral("children-display")).toString(), "submenu");
    EXPECT_EQ(drawn(*quran).join(u'|').toStdString(), "Selected Ayaat+|Selected Suras+");
    const DBusMenuLayoutItem* mute = find(menu, QStringLiteral("Mute All"));
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->properties.value(QStringLiteral("toggle-type")).toString(), "checkmark");
    EXPECT_EQ(mute->properties.value(QStringLiteral("toggle-state")).toInt(), 0);
    const int muteId = mute->id;

    // The athan of Dhuhr came with the item (no notification server: the program's own balloon
    // says it); Stop Audio stops it, and nothing else changes.
    ASSERT_TRUE(WaitFor([&] { return !said(QStringLiteral("sound= ")); }, kWait))
        << output().toStdString();
    EXPECT_EQ(property(QStringLiteral("Status")).toString(), "NeedsAttention");
    EXPECT_TRUE(
        WaitFor([&] { return said(QStringLiteral("balloon=It is now time to pray")); }, kWait))
        << output().toStdString();
    click(find(menu, QStringLiteral("Stop Audio"))->id);
    EXPECT_TRUE(WaitFor([&] { return said(QStringLiteral("sound= mute=0")); }, kWait))
        << output().toStdString();

    // Mute All: the program mutes, and the host is told the new check and reads it.
    click(muteId);
    EXPECT_TRUE(WaitFor([&] { return said(QStringLiteral("mute=1")); }, kWait))
        << output().toStdString();
    EXPECT_TRUE(WaitFor(
        [&] {
            return std::any_of(changes.updated.begin(), changes.updated.end(), [&](auto& u) {
                return u.id == muteId &&
                       u.properties.value(QStringLiteral("toggle-state")).toInt() == 1;
            });
        },
        kWait));
    EXPECT_EQ(find(layout(), QStringLiteral("Mute All"))
                  ->properties.value(QStringLiteral("toggle-state"))
                  .toInt(),
              1);

    // Pray Now greys when the screen saver goes, and the host reads it greyed.
    const auto prayNowEnabled = [&] {
        return find(layout(), QStringLiteral("Pray Now"))
            ->properties.value(QStringLiteral("enabled"))
            .toBool();
    };
    EXPECT_TRUE(WaitFor(prayNowEnabled, kWait));
    ASSERT_TRUE(host->unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
    EXPECT_TRUE(WaitFor([&] { return !prayNowEnabled(); }, kWait));
}

TEST_F(TrayOnTheBus, TheBalloonIsANotificationWithAByteForItsUrgency) {
    Notifications notifications;
    ASSERT_TRUE(host->registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                     &notifications, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(host->registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_NO_FATAL_FAILURE(watcherComesLate());
    ASSERT_TRUE(WaitFor([&] { return !notifications.bodies.isEmpty(); }, kWait))
        << output().toStdString();
    EXPECT_TRUE(notifications.bodies.first().startsWith(QLatin1String("It is now time to pray")));
    EXPECT_EQ(notifications.urgencyTypes.first(), QMetaType::UChar);
    // Taken by the server: no balloon of the program's own.
    Pump(2000);
    EXPECT_FALSE(output().contains(QLatin1String("balloon=It"))) << output().toStdString();
}

// A host gone wild: twenty thousand clicks on the icon in a burst. The tray procedure never runs
// inside itself, the program stays, and a click after the burst still reaches it.
TEST_F(TrayOnTheBus, AFloodOfClicksNeitherNestsTheTrayProcedureNorLosesALaterClick) {
    ASSERT_NO_FATAL_FAILURE(watcherComesLate());
    for (int i = 0; i < 20000; ++i)
        post(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
             i % 10 == 9 ? QStringLiteral("ContextMenu") : QStringLiteral("Activate"), {0, 0});
    call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
         QStringLiteral("Activate"), {0, 0});
    ASSERT_EQ(helper.state(), QProcess::Running) << output().toStdString();
    // Settled: the count stays the same over a line.
    qint64 before = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            const qint64 now = nextFlood().value(QStringLiteral("trays"));
            const bool settled = now == before;
            before = now;
            return settled;
        },
        kWait));
    EXPECT_EQ(flood().value(QStringLiteral("depth")), 1) << output().toStdString();
    EXPECT_GE(before, 1);
    call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
         QStringLiteral("Activate"), {0, 0});
    EXPECT_TRUE(WaitFor([&] { return nextFlood().value(QStringLiteral("trays")) > before; }, kWait))
        << output().right(3000).toStdString();
    EXPECT_EQ(helper.state(), QProcess::Running) << output().toStdString();
}

// A host gone wild: over four connections of its own it sends every read of the menu and the
// item, forty thousand a second for fifteen seconds, and never reads an answer. The bus then
// reads the program's answers more slowly than they come; unchecked they piled up in the
// program (+95 MB here, kept after the flood). The clock's timer keeps time meanwhile, the
// memory goes back afterwards, and a host that behaves is answered again.
TEST_F(TrayOnTheBus, AHostThatFloodsTheMenuAndReadsNoAnswerHoldsUpNeitherTheClockNorTheMemory) {
    ASSERT_NO_FATAL_FAILURE(watcherComesLate());
    const DBusMenuLayoutItem menu = layout();
    QStringList ids;
    for (const DBusMenuLayoutItem& c : menu.children)
        ids << QString::number(c.id);
    // Settled after the start (the athan of Dhuhr included) before the flood.
    Pump(3000);
    const qint64 rssBefore = nextFlood().value(QStringLiteral("rss"));
    ASSERT_GT(rssBefore, 0);
    const qsizetype floodStart = output().size();

    QProcess flooder;
    flooder.setProcessChannelMode(QProcess::MergedChannels);
    StartInOwnGroup(flooder, QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--helper"), QStringLiteral("menu-flood"), bus.address(), item,
                     menuPath, ids.join(u','), QStringLiteral("15"), QStringLiteral("4"),
                     QStringLiteral("0"), QStringLiteral("400")});
    ASSERT_TRUE(flooder.waitForStarted(kWait));
    // The data server is asked for the next prayer's name every half second meanwhile.
    QLocalSocket data;
    data.connectToServer(platform::DdeSocketPath(QStringLiteral("TallixTime"), false));
    ASSERT_TRUE(data.waitForConnected(kWait)) << data.errorString().toStdString();
    data.write("CONNECT TallixTime\n");
    ASSERT_TRUE(WaitFor([&] { return data.canReadLine(); }, kWait));
    ASSERT_EQ(data.readLine().trimmed().toStdString(), "OK");
    qint64 dataWaited = 0;
    int dataRounds = 0;
    QElapsedTimer sinceRound;
    sinceRound.start();
    QString flooded;
    const bool done = WaitFor(
        [&] {
            flooded += QString::fromLocal8Bit(flooder.readAll());
            output();
            if (sinceRound.elapsed() >= 500) {
                QElapsedTimer asked;
                asked.start();
                data.write("REQUEST NextPrayerName\n");
                // DATA n, then n bytes and a LF.
                bool answered = WaitFor([&] { return data.canReadLine(); }, kWait);
                const QByteArray head = answered ? data.readLine().trimmed() : QByteArray();
                const qint64 size = head.startsWith("DATA ") ? head.mid(5).toLongLong() + 1 : 0;
                answered =
                    answered && WaitFor([&] { return data.bytesAvailable() >= size; }, kWait);
                data.read(size);
                dataWaited = std::max(dataWaited, answered ? asked.elapsed() : qint64(kWait));
                ++dataRounds;
                sinceRound.restart();
            }
            return flooded.contains(QLatin1String("flooder: done")) ||
                   flooder.state() != QProcess::Running;
        },
        2 * kWait);

    ASSERT_TRUE(done);
    ASSERT_TRUE(flooded.contains(QLatin1String("flooder: done"))) << flooded.toStdString();
    ASSERT_EQ(helper.state(), QProcess::Running) << output().toStdString();
    // Ten seconds for a busy machine; the data server answers from the window's thread.
    EXPECT_GT(dataRounds, 5);
    EXPECT_LT(dataWaited, 10000) << "ms the data server took at most during the flood";
    // A host that reads its answers is answered again once the flood's answers have gone.
    EXPECT_TRUE(WaitFor(
        [&] {
            const QDBusMessage reply =
                ask(QStringLiteral("GetLayout"), {0, -1, QVariant::fromValue(QStringList())}, 5000);
            return reply.type() == QDBusMessage::ReplyMessage &&
                   drawn(qdbus_cast<DBusMenuLayoutItem>(
                             reply.arguments().value(1).value<QDBusArgument>()))
                           .size() == drawn(menu).size();
        },
        2 * kWait));
    nextFlood();
    // Two seconds for a busy machine; unchecked, the clock waited for whole seconds.
    EXPECT_LT(most(QStringLiteral("late"), floodStart), 2000)
        << output().mid(floodStart).toStdString();
    EXPECT_LT(most(QStringLiteral("rss"), floodStart) - rssBefore, 200 * 1024)
        << "KiB at the peak over " << rssBefore;
    std::cout << "data server: " << dataWaited << " ms at most; memory over the " << rssBefore
              << " KiB before: " << most(QStringLiteral("rss"), floodStart) - rssBefore
              << " KiB at the peak, ";
    EndProcessGroup(flooder);
    // Given back once the flood is over: unchecked, 95 MB more than before stayed here.
    EXPECT_TRUE(WaitFor(
        [&] { return nextFlood().value(QStringLiteral("rss")) - rssBefore < 64 * 1024; }, kWait))
        << "KiB now " << flood().value(QStringLiteral("rss")) << ", before " << rssBefore << "\n"
        << output().mid(floodStart).toStdString();
    std::cout << flood().value(QStringLiteral("rss")) - rssBefore << " KiB after" << std::endl;
}

// Questions about what the menu does not have get an error at once, never silence.
TEST_F(TrayOnTheBus, AQuestionAboutWhatTheMenuLacksIsAnsweredWithAnError) {
    ASSERT_NO_FATAL_FAILURE(watcherComesLate());
    const DBusMenuLayoutItem menu = layout();
    const DBusMenuLayoutItem* stop = find(menu, QStringLiteral("Stop Audio"));
    ASSERT_NE(stop, nullptr);
    const QVariant noNames = QVariant::fromValue(QStringList());
    const QVariant clicked = QVariant::fromValue(QDBusVariant(QVariant(QString())));
    const struct {
        const char* what;
        QString method;
        QList<QVariant> args;
    } cases[] = {
        {"unknown id", QStringLiteral("GetProperty"), {987654, QStringLiteral("label")}},
        {"toggle of a plain item",
         QStringLiteral("GetProperty"),
         {stop->id, QStringLiteral("toggle-state")}},
        {"icon of a plain item",
         QStringLiteral("GetProperty"),
         {stop->id, QStringLiteral("icon-name")}},
        {"layout of an unknown parent", QStringLiteral("GetLayout"), {987654, -1, noNames}},
        {"unknown id about to show", QStringLiteral("AboutToShow"), {987654}},
        {"click on an unknown id",
         QStringLiteral("Event"),
         {987654, QStringLiteral("clicked"), clicked, 0u}},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = ask(c.method, c.args, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.what;
        EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs")
            << c.what << ": " << reply.errorMessage().toStdString();
    }
    // What the menu has is answered as before.
    const QDBusMessage label =
        ask(QStringLiteral("GetProperty"), {stop->id, QStringLiteral("label")}, 10000);
    ASSERT_EQ(label.type(), QDBusMessage::ReplyMessage) << label.errorMessage().toStdString();
    EXPECT_EQ(label.arguments().value(0).value<QDBusVariant>().variant().toString().remove(u'_'),
              "Stop Audio");
}

// A host gone wild clicks items of the menu, thousands of times each, as fast as the bus takes
// it. Each click's command used to run inside the one before (its DoEvents took the next off
// the queue): Prayer Settings ended the program when the stack ran out, Preferences ran 150
// event loops inside one another, Open and Mute All (storing the setting each time) held the
// clock and the data server for seconds, all of them at once grew the memory by 85 MB. Now a
// click that comes while a command runs waits, each item once; one click of a switch while
// its last still waits takes it back (20,001 clicks on Mute All mute, as the last of them
// says); a dialog's item finds its dialog open. Throughout, the program answers, keeps time and
// holds its memory.
struct ClickFlood {
    const char* name;
    QStringList items; // labels, every item of the menu when empty
    int clicks;        // on each item
    bool store;        // the settings in the settings file, not in memory
    int dialogs;       // the dialogs the flood opens
    const char* after; // the state the program says afterwards
};

const ClickFlood kClickFloods[] = {
    {"PrayerSettings", {QStringLiteral("Prayer Settings...")}, 20000, false, 1, ""},
    {"Preferences", {QStringLiteral("Preferences...")}, 20000, false, 1, ""},
    {"MuteAll", {QStringLiteral("Mute All")}, 20001, true, 0, "mute=1"},
    {"Open", {QStringLiteral("Open Tallix Time")}, 20000, false, 0, ""},
    // Pray Now, Stop Audio, About, the Quran's and Exit among them (its question answered No).
    {"EveryItem", {}, 2000, false, 1, ""},
};

void PrintTo(const ClickFlood& c, std::ostream* out) {
    *out << c.name;
}

class MenuClickFlood : public TrayOnTheBus, public ::testing::WithParamInterface<ClickFlood> {
    QStringList helperArguments() const override {
        return GetParam().store ? QStringList{QStringLiteral("store")} : QStringList();
    }
};

TEST_P(MenuClickFlood, NeitherNestsNorHoldsUpTheProgram) {
    const ClickFlood& c = GetParam();
    ScreenSaver saver; // Pray Now acts
    ASSERT_TRUE(host->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                     QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(host->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_NO_FATAL_FAILURE(watcherComesLate());
    const DBusMenuLayoutItem menu = layout();
    QList<int> ids;
    for (const DBusMenuLayoutItem* leaf : leaves(menu)) {
        bool wanted = c.items.isEmpty();
        for (const QString& label : c.items) {
            const DBusMenuLayoutItem* item = find(menu, label);
            ASSERT_NE(item, nullptr) << label.toStdString();
            wanted = wanted || item == leaf || leaves(*item).contains(leaf);
        }
        if (wanted)
            ids << leaf->id;
    }
    ASSERT_FALSE(ids.isEmpty());
    ASSERT_NO_FATAL_FAILURE(connectDataServer());
    // Settled after the start (the athan of Dhuhr included) before the flood.
    Pump(3000);
    const qint64 rssBefore = nextFlood().value(QStringLiteral("rss"));
    ASSERT_GT(rssBefore, 0);
    const qsizetype floodStart = output().size();

    const QVariant clicked = QVariant::fromValue(QDBusVariant(QVariant(QString())));
    QElapsedTimer sinceRound;
    sinceRound.start();
    qint64 dataWaited = 0;
    const auto askNowAndThen = [&] {
        if (sinceRound.elapsed() < 500)
            return;
        dataWaited = std::max(dataWaited, askDataServer());
        sinceRound.restart();
    };
    for (int i = 0; i < c.clicks; ++i) {
        for (int id : ids)
            post(menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                 {id, QStringLiteral("clicked"), clicked, 0u});
        if (i % 500 == 0)
            askNowAndThen();
    }
    // Answered after every click before it has come.
    QDBusMessage m = QDBusMessage::createMethodCall(
        item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    m.setArguments({0, -1, QVariant::fromValue(QStringList())});
    QDBusPendingCall last = host->asyncCall(m, 4 * kWait);
    ASSERT_TRUE(WaitFor(
        [&] {
            askNowAndThen();
            return last.isFinished() || helper.state() != QProcess::Running;
        },
        5 * kWait));
    ASSERT_EQ(helper.state(), QProcess::Running) << output().right(3000).toStdString();
    EXPECT_EQ(last.reply().type(), QDBusMessage::ReplyMessage)
        << last.reply().errorMessage().toStdString();
    // What still waits runs; the program stays and answers a host that behaves.
    for (int line = 0; line < 4 && helper.state() == QProcess::Running; ++line) {
        nextFlood();
        askNowAndThen();
    }
    ASSERT_EQ(helper.state(), QProcess::Running) << output().right(3000).toStdString();
    const QDBusMessage reply =
        ask(QStringLiteral("GetLayout"), {0, -1, QVariant::fromValue(QStringList())}, kWait);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(
        drawn(qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1).value<QDBusArgument>()))
            .join(u'|')
            .toStdString(),
        drawn(menu).join(u'|').toStdString());
    if (*c.after) {
        EXPECT_TRUE(WaitFor([&] { return said(QLatin1String(c.after)); }, kWait))
            << output().right(3000).toStdString();
    }

    const QString seen = output().mid(floodStart).right(6000);
    // Ten seconds for a busy machine; the data server answers from the window's thread.
    EXPECT_LT(askDataServer(), 10000);
    EXPECT_LT(dataWaited, 10000) << "ms the data server took at most during the flood";
    // Two seconds for a busy machine; unchecked, the clock waited for whole seconds.
    EXPECT_LT(most(QStringLiteral("late"), floodStart), 2000) << seen.toStdString();
    // The program's loop, a dialog's, and one command's DoEvents in each at most.
    EXPECT_LE(most(QStringLiteral("loops"), floodStart), 3) << seen.toStdString();
    EXPECT_EQ(most(QStringLiteral("dialogs"), floodStart), c.dialogs) << seen.toStdString();
    EXPECT_LT(most(QStringLiteral("rss"), floodStart) - rssBefore, 100 * 1024)
        << "KiB at the peak over " << rssBefore;
    std::cout << c.name << ": data server " << dataWaited << " ms at most, clock "
              << most(QStringLiteral("late"), floodStart) << " ms late at most, "
              << most(QStringLiteral("loops"), floodStart) << " event loops in one another, "
              << most(QStringLiteral("rss"), floodStart) - rssBefore << " KiB more at the peak"
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Items, MenuClickFlood, ::testing::ValuesIn(kClickFloods),
                         [](const auto& info) { return std::string(info.param.name); });

// Exit clicked twenty thousand times, its question answered Yes: the program asks once and
// ends as Exit ends it.
class ExitOnTheBus : public TrayOnTheBus {
    QStringList helperArguments() const override { return {QStringLiteral("yes")}; }
};

TEST_F(ExitOnTheBus, AFloodOfExitClicksEndsTheProgramOnce) {
    ASSERT_NO_FATAL_FAILURE(watcherComesLate());
    const DBusMenuLayoutItem* exit = find(layout(), QStringLiteral("Exit"));
    ASSERT_NE(exit, nullptr);
    const int id = exit->id;
    const QVariant clicked = QVariant::fromValue(QDBusVariant(QVariant(QString())));
    for (int i = 0; i < 20000; ++i)
        post(menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
             {id, QStringLiteral("clicked"), clicked, 0u});
    ASSERT_TRUE(WaitFor([&] { return helper.state() == QProcess::NotRunning; }, 2 * kWait))
        << output().right(3000).toStdString();
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << output().right(3000).toStdString();
    EXPECT_EQ(helper.exitCode(), 0) << output().right(3000).toStdString();
    EXPECT_EQ(output().count(QLatin1String("box: ")), 1) << output().right(3000).toStdString();
}

} // namespace

#include "tray_menu_bus_test.moc"
