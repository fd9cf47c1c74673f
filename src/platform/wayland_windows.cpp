#include "wayland_windows.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Unmaps the window and maps it anew, without the hide of a dialog (QDialog::setVisible), which
// would end the dialog's modal wait as if it were answered.
void mapAgain(QWidget* window) {
    window->QWidget::setVisible(false);
    window->QWidget::setVisible(true);
    window->raise();
    window->activateWindow();
}

// Watches the state of each window as it is shown: Qt's decoration asks the window for the new
// state itself (the widget hears nothing of a minimise: Qt reports the window normal again
// straight after, since the compositor never tells).
class WindowStates final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWindow* window = widget->windowHandle();
        if (!widget->isWindow() || !window || window->property(kWatched).toBool())
            return false;
        window->setProperty(kWatched, true);
        const QPointer<QWidget> shown(widget);
        // Acted on once the decoration's click is through: mapping the window anew replaces
        // the decoration that is still handling it.
        connect(
            window, &QWindow::windowStateChanged, this,
            [shown](Qt::WindowState state) {
                if (!shown || !shown->isVisible())
                    return;
                if (state == Qt::WindowMinimized && shown->windowType() == Qt::Dialog) {
                    mapAgain(shown);
                } else if ((state == Qt::WindowMaximized || state == Qt::WindowFullScreen) &&
                           !shown->windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) {
                    // A window of fixed size (a dialog, the main window) that took the
                    // compositor's maximised size would break the protocol and end the program.
                    shown->windowHandle()->setWindowState(Qt::WindowNoState);
                }
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr const char* kWatched = "tallixStateWatched";
};

} // namespace

namespace platform {

bool OnNativeWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void KeepDialogsOnScreen() {
    static WindowStates* filter = nullptr;
    if (filter || !QCoreApplication::instance() || !OnNativeWayland())
        return;
    filter = new WindowStates;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void ShowNormalAgain(QWidget* window) {
    if (!window)
        return;
    if (window->isMinimized() || !window->isVisible())
        window->showNormal();
    else if (OnNativeWayland() && !window->isActiveWindow())
        mapAgain(window);
}

} // namespace platform
