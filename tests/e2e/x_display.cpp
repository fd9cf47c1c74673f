/*
 * Answers questions about an X display over one xcb connection opened in the constructor, which
 * also records the root window of the requested screen. Each query sends a request, blocks for its
 * reply, copies the needed fields and frees the reply with std::free. Atom numbers and names are
 * cached in both directions, so repeated property reads do not repeat that lookup. raw fetches a
 * property's bytes, property and ids decode them, and walk lists the whole window tree for search
 * and windowsOf. waitUntilManaging tests for a window manager by mapping throwaway windows and
 * polling framed on each.
 */
#include "x_display.h"

#include "fakes/wait_for.h"

#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

// xcb_connect sets screen to the screen number in the display string, and the loop steps the roots
// iterator that many times. If the setup lists fewer screens, root_ stays 0 and connected() is
// false. c_ is kept even on error, so the destructor still disconnects it.
XDisplay::XDisplay(const QString& display) {
    int screen = 0;
    c_ = xcb_connect(display.toLocal8Bit().constData(), &screen);
    if (xcb_connection_has_error(c_))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem)
        root_ = it.data->root;
}

XDisplay::~XDisplay() {
    if (c_)
        xcb_disconnect(c_);
}

bool XDisplay::connected() const {
    return c_ && !xcb_connection_has_error(c_) && root_ != 0;
}

// An uncached name costs one round trip; only_if_exists is 0, so the server creates the atom if
// needed. A failed reply gives 0, which is not cached, so the next call asks again.
unsigned XDisplay::atom(const char* name) {
    const auto found = atoms_.constFind(name);
    if (found != atoms_.constEnd())
        return *found;
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(qstrlen(name)), name), nullptr);
    const unsigned a = r ? r->atom : 0;
    std::free(r);
    if (a)
        atoms_.insert(name, a);
    return a;
}

// Unlike atom, this also caches the empty name from a failed reply, so an unknown atom is asked
// about only once.
QString XDisplay::atomName(unsigned a) {
    const auto found = names_.constFind(a);
    if (found != names_.constEnd())
        return *found;
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr);
    QString name;
    if (r)
        name = QString::fromLatin1(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r));
    std::free(r);
    names_.insert(a, name);
    return name;
}

// type and format are zeroed first, so callers see 0 and 0 on any failure. The read starts at
// offset 0, spans at most 4096 32-bit units and deletes nothing. The bytes are copied so that the
// reply can be freed.
QByteArray XDisplay::raw(Wid w, unsigned property, unsigned* type, int* format) {
    *type = 0;
    *format = 0;
    if (!connected() || !property)
        return {};
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, xcb_window_t(w), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr);
    if (!r)
        return {};
    *type = r->type;
    *format = r->format;
    const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(r)),
                           xcb_get_property_value_length(r));
    std::free(r);
    return bytes;
}

QString XDisplay::property(Wid w, const char* name) {
    unsigned type = 0;
    int format = 0;
    const QByteArray bytes = raw(w, atom(name), &type, &format);
    // Each 32-bit atom becomes its name through atomName: 8 bytes give two names joined by ", ".
    // Any 8-bit property is read as UTF-8, and every other format gives "".
    if (type == XCB_ATOM_ATOM && format == 32) {
        QStringList names;
        const auto* atoms = reinterpret_cast<const uint32_t*>(bytes.constData());
        for (qsizetype i = 0; i < bytes.size() / 4; ++i)
            names << atomName(atoms[i]);
        return names.join(QStringLiteral(", "));
    }
    if (format == 8)
        return QString::fromUtf8(bytes);
    return {};
}

QList<XDisplay::Wid> XDisplay::ids(Wid w, const char* name) {
    unsigned type = 0;
    int format = 0;
    const QByteArray bytes = raw(w, atom(name), &type, &format);
    QList<Wid> list;
    // The type is not checked, so WINDOW, CARDINAL and ATOM lists all come back as plain numbers;
    // size / 4 drops any trailing partial value.
    if (format != 32)
        return list;
    const auto* values = reinterpret_cast<const uint32_t*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size() / 4; ++i)
        list << values[i];
    return list;
}

bool XDisplay::viewable(Wid w) {
    if (!connected())
        return false;
    xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(
        c_, xcb_get_window_attributes(c_, xcb_window_t(w)), nullptr);
    const bool seen = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return seen;
}

// The tree query runs only for override-redirect windows, so most windows cost one round trip
// here.
bool XDisplay::popup(Wid w) {
    if (!connected())
        return false;
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
        c_, xcb_get_window_attributes(c_, xcb_window_t(w)), nullptr);
    const bool redirect = a && a->override_redirect;
    std::free(a);
    if (!redirect)
        return false;
    xcb_query_tree_reply_t* t =
        xcb_query_tree_reply(c_, xcb_query_tree(c_, xcb_window_t(w)), nullptr);
    const bool topLevel = t && t->parent == root_;
    std::free(t);
    return topLevel;
}

QRect XDisplay::geometry(Wid w) {
    if (!connected())
        return {};
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, xcb_window_t(w)), nullptr);
    if (!g)
        return {};
    // The size is copied before g is freed. get_geometry's position is relative to the parent, so
    // the window's origin is translated into root coordinates instead: a window at (5,20) inside a
    // frame at (100,100) gives (105,120).
    const QSize size(g->width, g->height);
    std::free(g);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, xcb_window_t(w), xcb_window_t(root_), 0, 0), nullptr);
    if (!t)
        return {};
    const QRect place(QPoint(t->dst_x, t->dst_y), size);
    std::free(t);
    return place;
}

std::optional<QRect> XDisplay::frameGeometry(Wid w) {
    const QList<Wid> extents = ids(w, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    const QRect client = geometry(w);
    if (extents.size() != 4 || client.isEmpty())
        return std::nullopt;
    // The extents come as left, right, top, bottom. Client 100,100 640x480 with extents 2,2,24,2
    // becomes 98,76 644x506.
    return client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

QRect XDisplay::workArea() {
    const QList<Wid> area = ids(root_, "_NET_WORKAREA"); // x, y, width, height per desktop
    // Only the first four values are used, which is the first desktop's rectangle.
    if (area.size() >= 4)
        return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
    return geometry(root_);
}

XDisplay::Wid XDisplay::mapPlainWindow() {
    // A 64x48 child of the root at (10,10), with no border and no attribute values.
    const xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, xcb_window_t(root_), 10, 10, 64, 48, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    static const char kClass[] = "wmready\0WmReady";
    // sizeof - 1 keeps the NUL between the two strings and drops the final terminator, which
    // matches how search splits WM_CLASS on '\0'.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof kClass - 1, kClass);
    xcb_map_window(c_, w);
    // The flush sends the map request to the server before polling begins.
    xcb_flush(c_);
    return w;
}

bool XDisplay::framed(Wid w) {
    xcb_query_tree_reply_t* t =
        xcb_query_tree_reply(c_, xcb_query_tree(c_, xcb_window_t(w)), nullptr);
    // A framed window has been reparented, so its parent is no longer the root. value(0) gives 0
    // when WM_STATE is absent, which fails the check.
    const bool reparented = t && t->parent != root_;
    std::free(t);
    // WM_STATE: state, icon; 1 is NormalState.
    return reparented && viewable(w) && ids(w, "WM_STATE").value(0) == 1;
}

bool XDisplay::waitUntilManaging(int timeoutMs) {
    if (!connected())
        return false;
    // Each of the three windows gets a third of the deadline: 3000 ms gives 1000 ms apiece. A
    // window is destroyed whether or not it was framed, so no probe windows are left behind.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Wid w = mapPlainWindow();
        const bool done = WaitFor([&] { return framed(w); }, timeoutMs / 3);
        xcb_destroy_window(c_, xcb_window_t(w));
        xcb_flush(c_);
        if (done)
            return true;
    }
    return false;
}

QString XDisplay::mapState(Wid w) {
    xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(
        c_, xcb_get_window_attributes(c_, xcb_window_t(w)), nullptr);
    // No reply means the window no longer exists.
    const QString state = !r                                       ? QStringLiteral("gone")
                          : r->map_state == XCB_MAP_STATE_VIEWABLE ? QStringLiteral("viewable")
                          : r->map_state == XCB_MAP_STATE_UNVIEWABLE
                              ? QStringLiteral("mapped, not viewable")
                              : QStringLiteral("unmapped");
    std::free(r);
    return state;
}

QString XDisplay::windowsOf(qint64 pid) {
    if (!connected())
        return QStringLiteral("no connection to the display");
    QList<Wid> all;
    walk(root_, &all);
    QStringList lines;
    for (const Wid w : all) {
        // value(0) treats a window without _NET_WM_PID as pid 0.
        if (ids(w, "_NET_WM_PID").value(0) != Wid(pid))
            continue;
        QString name = property(w, "_NET_WM_NAME");
        if (name.isEmpty())
            name = property(w, "WM_NAME");
        const QList<Wid> wmState = ids(w, "WM_STATE");
        // 1 is normal and 3 is iconic; any other value is reported as withdrawn.
        const QString managed = wmState.isEmpty()      ? QStringLiteral("no WM_STATE")
                                : wmState.first() == 1 ? QStringLiteral("WM_STATE normal")
                                : wmState.first() == 3 ? QStringLiteral("WM_STATE iconic")
                                                       : QStringLiteral("WM_STATE withdrawn");
        lines
            << QStringLiteral("0x%1 \"%2\": %3, %4").arg(w, 0, 16).arg(name, mapState(w), managed);
    }
    return lines.isEmpty() ? QStringLiteral("no window of pid %1").arg(pid) : lines.join(u'\n');
}

// A depth-first, pre-order walk that never appends the starting window itself. Children are copied
// out so the reply is freed before the recursion. A window that vanishes mid-walk only ends its
// own branch.
void XDisplay::walk(Wid w, QList<Wid>* all) {
    xcb_query_tree_reply_t* r =
        xcb_query_tree_reply(c_, xcb_query_tree(c_, xcb_window_t(w)), nullptr);
    if (!r)
        return;
    const xcb_window_t* children = xcb_query_tree_children(r);
    const int count = xcb_query_tree_children_length(r);
    QList<Wid> level;
    for (int i = 0; i < count; ++i)
        level << children[i];
    std::free(r);
    for (const Wid child : level) {
        all->append(child);
        walk(child, all);
    }
}

QList<XDisplay::Wid> XDisplay::search(Match how, const QString& pattern, bool visibleOnly) {
    QList<Wid> found;
    if (!connected())
        return found;
    // The regular expression is unanchored, so "term" matches any name that contains it.
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    QList<Wid> all;
    walk(root_, &all);
    for (const Wid w : all) {
        QStringList candidates;
        if (how == Match::Name) {
            QString name = property(w, "_NET_WM_NAME");
            if (name.isEmpty())
                name = property(w, "WM_NAME");
            candidates << name;
        } else {
            unsigned type = 0;
            int format = 0;
            // WM_CLASS holds the instance, a NUL, then the class, so index 1 is the class and 0
            // the instance. value gives an empty array when a part is missing, and empty
            // candidates never match.
            const QList<QByteArray> parts = raw(w, XCB_ATOM_WM_CLASS, &type, &format).split('\0');
            candidates << QString::fromLocal8Bit(parts.value(how == Match::Class ? 1 : 0));
        }
        const bool matches =
            std::any_of(candidates.cbegin(), candidates.cend(),
                        [&](const QString& s) { return !s.isEmpty() && re.match(s).hasMatch(); });
        if (matches && (!visibleOnly || viewable(w)))
            found << w;
    }
    return found;
}

std::string GeometryText(const QRect& r) {
    // "+" is added only before non-negative coordinates, because a negative number already carries
    // "-": QRect(958,663,668,657) gives "668x657+958+663", and x = -10 gives "668x657-10+663".
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.x())
        .arg(r.y() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.y())
        .toStdString();
}
