/*
 * ClickableByKeys makes the control a Tab stop and installs a ClickKeys filter, which like its
 * FocusOverlay is a child of the control. The filter fits and shows the overlay on focus-in or
 * resize, hides it on focus-out, and turns an unmodified Space, Return or Enter into a call of
 * click.
 */
#include "ClickKeys.h"

#include "FocusFrame.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

// The frame, a child over the whole control that lets the mouse through.
class FocusOverlay : public QWidget {
public:
    explicit FocusOverlay(QWidget* control) : QWidget(control) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        DrawControlFocusFrame(&p, parentWidget());
    }
};

class ClickKeys : public QObject {
public:
    ClickKeys(QWidget* control, std::function<void()> click)
        : QObject(control), overlay_(new FocusOverlay(control)), click_(std::move(click)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::Resize:
            overlay_->setGeometry(control->rect());
            // On a resize without focus the frame stays hidden; raise keeps it above the control's
            // other children.
            overlay_->setVisible(control->hasFocus());
            overlay_->raise();
            return false;
        case QEvent::FocusOut:
            overlay_->hide();
            return false;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int k = key->key();
            // Only the keypad modifier is let through, so keypad Enter counts while Ctrl+Space
            // passes on.
            if ((key->modifiers() & ~Qt::KeypadModifier) ||
                (k != Qt::Key_Space && k != Qt::Key_Return && k != Qt::Key_Enter))
                return false;
            // Repeats of a held key are eaten without clicking again.
            if (!key->isAutoRepeat())
                click_();
            return true;
        }
        default:
            return false;
        }
    }

private:
    FocusOverlay* overlay_;
    std::function<void()> click_;
};

} // namespace

void ClickableByKeys(QWidget* control, std::function<void()> click) {
    if (!control)
        return;
    control->setFocusPolicy(Qt::TabFocus);
    control->installEventFilter(new ClickKeys(control, std::move(click)));
}
