#pragma once
// A list box as a screen reader should meet it: its current row is told as taking the focus
// only while the list has the focus, and again as the list takes the focus. Qt tells a list's
// new current row whether the list has the focus or not, so a list that the program refills
// while the keys move another (the cities of the country moved to) was heard in its stead; and
// a list that took the focus was heard by its name and size alone, no row named.
#include <QListWidget>

namespace runtime {

class ListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The current row as the object with the focus, while the list has the focus.
    void tellCurrentRow();
};

} // namespace runtime
