/*
 * Places a part under its control for a screen reader, through the control's window and interface.
 */
#include "AccessiblePart.h"

#include <QAccessible>
#include <QWindow>

namespace runtime {

QWindow* AccessiblePart::window() const {
    return control_ ? control_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessiblePart::parent() const {
    return control_ ? QAccessible::queryAccessibleInterface(control_.data()) : nullptr;
}

} // namespace runtime
