/*
 * Reads the accessibility tree of a running process over the AT-SPI bus the way a screen reader
 * would, so end-to-end tests can check names, roles, states, labels, text and focus. The
 * constructor finds the accessibility bus through the session bus, switches accessibility on and
 * connects to it. Every later query first finds the application whose bus connection belongs to
 * the given pid among the registry root's children, then asks its objects one blocking call at a
 * time. Events reach AccessibleEventListener only while the event loop runs, so listen() or
 * followFocus() must come before events(), eventsHeard() or focusTaken() can report anything.
 */
#include "accessible_tree.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QRegularExpression>

namespace {

// Each bus call blocks for at most 10 s, so an object that never answers costs that long for each
// query instead of hanging the test.
constexpr int kCallMs = 10000;
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// connectToBus hands back the existing connection when a name is reused, so each connection gets
// its own name from the counter, for example "session-1" and then "a11y-2".
QString connectionName(const char* what) {
    static int serial = 0;
    return QStringLiteral("%1-%2").arg(QString::fromLatin1(what)).arg(++serial);
}

// On an error or a time-out, bus.call returns an error message; callers either check its type or
// go through first().
QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(arguments);
    return bus.call(m, QDBus::Block, kCallMs);
}

// Turns an error reply or an empty reply into an invalid QVariant, so callers can test isValid or
// canConvert instead of the message type.
QVariant first(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first()
               : QVariant();
}

} // namespace

// Takes the events the bus brings while the test waits (each wait runs the event loop).
class AccessibleEventListener : public QObject {
    Q_OBJECT
public:
    // tree_ must outlive the listener; AccessibleTree's destructor deletes it.
    explicit AccessibleEventListener(AccessibleTree* tree) : tree_(tree) {}
    // Every event since the listener was made, in the order it arrived; it is never cleared, so
    // events() returns the whole history.
    QList<AccessibleTree::Event> heard;

public slots:
    // AT-SPI event signals carry detail, detail1, detail2 and a value; these fields are filled in
    // only when at least four arguments arrive, and otherwise keep their defaults.
    void take(const QDBusMessage& message) {
        AccessibleTree::Event e;
        e.kind = message.member();
        e.source = message.path();
        e.service = message.service();
        const QVariantList args = message.arguments();
        if (args.size() >= 4) {
            e.detail = args.at(0).toString();
            e.detail1 = args.at(1).toInt();
            const QVariant v = args.at(3).value<QDBusVariant>().variant();
            // A value that is not a string, such as an object reference, leaves value empty.
            e.value = v.typeId() == QMetaType::QString ? v.toString() : QString();
        }
        heard << e;
        // The object that takes the focus, with its name and role as they are at that moment.
        if (tree_->followingFocus_ && e.kind == QStringLiteral("StateChanged") &&
            e.detail == QStringLiteral("focused") && e.detail1 == 1) {
            const AccessibleTree::Ref ref{e.service, e.source};
            AccessibleTree::Control c;
            c.name = tree_->name(ref);
            c.role = tree_->role(ref);
            c.path = e.source;
            c.parent = tree_->parentPath(ref);
            c.focused = true;
            // Whether it is on the screen, as the screen reader asks (no answer: as it was).
            const QVariant states = first(call(tree_->bus_, e.service, e.source, kAccessible,
                                               QStringLiteral("GetState")));
            c.showing = true;
            if (states.canConvert<QDBusArgument>()) {
                QList<uint> words;
                states.value<QDBusArgument>() >> words;
                c.showing = words.value(0) & (1u << 25);
                c.checked = words.value(0) & (1u << 4);
            }
            const QVariant role =
                first(call(tree_->bus_, e.service, e.source, kAccessible, QStringLiteral("GetRole")));
            // -1 marks a role that could not be read, as in describe().
            c.roleId = role.isValid() ? int(role.toUInt()) : -1;
            // The snapshot is stored at once, so its name and role are those at the moment of
            // focus even if the control changes or goes away later; focusTaken() filters these
            // snapshots by service.
            tree_->focus_.append(AccessibleTree::Focus{e.service, c});
        }
    }

private:
    AccessibleTree* tree_;
};

// bus_ starts as an unnamed connection that is not connected, so connected() stays false if the
// session bus cannot be reached or GetAddress gives no address.
AccessibleTree::AccessibleTree(const QString& sessionBusAddress)
    : bus_(QDBusConnection(QString())) {
    QDBusConnection session =
        QDBusConnection::connectToBus(sessionBusAddress, connectionName("session"));
    if (!session.isConnected())
        return;
    const QString address =
        first(call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                   QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")))
            .toString();
    // What a screen reader does as it starts: Qt registers its windows only while it is on.
    call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
          QVariant::fromValue(QDBusVariant(true))});
    // The session connection is needed only for these two calls; the accessibility bus is a
    // separate bus at the address that was returned.
    QDBusConnection::disconnectFromBus(session.name());
    if (!address.isEmpty())
        bus_ = QDBusConnection::connectToBus(address, connectionName("a11y"));
}

// listener_ is null if listen() never ran, and deleting null does nothing; the listener is deleted
// before the bus it is subscribed on is disconnected.
AccessibleTree::~AccessibleTree() {
    delete listener_;
    if (bus_.isConnected())
        QDBusConnection::disconnectFromBus(bus_.name());
}

bool AccessibleTree::connected() const {
    return bus_.isConnected();
}

// GetChildren answers an array of (service, object path) structures, and each becomes a Ref; a
// failed call gives an empty list, which also ends the recursion in collect().
QList<AccessibleTree::Ref> AccessibleTree::children(const Ref& ref) {
    QList<Ref> out;
    const QVariant v =
        first(call(bus_, ref.service, ref.path, kAccessible, QStringLiteral("GetChildren")));
    if (!v.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        Ref child;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> child.service >> path;
        arg.endStructure();
        child.path = path.path();
        out << child;
    }
    arg.endArray();
    return out;
}

// The Name property comes back as a variant that wraps a string; a failed call gives an empty
// string.
QString AccessibleTree::name(const Ref& ref) {
    const QVariant v =
        first(call(bus_, ref.service, ref.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")}));
    return v.value<QDBusVariant>().variant().toString();
}

QString AccessibleTree::role(const Ref& ref) {
    return first(call(bus_, ref.service, ref.path, kAccessible, QStringLiteral("GetRoleName")))
        .toString();
}

// Every registered application is a child of the registry root; the first one whose bus connection
// belongs to pid is returned. The bus daemon is asked once per application on every call, with no
// caching, unlike textApplication().
std::optional<AccessibleTree::Ref> AccessibleTree::application(qint64 pid) {
    const Ref root{QStringLiteral("org.a11y.atspi.Registry"),
                   QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Ref& app : children(root)) {
        const QVariant owner = first(
            call(bus_, QStringLiteral("org.freedesktop.DBus"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                 QStringLiteral("GetConnectionUnixProcessID"), {app.service}));
        if (owner.isValid() && owner.toLongLong() == pid)
            return app;
    }
    return std::nullopt;
}

// Builds one control from separate calls: name, description, role name, numeric role, states,
// relations and screen extents. A part whose call fails keeps Control's default.
AccessibleTree::Control AccessibleTree::describe(const Ref& ref) {
    Control c;
    c.path = ref.path;
    c.name = name(ref);
    c.description =
        first(call(bus_, ref.service, ref.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("Get"), {kAccessible, QStringLiteral("Description")}))
            .value<QDBusVariant>()
            .variant()
            .toString();
    c.role = role(ref);
    const QVariant role =
        first(call(bus_, ref.service, ref.path, kAccessible, QStringLiteral("GetRole")));
    c.roleId = role.isValid() ? int(role.toUInt()) : -1;
    // The states are a bit set in two 32-bit words; 4 is "checked", 12 "focused", 16 "modal",
    // 25 "showing".
    const QVariant states =
        first(call(bus_, ref.service, ref.path, kAccessible, QStringLiteral("GetState")));
    if (states.canConvert<QDBusArgument>()) {
        QList<uint> words;
        states.value<QDBusArgument>() >> words;
        const uint low = words.value(0);
        c.showing = low & (1u << 25);
        c.focused = low & (1u << 12);
        // Bit 11 of the first word gives focusable.
        c.focusable = low & (1u << 11);
        c.modal = low & (1u << 16);
        c.checked = low & (1u << 4);
    }
    // Relations: (type, [(service, path)]); 2 is "labelled by". The labels' paths stand in
    // the names until collect() drops the ones around the control.
    const QVariant relations =
        first(call(bus_, ref.service, ref.path, kAccessible, QStringLiteral("GetRelationSet")));
    if (relations.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = relations.value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            uint type = 0;
            arg.beginStructure();
            arg >> type;
            arg.beginArray();
            while (!arg.atEnd()) {
                Ref target;
                QDBusObjectPath path;
                arg.beginStructure();
                arg >> target.service >> path;
                arg.endStructure();
                // Targets of other relation types are still read so that the argument moves past
                // them; only the paths of type 2 are kept.
                if (type == 2)
                    c.labels << path.path();
            }
            arg.endArray();
            arg.endStructure();
        }
        arg.endArray();
    }
    // Coordinates of type 0: on the screen.
    const QVariant extents =
        first(call(bus_, ref.service, ref.path, QStringLiteral("org.a11y.atspi.Component"),
                   QStringLiteral("GetExtents"), {uint(0)}));
    if (extents.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = extents.value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        // x, y, width and height in screen coordinates; with no reply, onScreen keeps its default.
        c.onScreen = QRect(x, y, w, h);
    }
    return c;
}

// Walks depth first and appends each control before its children, so a window comes first and each
// subtree stays together. ancestors is passed by value and holds the paths from the window down to
// the parent. A label that is one of these ancestors, such as a container that labels what it
// holds, is dropped; the other labels are turned into their names.
void AccessibleTree::collect(const Ref& ref, int depth, QList<Control>* out,
                             QStringList ancestors) {
    Control c = describe(ref);
    c.depth = depth;
    QStringList labels;
    for (const QString& path : std::as_const(c.labels))
        if (!ancestors.contains(path))
            labels << name(Ref{ref.service, path});
    c.labels = labels;
    out->append(c);
    ancestors << ref.path;
    // The cap stops the walk at depth 32, so a cycle in the tree or a very deep tree still ends.
    if (depth < 32)
        for (const Ref& child : children(ref))
            collect(child, depth + 1, out, ancestors);
}

// windowName is a regular expression matched anywhere in each top-level window's name, so an empty
// one matches every window; each match is walked in child order. An unknown pid gives an empty
// list.
QList<AccessibleTree::Control> AccessibleTree::controls(qint64 pid, const QString& windowName) {
    QList<Control> out;
    const std::optional<Ref> app = application(pid);
    if (!app)
        return out;
    const QRegularExpression pattern(windowName);
    for (const Ref& window : children(*app))
        if (pattern.match(name(window)).hasMatch())
            collect(window, 0, &out);
    return out;
}

// Describes only the top-level windows; their label paths are not turned into names and depth
// stays at its default.
QList<AccessibleTree::Control> AccessibleTree::windows(qint64 pid) {
    QList<Control> out;
    if (const std::optional<Ref> app = application(pid))
        for (const Ref& window : children(*app))
            out << describe(window);
    return out;
}

// Unlike collect(), this turns every label path into a name, ancestors included, and fills in the
// parent path.
std::optional<AccessibleTree::Control> AccessibleTree::control(qint64 pid, const QString& path) {
    const std::optional<Ref> app = application(pid);
    if (!app)
        return std::nullopt;
    const Ref ref{app->service, path};
    Control c = describe(ref);
    QStringList labels;
    for (const QString& label : std::as_const(c.labels))
        labels << name(Ref{ref.service, label});
    c.labels = labels;
    c.parent = parentPath(ref);
    return c;
}

// The Parent property is a (service, object path) structure inside a variant; only the path is
// returned, and a failed call gives an empty string.
QString AccessibleTree::parentPath(const Ref& ref) {
    // (service, path)
    const QVariant parent =
        first(call(bus_, ref.service, ref.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("Get"), {kAccessible, QStringLiteral("Parent")}))
            .value<QDBusVariant>()
            .variant();
    if (!parent.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument arg = parent.value<QDBusArgument>();
    QString service;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> service >> path;
    arg.endStructure();
    return path.path();
}

// GetText from 0 to -1 asks for the whole text, with -1 standing for the end.
std::optional<QString> AccessibleTree::text(qint64 pid, const QString& path) {
    const std::optional<Ref> app = application(pid);
    if (!app)
        return std::nullopt;
    const QDBusMessage reply = call(bus_, app->service, path, QStringLiteral("org.a11y.atspi.Text"),
                                    QStringLiteral("GetText"), {0, -1});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toString();
}

// Keeps the service for each pid, so repeated text queries skip the registry walk; a failed lookup
// is not stored and is tried again on the next call. The cache is never cleared, so the first
// service found for a pid keeps being used.
std::optional<AccessibleTree::Ref> AccessibleTree::textApplication(qint64 pid) {
    if (!textServices_.contains(pid))
        if (const std::optional<Ref> app = application(pid))
            textServices_.insert(pid, app->service);
    if (!textServices_.contains(pid))
        return std::nullopt;
    // Only the service is used; callers pass their own object path.
    return Ref{textServices_.value(pid), QString()};
}

// method names a Text call that takes (offset, kind) and answers (text, start, end); a reply of
// any other shape gives nullopt.
std::optional<AccessibleTree::TextPiece> AccessibleTree::textPiece(qint64 pid, const QString& path,
                                                                   const QString& method,
                                                                   int offset, uint kind) {
    const std::optional<Ref> app = textApplication(pid);
    if (!app)
        return std::nullopt;
    const QDBusMessage reply = call(bus_, app->service, path, QStringLiteral("org.a11y.atspi.Text"),
                                    method, {offset, kind});
    const QVariantList out = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || out.size() != 3)
        return std::nullopt;
    return TextPiece{out.at(0).toString(), out.at(1).toInt(), out.at(2).toInt()};
}

std::optional<int> AccessibleTree::characterAt(qint64 pid, const QString& path, int offset) {
    const std::optional<Ref> app = textApplication(pid);
    if (!app)
        return std::nullopt;
    const QDBusMessage reply = call(bus_, app->service, path, QStringLiteral("org.a11y.atspi.Text"),
                                    QStringLiteral("GetCharacterAtOffset"), {offset});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    return reply.arguments().first().toInt();
}

std::optional<std::pair<int, int>> AccessibleTree::attributeRun(qint64 pid, const QString& path,
                                                                int offset) {
    const std::optional<Ref> app = textApplication(pid);
    if (!app)
        return std::nullopt;
    const QDBusMessage reply = call(bus_, app->service, path, QStringLiteral("org.a11y.atspi.Text"),
                                    QStringLiteral("GetAttributeRun"), {offset, true});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 3)
        return std::nullopt;
    return std::pair(reply.arguments().at(1).toInt(), reply.arguments().at(2).toInt());
}

std::optional<QRect> AccessibleTree::rangeExtents(qint64 pid, const QString& path, int start,
                                                  int end) {
    const std::optional<Ref> app = textApplication(pid);
    if (!app)
        return std::nullopt;
    // Coordinate type 0 means screen coordinates, as in describe().
    const QDBusMessage reply = call(bus_, app->service, path, QStringLiteral("org.a11y.atspi.Text"),
                                    QStringLiteral("GetRangeExtents"), {start, end, uint(0)});
    const QVariantList out = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || out.size() != 4)
        return std::nullopt;
    return QRect(out.at(0).toInt(), out.at(1).toInt(), out.at(2).toInt(), out.at(3).toInt());
}

std::optional<QString> AccessibleTree::textBetween(qint64 pid, const QString& path, int start,
                                                   int end) {
    const std::optional<Ref> app = textApplication(pid);
    if (!app)
        return std::nullopt;
    const QDBusMessage reply = call(bus_, app->service, path, QStringLiteral("org.a11y.atspi.Text"),
                                    QStringLiteral("GetText"), {start, end});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    return reply.arguments().first().toString();
}

// The caret offset and the character count are Text properties, and the bounds of selection 0 come
// from GetSelection; if any of the three fails, the result is nullopt.
std::optional<AccessibleTree::Selection> AccessibleTree::selection(qint64 pid,
                                                                   const QString& path) {
    const std::optional<Ref> app = textApplication(pid);
    if (!app)
        return std::nullopt;
    const QString text = QStringLiteral("org.a11y.atspi.Text");
    const auto property = [&](const char* name) {
        return first(call(bus_, app->service, path,
                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                          {text, QString::fromLatin1(name)}))
            .value<QDBusVariant>()
            .variant();
    };
    const QVariant caret = property("CaretOffset");
    const QVariant characters = property("CharacterCount");
    const QDBusMessage range =
        call(bus_, app->service, path, text, QStringLiteral("GetSelection"), {0});
    if (!caret.isValid() || !characters.isValid() || range.type() != QDBusMessage::ReplyMessage ||
        range.arguments().size() != 2)
        return std::nullopt;
    return Selection{caret.toInt(), range.arguments().at(0).toInt(),
                     range.arguments().at(1).toInt(), characters.toInt()};
}

// A control without a Value interface answers with nothing valid, which gives nullopt.
std::optional<double> AccessibleTree::valueOf(qint64 pid, const QString& path) {
    const std::optional<Ref> app = application(pid);
    if (!app)
        return std::nullopt;
    const QVariant v = first(call(bus_, app->service, path,
                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"),
                                  {QStringLiteral("org.a11y.atspi.Value"),
                                   QStringLiteral("CurrentValue")}));
    const QVariant value = v.value<QDBusVariant>().variant();
    if (!value.isValid())
        return std::nullopt;
    return value.toDouble();
}

// The listener and its three subscriptions, one per event interface and matching any sender, are
// made only on the first call; later calls only register more event types. It returns false if
// there is no bus or if any RegisterEvent fails, and each event is still tried.
bool AccessibleTree::listen(const QStringList& events) {
    if (!bus_.isConnected())
        return false;
    if (!listener_) {
        listener_ = new AccessibleEventListener(this);
        for (const char* kind : {"Object", "Focus", "Window"})
            bus_.connect(QString(), QString(),
                         QStringLiteral("org.a11y.atspi.Event.") + QLatin1String(kind), QString(),
                         listener_, SLOT(take(QDBusMessage)));
    }
    bool all = true;
    for (const QString& event : events) {
        const QDBusMessage reply = call(
            bus_, QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
            // No application named: the events of every one.
            QStringLiteral("RegisterEvent"), {event, QStringList(), QString()});
        all = all && reply.type() == QDBusMessage::ReplyMessage;
    }
    return all;
}

QList<AccessibleTree::Event> AccessibleTree::events() {
    // Runs the event loop once, so bus signals already queued reach take() before heard is copied.
    QCoreApplication::processEvents();
    return listener_ ? listener_->heard : QList<Event>();
}

QString AccessibleTree::nameOf(const Event& event) {
    return name(Ref{event.service, event.source});
}

bool AccessibleTree::listenAsScreenReader() {
    return listen(
        {QStringLiteral("object:state-changed:focused"), QStringLiteral("window:activate")});
}

// Counts focus gains and window activations by pid among every event heard so far, so the count
// only grows. Each service's process is asked for once and kept in processes_; a failed lookup is
// kept as 0.
int AccessibleTree::eventsHeard(qint64 pid) {
    int count = 0;
    for (const Event& e : events()) {
        // A focus change that takes the focus away says so with 0 as its first detail.
        const bool focusTaken = e.kind == QStringLiteral("StateChanged") &&
                                e.detail == QStringLiteral("focused") && e.detail1 == 1;
        if (!focusTaken && e.kind != QStringLiteral("Activate"))
            continue;
        if (!processes_.contains(e.service))
            processes_[e.service] =
                first(call(bus_, QStringLiteral("org.freedesktop.DBus"),
                           QStringLiteral("/org/freedesktop/DBus"),
                           QStringLiteral("org.freedesktop.DBus"),
                           QStringLiteral("GetConnectionUnixProcessID"), {e.service}))
                    .toLongLong();
        if (processes_.value(e.service) == pid)
            ++count;
    }
    return count;
}

bool AccessibleTree::followFocus() {
    // The flag is set before listening, so the first focus event that arrives is already recorded
    // as a snapshot.
    followingFocus_ = true;
    return listen({QStringLiteral("object:state-changed:focused")});
}

QList<AccessibleTree::Control> AccessibleTree::focusTaken(qint64 pid) {
    QList<Control> out;
    // Pending focus signals are turned into snapshots here first; the snapshots then come back in
    // the order the focus moved.
    events(); // the bus is read meanwhile
    const std::optional<Ref> app = application(pid);
    if (!app)
        return out;
    for (const Focus& f : focus_)
        if (f.service == app->service)
            out << f.control;
    return out;
}

#include "accessible_tree.moc"
