#include "ListBox.h"

#include <QAccessible>
#include <QMetaObject>

namespace runtime {

void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QListView's own would tell the row whether the list has the focus or not.
    QAbstractItemView::currentChanged(current, previous);
    if (current.isValid())
        tellCurrentRow();
}

void ListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // After the list itself is told as taking the focus, which follows this event.
    QMetaObject::invokeMethod(this, &ListBox::tellCurrentRow, Qt::QueuedConnection);
}

void ListBox::tellCurrentRow() {
    if (!QAccessible::isActive() || !hasFocus() || !currentIndex().isValid())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    if (QAccessibleInterface* row = list ? list->focusChild() : nullptr) {
        QAccessibleEvent event(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace runtime
