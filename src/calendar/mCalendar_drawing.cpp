// Painting one month calendar into its picture: frame, title, weekday row, the boxes of today,
// the Islamic dates and the selected day, the day numbers and the grid, and the focus.
#include "mCalendar.h"

#include "core/datefmt.h"
#include "core/settings.h"
#include "runtime/Colors.h"
#include "runtime/Contrast.h"
#include "runtime/Convert.h"
#include "runtime/PictureBox.h"

namespace {

// Bevel colours: a raised bevel draws its top and left rings in kLight and its bottom and right
// rings in kShadow, and a sunken bevel swaps them.
constexpr std::int32_t kShadow = RGB(92, 92, 92);
constexpr std::int32_t kLight = RGB(255, 255, 255);

// Rounds a twip position to a whole number with RoundHalfEven, so the coordinates handed to the
// picture are integers.
std::int32_t R(double v) {
    return static_cast<std::int32_t>(RoundHalfEven(v));
}

// A one-pixel straight line across or down, its last point left out.
void gridLine(PictureBox* pic, double x1, double y1, double x2, double y2, std::int32_t color) {
    // The fill colour is set to the line's colour for the one-pixel box and restored afterwards,
    // so the caller's fill setting survives.
    const std::int32_t fill = pic->FillColor;
    pic->FillColor = color;
    // Only a line going right or down is drawn; any other pair draws nothing. Example with u = 15:
    // 0..300 across becomes a box from 0 to 285, and std::max keeps a one-pixel line from ending
    // before it starts.
    if (y1 == y2 && x2 > x1)
        pic->LineBox(x1, y1, std::max(x1, x2 - TwipsPerPixel), y1, color);
    else if (x1 == x2 && y2 > y1)
        pic->LineBox(x1, y1, x1, std::max(y1, y2 - TwipsPerPixel), color);
    pic->FillColor = fill;
}

using Box = CalendarBox;

Box cellBox(const CalendarRecord& rec, const CalendarGrid& g, std::int32_t d) {
    return CalendarCellBox(rec, g, d);
}

void fillBox(PictureBox* pic, const Box& b, std::int32_t color, std::int16_t bevel,
             std::int32_t bevelWidth, bool outline, std::int32_t outlineColor) {
    Draw3DRect(pic, b.x1, b.y1, b.x2, b.y2, color, bevel, bevelWidth, outline, outlineColor);
}

// The colours a calendar is drawn in, each made to stand out from the day cells' colour so
// that a dark palette shows every mark as plainly as the light one (MarkInk): the lines (black
// where black stands out), the boxes of the Islamic dates and of the selected day, today's
// outline and the focus frame (the far end of the grey scale from what they are drawn on).
struct Inks {
    std::int32_t line;
    std::int32_t selected;
    std::int32_t todayOutline;
    std::int32_t focus;
    QColor cell;
    std::int32_t mark(std::int32_t color) const {
        return RGBOf(MarkInk(TranslateColor(color), cell));
    }
};

// The focus ink is taken from the selected ink after MarkInk has adjusted it, so the dotted frame
// contrasts with the box it sits in. Today's outline contrasts with today's fill rather than with
// the cells.
Inks inksOf(const CalendarRecord& rec) {
    Inks k{};
    k.cell = TranslateColor(rec.DaysBackColor);
    k.line = RGBOf(MarkInk(QColor(0, 0, 0), k.cell));
    k.selected = k.mark(rec.SelectedBackColor);
    k.todayOutline = RGBOf(FarInk(TranslateColor(rec.TodayBackColor)));
    k.focus = RGBOf(FarInk(TranslateColor(k.selected)));
    return k;
}

} // namespace

// Row k + 1 because row 0 is the weekday row. Example: m = 30, Top = 0, TitleHeight = 450,
// CellWidth = 400, RowHeight = 300, column 2, week 1 gives base 480 and the box (860, 1095)–(1230,
// 1365). That is two pixels in from the left edge, one pixel in from the top and the bottom, and
// one pixel short of the grid line at m + 3·400 + u.
CalendarBox CalendarCellBox(const CalendarRecord& rec, const CalendarGrid& g, std::int32_t d) {
    const std::int32_t u = TwipsPerPixel;
    const std::int32_t m = rec.DaysBevelWidth;
    const std::int32_t base = rec.Top + m + rec.TitleHeight;
    const std::int32_t col = GridColumn(g, d);
    const std::int32_t k = GridWeek(g, d);
    return {R(m + col * g.CellWidth + 2 * u), base + g.RowHeight * (k + 1) + u,
            R((col + 1) * g.CellWidth + m), base + g.RowHeight * (k + 2) - u};
}

void DrawCalendar(std::int16_t iCal, PictureBox* pic) {
    if (!pic || (iCal != vbCalGreg && iCal != vbCalHijri))
        return;
    const CalendarRecord& rec = Calendars[static_cast<std::size_t>(iCal)];
    // A fresh picture in the window's colour; the panels below cover all of it.
    pic->SetBackColor(vbButtonFace);
    // The frame lines end at w − u and h − u because gridLine leaves out the last pixel.
    const std::int32_t u = TwipsPerPixel;
    const double w = pic->ScaleWidth();
    const double h = pic->ScaleHeight();
    const std::int32_t line = inksOf(rec).line;
    gridLine(pic, 0, 0, w, 0, line);
    gridLine(pic, 0, h - u, w, h - u, line);
    gridLine(pic, w - u, 0, w - u, h, line);
    gridLine(pic, 0, 0, 0, h, line);
    // The title panel is inset one pixel on every side. Its outline is drawn only when
    // TitleOutlined is set.
    Draw3DRect(pic, u, rec.Top + u, R(w - 2 * u), rec.Top + rec.TitleHeight - u, rec.TitleBackColor,
               rec.TitleBevel, rec.TitleBevelWidth, rec.TitleOutlined, line);
    // The day panel runs from the title's bottom to two pixels above the picture's bottom and is
    // always outlined. Its bevel width also serves as the day grid's margin.
    Draw3DRect(pic, u, rec.Top + rec.TitleHeight, R(w - 2 * u), R(h - 2 * u), rec.DaysBackColor,
               rec.DaysBevel, rec.DaysBevelWidth, true, line);
    DrawCalendarDays(iCal, pic);
}

void DrawCalendarDays(std::int16_t iCal, PictureBox* pic) {
    if (!pic || (iCal != vbCalGreg && iCal != vbCalHijri))
        return;
    const CalendarRecord& rec = Calendars[static_cast<std::size_t>(iCal)];
    // The guard puts back the caller's calendar on every return below. The grid, today's month and
    // year, and the day numbers are all read in iCal's own calendar.
    const runtime::CalendarGuard keep;
    SetCalendar(iCal);
    CalendarGrid g;
    if (!ComputeCalendarGrid(iCal, *pic, g))
        return;
    const std::int32_t u = TwipsPerPixel;
    const std::int32_t m = rec.DaysBevelWidth;
    const std::int32_t bw = rec.TitleBevelWidth;
    const std::int32_t top = rec.Top;
    const std::int32_t th = rec.TitleHeight;
    const std::int32_t rh = g.RowHeight;
    const double cw = g.CellWidth;
    const Inks ink = inksOf(rec);

    // Repaints the day area in the cell colour without a bevel, so the boxes and numbers of the
    // previously shown month go away.
    Draw3DRect(pic, m + 2 * u, m + th + 2 * u, R(g.Width - m - 3 * u), R(g.Height - m - 3 * u),
               rec.DaysBackColor, 0, 0, false, ink.line);
    Draw3DRect(pic, bw + 3 * u, top + bw + 3 * u, R(g.Width - bw - 3 * u), top + th - bw - 2 * u,
               rec.TitleBackColor, 0, 0, false, ink.line);

    // The title names the month shown: for the Hijri calendar the month of the day both
    // calendars show.
    SetCalendar(vbCalGreg);
    // The title is built under the Gregorian calendar, because the Gregorian record's year, month
    // and day only form a date there. If DateSerial fails, the title stays empty.
    QString title;
    if (iCal == vbCalHijri) {
        const CalendarRecord& greg = Calendars[vbCalGreg];
        if (const auto day = DateSerial(greg.Year, greg.Month, greg.Day))
            title = FormatHijriMonthText(*day, 1);
    } else {
        title = GetMonthName(vbCalGreg, static_cast<std::int16_t>(rec.Month), 1) + u' ' +
                QString::number(rec.Year);
    }
    // The text box starts nine pixels in and stops short of the scroll bar's width, so the centred
    // title never runs under the scroll bar.
    PrintAligned(pic, bw + 9 * u, top + bw + 3 * u, R(g.Width - rec.ScrollWidth - bw - 3 * u),
                 top + th - bw - u, title, QStringLiteral("center"), 0.5f, true);
    SetCalendar(iCal);

    for (std::int32_t i = 0; i < 7; ++i) {
        // Rotates the weekday names so the row starts at FirstDayOfWeek. Example: with 7
        // (Saturday), i = 0 gives 7 and i = 1 gives 1 (Sunday). The index is therefore always
        // 1..7.
        const auto day = static_cast<std::size_t>((rec.FirstDayOfWeek + i - 1) % 7 + 1);
        PrintAligned(pic, R(m + i * cw + 2 * u), top + m + th + 2 * u, R((i + 1) * cw + m + u),
                     top + rh + th + u, gDayNameInitial[day], QStringLiteral("center"), 0.5f,
                     false);
    }

    // Today's box appears only when today falls in the shown month of this calendar. Setting
    // TodayBackColor equal to TitleBackColor hides it.
    const Date today = NowDate();
    if (rec.TodayBackColor != rec.TitleBackColor && Month(today) == rec.Month &&
        Year(today) == rec.Year)
        fillBox(pic, cellBox(rec, g, Day(today)), rec.TodayBackColor, 0, 0, true, ink.todayOutline);
    // Each event drawn this way comes after today's box, and the selected day's box is drawn last,
    // so a later box covers an earlier one on the same day.
    for (const CalendarEvent& e : rec.Events) {
        if (e.Month == rec.Month && e.Year == rec.Year)
            fillBox(pic, cellBox(rec, g, e.Day), ink.mark(e.Color), 0, 0, false, ink.line);
    }
    fillBox(pic, cellBox(rec, g, rec.Day), ink.selected, rec.SelectedBevel, rec.SelectedBevelWidth,
            false, ink.line);

    for (std::int32_t d = 1; d <= g.Days; ++d) {
        // Adding 1 to the week skips the weekday row. The leading space in the text and bold type
        // for the selected day follow from the calls below.
        const std::int32_t r = GridWeek(g, d) + 1;
        const std::int32_t c = GridColumn(g, d);
        PrintAligned(pic, R(m + c * cw), top + m + rh * r + th + 2 * u, R((c + 1) * cw + m),
                     top + m + rh * (r + 1) + th, u' ' + QString::number(d),
                     QStringLiteral("center"), 0.5f, d == rec.Day);
    }

    // Six vertical lines separate the seven columns, each one pixel right of the column boundary.
    // They run from below the weekday row down to the bottom margin.
    for (std::int32_t i = 1; i <= 6; ++i) {
        const double x = m + i * cw + u;
        gridLine(pic, x, top + m + rh + th, x, g.Height - m - u, ink.line);
    }
    // Rows − 1 horizontal lines: the first one sits under the weekday row, and there is none below
    // the last week.
    for (std::int32_t r = 1; r <= g.Rows - 1; ++r) {
        const double y = top + m + r * rh + th;
        gridLine(pic, m + u, y, g.Width - m - u, y, ink.line);
    }

    // The keyboard focus: a dotted frame inside the selected day's box.
    if (pic->hasFocus()) {
        const Box b = cellBox(rec, g, rec.Day);
        // The focus frame is inset by the selected bevel's width plus one pixel, so it sits inside
        // the bevel rings.
        const std::int32_t in = rec.SelectedBevelWidth + u;
        pic->FocusBox(b.x1 + in, b.y1 + in, b.x2 - in, b.y2 - in, ink.focus);
    }
}

void Draw3DRect(PictureBox* pic, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t backColor, std::int16_t bevel, std::int32_t bevelWidth, bool outline,
                std::int32_t outlineColor) {
    if (!pic)
        return;
    pic->FillColor = backColor;
    pic->FillStyle = vbFSSolid;
    pic->DrawWidth = 1;
    // With an outline, the filled box shrinks by bevelWidth so the bevel rings drawn below lie
    // outside the outline. Without one, the whole box is filled in backColor.
    if (outline)
        pic->LineBox(x1 + bevelWidth, y1 + bevelWidth, x2 - bevelWidth, y2 - bevelWidth,
                     outlineColor);
    else
        pic->LineBox(x1, y1, x2, y2, backColor);
    // Any other bevel value, such as the 0 that fillBox callers pass, gives a flat box.
    if (bevel != kBevelRaised && bevel != kBevelSunken)
        return;
    const std::int32_t u = TwipsPerPixel;
    // rings + 1 one-pixel rings are drawn. Example: bevelWidth 45 and u 15 give rings = 2, which
    // is three rings or 45 twips. Width 15 gives one ring, and width 0 gives −1, which draws none.
    const std::int32_t rings = R(static_cast<double>(bevelWidth - u) / u);
    const std::int32_t lower = bevel == kBevelRaised ? kShadow : kLight;
    const std::int32_t upper = bevel == kBevelRaised ? kLight : kShadow;
    for (std::int32_t j = 0; j <= rings; ++j) {
        const std::int32_t o = j * u;
        // The horizontal lines are extended by u so that, with gridLine dropping the last pixel,
        // they reach column x2 − o. The right side drawn after the top line takes the top-right
        // corner in the lower colour.
        gridLine(pic, x1 + o, y2 - o, x2 - o + u, y2 - o, lower);
        gridLine(pic, x1 + o, y1 + o, x2 - o + u, y1 + o, upper);
        gridLine(pic, x2 - o, y1 + o, x2 - o, y2 - o, lower);
        gridLine(pic, x1 + o, y1 + o, x1 + o, y2 - o, upper);
    }
}

void PrintAligned(PictureBox* pic, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                  std::int32_t y2, const QString& text, const QString& align, float factor,
                  bool emphasised) {
    if (!pic)
        return;
    // Alignment is matched case-insensitively. An unknown alignment leaves CurrentX and CurrentY
    // untouched, so the text prints wherever the picture's position already is.
    const QString how = align.toLower();
    if (how == QLatin1String("left") || how == QLatin1String("right") ||
        how == QLatin1String("center")) {
        const double width = pic->TextWidth(text);
        if (how == QLatin1String("left"))
            pic->CurrentX = x1;
        else if (how == QLatin1String("right"))
            pic->CurrentX = x2 - width;
        else
            pic->CurrentX = x1 + (x2 - x1) / 2.0 - width / 2.0;
        // The free height is split by factor. Example: y1 = 100, a box 300 high, text 200 high and
        // factor 0.5 give CurrentY = 150, centred.
        pic->CurrentY = y1 + (y2 - y1) * double(factor) - pic->TextHeight(text) * double(factor);
    }
    // Emphasis is the font's bold attribute, the highlight colour with it.
    const QFont saved = pic->font();
    if (emphasised) {
        pic->ForeColor = gColorHandsHighlight;
        QFont bold = saved;
        bold.setBold(true);
        pic->setFont(bold);
    } else {
        pic->ForeColor = gColorHands;
    }
    pic->Print(text, false);
    pic->setFont(saved);
}
