// What a screen reader meets in a list of tab-separated rows: a list of its rows, each row
// focused only while the list has the focus and showing only while the list shows and the row
// is within its view. Qt 6.4 tells a list's current row as focused whether the list has the
// focus or not, and as showing when its page is hidden: the Yearly list behind the Daily page
// told its first row as the focus on the screen.
#include "TabListBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

#include <map>

namespace {

// One row of the list, for as long as the row is there.
class Row final : public QAccessibleInterface {
public:
    Row(TabListBox* list, const QModelIndex& index) : list_(list), index_(index) {}

    // Whether it still stands for that row of the list.
    bool isRow(int row) const { return isValid() && index_.row() == row; }

    // QAccessibleInterface
    bool isValid() const override { return list_ && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return QString();
        const QString spoken = index_.data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? index_.data(Qt::DisplayRole).toString() : spoken;
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect r = list_->visualRect(index_);
        return r.isNull() ? QRect() : QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        const bool inView = list_->visualRect(index_).intersects(list_->viewport()->rect());
        s.invisible = !list_->isVisible() || !inView;
        s.selectable = s.focusable = (index_.flags() & Qt::ItemIsSelectable) != 0;
        const QItemSelectionModel* selection = list_->selectionModel();
        s.selected = selection && selection->isSelected(index_);
        s.focused = selection && selection->currentIndex() == index_ && list_->hasFocus() &&
                    list_->isVisible();
        s.disabled = !list_->isEnabled();
        return s;
    }

private:
    QPointer<TabListBox> list_;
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
