// What a screen reader meets in a list of tab-separated rows: a list of its rows, each row
// focused only while the list has the focus and showing only while the list shows and the row
// is within its view. Qt 6.4 tells a list's current row as focused whether the list has the
// focus or not, and as showing when its page is hidden: the Yearly list behind the Daily page
// told its first row as the focus on the screen.
#include "TabListBox.h"

#include "runtime/AccessiblePart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPersistentModelIndex>

#include <map>

namespace {

// One row of the list, for as long as the row is there.
class Row final : public runtime::AccessiblePart {
public:
    Row(TabListBox* list, const QModelIndex& index) : AccessiblePart(list), index_(index) {}

    // Whether it still stands for that row of the list.
    bool isRow(int row) const { return isValid() && index_.row() == row; }

    // QAccessibleInterface
    bool isValid() const override { return AccessiblePart::isValid() && index_.isValid(); }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return QString();
        const QString spoken = index_.data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? index_.data(Qt::DisplayRole).toString() : spoken;
    }

    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect r = list()->visualRect(index_);
        return r.isNull() ? QRect() : QRect(list()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        const bool inView = list()->visualRect(index_).intersects(list()->viewport()->rect());
        s.invisible = !list()->isVisible() || !inView;
        s.selectable = s.focusable = (index_.flags() & Qt::ItemIsSelectable) != 0;
        const QItemSelectionModel* selection = list()->selectionModel();
        s.selected = selection && selection->isSelected(index_);
        s.focused = selection && selection->currentIndex() == index_ && list()->hasFocus() &&
                    list()->isVisible();
        s.disabled = !list()->isEnabled();
        return s;
    }

private:
    TabListBox* list() const { return static_cast<TabListBox*>(control()); }

    QPersistentModelIndex index_;
};

// The list: its rows, one child each, made as a screen reader asks for them.
class RowList final : public QAccessibleWidget {
public:
    explicit RowList(TabListBox* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~RowList() override {
        for (const auto& [row, id] : rows_)
            QAccessible::deleteAccessibleInterface(id);
    }

    // QAccessibleInterface
    int childCount() const override { return list()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= list()->count())
            return nullptr;
        if (const auto found = rows_.find(index); found != rows_.end()) {
            auto* row = static_cast<Row*>(QAccessible::accessibleInterface(found->second));
            if (row && row->isRow(index))
                return row;
            // A row refilled or moved since: its object is told as gone.
            QAccessible::deleteAccessibleInterface(found->second);
            rows_.erase(found);
        }
        const QModelIndex modelIndex =
            list()->model()->index(index, list()->modelColumn(), list()->rootIndex());
        if (!modelIndex.isValid())
            return nullptr;
        auto* made = new Row(list(), modelIndex);
        rows_[index] = QAccessible::registerAccessibleInterface(made);
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (const auto& [row, made] : rows_)
            if (made == id && static_cast<const Row*>(child)->isRow(row))
                return row;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const int current = list()->currentRow();
        return list()->hasFocus() && current >= 0 ? child(current) : nullptr;
    }

private:
    TabListBox* list() const { return static_cast<TabListBox*>(widget()); }

    mutable std::map<int, QAccessible::Id> rows_;
};

QAccessibleInterface* describeRows(const QString& className, QObject* object) {
    if (!object || className != QLatin1String("TabListBox"))
        return nullptr;
    return new RowList(static_cast<TabListBox*>(object));
}

} // namespace

void TabListBox::DescribeToScreenReaders() {
    static const bool installed = [] {
        QAccessible::installFactory(describeRows);
        return true;
    }();
    (void)installed;
}
