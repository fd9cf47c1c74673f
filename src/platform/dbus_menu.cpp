/*
 * Exports a QMenu over D-Bus as a dbusmenu object for a tray host to draw and click. The streaming
 * operators marshal the protocol's structures. DBusMenu gives each QAction a lasting integer id, 0
 * being the root menu, answers layout and property queries from a cached snapshot of the tree, and
 * queues clicks to run one per event-loop turn. An event filter on each menu it has walked turns
 * action changes into LayoutUpdated or ItemsPropertiesUpdated, coalesced to one flush per turn.
 * DropTrayBusCall drops Qt D-Bus calls while the connection's unsent data is too large, and
 * NoteTrayBusCall trims the heap after a burst.
 */
#include "dbus_menu.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <typeinfo>

// Each child is wrapped in a variant, which is why the reader unwraps each with qdbus_cast and
// recurses.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}
// children is cleared first, so an item read into a reused object keeps no old children.
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        item.children.append(qdbus_cast<DBusMenuLayoutItem>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& keys) {
    arg.beginStructure();
    arg << keys.id << keys.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& keys) {
    arg.beginStructure();
    arg >> keys.id >> keys.properties;
    arg.endStructure();
    return arg;
}
// The field order must match the reader below.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

namespace platform {

namespace {

// The static initializer runs once per process, so later calls do nothing.
void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<QList<DBusMenuItem>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        return true;
    }();
    Q_UNUSED(done);
}

// A caption's "&" marks its access key; the menu's "_" does. A literal "_" is doubled.
QString label(QString text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&' && i + 1 < text.size()) {
            out += text.at(i + 1) == u'&' ? QStringLiteral("&") : QStringLiteral("_");
            if (text.at(i + 1) == u'&')
                ++i;
        } else if (c == u'_') {
            out += QStringLiteral("__");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// A one-second timer resets the second's count while calls keep coming; the first tick of a second
// without calls stops it, trims the heap if the burst reached kTrayBusBurstCalls, and starts a new
// burst. So a burst ends one to two seconds after its last call.
void NoteTrayBusCall() {
    // Calls of the burst so far, and of the current second.
    static int burst = 0;
    static int thisSecond = 0;
    static QPointer<QTimer> quiet;
    ++burst;
    ++thisSecond;
    if (quiet) {
        if (!quiet->isActive())
            quiet->start();
        return;
    }
    // Without an application object no timer is made, so calls are counted but the burst never
    // ends.
    if (!QCoreApplication::instance())
        return;
    quiet = new QTimer(QCoreApplication::instance());
    quiet->setInterval(1000);
    QObject::connect(quiet.data(), &QTimer::timeout, quiet.data(), [] {
        if (thisSecond > 0) {
            thisSecond = 0;
            return;
        }
        quiet->stop();
        // What the calls took (messages, answers, events) is free again, but malloc keeps the
        // pages of a big burst unless asked.
        if (burst >= kTrayBusBurstCalls)
            ::malloc_trim(0);
        burst = 0;
    });
    quiet->start();
}

// True drops the event: only a Qt D-Bus meta-call, and only while libdbus reports more than
// kTrayBusUnsentBytes unsent on the connection. Each such call is counted, dropped or not.
bool DropTrayBusCall(const QDBusConnection& bus, QEvent* e) {
    if (e->type() != QEvent::MetaCall)
        return false;
    // The bus's calls come as Qt D-Bus's own events of this type; queued slots and timers
    // of the program's come as others and are never dropped.
    if (!std::strstr(typeid(*e).name(), "QDBus"))
        return false;
    NoteTrayBusCall();
    // libdbus, loaded with Qt D-Bus, tells how much the connection holds unsent; Qt does not.
    using OutgoingSize = long (*)(void*);
    // Looked up once; if libdbus does not export the function, nothing is ever dropped.
    static const auto outgoingSize =
        reinterpret_cast<OutgoingSize>(::dlsym(RTLD_DEFAULT, "dbus_connection_get_outgoing_size"));
    void* connection = bus.internalPointer();
    return outgoingSize && connection && outgoingSize(connection) > kTrayBusUnsentBytes;
}

// The root menu is watched from the start; submenus are watched as layoutOf walks them.
DBusMenu::DBusMenu(QMenu* menu, QObject* parent) : QObject(parent), menu_(menu) {
    registerTypes();
    if (menu)
        watch(menu);
}

DBusMenu::~DBusMenu() {
    if (!path_.isEmpty())
        bus_.unregisterObject(path_);
}

// The path is kept only on success; until then flush sends nothing and the destructor unregisters
// nothing.
bool DBusMenu::publish(const QDBusConnection& bus, const QString& path) {
    bus_ = bus;
    if (!bus_.registerObject(path, this, QDBusConnection::ExportAllContents))
        return false;
    path_ = path;
    return true;
}

QString DBusMenu::textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

// An id is reused only while its QPointer still holds the same action; otherwise a new one comes
// from nextId_, which only grows, so no id ever means two actions. When the action is destroyed
// both maps forget it and the snapshot goes stale.
int DBusMenu::idOf(QAction* action) {
    auto found = ids_.constFind(action);
    if (found != ids_.constEnd() && actions_.value(*found) == action)
        return *found;
    const int id = nextId_++;
    ids_.insert(action, id);
    actions_.insert(id, action);
    connect(action, &QObject::destroyed, this, [this, action, id] {
        ids_.remove(action);
        actions_.remove(id);
        snapshotValid_ = false;
    });
    return id;
}

// Any id but 0 has children only if its action has a submenu.
QMenu* DBusMenu::menuOf(int id) const {
    if (id == 0)
        return menu_.data();
    QAction* action = actions_.value(id).data();
    return action ? action->menu() : nullptr;
}

// An unknown id yields an empty map. An empty names list means every property; otherwise only
// named ones that exist come back. The toggle type is radio only for a checkable action in an
// exclusive group.
QVariantMap DBusMenu::propertiesOf(int id, const QStringList& names) const {
    QVariantMap p;
    if (id == 0) {
        p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (QAction* a = actions_.value(id).data()) {
        p.insert(QStringLiteral("visible"), a->isVisible());
        if (a->isSeparator()) {
            p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            p.insert(QStringLiteral("label"), label(a->text()));
            p.insert(QStringLiteral("enabled"), a->isEnabled());
            if (a->isCheckable()) {
                const bool radio = a->actionGroup() && a->actionGroup()->isExclusive();
                p.insert(QStringLiteral("toggle-type"),
                         radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
                p.insert(QStringLiteral("toggle-state"), a->isChecked() ? 1 : 0);
            }
            if (a->menu())
                p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        }
    }
    if (names.isEmpty())
        return p;
    QVariantMap asked;
    for (const QString& name : names)
        if (p.contains(name))
            asked.insert(name, p.value(name));
    return asked;
}

// Depth -1 is unlimited and 0 gives no children; each level passes depth-1 down, so depth 1 gives
// the item and its direct children. Submenus met on the way are watched so their changes reach the
// filter.
DBusMenuLayoutItem DBusMenu::layoutOf(int id, int depth, const QStringList& names) {
    DBusMenuLayoutItem item;
    item.id = id;
    item.properties = propertiesOf(id, names);
    QMenu* menu = menuOf(id);
    if (!menu || depth == 0)
        return item;
    watch(menu);
    for (QAction* a : menu->actions())
        item.children.append(layoutOf(idOf(a), depth < 0 ? -1 : depth - 1, names));
    return item;
}

bool DBusMenu::knows(int id) const {
    return id == 0 || actions_.value(id);
}

void DBusMenu::refuse(const QString& why) {
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, why);
}

// Built with every property on first use after a change, and kept until the event filter or an
// action's destruction marks it stale.
const DBusMenuLayoutItem& DBusMenu::snapshot() {
    if (!snapshotValid_) {
        snapshot_ = layoutOf(0, -1, {});
        snapshotValid_ = true;
    }
    return snapshot_;
}

const DBusMenuLayoutItem* DBusMenu::findIn(const DBusMenuLayoutItem& in, int id) const {
    if (in.id == id)
        return &in;
    for (const DBusMenuLayoutItem& child : in.children)
        if (const DBusMenuLayoutItem* found = findIn(child, id))
            return found;
    return nullptr;
}

QVariantMap DBusMenu::only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty())
        return properties;
    QVariantMap asked;
    for (const QString& name : names)
        if (auto found = properties.constFind(name); found != properties.constEnd())
            asked.insert(name, *found);
    return asked;
}

// Same depth rules as layoutOf. With unlimited depth and no names the item comes back whole
// without a walk.
DBusMenuLayoutItem DBusMenu::cut(const DBusMenuLayoutItem& item, int depth,
                                 const QStringList& names) {
    if (depth < 0 && names.isEmpty())
        return item; // shared, not copied
    DBusMenuLayoutItem out;
    out.id = item.id;
    out.properties = only(item.properties, names);
    if (depth != 0)
        for (const DBusMenuLayoutItem& child : item.children)
            out.children.append(cut(child, depth < 0 ? -1 : depth - 1, names));
    return out;
}

// An unknown id gets an error reply when called over the bus and still returns the revision. A
// known id missing from the snapshot is built live.
uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         DBusMenuLayoutItem& layout) {
    if (!knows(parentId)) {
        refuse(QStringLiteral("The menu has no item %1").arg(parentId));
        return revision_;
    }
    if (const DBusMenuLayoutItem* at = findIn(snapshot(), parentId))
        layout = cut(*at, recursionDepth, propertyNames);
    else // an item taken out of the menu, whose action is still there
        layout = layoutOf(parentId, recursionDepth, propertyNames);
    return revision_;
}

// Unknown ids are skipped without an error, so the result may be shorter than ids.
QList<DBusMenuItem> DBusMenu::GetGroupProperties(const QList<int>& ids,
                                                 const QStringList& propertyNames) {
    QList<DBusMenuItem> items;
    for (int id : ids)
        if (knows(id))
            items.append({id, propertiesOf(id, propertyNames)});
    return items;
}

// On an unknown id or property an error is replied over the bus and a variant holding 0 is
// returned.
QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    if (!knows(id)) {
        refuse(QStringLiteral("The menu has no item %1").arg(id));
        return QDBusVariant(QVariant(0));
    }
    const QVariantMap properties = propertiesOf(id, {});
    const auto found = properties.constFind(name);
    if (found == properties.constEnd()) {
        refuse(QStringLiteral("The menu item %1 has no property \"%2\"").arg(id).arg(name));
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(*found);
}

// Only "clicked" on an enabled, visible plain item is acted on. The click is queued, so the reply
// goes out before a command that may open a window. Toggle is set for checkboxes, not radio items.
void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!knows(id)) {
        refuse(QStringLiteral("The menu has no item %1").arg(id));
        return;
    }
    if (eventId != QLatin1String("clicked"))
        return;
    QPointer<QAction> action = actions_.value(id);
    if (!action || action->isSeparator() || action->menu() || !action->isEnabled() ||
        !action->isVisible())
        return;
    // After the answer: the command may open a window that waits for the user.
    queueClick(id, action->isCheckable() &&
                       !(action->actionGroup() && action->actionGroup()->isExclusive()));
}

// A checkbox clicked twice before delivery loses both clicks and keeps its state; a plain or radio
// item clicked twice gets one click.
void DBusMenu::queueClick(int id, bool toggle) {
    // A click on an item whose click still waits is that click again; on a switch it takes
    // the first back, as a second click given after the first would.
    if (const qsizetype waiting = clicks_.indexOf(id); waiting >= 0) {
        if (toggle)
            clicks_.removeAt(waiting);
        return;
    }
    clicks_.append(id);
    scheduleClick();
}

void DBusMenu::scheduleClick() {
    if (clickScheduled_ || clicks_.isEmpty())
        return;
    clickScheduled_ = true;
    QTimer::singleShot(0, this, &DBusMenu::deliverClick);
}

// The action is looked up again and must still be alive, enabled and visible when its turn comes.
void DBusMenu::deliverClick() {
    clickScheduled_ = false;
    if (clicks_.isEmpty())
        return;
    const QPointer<QAction> action = actions_.value(clicks_.takeFirst());
    // One click per turn of the event loop: the clock, the data server and the bus's other
    // calls come between. The next is due before this one runs: its command may wait for the
    // user in a window of its own, or end the menu.
    scheduleClick();
    if (action && action->isEnabled() && action->isVisible())
        action->trigger();
}

// Known ids go through Event one by one; the ids returned are the unknown ones, which get no error
// reply.
QList<int> DBusMenu::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> unknown;
    for (const DBusMenuEvent& e : events) {
        if (knows(e.id))
            Event(e.id, e.eventId, e.data, e.timestamp);
        else
            unknown.append(e.id);
    }
    return unknown;
}

// An unknown id is answered with an error, a known one with false.
bool DBusMenu::AboutToShow(int id) {
    if (!knows(id))
        refuse(QStringLiteral("The menu has no item %1").arg(id));
    // The menu is always up to date; nothing is filled in at the last moment.
    return false;
}

// No id ever needs an update; unknown ids go to idErrors, which starts empty.
QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (int id : ids)
        if (!knows(id))
            idErrors.append(id);
    return {};
}

// One event filter per menu; the set entry goes on destruction, so a new menu at the same address
// is watched again.
void DBusMenu::watch(QMenu* menu) {
    if (watched_.contains(menu))
        return;
    watched_.insert(menu);
    menu->installEventFilter(this);
    connect(menu, &QObject::destroyed, this, [this, menu] { watched_.remove(menu); });
}

// Every event to this object passes DropTrayBusCall first, so bus calls can be dropped before Qt
// D-Bus dispatches them.
bool DBusMenu::event(QEvent* e) {
    if (DropTrayBusCall(bus_, e))
        return true;
    return QObject::event(e);
}

// An added or removed action calls for a new layout; a change of an action that already has an id
// calls only for its properties. Events are never eaten.
bool DBusMenu::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
        snapshotValid_ = false;
        layoutChanged_ = true;
        schedule();
        break;
    case QEvent::ActionChanged:
        if (QAction* a = static_cast<QActionEvent*>(event)->action(); a && ids_.contains(a)) {
            snapshotValid_ = false;
            changed_.insert(ids_.value(a));
            schedule();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// One flush per event-loop turn, however many events came.
void DBusMenu::schedule() {
    if (flushPending_)
        return;
    flushPending_ = true;
    QTimer::singleShot(0, this, &DBusMenu::flush);
}

// A layout change wins: the revision grows, LayoutUpdated names the root, and pending property
// changes are dropped since the client fetches the layout again. Otherwise the properties of
// changed actions still alive go in one signal.
void DBusMenu::flush() {
    flushPending_ = false;
    if (path_.isEmpty())
        return;
    if (layoutChanged_) {
        layoutChanged_ = false;
        changed_.clear();
        emit LayoutUpdated(++revision_, 0);
        return;
    }
    QList<DBusMenuItem> updated;
    for (int id : std::as_const(changed_))
        if (actions_.value(id))
            updated.append({id, propertiesOf(id, {})});
    changed_.clear();
    if (!updated.isEmpty())
        emit ItemsPropertiesUpdated(updated, {});
}

} // namespace platform
