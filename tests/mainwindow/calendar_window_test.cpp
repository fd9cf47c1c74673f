// The main window's two month calendars: keys, scroll bars, clicks and pointer, the two moving
// together, their placement and caption, the moon of the selected day, and how they look.
#include "calendar/mCalendar.h"
#include "core/moon.h"
#include "core/settings.h"
#include "fakes/dark_palette.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_registry.h"
#include "mainwindow/TabListBox.h"
#include "mainwindow/frmTallix.h"
#include "runtime/App.h"
#include "runtime/Clock.h"
#include "runtime/Colors.h"
#include "runtime/Contrast.h"
#include "runtime/ResStrings.h"
#include "runtime/StepArrows.h"

#include <QApplication>
#include <QCalendar>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QCalendar kHijri(QCalendar::System::IslamicCivil);

struct Ymd {
    int y, m, d;
    bool operator==(const Ymd&) const = default;
    friend void PrintTo(const Ymd& v, std::ostream* os) { *os << v.y << '-' << v.m << '-' << v.d; }
};

Ymd recordDay(int cal) {
    const CalendarRecord& r = Calendars[static_cast<std::size_t>(cal)];
    return {r.Year, r.Month, r.Day};
}
Ymd hijriOf(const QDate& d) {
    const QCalendar::YearMonthDay p = kHijri.partsFromDate(d);
    return {p.year, p.month, p.day};
}
Ymd gregOf(const QDate& d) {
    return {d.year(), d.month(), d.day()};
}
QDate fromHijri(int y, int m, int d) {
    return kHijri.dateFromParts(y, m, d);
}

class CalendarWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadSettings());
        SetCalendar(vbCalGreg);
        gDisplayHijraa = 0;
        gLatitude = 21.4225;
        // 21 Ramadan 1445 (tabular), a Sunday, in the afternoon.
        runtime::SetClock(QDateTime(QDate(2024, 3, 31), QTime(15, 0)));
        for (std::size_t k = 0; k < gIslamicEventNames.size(); ++k)
            gIslamicEventNames[k] = LoadResString(181 + static_cast<int>(k));
        window = std::make_unique<frmTallix>();
        window->TranslateDateNames();
        show(QDate(2024, 3, 31));
    }
    void TearDown() override {
        window.reset();
        runtime::SetClock(nullptr);
        SetCalendar(vbCalGreg);
    }

    void show(const QDate& day) {
        SetCalendarDate(Date(day));
        ShowCalendarDate(gDisplayHijraa, 0, 0, 0);
    }
    PictureBox& pic(int i) { return *window->picCalendar[static_cast<std::size_t>(i)]; }
    void key(int i, int qtKey) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&pic(i), &press);
    }
    // A point of day d's cell in calendar i, in pixels of its picture: (fx, fy) of a cell's
    // width and height and (px, py) pixels from the top left of the cell's grid square.
    QPointF cellPoint(int i, int d, double fx, double fy, int px, int py) {
        CalendarGrid g;
        {
            const runtime::CalendarGuard keep;
            SetCalendar(static_cast<std::int16_t>(i));
            EXPECT_TRUE(ComputeCalendarGrid(static_cast<std::int16_t>(i), pic(i), g));
        }
        const CalendarRecord& r = Calendars[static_cast<std::size_t>(i)];
        const double x = (GridColumn(g, d) + fx) * g.CellWidth + px * TwipsPerPixel;
        const double y =
            r.TitleHeight + (GridWeek(g, d) + 1 + fy) * g.RowHeight + py * TwipsPerPixel;
        return pic(i).toPixels(x, y);
    }
    // The centre of day d's cell in calendar i.
    QPoint cellCentre(int i, int d) { return cellPoint(i, d, 0.5, 0.5, 1, 0).toPoint(); }
    // A point just inside the top-left corner of day d's box, clear of its number.
    QPoint cellCorner(int i, int d) { return cellPoint(i, d, 0, 0, 5, 4).toPoint(); }
    // Day d's cell in calendar i, between its grid lines.
    QRect cellArea(int i, int d) {
        return QRectF(cellPoint(i, d, 0, 0, 2, 1), cellPoint(i, d, 1, 1, 0, -1)).toAlignedRect();
    }
    void mouse(int i, QEvent::Type type, const QPoint& at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), pic(i).mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&pic(i), &e);
    }
    // The colour drawn at a point given in the picture's pixels (the kept image may hold more
    // device pixels per pixel).
    QRgb colourAt(int i, const QPoint& p) {
        const QImage& img = pic(i).image();
        return img.pixel((QPointF(p) * img.devicePixelRatio()).toPoint()) & 0xFFFFFF;
    }
    static QRgb rgb(std::int32_t colour) { return TranslateColor(colour).rgb() & 0xFFFFFF; }
    // The window up and active on its monthly page; gives the folder for screenshots.
    QString showMonthly() {
        window->Load();
        window->tabMain->setCurrentIndex(1);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        return dir;
    }
    // Both records name the same day: the Gregorian one's.
    void expectTogether() {
        const Ymd g = recordDay(0);
        const QDate day(g.y, g.m, g.d);
        ASSERT_TRUE(day.isValid());
        EXPECT_EQ(recordDay(1), hijriOf(day)) << g.y << '-' << g.m << '-' << g.d;
    }

    FakeRegistry registry;
    FakeLocale locale;
    std::unique_ptr<frmTallix> window;
};

TEST_F(CalendarWindow, ScreenshotShowsBothMonthsWithTheirIslamicDates) {
    window->Load();
    window->tabMain->setCurrentIndex(1);
    window->show();
    QApplication::processEvents();
    // The day's refresh has put both calendars on today, 21 Ramadan.
    EXPECT_EQ(recordDay(0), (Ymd{2024, 3, 31}));
    EXPECT_EQ(recordDay(1), (Ymd{1445, 9, 21}));
    EXPECT_EQ(window->lstMonthlyPrayerTimes->count(), 1);
    const QImage shot = window->grab().toImage();
    const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/calendars.png")));

    // Both pictures lie whole inside the window and do not overlap.
    const QRect g = QRect(pic(0).mapTo(window.get(), QPoint(0, 0)), pic(0).size());
    const QRect h = QRect(pic(1).mapTo(window.get(), QPoint(0, 0)), pic(1).size());
    EXPECT_TRUE(window->rect().contains(g));
    EXPECT_TRUE(window->rect().contains(h));
    EXPECT_FALSE(g.intersects(h));
    // Ramadan 20 (an event, not selected) shows the event colour in both calendars.
    for (int i : {0, 1}) {
        const int d = i == 0 ? 30 : 20;
        EXPECT_EQ(colourAt(i, cellCorner(i, d)), rgb(gColorSecondsHighlight)) << "calendar " << i;
    }
    EXPECT_TRUE(window->imgMoonPhase[0]->isVisible());
    EXPECT_TRUE(window->imgMoonPhase[1]->isVisible());
}

TEST_F(CalendarWindow, AFocusedCalendarDrawsTheFocusOnItsSelectedDay) {
    const QString dir = showMonthly();
    ASSERT_TRUE(window->isActiveWindow());
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        window->tabMain->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(pic(i).hasFocus());
        const QImage unfocused = pic(i).grab().toImage();
        pic(i).setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(pic(i).hasFocus());
        const QImage focused = pic(i).grab().toImage();
        EXPECT_TRUE(unfocused.save(dir + QStringLiteral("/calendar_%1_unfocused.png").arg(i)));
        EXPECT_TRUE(focused.save(dir + QStringLiteral("/calendar_%1_focused.png").arg(i)));
        EXPECT_NE(focused, unfocused) << "the focus does not show";
        // Only inside the selected day's box.
        const CalendarRecord& rec = Calendars[static_cast<std::size_t>(i)];
        const QPoint centre = cellCentre(i, rec.Day);
        const QPoint corner = cellCorner(i, rec.Day);
        const QPoint half(std::abs(centre.x() - corner.x()) + 4,
                          std::abs(centre.y() - corner.y()) + 6);
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
                    ASSERT_TRUE(std::abs(x - centre.x()) <= half.x() &&
                                std::abs(y - centre.y()) <= half.y())
                        << x << "," << y << " outside the selected day at " << centre.x() << ","
                        << centre.y();
                }
        // Gone with the focus.
        window->tabMain->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(pic(i).grab().toImage(), unfocused);
    }
}

// Palettes a desktop may bring: Qt's own light one, then dark ones (days that leave no room for
// a darker mark, or hardly any).
struct Look {
    const char* name;
    QPalette palette;
};

std::vector<Look> looks() {
    return {
        {"light", QApplication::palette()},
        {"dark", DarkPalette()},
        {"black", DarkPalette(QColor(0, 0, 0), QColor(16, 16, 16), QColor(20, 20, 20),
                              QColor(255, 255, 255), QColor(0, 0, 110))},
        {"grey", DarkPalette(QColor(118, 118, 118), QColor(112, 112, 112), QColor(100, 100, 100),
                             QColor(0, 0, 0), QColor(90, 110, 140))},
    };
}

// How far apart two drawn colours look: their difference in lightness (CIE L*).
double apart(QRgb a, QRgb b) {
    return std::abs(Lightness(QColor(a)) - Lightness(QColor(b)));
}

// The most any pixel within part r changes in lightness between two pictures of the same
// thing; -1 when none changes.
double mostChanged(const QImage& a, const QImage& b, const QRect& r) {
    double most = -1;
    if (a.size() != b.size())
        return most;
    const QRect part = r & a.rect();
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                most = std::max(most, apart(a.pixel(x, y), b.pixel(x, y)));
    return most;
}

// The widest lightness step any mark can take from a ground: to black or to white.
double room(QRgb ground) {
    const double l = Lightness(QColor(ground));
    return std::max(l, 100.0 - l);
}

// Every mark the calendars draw (the Islamic dates, the selected day, today's outline, the
// focus frame) stands out from the day it marks in a dark palette as much as in the light one:
// an Islamic date's box and the selected day's box at least as far in lightness from an
// ordinary day as the light palette's Islamic date; today's outline and the focus frame as far
// as the light palette's, or as far as the grey scale allows on that ground.
TEST_F(CalendarWindow, EveryMarkStandsOutOfItsDayInALightAndADarkPalette) {
    // Today the 6th, the 10th selected, the 30th (20 Ramadan) an Islamic date, the 4th (in
    // Shaban) an ordinary day.
    const QDateTime now(QDate(2024, 3, 6), QTime(15, 0));
    runtime::SetClock(now);
    const QString dir = showMonthly();
    ASSERT_TRUE(window->isActiveWindow());
    const DesktopPalette kept(QApplication::palette()); // given back at the end
    double lightEvent = 0, lightToday = 0, lightFocus = 0;
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name);
        QApplication::setPalette(look.palette);
        window->tabMain->setFocus();
        QApplication::processEvents();
        runtime::SetClock(now.addMonths(1));
        show(QDate(2024, 3, 10));
        const QImage noToday = pic(0).grab().toImage();
        runtime::SetClock(now);
        show(QDate(2024, 3, 10));
        QApplication::processEvents();
        const QImage unfocused = pic(0).grab().toImage();
        pic(0).setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(pic(0).hasFocus());
        const QImage focused = pic(0).grab().toImage();
        EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/calendars_%1.png").arg(look.name)));

        const auto at = [&](int d) { return unfocused.pixel(cellCorner(0, d)) & 0xFFFFFF; };
        const QRgb ordinary = at(4);
        const QRgb selected = at(10);
        const double event = apart(at(30), ordinary);
        const double selection = apart(selected, ordinary);
        const double today = mostChanged(noToday, unfocused, cellArea(0, 6));
        const double focus = mostChanged(unfocused, focused, cellArea(0, 10));
        if (std::string(look.name) == "light") {
            // The light look as it always was: the Islamic dates in the mid tone on the days'
            // colour, today's outline black.
            EXPECT_EQ(at(30), rgb(gColorSecondsHighlight));
            EXPECT_EQ(selected, rgb(gColorFaceHighlight));
            lightEvent = event;
            lightToday = today;
            lightFocus = focus;
            ASSERT_GT(lightEvent, 10);
        }
        EXPECT_GE(event, lightEvent - 1e-6);
        EXPECT_GE(selection, lightEvent - 1e-6);
        EXPECT_GE(today, std::min(lightToday, room(ordinary)) - 1e-6);
        EXPECT_GE(focus, std::min(lightFocus, room(selected)) - 1e-6);
    }
}

// In a dark palette what the calendars draw stands out from what it is drawn on by the contrast
// ratio asked of graphics, measured on the drawn pictures: the boxes of an Islamic date and of
// the selected day and the grid's lines from an ordinary day, the new moon from the title. The
// light palette draws them as it always did.
TEST_F(CalendarWindow, InADarkPaletteMarksLinesAndTheMoonStandOutThreeToOne) {
    const QDateTime now(QDate(2024, 3, 6), QTime(15, 0));
    runtime::SetClock(now);
    const QString dir = showMonthly();
    const DesktopPalette kept(QApplication::palette()); // given back at the end
    Image* moon = window->imgMoonPhase[0];
    // The moon as the window shows it, over the title.
    const auto moonShot = [&] {
        QApplication::processEvents();
        return window->grab(QRect(moon->mapTo(window.get(), QPoint(0, 0)), moon->size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QImage lightMoon;
    const std::vector<Look> all = looks();
    for (const Look& look : all) {
        SCOPED_TRACE(look.name);
        QApplication::setPalette(look.palette);
        const bool dark = IsDarkPalette(look.palette);
        QApplication::processEvents();
        // The 10th selected, the 30th (20 Ramadan) an Islamic date, the 4th and 5th ordinary.
        show(QDate(2024, 3, 10));
        QApplication::processEvents();
        const QImage shot = pic(0).grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb ordinary = shot.pixel(cellCorner(0, 4)) & 0xFFFFFF;
        const QRgb event = shot.pixel(cellCorner(0, 30)) & 0xFFFFFF;
        const QRgb selected = shot.pixel(cellCorner(0, 10)) & 0xFFFFFF;
        // Across the line between the 4th and the 5th, clear of their numbers.
        const QPoint from = cellCorner(0, 4);
        const QRect across(from.x(), from.y(), cellCorner(0, 5).x() - from.x(), 1);
        const double line = StrongestContrast(shot, across, ordinary);
        // The day before a new moon: the dark disc alone.
        show(QDate(2024, 1, 11));
        ASSERT_TRUE(moon->isVisible());
        const QImage moonNow = moonShot();
        const QRgb title = TranslateColor(gColorFaceHighlight).rgb();
        ASSERT_EQ(moonNow.pixel(0, 0), title);
        if (std::string(look.name) == "light") {
            EXPECT_EQ(event, rgb(gColorSecondsHighlight));
            EXPECT_EQ(selected, rgb(gColorFaceHighlight));
            lightMoon = moonNow;
        }
        if (!dark)
            continue;
        EXPECT_TRUE(window->grab().save(
            dir +
            QStringLiteral("/calendars-dark-moon-%1.png").arg(QString::fromLatin1(look.name))));
        const auto ratio = [](QRgb a, QRgb b) { return ContrastRatio(QColor(a), QColor(b)); };
        EXPECT_GE(ratio(event, ordinary), kGraphicRatio);
        EXPECT_GE(ratio(selected, ordinary), kGraphicRatio);
        EXPECT_GE(line, kGraphicRatio);
        // A rim round the disc: more pixels than a quarter of its circumference.
        EXPECT_GE(PixelsStandingOut(moonNow, moonNow.rect(), title, kGraphicRatio), 12);
    }
    // Back in the light palette the moon is drawn as before the dark ones.
    ASSERT_FALSE(lightMoon.isNull());
    QApplication::setPalette(all.front().palette);
    show(QDate(2024, 3, 10));
    show(QDate(2024, 1, 11));
    EXPECT_EQ(moonShot(), lightMoon);
}

// The month scroll bars show both their arrows under the desktop's style, also under one that
// draws scroll bars bare (Debian's adwaita-qt6, the GNOME look, light and dark): an arrow that
// stands out from its button at each end.
TEST_F(CalendarWindow, MonthScrollBarsShowTheirArrowsUnderEveryStyle) {
    const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    for (const char* name : {"Fusion", "Adwaita", "Adwaita-Dark"}) {
        SCOPED_TRACE(name);
        QStyle* style = QStyleFactory::create(QString::fromLatin1(name));
        ASSERT_NE(style, nullptr) << "no style " << name
                                  << ": install the Debian package adwaita-qt6";
        QApplication::setStyle(style); // with its own palette
        window.reset();
        window = std::make_unique<frmTallix>();
        window->TranslateDateNames();
        window->Load();
        window->tabMain->setCurrentIndex(1);
        window->show();
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/calendars_%1.png").arg(name)));
        for (QScrollBar* bar : window->hsbCalendar) {
            ASSERT_TRUE(bar->isVisible());
            const QImage shot = bar->grab().toImage();
            for (const QRect& arrow : StepArrowRects(bar)) {
                ASSERT_FALSE(arrow.isEmpty());
                EXPECT_TRUE(bar->rect().contains(arrow));
                double lightest = 0, darkest = 100;
                for (int y = arrow.top(); y <= arrow.bottom(); ++y)
                    for (int x = arrow.left(); x <= arrow.right(); ++x) {
                        const double l = Lightness(shot.pixelColor(x, y));
                        lightest = std::max(lightest, l);
                        darkest = std::min(darkest, l);
                    }
                EXPECT_GE(lightest - darkest, MarkStep())
                    << "no arrow in " << arrow.x() << "," << arrow.y() << " " << arrow.width()
                    << "x" << arrow.height();
            }
        }
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
}

TEST_F(CalendarWindow, KeysMoveTheCalendarWithTheFocusAndTheOtherFollows) {
    const struct {
        int cal;
        QDate from; // Gregorian
        int key;
        QDate to;
    } cases[] = {
        {0, QDate(2024, 3, 31), Qt::Key_Left, QDate(2024, 3, 30)},
        {0, QDate(2024, 3, 31), Qt::Key_Right, QDate(2024, 4, 1)},
        {0, QDate(2024, 3, 31), Qt::Key_Up, QDate(2024, 3, 24)},
        {0, QDate(2024, 3, 31), Qt::Key_Down, QDate(2024, 4, 7)},
        {0, QDate(2024, 3, 31), Qt::Key_PageUp, QDate(2024, 2, 29)},
        {0, QDate(2024, 3, 31), Qt::Key_PageDown, QDate(2024, 4, 30)},
        {0, QDate(2024, 2, 29), Qt::Key_Home, QDate(2023, 2, 28)},
        {0, QDate(2024, 2, 29), Qt::Key_End, QDate(2025, 2, 28)},
        {0, QDate(2024, 3, 31), Qt::Key_A, QDate(2024, 3, 31)},
        // 30 Ramadan 1445 -> 29 Shawwal (a 29-day month); the Gregorian calendar follows.
        {1, fromHijri(1445, 9, 30), Qt::Key_PageDown, fromHijri(1445, 10, 29)},
        {1, fromHijri(1445, 9, 30), Qt::Key_PageUp, fromHijri(1445, 8, 29)},
        {1, fromHijri(1445, 9, 30), Qt::Key_Home, fromHijri(1444, 9, 30)},
        {1, fromHijri(1445, 12, 30), Qt::Key_End, fromHijri(1446, 12, 29)},
        {1, fromHijri(1445, 9, 30), Qt::Key_Right, fromHijri(1445, 10, 1)},
        {1, fromHijri(1445, 9, 30), Qt::Key_Up, fromHijri(1445, 9, 23)},
    };
    for (const auto& c : cases) {
        show(c.from);
        key(c.cal, c.key);
        const std::string what = std::to_string(c.cal) + " " + c.from.toString().toStdString() +
                                 " key " + std::to_string(c.key);
        EXPECT_EQ(recordDay(0), gregOf(c.to)) << what;
        EXPECT_EQ(recordDay(1), hijriOf(c.to)) << what;
        EXPECT_EQ(Calendar(), vbCalGreg) << what;
    }
}

TEST_F(CalendarWindow, TheDaysRefreshAndTheMonthlyTabRedrawBothCalendars) {
    window->RefreshPrayerTimes(Date(QDate(2024, 6, 1)));
    EXPECT_EQ(recordDay(0), (Ymd{2024, 6, 1}));
    expectTogether();
    // A tab switch redraws without moving the day.
    pic(0).Cls();
    window->tabMain->setCurrentIndex(1);
    EXPECT_EQ(recordDay(0), (Ymd{2024, 6, 1}));
    EXPECT_EQ(colourAt(0, cellCorner(0, 1)), rgb(gColorFaceHighlight)); // the selected day
}

// Esc goes back to the day the window shows: tomorrow once the evening's Ishaa is over, today
// again after midnight.
TEST_F(CalendarWindow, EscapeReturnsToTheDayTheWindowShows) {
    const struct {
        QDateTime now;
        QDate shown;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 31), QTime(15, 0)), QDate(2024, 3, 31)},
        {QDateTime(QDate(2024, 3, 31), QTime(23, 30)), QDate(2024, 4, 1)},
        {QDateTime(QDate(2024, 4, 1), QTime(2, 0)), QDate(2024, 4, 1)},
    };
    for (const auto& c : cases) {
        runtime::SetClock(c.now);
        window->RefreshPrayers();
        show(QDate(2021, 7, 4));
        key(1, Qt::Key_Escape);
        EXPECT_EQ(recordDay(0), gregOf(c.shown)) << c.now.toString().toStdString();
        expectTogether();
    }
}

TEST_F(CalendarWindow, ScrollBarsStepAMonthAndComeBackToRest) {
    for (int i : {0, 1}) {
        show(QDate(2024, 3, 31));
        QScrollBar& bar = *window->hsbCalendar[static_cast<std::size_t>(i)];
        EXPECT_EQ(bar.minimum(), -1);
        EXPECT_EQ(bar.maximum(), 1);
        bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(bar.value(), 0);
        const QDate forward = i == 0 ? QDate(2024, 4, 30) : fromHijri(1445, 10, 21);
        EXPECT_EQ(recordDay(0), gregOf(forward)) << i;
        expectTogether();
        bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
        bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(bar.value(), 0);
        const QDate back = i == 0 ? QDate(2024, 2, 29) : fromHijri(1445, 8, 21);
        EXPECT_EQ(recordDay(0), gregOf(back)) << i;
        expectTogether();
        // The bar sits in the title bar, right of the title, inside the picture.
        EXPECT_TRUE(pic(i).rect().contains(bar.geometry())) << i;
        EXPECT_LT(bar.geometry().bottom(), 29);
        EXPECT_GT(bar.geometry().left(), pic(i).width() / 2);
    }
}

TEST_F(CalendarWindow, ClickingAHijriDayMovesTheGregorianCalendarIntoItsMonth) {
    show(QDate(2024, 3, 31)); // 21 Ramadan 1445
    mouse(1, QEvent::MouseButtonPress, cellCentre(1, 28));
    EXPECT_EQ(recordDay(1), (Ymd{1445, 9, 28}));
    EXPECT_EQ(recordDay(0), gregOf(fromHijri(1445, 9, 28)));
    EXPECT_EQ(recordDay(0).m, 4);
    // And a Gregorian click moves the Hijri calendar.
    mouse(0, QEvent::MouseButtonPress, cellCentre(0, 10));
    EXPECT_EQ(recordDay(0), (Ymd{2024, 4, 10}));
    expectTogether();
    // The pointer over Ramadan 21 names it.
    show(QDate(2024, 3, 31));
    mouse(1, QEvent::MouseMove, cellCentre(1, 21));
    EXPECT_EQ(pic(1).toolTip(), gIslamicEventNames[11]);
    EXPECT_EQ(pic(1).cursor().shape(), Qt::BitmapCursor);
}

// A Gregorian year's jump lands in a month of a Hijri year two ahead of the one it left: its
// Islamic dates come from the Hijri years that month lies in.
TEST_F(CalendarWindow, AfterAYearsJumpTheGregorianMonthShowsItsOwnIslamicDates) {
    show(QDate(2023, 7, 13)); // 25 Dhul-Hijjah 1444
    key(0, Qt::Key_End);
    ASSERT_EQ(recordDay(0), (Ymd{2024, 7, 13}));
    ASSERT_EQ(recordDay(1).y, 1446);
    const QDate newYear = fromHijri(1446, 1, 1);
    ASSERT_EQ(newYear.month(), 7);
    bool found = false;
    for (const CalendarEvent& e : Calendars[vbCalGreg].Events)
        found =
            found || (QDate(e.Year, e.Month, e.Day) == newYear && e.Name == gIslamicEventNames[0]);
    EXPECT_TRUE(found);
    const QPoint corner = cellCorner(0, newYear.day());
    EXPECT_EQ(colourAt(0, corner), rgb(gColorSecondsHighlight));
}

TEST_F(CalendarWindow, PlacementAndCaptionFollowThePrimaryCalendar) {
    const int tpp = Screen.TwipsPerPixelX();
    show(QDate(2024, 3, 31));
    EXPECT_EQ(pic(0).x(), qRound(135.0 / tpp));
    EXPECT_EQ(pic(1).x(), qRound(3220.0 / tpp));
    EXPECT_TRUE(window->fraMonthly->title().startsWith(QStringLiteral("Sunday, March 31, 2024 / ")))
        << window->fraMonthly->title().toStdString();
    gDisplayHijraa = 1;
    show(QDate(2024, 3, 31));
    EXPECT_EQ(pic(1).x(), qRound(135.0 / tpp));
    EXPECT_EQ(pic(0).x(), qRound(3220.0 / tpp));
    EXPECT_TRUE(window->fraMonthly->title().contains(QStringLiteral("1445 / Sunday, March 31")))
        << window->fraMonthly->title().toStdString();
}

TEST_F(CalendarWindow, MoonPictureFollowsTheSelectedDay) {
    const struct {
        double percent;
        int picture;
    } bands[] = {{0, 0},  {3, 0},  {4, 1},  {7, 1},   {8, 2},   {52, 6},  {53, 7},
                 {63, 7}, {64, 8}, {85, 9}, {96, 10}, {97, 11}, {100, 11}};
    for (const auto& b : bands)
        EXPECT_EQ(frmTallix::MoonPictureIndex(b.percent), b.picture) << b.percent;

    const struct {
        QDate day;
        int picture;
        bool waxing;
    } days[] = {
        // Midnight before the new moon of 11:57 UT: the old moon, 29 days old.
        {QDate(2024, 1, 11), 0, false},
        {QDate(2024, 1, 18), 6, true}, // first quarter the next morning
        // Midnight before the full moon of 17:54 UT: 14 days, still waxing.
        {QDate(2024, 1, 25), 11, true},
        {QDate(2024, 2, 3), 6, false}, // last quarter
    };
    for (const double latitude : {21.4, -33.9, 0.0}) {
        gLatitude = latitude;
        for (const auto& d : days) {
            show(d.day);
            const bool north = latitude >= 0;
            const auto& set =
                d.waxing == north ? window->imgIconMoonPhaseA : window->imgIconMoonPhaseB;
            for (Image* moon : window->imgMoonPhase) {
                EXPECT_EQ(moon->Picture().pixmap().cacheKey(),
                          set[static_cast<std::size_t>(d.picture)].pixmap().cacheKey())
                    << d.day.toString().toStdString() << " at " << latitude;
                EXPECT_FALSE(moon->isHidden());
            }
        }
    }
    // A date the moon cannot be computed for hides both pictures.
    window->RefreshMoonPhase(Date(1e9));
    for (Image* moon : window->imgMoonPhase)
        EXPECT_TRUE(moon->isHidden());
    EXPECT_EQ(Calendar(), vbCalGreg);
}

} // namespace
