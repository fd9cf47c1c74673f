#pragma once
// A part of a control that is no widget of its own (a list's row, a calendar's day) as a
// screen reader meets it: a leaf under the control, with no relations and no text to set; the
// part says its name, place, role and state itself. Valid while the control lives.
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>

namespace runtime {

class AccessiblePart : public QAccessibleInterface {
public:
    explicit AccessiblePart(QWidget* control) : control_(control) {}

    bool isValid() const override { return !control_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // The control the part belongs to; nullptr once it is gone.
    QWidget* control() const { return control_.data(); }

private:
    QPointer<QWidget> control_;
};

} // namespace runtime
