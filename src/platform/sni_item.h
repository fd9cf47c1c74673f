#pragma once
// A tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem) of our own on the session
// bus: what a desktop whose tray is a StatusNotifierWatcher shows (KDE, GNOME's AppIndicator
// support, the XFCE and LXQt panels, waybar), on X11 and native Wayland alike. The item owns a
// name of its own, registers with the watcher, and publishes its menu over com.canonical.dbusmenu
// (dbus_menu.h). Nothing here waits on the bus.
//
// The item and its menu have a connection of their own to the session bus. Activate,
// SecondaryActivate and ContextMenu are answered at once and reported from the event loop, one
// report per turn, each kind waiting at most once; a report that runs the event loop never
// gets the next one inside it.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;
class QTimer;

struct SniIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes; // ARGB32, big-endian
};
using SniIconPixmaps = QList<SniIconPixmap>;
struct SniToolTip {
    QString iconName;
    SniIconPixmaps icon;
    QString title;
    QString text;
};

namespace platform {

class DBusMenu;

class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(SniIconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(SniIconPixmaps OverlayIconPixmap READ noPixmap)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(SniIconPixmaps AttentionIconPixmap READ iconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath)
public:
    // What the host asks of the item: 1 activate, 2 secondary activate, 3 context menu.
    using Report = std::function<void(int what)>;
    StatusNotifierItem(QMenu* menu, Report report, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Takes a bus name, publishes the item and its menu and registers with the watcher.
    // False when the objects cannot be published on the session bus.
    bool publish();
    // Registers again with the watcher (a watcher that came or came back).
    void registerWithWatcher();

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& tip);
    // "Active" or "NeedsAttention".
    void setStatus(const QString& status);
    QString serviceName() const { return service_; }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    QString status() const { return status_; }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    SniIconPixmaps iconPixmap() const { return pixmaps_; }
    SniIconPixmaps noPixmap() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menuPath() const;

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);
    void ProvideXdgActivationToken(const QString& token);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

protected:
    bool event(QEvent* e) override;

private:
    void queueReport(int what);
    void deliverReports();

    Report report_;
    QList<int> pendingReports_;
    QTimer* reportTimer_ = nullptr;
    bool reporting_ = false;
    int number_ = 0; // of the program's items, from 1
    QString connectionName_;
    QDBusConnection bus_;
    QString service_;
    QString status_ = QStringLiteral("Active");
    QString tip_;
    SniIconPixmaps pixmaps_;
    DBusMenu* menu_ = nullptr;
    bool published_ = false;
};

} // namespace platform

Q_DECLARE_METATYPE(SniIconPixmap)
Q_DECLARE_METATYPE(SniToolTip)
