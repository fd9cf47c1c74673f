/*
 * Builds and places the program's own balloon: a frameless, always-on-top tooltip window that
 * never takes focus, with a bold title and a wrapped text. ShowBalloonWindow keeps at most one
 * alive through a QPointer, sets it 8 pixels in from the bottom right of the primary screen's work
 * area, and closes it after the timeout; closing deletes it.
 */
#include "balloon_window.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

class BalloonWindow final : public QFrame {
    Q_OBJECT
public:
    BalloonWindow(const QString& title, const QString& text, std::function<void()> onClick)
        : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowDoesNotAcceptFocus),
          onClick_(std::move(onClick)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("BalloonWindow"));
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setBackgroundRole(QPalette::ToolTipBase);
        setForegroundRole(QPalette::ToolTipText);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        if (!title.isEmpty()) {
            auto* heading = new QLabel(title, this);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            heading->setForegroundRole(QPalette::ToolTipText);
            layout->addWidget(heading);
        }
        auto* body = new QLabel(text, this);
        body->setWordWrap(true);
        body->setForegroundRole(QPalette::ToolTipText);
        // One line up to 360 pixels, wrapped beyond.
        body->setMinimumWidth(qMin(360, body->fontMetrics().horizontalAdvance(text) + 4));
        body->setMaximumWidth(360);
        layout->addWidget(body);
        // Line breaks become spaces and runs of space collapse, so a screen reader reads the text
        // as one line.
        const QString said = QString(text).replace(u'\r', u' ').replace(u'\n', u' ').simplified();
        setAccessibleName(title.isEmpty() ? said : title);
        setAccessibleDescription(said);
    }

protected:
    // Any button's release closes the balloon; only the left one runs onClick.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onClick_)
            onClick_();
        close();
    }

private:
    std::function<void()> onClick_;
};

void ShowBalloonWindow(const QString& title, const QString& text, int timeoutMs,
                       std::function<void()> onClick) {
    // A core-only application cannot make widgets, so nothing is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // One balloon at a time, as the tray shows them: a new one replaces the old.
    static QPointer<BalloonWindow> shown;
    if (shown)
        shown->close();
    auto* balloon = new BalloonWindow(title, text, std::move(onClick));
    shown = balloon;
    balloon->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        balloon->move(area.right() - balloon->width() - 8, area.bottom() - balloon->height() - 8);
    }
    balloon->show();
    // The balloon is the timer's context, so one already closed and deleted cancels its timeout.
    QTimer::singleShot(timeoutMs, balloon, &QWidget::close);
}

} // namespace platform

#include "balloon_window.moc"
