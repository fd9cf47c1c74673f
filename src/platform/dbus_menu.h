#pragma once
// A QMenu published on the session bus as com.canonical.dbusmenu: the menu a tray host that
// draws an item's menu itself (GNOME's AppIndicator support, the XFCE and LXQt panels, waybar)
// shows on a right click. The QMenu stays the one model: its actions, separators, submenus,
// enabled and checked states are read at each question, a click ("clicked" event) triggers the
// action as the popup does, and any change of the menu is signalled to the host. Clicks are
// given to their actions from the event loop, one per turn; a click on an item whose click
// still waits is not queued again (on a checkable item it takes the waiting one back).
//
// What the host reads is kept between changes of the menu, so that a read costs its answer
// only. A question about an item the menu does not have (an unknown id, a property the item
// lacks, the layout below an unknown parent) is answered with the error
// org.freedesktop.DBus.Error.InvalidArgs.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QEvent;
class QMenu;

// The wire types of the interface: an item with its children (ia{sv}av), an item's properties
// (ia{sv}), the names of properties taken away (ias), an event (isvu).
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
struct DBusMenuItemKeys {
    int id = 0;
    QStringList properties;
};
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& keys);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& keys);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event);

namespace platform {

// The tray's objects note each call of the bus they take. A second after a burst of calls
// ends, the memory the burst took is handed back to the system.
void NoteTrayBusCall();
// How many calls make a burst worth handing memory back for.
constexpr int kTrayBusBurstCalls = 1000;
// Answers the tray's connection may hold unsent (a host that sends calls and reads no answer,
// or a bus that reads the program more slowly than calls come): past this, the tray's objects
// drop the bus's calls until the answers have gone out. Qt D-Bus answers a dropped call with
// the error org.freedesktop.DBus.Error.UnknownObject, far smaller than an answer.
constexpr long kTrayBusUnsentBytes = 1024L * 1024;
// Whether a call the bus delivers (this event) is to be dropped: a bus call while the
// connection holds more than kTrayBusUnsentBytes unsent. Notes the call (NoteTrayBusCall).
bool DropTrayBusCall(const QDBusConnection& bus, QEvent* e);

class DBusMenu : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenu(QMenu* menu, QObject* parent = nullptr);
    ~DBusMenu() override;
    // Publishes the menu at the path; false when the path is taken on that connection.
    bool publish(const QDBusConnection& bus, const QString& path);

    uint version() const { return 3; }
    QString status() const { return QStringLiteral("normal"); }
    QString textDirection() const;
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayoutItem& layout);
    QList<DBusMenuItem> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const QList<DBusMenuItem>& updatedProps,
                                const QList<DBusMenuItemKeys>& removedProps);
    void ItemActivationRequested(int id, uint timestamp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    // Answers the bus's call with InvalidArgs (a call from within the program is not answered).
    void refuse(const QString& why);
    bool knows(int id) const; // 0 (the root) or an item's id
    // The whole menu with every property, as last read; rebuilt after a change.
    const DBusMenuLayoutItem& snapshot();
    const DBusMenuLayoutItem* findIn(const DBusMenuLayoutItem& in, int id) const;
    static DBusMenuLayoutItem cut(const DBusMenuLayoutItem& item, int depth,
                                  const QStringList& names);
    static QVariantMap only(const QVariantMap& properties, const QStringList& names);
    int idOf(QAction* action);
    QMenu* menuOf(int id) const; // the menu whose items are the item's children
    QVariantMap propertiesOf(int id, const QStringList& names) const;
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList& names);
    void watch(QMenu* menu);
    void schedule();
    void flush();
    // The clicks not yet given to their actions, in order, each item once.
    void queueClick(int id, bool toggle);
    void scheduleClick();
    void deliverClick();

    QPointer<QMenu> menu_;
    QDBusConnection bus_{QString()};
    QString path_;
    uint revision_ = 1;
    int nextId_ = 1;
    QHash<QAction*, int> ids_;
    QHash<int, QPointer<QAction>> actions_;
    QSet<QMenu*> watched_;
    QSet<int> changed_;
    bool layoutChanged_ = false;
    bool flushPending_ = false;
    QList<int> clicks_;
    bool clickScheduled_ = false;
    DBusMenuLayoutItem snapshot_;
    bool snapshotValid_ = false;
};

} // namespace platform

Q_DECLARE_METATYPE(DBusMenuLayoutItem)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuEvent)
