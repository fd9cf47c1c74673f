/*
 * Keyboard reach for toolbars. Each toolbar gets one ToolBarKeys helper, found again by its object
 * name, that filters the toolbar's events and its buttons'. Each update gives only the Tab stop
 * (the last focused usable button, else the first usable one) Tab focus and sets every other
 * button to no focus. The arrow keys move the focus round the usable buttons, Home and End go to
 * the first and last, and Enter clicks. Every button is given the proxy style that draws a focus
 * frame. The public functions make the helper on first use and refresh it.
 */
#include "ToolBarKeys.h"

#include "FocusFrame.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>

namespace {

// The application's style, with a clear focus frame over a tool button that has the focus (many
// styles draw a faint one, or none).
class ToolButtonFocusStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ToolButton && widget && (option->state & State_HasFocus))
            DrawControlFocusFrame(painter, widget);
    }

    static QStyle* instance() {
        static QPointer<QStyle> style;
        if (!style) {
            // The proxy wraps a new instance of the application style, made from its name, and is
            // made once for all toolbars; parented to the application, it is made again only if it
            // is deleted.
            style = new ToolButtonFocusStyle(QStyleFactory::create(QApplication::style()->name()));
            style->setParent(qApp);
        }
        return style;
    }
};

// Keeps the toolbar's one Tab stop and moves the focus along its buttons.
class ToolBarKeys : public QObject {
public:
    explicit ToolBarKeys(QToolBar* toolbar) : QObject(toolbar), toolbar_(toolbar) {
        setObjectName(QStringLiteral("ToolBarKeys"));
        toolbar->installEventFilter(this);
    }

    // Looking the helper up among direct children means repeated calls reuse one filter rather
    // than add another helper each time.
    static ToolBarKeys* of(QToolBar* toolbar) {
        auto* keys = toolbar->findChild<ToolBarKeys*>(QStringLiteral("ToolBarKeys"),
                                                      Qt::FindDirectChildrenOnly);
        return keys ? keys : new ToolBarKeys(toolbar);
    }

    // Buttons left to right, with a null entry for each separator.
    QList<QAction*> actions() const { return toolbar_->actions(); }

    // A button can take the focus only if it is no separator, is visible and enabled, and the
    // toolbar has a widget for it.
    bool usable(QAction* a) const {
        return a && !a->isSeparator() && a->isVisible() && a->isEnabled() &&
               toolbar_->widgetForAction(a);
    }

    QAction* tabStop() const {
        if (usable(current_))
            return current_;
        for (QAction* a : actions())
            if (usable(a))
                return a;
        return nullptr;
    }

    // One Tab stop: the button last used; every button gets the keys.
    void update() {
        QAction* stop = tabStop();
        for (QAction* a : actions()) {
            QWidget* button = a->isSeparator() ? nullptr : toolbar_->widgetForAction(a);
            if (!button)
                continue;
            button->setFocusPolicy(a == stop ? Qt::TabFocus : Qt::NoFocus);
            button->installEventFilter(this);
            // The style is set only when it differs, so the many updates do not restyle each
            // button again.
            if (button->style() != ToolButtonFocusStyle::instance())
                button->setStyle(ToolButtonFocusStyle::instance());
        }
    }

    void focus(QAction* a) {
        if (!usable(a))
            return;
        current_ = a;
        update();
        toolbar_->widgetForAction(a)->setFocus(Qt::TabFocusReason);
    }

    // The usable button `step` places away along the toolbar, round from the other end.
    QAction* along(QAction* from, int step) const {
        QList<QAction*> buttons;
        for (QAction* a : actions())
            if (usable(a))
                buttons << a;
        if (buttons.isEmpty())
            return nullptr;
        const qsizetype at = buttons.indexOf(from);
        if (at < 0)
            return buttons.first();
        // Example: four usable buttons, the first current, step -1: (0 - 1 + 4) % 4 = 3, the last.
        // A from that is not among them (nullptr for Home) gives the first.
        return buttons[(at + step + buttons.size()) % buttons.size()];
    }

    // The usable button nearest to the action within its group, the earlier one first.
    QAction* nearestInGroup(QAction* action) const {
        const QList<QAction*> all = actions();
        const qsizetype at = all.indexOf(action);
        if (at < 0)
            return nullptr;
        // Searches outward one place at a time, the earlier side before the later at each
        // distance. A side closes at an edge or a separator, so the search never crosses into
        // another group. Example: A, separator, B, C (disabled), D with C asked: distance 1
        // reaches B first and returns it.
        bool before = true, after = true;
        for (qsizetype d = 1; before || after; ++d) {
            for (const qsizetype i : {at - d, at + d}) {
                bool& open = i < at ? before : after;
                if (!open)
                    continue;
                if (i < 0 || i >= all.size() || all[i]->isSeparator()) {
                    open = false;
                    continue;
                }
                if (usable(all[i]))
                    return all[i];
            }
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == toolbar_) {
            const auto type = event->type();
            // Changed and removed actions can change which buttons are usable, so the Tab stop is
            // worked out again at once.
            if (type == QEvent::ActionChanged || type == QEvent::ActionRemoved)
                update();
            else if (type == QEvent::ActionAdded) // the button comes after this event
                QTimer::singleShot(0, this, [this] { update(); });
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || button->parentWidget() != toolbar_)
            return false;
        QAction* action = actionOf(button);
        if (event->type() == QEvent::FocusIn) {
            // A button that gets the focus by any means, such as a click, becomes the Tab stop.
            if (action && action != current_) {
                current_ = action;
                update();
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool rightToLeft = toolbar_->layoutDirection() == Qt::RightToLeft;
        switch (key->key()) {
        case Qt::Key_Left:
            // In a right-to-left layout Left moves forward in action order. Up and Down ignore the
            // direction.
            focus(along(action, rightToLeft ? 1 : -1));
            return true;
        case Qt::Key_Right:
            focus(along(action, rightToLeft ? -1 : 1));
            return true;
        case Qt::Key_Up:
            focus(along(action, -1));
            return true;
        case Qt::Key_Down:
            focus(along(action, 1));
            return true;
        case Qt::Key_Home:
            focus(along(nullptr, 0));
            return true;
        case Qt::Key_End:
            // The first usable button, then one step back, which wraps round to the last.
            focus(along(along(nullptr, 0), -1));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Any modifier but the keypad's lets the key go on unhandled. An auto-repeated press
            // is taken but does not click, so holding Enter clicks once.
            if (key->modifiers() & ~Qt::KeypadModifier)
                return false;
            if (!key->isAutoRepeat())
                button->click();
            return true;
        default:
            return false;
        }
    }

private:
    QAction* actionOf(QWidget* button) const {
        for (QAction* a : actions())
            if (!a->isSeparator() && toolbar_->widgetForAction(a) == button)
                return a;
        return nullptr;
    }

    QToolBar* toolbar_;
    QPointer<QAction> current_;
};

} // namespace

void KeepToolBarInReach(QToolBar* toolbar) {
    if (toolbar)
        ToolBarKeys::of(toolbar)->update();
}

void FocusToolBarButton(QToolBar* toolbar, QAction* action) {
    if (!toolbar)
        return;
    ToolBarKeys* keys = ToolBarKeys::of(toolbar);
    // An unusable action falls back to its group's nearest button, then to the toolbar's Tab stop.
    QAction* target = keys->usable(action) ? action : keys->nearestInGroup(action);
    if (target)
        keys->focus(target);
    else
        FocusToolBar(toolbar);
}

bool FocusToolBar(QToolBar* toolbar) {
    if (!toolbar)
        return false;
    ToolBarKeys* keys = ToolBarKeys::of(toolbar);
    QAction* stop = keys->tabStop();
    // focus does nothing when there is no usable button; the result tells whether one took the
    // focus.
    keys->focus(stop);
    return stop != nullptr;
}
