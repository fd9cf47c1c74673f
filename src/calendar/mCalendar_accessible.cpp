// What a screen reader meets in a calendar picture: a table of the shown month's days, the
// selected day's cell focused while the calendar has the focus. Moving the day with the keys
// moves the focus from cell to cell, which a screen reader speaks as it speaks the days of any
// other calendar; a name that changes on the focused object it leaves unsaid. The table tells
// no rows and columns: a screen reader (Orca) then reads a whole week at each move to another
// week, and which of its seven days is the selected one goes unsaid.
#include "mCalendar.h"

#include "runtime/AccessiblePart.h"
#include "runtime/PictureBox.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <map>

namespace {

// The property that marks a calendar picture with its calendar.
constexpr char kCalendarIndex[] = "tallixCalendarIndex";

CalendarRecord& record(std::int16_t iCal) {
    return Calendars[static_cast<std::size_t>(iCal)];
}

// The shown month's grid of calendar iCal; false while it has none.
bool gridOf(std::int16_t iCal, const PictureBox& pic, CalendarGrid& g) {
    const runtime::CalendarGuard keep;
    SetCalendar(iCal);
    return ComputeCalendarGrid(iCal, pic, g);
}

// One day of the month a calendar showed when the cell was made. A cell stands for its date
// alone: the next month's day 5 is another cell, so a screen reader hears each move.
class DayCell final : public runtime::AccessiblePart {
public:
    DayCell(PictureBox* pic, std::int16_t iCal, std::int32_t year, std::int32_t month,
            std::int32_t day)
        : AccessiblePart(pic), iCal_(iCal), year_(year), month_(month), day_(day) {}

    bool shown() const {
        const CalendarRecord& rec = record(iCal_);
        return pic() && rec.Year == year_ && rec.Month == month_;
    }
    bool selected() const { return shown() && record(iCal_).Day == day_; }
    std::int32_t day() const { return day_; }

    // QAccessibleInterface
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QString();
        const runtime::CalendarGuard keep;
        SetCalendar(iCal_);
        const auto date = DateSerial(year_, month_, day_);
        return date ? CalendarDayName(iCal_, *date) : QString();
    }

    QRect rect() const override {
        CalendarGrid g;
        if (!shown() || !gridOf(iCal_, *pic(), g))
            return QRect();
        const CalendarBox b = CalendarCellBox(record(iCal_), g, day_);
        const QPoint topLeft = pic()->toPixels(b.x1, b.y1).toPoint();
        const QPoint bottomRight = pic()->toPixels(b.x2, b.y2).toPoint();
        return QRect(pic()->mapToGlobal(topLeft), pic()->mapToGlobal(bottomRight));
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!shown() || !pic()->isVisible()) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.selected = selected();
        s.focused = s.selected && pic()->hasFocus();
        return s;
    }

private:
    PictureBox* pic() const { return static_cast<PictureBox*>(control()); }

    std::int16_t iCal_;
    std::int32_t year_;
    std::int32_t month_;
    std::int32_t day_;
};

// The calendar picture: its own controls (the month scroll bar, the moon), then a cell for
// each day of the shown month.
class CalendarTable final : public QAccessibleWidget {
public:
    CalendarTable(PictureBox* pic, std::int16_t iCal)
        : QAccessibleWidget(pic, QAccessible::Table), iCal_(iCal) {}
    ~CalendarTable() override { forgetCells(); }

    // The cell of day d of the shown month (1..days), made once for its date.
    DayCell* cell(std::int32_t d) const {
        CalendarGrid g;
        if (!gridOf(iCal_, *picture(), g) || d < 1 || d > g.Days)
            return nullptr;
        const CalendarRecord& rec = record(iCal_);
        if (rec.Year != year_ || rec.Month != month_) {
            forgetCells(); // a screen reader drops the cells of the month left
            year_ = rec.Year;
            month_ = rec.Month;
        }
        if (const auto found = cells_.find(d); found != cells_.end())
            return static_cast<DayCell*>(QAccessible::accessibleInterface(found->second));
        auto* made = new DayCell(picture(), iCal_, rec.Year, rec.Month, d);
        cells_[d] = QAccessible::registerAccessibleInterface(made);
        return made;
    }
    int selectedDayIndex() const {
        CalendarGrid g;
        const std::int32_t d = record(iCal_).Day;
        return gridOf(iCal_, *picture(), g) && d >= 1 && d <= g.Days
                   ? QAccessibleWidget::childCount() + d - 1
                   : -1;
    }

    // QAccessibleInterface
    int childCount() const override { return QAccessibleWidget::childCount() + days(); }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        return index < own ? QAccessibleWidget::child(index) : cell(index - own + 1);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* day = dynamic_cast<const DayCell*>(child);
        if (!day)
            return QAccessibleWidget::indexOfChild(child);
        const auto found = cells_.find(day->day());
        return found != cells_.end() &&
                       QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) ==
                           found->second &&
                       day->shown()
                   ? QAccessibleWidget::childCount() + day->day() - 1
                   : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (QAccessibleInterface* own = QAccessibleWidget::childAt(x, y))
            return own;
        for (std::int32_t d = 1; d <= days(); ++d)
            if (DayCell* c = cell(d); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!picture()->hasFocus())
            return nullptr;
        const int index = selectedDayIndex();
        return index >= 0 ? child(index) : nullptr;
    }

private:
    PictureBox* picture() const { return static_cast<PictureBox*>(widget()); }
    std::int32_t days() const {
        CalendarGrid g;
        return gridOf(iCal_, *picture(), g) ? g.Days : 0;
    }
    void forgetCells() const {
        for (const auto& [day, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    std::int16_t iCal_;
    mutable std::int32_t year_ = 0; // the month the cells were made for
    mutable std::int32_t month_ = 0;
    mutable std::map<std::int32_t, QAccessible::Id> cells_;
};

QAccessibleInterface* describeCalendars(const QString& className, QObject* object) {
    if (!object || className != QLatin1String("PictureBox"))
        return nullptr;
    const QVariant index = object->property(kCalendarIndex);
    if (!index.isValid())
        return nullptr;
    return new CalendarTable(static_cast<PictureBox*>(object),
                             static_cast<std::int16_t>(index.toInt()));
}

} // namespace

void DescribeCalendarToScreenReaders(std::int16_t iCal, PictureBox* pic) {
    static const bool installed = [] {
        QAccessible::installFactory(describeCalendars);
        return true;
    }();
    (void)installed;
    if (pic && (iCal == vbCalGreg || iCal == vbCalHijri))
        pic->setProperty(kCalendarIndex, static_cast<int>(iCal));
}

void TellCalendarDayFocused(std::int16_t iCal, PictureBox* pic) {
    if (!pic || !pic->hasFocus() || !QAccessible::isActive() ||
        pic->property(kCalendarIndex).toInt() != iCal)
        return;
    auto* table = dynamic_cast<CalendarTable*>(QAccessible::queryAccessibleInterface(pic));
    const int index = table ? table->selectedDayIndex() : -1;
    if (index < 0)
        return;
    QAccessibleEvent focus(pic, QAccessible::Focus);
    focus.setChild(index);
    QAccessible::updateAccessibility(&focus);
}
