#include "EntrySelection.h"

#include <QAccessible>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace runtime {

namespace {

// The list the keyboard is entering, from its focus-in event until Qt tells it as the focus.
QPointer<QComboBox> entering;
QAccessible::UpdateHandler previousHandler = nullptr;
bool holding = false;

void holdEvents(QAccessibleEvent* event);

void release() {
    if (!holding)
        return;
    holding = false;
    entering = nullptr;
    QAccessible::installUpdateHandler(previousHandler);
    previousHandler = nullptr;
}

// Hands an event on as it would have gone without this handler.
void pass(QAccessibleEvent* event) {
    if (previousHandler) {
        previousHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holdEvents);
}

void holdEvents(QAccessibleEvent* event) {
    QComboBox* combo = entering.data();
    QObject* source = event->object();
    if (combo && source && source == combo->lineEdit() &&
        (event->type() == QAccessible::TextSelectionChanged ||
         event->type() == QAccessible::TextCaretMoved))
        return; // the select-all of the entry: the focus tells the value
    // Qt has applied a table's change to its own description before any handler sees it; told
    // again, it would be applied twice.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    pass(event);
    if (!combo || (event->type() == QAccessible::Focus && source == combo))
        release();
}

void hold(QComboBox* combo) {
    entering = combo;
    if (holding)
        return;
    holding = true;
    previousHandler = QAccessible::installUpdateHandler(holdEvents);
    // Should Qt tell no focus (the list lost it at once), the next turn of the loop ends it.
    QTimer::singleShot(0, combo, [] { release(); });
}

class EntryWatch final : public QObject {
public:
    explicit EntryWatch(QComboBox* combo) : QObject(combo) {
        setObjectName(QStringLiteral("tallixEntryWatch"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !QAccessible::isActive())
            return false;
        auto* combo = qobject_cast<QComboBox*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The reasons for which a text box selects all its text as it takes the focus.
        if (combo && combo->isEditable() && combo->lineEdit() &&
            (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
             reason == Qt::ShortcutFocusReason))
            hold(combo);
        return false;
    }
};

} // namespace

void QuietSelectionOnEntry(QComboBox* combo) {
    if (!combo)
        return;
    for (const QObject* child : combo->children())
        if (dynamic_cast<const EntryWatch*>(child))
            return;
    combo->installEventFilter(new EntryWatch(combo));
}

} // namespace runtime
