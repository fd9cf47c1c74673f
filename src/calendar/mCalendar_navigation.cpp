// The month grid's geometry, moving the selected day, and what the pointer finds on a calendar.
#include "mCalendar.h"

#include "core/datefmt.h"
#include "core/settings.h"
#include "mainwindow/frmTallix.h"
#include "runtime/App.h"
#include "runtime/Convert.h"

#include <QGroupBox>
#include <QStringList>
#include <cmath>

namespace {

CalendarRecord& record(std::int16_t iCal) {
    return Calendars[static_cast<std::size_t>(iCal)];
}

bool isCalendar(std::int16_t iCal) {
    return iCal == vbCalGreg || iCal == vbCalHijri;
}

// Rounds toward negative infinity, unlike integer '/': floorDiv(−1, 7) is −1 where −1 / 7 is 0.
// This puts days before day 1 in week −1.
std::int32_t floorDiv(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::floor(static_cast<double>(a) / b));
}

// The names of the Islamic dates on a day of calendar iCal, each once, in table order.
QStringList dayEvents(std::int16_t iCal, std::int32_t year, std::int32_t month, std::int32_t day) {
    // Empty names are skipped, and a name found in two table rows is listed once.
    QStringList names;
    for (const CalendarEvent& e : record(iCal).Events)
        if (e.Day == day && e.Month == month && e.Year == year && !e.Name.isEmpty() &&
            !names.contains(e.Name))
            names << e.Name;
    return names;
}

} // namespace

QString CalendarDayName(std::int16_t iCal, const Date& dt) {
    if (!isCalendar(iCal) || !dt.isValid())
        return QString();
    // The long date is formatted before the switch below. Year, Month and Day must then be read in
    // iCal's calendar to match the event records, which are kept in that calendar.
    QString name = FormatLongDateLocalized(iCal, dt);
    const runtime::CalendarGuard keep;
    SetCalendar(iCal);
    const QStringList events = dayEvents(iCal, Year(dt), Month(dt), Day(dt));
    if (!events.isEmpty())
        name += QStringLiteral(": ") + events.join(QStringLiteral("; "));
    return name;
}

bool ComputeCalendarGrid(std::int16_t iCal, const PictureBox& pic, CalendarGrid& g) {
    if (!isCalendar(iCal))
        return false;
    const CalendarRecord& rec = record(iCal);
    const auto first = DateSerial(rec.Year, rec.Month, 1);
    g.Days = DaysInMonth(rec.Year, rec.Month);
    if (!first || g.Days < 1)
        return false;
    const std::int32_t u = TwipsPerPixel;
    const std::int32_t m = rec.DaysBevelWidth;
    g.Width = pic.ScaleWidth();
    g.Height = pic.ScaleHeight();
    // Weekday of day 1 with Sunday = 1. FirstCol is its distance from FirstDayOfWeek, counted
    // 1-based. Example: Monday-first (2) with day 1 on a Sunday (1) gives 7 − 1 + 1 = 7, the last
    // column.
    const std::int32_t d1 = Weekday(*first, vbSunday);
    g.FirstCol =
        d1 >= rec.FirstDayOfWeek ? d1 - rec.FirstDayOfWeek + 1 : 7 - (rec.FirstDayOfWeek - d1) + 1;
    // Weeks are floor((FirstCol + Days − 2) / 7) + 1, and one more row is added for the weekdays.
    // Example: FirstCol 7 with 31 days gives 5 + 2 = 7 rows, and FirstCol 1 with 28 days gives 5.
    g.Rows = floorDiv(g.FirstCol + g.Days - 2, 7) + 2;
    // Width less both margins and three pixels, divided into seven columns. The row height takes
    // the height left after two pixels, both margins, Top and the title, then rounds it.
    g.CellWidth = (g.Width - 2.0 * m - 3.0 * u) / 7.0;
    g.RowHeight = static_cast<std::int32_t>(
        RoundHalfEven((g.Height - 2.0 * u - 2.0 * m - rec.Top - rec.TitleHeight) / g.Rows));
    return true;
}

std::int32_t GridColumn(const CalendarGrid& g, std::int32_t d) {
    // The double modulo keeps a negative position in 0..6. Example: FirstCol 1 and d = 0 give
    // column 6 of week −1.
    return ((g.FirstCol - 2 + d) % 7 + 7) % 7;
}

std::int32_t GridWeek(const CalendarGrid& g, std::int32_t d) {
    return floorDiv(g.FirstCol - 2 + d, 7);
}

std::int32_t GridDayAt(std::int16_t iCal, const CalendarGrid& g, double X, double Y,
                       std::int32_t top) {
    const CalendarRecord& rec = record(iCal);
    if (g.CellWidth <= 0 || g.RowHeight <= 0)
        return 0;
    // Column c and week k come from the position inside the margins, with 1 taken off k for the
    // weekday row. p is the 1-based cell number. Example: FirstCol 3 with column 1 of week 0 gives
    // p = 2 and day 0 (the previous month), while column 2 gives day 1.
    const double c = std::floor((X - rec.DaysBevelWidth - TwipsPerPixel) / g.CellWidth);
    const double k = std::floor((Y - top - rec.TitleHeight - rec.DaysBevelWidth) / g.RowHeight) - 1;
    const double p = RoundHalfEven(c + 7 * k + 1);
    return static_cast<std::int32_t>(p) - g.FirstCol + 1;
}

void ShowCalendarDate(std::int16_t iCal, std::int32_t years, std::int32_t months,
                      std::int32_t days) {
    frmTallix* w = MainWindow();
    std::optional<Date> dt;
    {
        const runtime::CalendarGuard keep;
        if (iCal == vbCalGreg) {
            SetCalendar(vbCalGreg);
            AddToCalendarDate(vbCalGreg, years, months, days);
        } else if (iCal == vbCalHijri) {
            SetCalendar(vbCalHijri);
            AddToCalendarDate(vbCalHijri, years, months, days);
            // The moved Hijri day becomes the Gregorian record's day by reading the same Date
            // under the Gregorian calendar.
            if (const auto hijri = CalendarRecordDate(vbCalHijri)) {
                SetCalendar(vbCalGreg);
                record(vbCalGreg).Year = Year(*hijri);
                record(vbCalGreg).Month = Month(*hijri);
                record(vbCalGreg).Day = Day(*hijri);
            }
        }
        SetCalendar(vbCalGreg);
        // The Gregorian record is the one both records are rebuilt from. If it names no date,
        // neither record is resynchronised, the calendars still redraw, and the moon, placement
        // and caption are skipped.
        dt = CalendarRecordDate(vbCalGreg);
        // Both records name the day before either is set up, so the Gregorian calendar's
        // Islamic dates come from the Hijri years its month really lies in.
        if (dt)
            SetCalendarDate(*dt);
        for (const std::int16_t cal : {vbCalGreg, vbCalHijri}) {
            PictureBox* pic = w ? w->picCalendar[static_cast<std::size_t>(cal)] : nullptr;
            InitCalendar(cal, pic);
            DrawCalendar(cal, pic);
        }
        if (w && dt)
            w->RefreshMoonPhase(*dt);
        // A screen reader hears the day the keys or the pointer chose, with its Islamic dates
        // (the pointer's tooltip tells them only under the pointer): the focus moves to the
        // day's cell; the calendar is named by it for the moment the focus comes to it.
        for (const std::int16_t cal : {vbCalGreg, vbCalHijri}) {
            PictureBox* pic = w ? w->picCalendar[static_cast<std::size_t>(cal)] : nullptr;
            if (pic && dt) {
                // The picture's name is set to the day's name, so a screen reader reaching the
                // calendar hears the day.
                pic->setAccessibleName(CalendarDayName(cal, *dt));
                TellCalendarDayFocused(cal, pic);
            }
        }
    }
    // Only a gDisplayHijraa of 0 or 1 places the calendars. With 1 the Hijri calendar goes left at
    // 135 twips and the Gregorian at 3220; with 0 it is the other way round. The vertical position
    // is kept either way.
    if (!w || !dt || (gDisplayHijraa != 0 && gDisplayHijraa != 1))
        return;
    const int left = Screen.PixelsX(135);
    const int right = Screen.PixelsX(3220);
    const std::int16_t first = gDisplayHijraa == 1 ? vbCalHijri : vbCalGreg;
    const std::int16_t second = first == vbCalHijri ? vbCalGreg : vbCalHijri;
    if (PictureBox* pic = w->picCalendar[static_cast<std::size_t>(first)])
        pic->move(left, pic->y());
    if (PictureBox* pic = w->picCalendar[static_cast<std::size_t>(second)])
        pic->move(right, pic->y());
    // The caption names the left calendar's long date first.
    if (w->fraMonthly)
        w->fraMonthly->setTitle(FormatLongDateLocalized(first, *dt) + QStringLiteral(" / ") +
                                FormatLongDateLocalized(second, *dt));
}

void CalendarMouseMove(std::int16_t iCal, PictureBox* pic, double X, double Y) {
    if (!pic || !isCalendar(iCal))
        return;
    const runtime::CalendarGuard keep;
    SetCalendar(iCal);
    CalendarGrid g;
    if (!ComputeCalendarGrid(iCal, *pic, g))
        return;
    const CalendarRecord& rec = record(iCal);
    const std::int32_t m = rec.DaysBevelWidth;
    // Outside the week rows, the cursor resets and the tooltip stays. A position past the side
    // margins changes neither.
    if (!(rec.TitleHeight + g.RowHeight - TwipsPerPixel < Y && Y < g.Height - m - TwipsPerPixel)) {
        pic->unsetCursor(); // title, weekday row and bottom margin; the tip stays
        return;
    }
    if (!(m + 1 < X && X < g.Width - m - 1))
        return;
    const std::int32_t d = GridDayAt(iCal, g, X, Y, 0);
    // A neighbour month's cell clears both the hand cursor and the tip.
    if (d < 1 || d > g.Days) {
        pic->unsetCursor();
        pic->setToolTip(QString());
        return;
    }
    pic->setCursor(HandCursor());
    QString tip;
    // Only the first matching event's name becomes the tip. A day with none gets an empty tip,
    // which clears the tip.
    for (const CalendarEvent& e : rec.Events) {
        if (e.Month == rec.Month && e.Year == rec.Year && e.Day == d) {
            tip = e.Name;
            break;
        }
    }
    pic->setToolTip(tip);
}

void CalendarMouseDown(std::int16_t iCal, PictureBox* pic, double X, double Y) {
    if (!pic || !isCalendar(iCal))
        return;
    const runtime::CalendarGuard keep;
    SetCalendar(iCal);
    CalendarGrid g;
    if (!ComputeCalendarGrid(iCal, *pic, g))
        return;
    CalendarRecord& rec = record(iCal);
    const std::int32_t d0 = rec.Day;
    const std::int32_t m = rec.DaysBevelWidth;
    const std::int32_t u = TwipsPerPixel;
    if (!(rec.Top + rec.TitleHeight + g.RowHeight - u < Y && Y < g.Height - m - u && m + u < X &&
          X < g.Width - m - u))
        return;
    const std::int32_t d = GridDayAt(iCal, g, X, Y, rec.Top);
    // Clicks on neighbour-month cells or on the day already selected do nothing, so no redraw
    // happens.
    if (d < 1 || d > g.Days || d == d0)
        return;
    rec.Day = d;
    if (iCal == vbCalHijri) {
        // The picked Hijri day is read under the Hijri calendar, then both records are set to it
        // under the Gregorian calendar before the zero-step redraw.
        if (const auto picked = CalendarRecordDate(vbCalHijri)) {
            SetCalendar(vbCalGreg);
            SetCalendarDate(*picked);
        }
    }
    ShowCalendarDate(iCal, 0, 0, 0);
}
