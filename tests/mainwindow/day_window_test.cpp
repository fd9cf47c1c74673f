// The main window's day as the user sees it: which day is shown, the panels, the current
// prayer, the Qiblah, the lists, the countdown and the tray tip, and a screenshot.
#include "core/datefmt.h"
#include "core/settings.h"
#include "fakes/dark_palette.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_sound.h"
#include "fakes/fake_tray.h"
#include "mainwindow/TabListBox.h"
#include "mainwindow/cProgressBar.h"
#include "mainwindow/frmTallix.h"
#include "platform/prayerdll.h"
#include "runtime/Clock.h"
#include "runtime/Colors.h"
#include "runtime/Contrast.h"
#include "runtime/Interaction.h"
#include "runtime/VBDate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Fixture for the whole window. Settings are loaded, and the clock is pinned to 2024-03-10
// 10:08:30 before the window is built, so construction already sees that time. The FakeRegistry
// and FakeTray members are declared before the window, so both exist for its whole life.
class DayWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadSettings());
        at(QDate(2024, 3, 10), QTime(10, 8, 30));
        window = std::make_unique<frmTallix>();
    }
    // The window goes first, then the clock is handed back with nullptr.
    void TearDown() override {
        window.reset();
        runtime::SetClock(nullptr);
    }
    // Static, so it can be called before the window exists, as SetUp does.
    static void at(const QDate& d, const QTime& t) { runtime::SetClock(QDateTime(d, t)); }
    // The day's adjusted times as the library gives them.
    PrayerTime dayTimes(const QDate& d, int slot) {
        // Uses the window's own calculation parameters, so the expected times come from the same
        // location and method settings that the refresh reads.
        PrayerTime times[7] = {};
        Location loc{};
        CalcMethod conf{};
        window->GetCalculationParameters(loc, conf);
        // A failed calculation is reported but does not stop the test. The zero-initialised times
        // are then returned.
        EXPECT_TRUE(window->CalculatePrayerTimes(d, loc, conf, times, 0));
        // All seven slots are adjusted in ascending order, as the refresh does. Later slots can
        // depend on earlier ones: Ishaa on Maghrib, Asr on Dhuhr.
        for (std::int16_t s = 0; s <= 6; ++s)
            frmTallix::ApplyPrayerAdjustments(times, s);
        return times[slot];
    }
    // The text of the time label for the given slot, 1 to 6.
    QString caption(int slot) const { return window->lblPrayer[slot]->text(); }

    FakeRegistry registry;
    FakeTray tray;
    std::unique_ptr<frmTallix> window;
};

TEST_F(DayWindow, ShowsTheLibrarysTimesForTheRightDay) {
    // At 10:08:30 the day's Ishaa is still to come, so the calendar day is shown. Each caption
    // must equal the long format of the adjusted library time.
    window->RefreshPrayers();
    EXPECT_EQ(window->dtShownDate.toQDate(), QDate(2024, 3, 10));
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_EQ(caption(slot),
                  frmTallix::FormatPrayerTimeLong(dayTimes(QDate(2024, 3, 10), slot)))
            << slot;

    // Late evening, after the day's Ishaa: tomorrow. After midnight: the calendar day.
    const struct {
        QTime time;
        QDate shown;
    } cases[] = {{QTime(23, 0), QDate(2024, 3, 11)},
                 {QTime(3, 0), QDate(2024, 3, 10)},
                 {QTime(12, 0), QDate(2024, 3, 10)}};
    for (const auto& c : cases) {
        at(QDate(2024, 3, 10), c.time);
        // Each refresh picks the shown day afresh from the clock.
        window->RefreshPrayers();
        EXPECT_EQ(window->dtShownDate.toQDate(), c.shown) << c.time.toString().toStdString();
    }
}

TEST_F(DayWindow, TheShownDayIsTheOneWhoseIshaaIsToCome) {
    // Makkah: Ishaa in the evening. From its second on, the next day; after midnight, the day.
    const int ishaa = frmTallix::DaySeconds({{},
                                             {},
                                             {},
                                             dayTimes(QDate(2024, 3, 10), 3),
                                             {},
                                             {},
                                             dayTimes(QDate(2024, 3, 10), 6)})[6]
                          .value();
    // The exact second of Ishaa on 2024-03-10, built from midnight plus Ishaa's seconds.
    const QDateTime evening(QDate(2024, 3, 10), QTime(0, 0).addSecs(ishaa));
    const struct {
        QDateTime when;
        QDate shown;
    } cases[] = {{evening.addSecs(-1), QDate(2024, 3, 10)},
                 {evening, QDate(2024, 3, 11)},
                 {QDateTime(QDate(2024, 3, 10), QTime(23, 0)), QDate(2024, 3, 11)},
                 {QDateTime(QDate(2024, 3, 11), QTime(0, 0)), QDate(2024, 3, 11)},
                 {QDateTime(QDate(2024, 3, 10), QTime(3, 0)), QDate(2024, 3, 10)}};
    for (const auto& c : cases)
        EXPECT_EQ(window->ShownDayAt(c.when).toQDate(), c.shown)
            << c.when.toString(Qt::ISODate).toStdString();

    // Oslo in June: Ishaa after midnight. Until it comes, the window shows the evening's day.
    gLatitude = 59.9139;
    gLongitude = 10.7522;
    gTimeZone = 32; // +1 h
    gDaylightSavings = 1;
    gDaylightSavingsTime = 1; // one hour all year
    // The place and method are chosen so that Ishaa on 2024-06-20 comes after the following
    // midnight, as the assertion below checks.
    gCalcMethod = 5;
    const QDate day(2024, 6, 20);
    const auto late =
        frmTallix::DaySeconds({{}, {}, {}, dayTimes(day, 3), {}, {}, dayTimes(day, 6)})[6];
    // More than 86400 seconds means Ishaa falls on the next calendar day, counted from the
    // evening's day.
    ASSERT_TRUE(late && *late > 86400) << "Ishaa falls after midnight in Oslo in June";
    const QDateTime night = QDateTime(day, QTime(0, 0)).addSecs(*late);
    // The evening's day stays shown past midnight, until Ishaa's own second, and only then moves
    // to the 21st.
    EXPECT_EQ(window->ShownDayAt(night.addSecs(-1)).toQDate(), day);
    EXPECT_EQ(window->ShownDayAt(QDateTime(day.addDays(1), QTime(0, 0))).toQDate(), day);
    EXPECT_EQ(window->ShownDayAt(night).toQDate(), day.addDays(1));
}

// Three broken library paths are tried in turn. Each must give exactly one message, with no times,
// no Qiblah, no next prayer and no sound. The clock label must keep running. Restoring the library
// path then brings everything back with no further message.
TEST_F(DayWindow, WithoutThePrayerLibraryNothingIsMadeUp) {
    FakeSound sound;
    QStringList told;
    // Message boxes are captured instead of shown. Each prompt is recorded and answered with vbOK.
    runtime::SetMsgBoxAnswerer([&told](const QString& prompt, int, const QString&) {
        told << prompt;
        return vbOK;
    });
    QTemporaryDir dir;
    // A file with the library's name but no library inside, for the "unreadable" case.
    QFile junk(dir.filePath(QStringLiteral("libtallixtime.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    const struct {
        const char* what;
        QString path;
        const char* why;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("none/libtallixtime.so")), "No such file"},
        {"unreadable", junk.fileName(), "libtallixtime.so"},
        // A library without the entry points of this one: another version, or another library.
        {"wrong version",
         QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6"),
         "getPrayer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetPrayerLibraryPath(c.path);
        // The count is reset for each path, so each kind of trouble must be told exactly once.
        told.clear();
        // The previous case left the clock on 2024-03-11, so it is set back to the fixture's
        // morning.
        at(QDate(2024, 3, 10), QTime(10, 8, 30));
        window->RefreshPrayers();
        // The second refresh must not produce a second message for the same trouble.
        window->RefreshPrayers();
        // Events are processed before counting, so any prompt delivered through the event loop is
        // counted too.
        QCoreApplication::processEvents();
        // Told once, naming the library and why.
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QLatin1String("prayer library"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String("libtallixtime.so")) ||
                    told[0].contains(QLatin1String("libQt6Core")))
            << told[0].toStdString();
        // The message must carry the case's reason: the file error, the library name, or the
        // missing entry point.
        EXPECT_TRUE(told[0].contains(QLatin1String(c.why))) << told[0].toStdString();
        for (int slot = 1; slot <= 6; ++slot) {
            EXPECT_EQ(caption(slot), "N/A") << slot;
            EXPECT_FALSE(window->PrayerSeconds[slot]) << slot;
        }
        EXPECT_EQ(window->lblQiblah->text(), "N/A");
        EXPECT_EQ(window->GetNextPrayer(), -1);
        // No alert at any second, midnight included; the clock goes on.
        sound.clear();
        // Ticks at midnight, one second after, noon and one second after. No alert may sound
        // without times.
        for (const QTime t : {QTime(0, 0), QTime(0, 0, 1), QTime(12, 0), QTime(12, 0, 1)}) {
            at(QDate(2024, 3, 11), t);
            window->tmrMain_Timer();
        }
        EXPECT_TRUE(sound.calls().isEmpty());
        // The clock label still follows the pinned time, so the timer keeps running without the
        // library.
        EXPECT_TRUE(window->lblTime->text().contains(QLatin1String("12:00:01")));
        QCoreApplication::processEvents();
        EXPECT_EQ(told.size(), 1) << "the same trouble is told once";
    }
    // To look at: every time and the Qiblah "N/A", no needle.
    window->show();
    QApplication::processEvents();
    // TALLIX_BUILD_DIR is a compile-time string that is joined with the folder name by literal
    // concatenation.
    const QString shots = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(
        window->grab().toImage().save(shots + QStringLiteral("/mainwindow-no-library.png")));
    // The library back: the times and the bearing come back, and nothing more is said.
    platform::SetPrayerLibraryPath(QString());
    told.clear();
    window->RefreshPrayers();
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(window->PrayerSeconds[3]);
    EXPECT_NE(caption(3), "N/A");
    EXPECT_NE(window->lblQiblah->text(), "N/A");
    // Resets the answerer, so later tests do not record into this test's list.
    runtime::SetMsgBoxAnswerer(nullptr);
}

TEST_F(DayWindow, FridayDhuhrCurrentPrayerCaptionAndReminders) {
    // The Dhuhr panel is titled "Dhuhr/Jomaa" for 2024-03-08 and "Dhuhr" for 2024-03-09.
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 8)));
    EXPECT_EQ(window->fraPrayer[3]->title(), "Dhuhr/Jomaa");
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 9)));
    EXPECT_EQ(window->fraPrayer[3]->title(), "Dhuhr");

    // With a before-reminder of 0 for Asr, its reminder second is Asr's own. An after-reminder
    // setting of 2 for Dhuhr lands 600 seconds after it.
    gReminderBefore[4] = 0;
    gReminderAfter[3] = 2;
    at(QDate(2024, 3, 8), QTime(13, 0));
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 8)));
    EXPECT_EQ(window->windowTitle(), "Tallix Time - Current Prayer is Dhuhr"); // also on Fridays
    EXPECT_TRUE(window->fraPrayer[3]->font().bold());
    EXPECT_FALSE(window->fraPrayer[4]->font().bold());
    // The window is not shown here, so isVisible may be false. The isHidden check below is the one
    // that applies.
    ASSERT_TRUE(window->txtPrayerTime->isVisible() || !window->isVisible());
    EXPECT_FALSE(window->txtPrayerTime->isHidden());
    const auto dhuhr = window->PrayerSeconds[3];
    ASSERT_TRUE(dhuhr);
    // The highlight box shows the time as its label does, seconds included.
    EXPECT_EQ(window->txtPrayerTime->text(), QStringLiteral(" ") + caption(3) + "  ");
    EXPECT_TRUE(caption(3).contains(QRegularExpression(QStringLiteral(":\\d\\d:\\d\\d"))));
    EXPECT_EQ(window->ReminderBeforeSeconds, window->PrayerSeconds[4]);
    EXPECT_EQ(window->ReminderAfterSeconds, *dhuhr + 600);
    // During Dhuhr, bar 0 spans Dhuhr to Asr in minutes.
    EXPECT_EQ(window->ProgressBars[0]->Max(),
              frmTallix::MinutesBetween(window->PrayerSeconds[3], window->PrayerSeconds[4]));

    // At 9:00 Dhuhr is next. No prayer is current, so the box is hidden and the Shurooq panel is
    // not bold.
    at(QDate(2024, 3, 8), QTime(9, 0));
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 8)));
    EXPECT_EQ(window->windowTitle(), "Tallix Time - Next Prayer is Dhuhr");
    EXPECT_TRUE(window->txtPrayerTime->isHidden());
    EXPECT_FALSE(window->fraPrayer[2]->font().bold());

    // After Ishaa the period runs to the next date's Fajr, across midnight.
    at(QDate(2024, 3, 8), QTime(23, 30));
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 8)));
    EXPECT_EQ(window->windowTitle(), "Tallix Time - Current Prayer is Ishaa");
    PrayerTime next[7];
    // ComputeDay fills the next date's times. Its Fajr, in that day's seconds, ends the bar range
    // that starts at Ishaa.
    ASSERT_TRUE(window->ComputeDay(QDate(2024, 3, 9), next));
    EXPECT_EQ(window->ProgressBars[1]->Max(),
              frmTallix::MinutesBetween(window->PrayerSeconds[6], frmTallix::DaySeconds(next)[1]));
    // Ishaa to the next Fajr spans most of the night, well over 400 minutes.
    EXPECT_GT(window->ProgressBars[1]->Max(), 400);
}

TEST_F(DayWindow, HighLatitudeTimesAreMarkedOnce) {
    // This place and date need the nearest good day for Ishaa, as the assertion checks before the
    // refresh is tested.
    gLatitude = 69.65;
    gLongitude = 18.96;
    gTimeZone = 33;
    gCalcMethod = 4;
    const QDate midsummer(2024, 6, 21);
    ASSERT_EQ(dayTimes(midsummer, 6).IsExtreme, 1) << "the place must need the nearest good day";
    // Two refreshes in a row: the mark must not be appended again when the title already has it.
    for (int round = 0; round < 2; ++round)
        window->RefreshPrayerTimes(Date(midsummer));
    EXPECT_TRUE(window->fraPrayer[6]->title().endsWith(" *"));
    EXPECT_EQ(window->fraPrayer[6]->title().count('*'), 1);
    EXPECT_FALSE(window->fraPrayer[3]->title().contains('*'));
    // A normal day afterwards loses the mark.
    gLatitude = 21.4225;
    gLongitude = 39.8262;
    window->RefreshPrayerTimes(Date(midsummer));
    EXPECT_FALSE(window->fraPrayer[6]->title().contains('*'));
}

// Tromso (69.65 N, 18.96 E, GMT+1, no daylight saving) through the white nights, the midnight
// sun and the edges of the polar night: the window's six times in the day's order, none of the
// morning ones on the evening before, and the days whose Sun just clears the horizon at noon
// show their own Asr a minute or two after Dhuhr.
TEST_F(DayWindow, FarNorthDaysShowTheirSixTimesInOrder) {
    gLatitude = 69.65;
    gLongitude = 18.96;
    gTimeZone = 32;
    gDaylightSavings = 2;
    const QDate days[] = {QDate(2026, 5, 14), QDate(2026, 5, 16), QDate(2026, 5, 17),
                          QDate(2026, 5, 18), QDate(2026, 7, 25), QDate(2026, 7, 26),
                          QDate(2026, 7, 27), QDate(2026, 7, 30), QDate(2026, 12, 22),
                          QDate(2027, 1, 19), QDate(2027, 11, 23)};
    // Every method and date is checked on the same window. Each refresh must replace all six
    // seconds.
    for (std::int16_t method : {4, 5, 6}) {
        gCalcMethod = method;
        for (const QDate& day : days) {
            SCOPED_TRACE(std::to_string(method) + " " + day.toString(Qt::ISODate).toStdString());
            window->RefreshPrayerTimes(Date(day));
            QString shown;
            for (int slot = 1; slot <= 6; ++slot)
                shown += QLatin1Char(' ') + caption(slot);
            SCOPED_TRACE(shown.toStdString());
            // The local name "at" hides the fixture's at() inside this loop body.
            const auto& at = window->PrayerSeconds;
            for (int slot = 1; slot <= 6; ++slot)
                ASSERT_TRUE(at[slot]) << slot;
            // A negative second would place the time on the evening before the shown day.
            EXPECT_GE(*at[1], 0) << "Fajr on the evening before";
            EXPECT_GE(*at[2], 0) << "Shurooq on the evening before";
            // Ties are allowed: equal neighbouring times pass.
            for (int slot = 1; slot < 6; ++slot)
                EXPECT_LE(*at[slot], *at[slot + 1]) << slot;
        }
        // On these two dates Asr must be the day's own, not marked, and at most 120 seconds after
        // Dhuhr.
        for (const QDate& day : {QDate(2027, 1, 19), QDate(2027, 11, 23)}) {
            window->RefreshPrayerTimes(Date(day));
            EXPECT_FALSE(window->fraPrayer[4]->title().contains('*')) << method;
            EXPECT_LE(*window->PrayerSeconds[4] - *window->PrayerSeconds[3], 120) << method;
        }
    }
}

// UpdateQiblahLabel formats dQiblahBearing according to gCoordinateSystem. With 0, the clockwise
// angle is the negated bearing modulo 360: -90 gives 90.00 and 90 gives 270.00. With 1 it is given
// from north or south towards east or west. A bearing of 200 lies outside the range and gives the
// counter-clockwise text in both modes.
TEST_F(DayWindow, QiblahLabelInBothModesAndTheNeedle) {
    const struct {
        double q;
        const char *clockwise, *quadrant;
    } cases[] = {
        {0, "0.00° Clockwise North", "North 0.00° East"},
        {-90, "90.00° Clockwise North", "North 90.00° East"},
        {90, "270.00° Clockwise North", "South 90.00° West"},
        {-180, "180.00° Clockwise North", "South 0.00° East"},
        {180, "180.00° Clockwise North", "South 0.00° West"},
        {-21.42, "21.42° Clockwise North", "North 21.42° East"},
        // Just west of north: a turn that rounds to the whole circle is north, 0.00.
        {0.004, "0.00° Clockwise North", "North 0.00° West"},
        {0.006, "359.99° Clockwise North", "North 0.01° West"},
        {200, "200.00° Counter-Clockwise North", "200.00° Counter-Clockwise North"},
    };
    for (const auto& c : cases) {
        window->dQiblahBearing = c.q;
        gCoordinateSystem = 0;
        window->UpdateQiblahLabel();
        EXPECT_EQ(window->lblQiblah->text(), QString::fromUtf8(c.clockwise)) << c.q;
        gCoordinateSystem = 1;
        window->UpdateQiblahLabel();
        EXPECT_EQ(window->lblQiblah->text(), QString::fromUtf8(c.quadrant)) << c.q;
    }
    // An unknown mode leaves the previous text in place.
    gCoordinateSystem = 5;
    window->UpdateQiblahLabel();
    EXPECT_EQ(window->lblQiblah->text(), QString::fromUtf8(cases[8].quadrant)); // unchanged

    // London faces south-east: the needle turns clockwise from north by the bearing.
    gCoordinateSystem = 0;
    gLatitude = 51.5074;
    gLongitude = -0.1278;
    gTimeZone = 20;
    // London's refresh sets the bearing and the needle LQ from the library.
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 10)));
    const double q = window->dQiblahBearing;
    EXPECT_NEAR(q, -119, 1.0);
    const LineShape& lq = *window->LQ;
    // Clockwise angle from north, in degrees, of the needle's line ends, with screen y growing
    // downwards. It must equal the negated bearing.
    const double clockwise = std::atan2(lq.X2 - lq.X1, -(lq.Y2 - lq.Y1)) * 180 / M_PI;
    EXPECT_NEAR(clockwise, -q, 1e-6);
    EXPECT_TRUE(window->lblQiblah->text().endsWith(QStringLiteral("Clockwise North")));

    // The longest caption stays on one line, whole, in its box (no tip needed).
    window->dQiblahBearing = 359.99;
    window->UpdateQiblahLabel();
    const QString longest = window->lblQiblah->text();
    EXPECT_TRUE(longest.endsWith(QStringLiteral("Counter-Clockwise North")));
    EXPECT_FALSE(window->lblQiblah->wordWrap());
    EXPECT_LE(window->lblQiblah->fontMetrics().horizontalAdvance(longest),
              window->picQiblahLabel->width() - 10);
    EXPECT_GE(window->lblQiblah->height(), window->lblQiblah->fontMetrics().height());
}

TEST_F(DayWindow, ListRowsForBothCalendarsAndLeapYears) {
    // The header row is kept in a list of its own, one row long.
    const QString header = window->lstTitle[0]->List(0);
    EXPECT_EQ(window->lstTitle[0]->ListCount(), 1);
    EXPECT_EQ(header, "Date\tFajr\tShurooq\tDhuhr\tAsr\tMaghrib\tIshaa");
    EXPECT_EQ(window->lstYearlyPrayerTimes->TabStops(),
              (QList<int>{3, 41, 79, 117, 155, 193, 231}));
    // The columns of a row never run into each other.
    const QString widest = QStringLiteral("Sep 30\t23:59*\t23:59*\t23:59*\t23:59*\t23:59*\t23:59*");
    // A row of the widest texts and a row of single characters must start each column at the same
    // x, so no column pushes the next one along.
    const QList<int> xs = window->lstYearlyPrayerTimes->ColumnPositions(widest);
    for (int i = 1; i < xs.size(); ++i)
        EXPECT_EQ(xs[i], window->lstYearlyPrayerTimes->ColumnPositions(
                             QStringLiteral("1\t1\t1\t1\t1\t1\t1"))[i])
            << "column " << i << " starts at its own stop";

    const struct {
        QDate today;
        int hijri;
        int rows;
    } cases[] = {
        {QDate(2024, 3, 10), 0, 366}, {QDate(2024, 1, 10), 0, 367}, {QDate(2023, 3, 10), 0, 367}};
    for (const auto& c : cases) {
        gDisplayHijraa = std::int16_t(c.hijri);
        at(c.today, QTime(9, 0));
        window->RefreshPrayerTimes(Date(c.today));
        EXPECT_EQ(window->lstYearlyPrayerTimes->ListCount(), c.rows)
            << c.today.toString().toStdString();
        // The monthly list holds one row here, and it must equal the yearly list's first row.
        ASSERT_EQ(window->lstMonthlyPrayerTimes->ListCount(), 1);
        const QString first = window->lstMonthlyPrayerTimes->List(0);
        EXPECT_EQ(window->lstYearlyPrayerTimes->List(0), first);
        EXPECT_EQ(first.count('\t'), 6);
        EXPECT_TRUE(first.startsWith(GetMonthName(0, std::int16_t(c.today.month()), 0) + ' ' +
                                     QString::number(c.today.day())))
            << first.toStdString();
        // The Fajr column uses the short format of the library's adjusted time for today.
        EXPECT_EQ(first.split('\t')[1], frmTallix::FormatPrayerTime(dayTimes(c.today, 1)));
    }
    // Hijri primary: a Hijri year of rows with Hijri dates.
    gDisplayHijraa = 1;
    at(QDate(2024, 3, 10), QTime(9, 0));
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 10)));
    const int rows = window->lstYearlyPrayerTimes->ListCount();
    // A Hijri year has 355 or 356 days, and it gives that many rows.
    EXPECT_TRUE(rows == 355 || rows == 356) << rows;
    EXPECT_TRUE(window->lstMonthlyPrayerTimes->List(0).startsWith(
        FormatHijriMonthText(Date(QDate(2024, 3, 10)), 0)));
    EXPECT_TRUE(
        window->fraToday->title().startsWith(FormatLongDateLocalized(1, Date(QDate(2024, 3, 10)))));

    // Tomorrow shown after Ishaa: the list still counts its year from today.
    gDisplayHijraa = 0;
    // The clock is still on 2024-03-10 while the 11th is shown. The list is counted from the
    // clock's day, which gives 366 rows.
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 11)));
    EXPECT_EQ(window->lstYearlyPrayerTimes->ListCount(), 366);
}

TEST_F(DayWindow, LocationLabel) {
    gCityName = "Makkah";
    gCountry = "Saudi Arabia";
    // An empty or all-blank province is left out, so no extra comma appears.
    for (const char* province : {"", "   "}) {
        gProvince = province;
        window->RefreshPrayerTimes(Date(QDate(2024, 3, 10)));
        EXPECT_EQ(window->lblLocation->text(), "Makkah, Saudi Arabia");
    }
    gProvince = "Makkah Province";
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 10)));
    EXPECT_EQ(window->lblLocation->text(), "Makkah, Makkah Province, Saudi Arabia");
    // The globe's tooltip carries the same text as the label.
    EXPECT_EQ(window->picGlobe->toolTip(), window->lblLocation->text());
}

TEST_F(DayWindow, CountdownBarsAndTrayTipFollowTheClock) {
    window->RefreshPrayers();
    gProgressBarSegment = 1;
    ASSERT_TRUE(window->UpdateCurrentTime());
    const auto dhuhr = window->PrayerSeconds[3];
    ASSERT_TRUE(dhuhr);
    // Seconds from the pinned 10:08:30 to Dhuhr.
    const int left = *dhuhr - (10 * 3600 + 8 * 60 + 30);
    // The countdown is "HhMMmSSs". The bars count the same time in whole minutes. Segments are on
    // only when the value is more than 16% of the range.
    EXPECT_EQ(window->lblNextPrayerIn->text(), QStringLiteral("%1h%2m%3s")
                                                   .arg(left / 3600)
                                                   .arg(left / 60 % 60, 2, 10, QChar('0'))
                                                   .arg(left % 60, 2, 10, QChar('0')));
    EXPECT_EQ(window->fraNextPrayerIn->title(), "Next Prayer in");
    EXPECT_EQ(window->ProgressBars[0]->Value(), left / 60);
    EXPECT_EQ(window->ProgressBars[1]->Value(), left / 60);
    EXPECT_EQ(window->ProgressBars[0]->Segments(),
              window->ProgressBars[0]->Value() * 100.0 / window->ProgressBars[0]->Max() > 16);

    const QString tip = QString::fromUtf8(window->gTrayIconData.szTip);
    EXPECT_TRUE(tip.startsWith("Next is Dhuhr at ")) << tip.toStdString();
    // The tray tip counts minutes from the minute fields alone, dropping the seconds on both
    // sides. If Dhuhr were at 12:25:10, the countdown would read 2h16m40s but the tip 745 - 608 =
    // 137 minutes, that is 2h17min.
    const int minutes = *dhuhr / 60 - (10 * 60 + 8);
    EXPECT_TRUE(tip.endsWith(QStringLiteral("\r\nTime Remaining is %1h%2min")
                                 .arg(minutes / 60)
                                 .arg(minutes % 60, 2, 10, QChar('0'))))
        << tip.toStdString();

    // Before sunrise the countdown names the end of Fajr.
    at(QDate(2024, 3, 10), QTime(5, 30));
    window->RefreshPrayerTimes(Date(QDate(2024, 3, 10)));
    EXPECT_EQ(window->fraNextPrayerIn->title(), "Fajr Ends in");
    EXPECT_TRUE(QString::fromUtf8(window->gTrayIconData.szTip).startsWith("Fajr ends at "));

    // Minimised: only the tray tip.
    const QString clockBefore = window->lblTime->text();
    at(QDate(2024, 3, 10), QTime(5, 31, 10));
    // While minimised, UpdateCurrentTime returns false and leaves the clock label alone. The tray
    // tip still moves to the minutes left before Shurooq, counted from 5:31:10.
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(window->UpdateCurrentTime());
    EXPECT_EQ(window->lblTime->text(), clockBefore);
    const int toSunrise =
        frmTallix::MinutesBetween(5 * 3600 + 31 * 60 + 10, window->PrayerSeconds[2]);
    EXPECT_TRUE(QString::fromUtf8(window->gTrayIconData.szTip)
                    .endsWith(QStringLiteral("%1h%2min")
                                  .arg(toSunrise / 60)
                                  .arg(toSunrise % 60, 2, 10, QChar('0'))));
}

TEST_F(DayWindow, TheClockTicksEverySecond) {
    // Load starts the main timer.
    window->Load();
    ASSERT_TRUE(window->tmrMain->isActive());
    EXPECT_LE(window->tmrMain->interval(), 1000);
    const QString before = window->lblNextPrayerIn->text();
    const QString clockBefore = window->lblTime->text();
    at(QDate(2024, 3, 10), QTime(10, 8, 31));
    // One pinned second later, the tick moves the countdown down by exactly one second and changes
    // the clock.
    window->tmrMain_Timer();
    const QString after = window->lblNextPrayerIn->text();
    EXPECT_NE(after, before);
    EXPECT_NE(window->lblTime->text(), clockBefore);
    // Turns "HhMMmSSs" into seconds by replacing each unit letter with ':' and splitting on ':'.
    const auto secondsOf = [](const QString& countdown) {
        const QStringList parts =
            QString(countdown).replace(QRegularExpression("[hms]"), ":").split(':');
        return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
    };
    EXPECT_EQ(secondsOf(before) - secondsOf(after), 1);
    // Within the same second nothing moves again.
    window->lblNextPrayerIn->setText("x");
    window->tmrMain_Timer();
    EXPECT_EQ(window->lblNextPrayerIn->text(), "x");
}

TEST_F(DayWindow, TheStatusBarUsesTheSystemHighlightOnTheYearlyPage) {
    // Tabs 0 and 1 take gColorFaceHighlight for status bar 1, and tab 2 takes the constant in the
    // table. ResetTab and a later refresh must agree on it. Bar 0 keeps the highlight on every
    // tab.
    gColorFaceHighlight = 0x00123456;
    const struct {
        int tab;
        std::int32_t bar;
    } cases[] = {{0, 0x00123456}, {1, 0x00123456}, {2, static_cast<std::int32_t>(0x8000000Du)}};
    for (const auto& c : cases) {
        window->tabMain->setCurrentIndex(c.tab);
        window->ResetTab();
        EXPECT_EQ(window->ProgressBars[1]->BarColor(), c.bar) << c.tab;
        EXPECT_EQ(window->ProgressBars[1]->BackColor(), gColorFace);
        window->RefreshPrayerTimes(Date(QDate(2024, 3, 10)));
        EXPECT_EQ(window->ProgressBars[1]->BarColor(), c.bar) << c.tab;
        EXPECT_EQ(window->ProgressBars[0]->BarColor(), 0x00123456);
    }
    // Without the Qiblah panel the window is shorter by the panel and its gap.
    const int tall = window->height();
    gDisplayKabaa = 0;
    window->ResizeForm();
    EXPECT_TRUE(window->fraQiblah->isHidden());
    EXPECT_EQ(tall - window->height(), window->fraQiblah->height() + 6);
}

TEST_F(DayWindow, TextsFromTheStringTable) {
    // The filter holds 29 characters and ends with two NUL characters.
    EXPECT_EQ(window->sTextFileFilter.size(), 29);
    EXPECT_TRUE(window->sTextFileFilter.endsWith(QString(2, QChar(0))));
    EXPECT_TRUE(window->sAthanMessage[3].isEmpty());
    EXPECT_EQ(window->sCountdownPrefix[2], "Fajr Ends in");
    EXPECT_EQ(window->sCountdownPrefix[5], "Next Prayer in");
    EXPECT_EQ(window->sTrayTipPrefix[1], "Next is Fajr at ");
    EXPECT_EQ(window->sTrayTipPrefix[2], "Fajr ends at ");
    EXPECT_EQ(window->sWindowCaption[2], "Tallix Time - Next Prayer is Dhuhr");
    EXPECT_TRUE(window->sPrayerDescription[1].contains("\r\n\r\n"));
    EXPECT_EQ(window->tabMain->tabText(0), " &Daily");
}

// At 13:05:20 Dhuhr is current. Load, show and the event loop have to run before layout and texts
// can be measured.
TEST_F(DayWindow, ScreenshotOfTheDay) {
    at(QDate(2024, 3, 10), QTime(13, 5, 20));
    window->Load();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "Tallix Time - Current Prayer is Dhuhr");
    EXPECT_EQ(window->lblLocation->text(), "Makkah, Saudi Arabia");

    // Every text fits its label, and no panel overlaps another.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Hidden, empty and word-wrapped labels are skipped. Only single-line texts must fit their
        // label's width.
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
    // The highlight box lies over the current prayer's time.
    const QRect box = window->txtPrayerTime->geometry();
    const QRect dhuhrTime(window->lblPrayer[3]->mapTo(window->fraToday, QPoint(0, 0)),
                          window->lblPrayer[3]->size());
    EXPECT_EQ(box, dhuhrTime);
    // Neighbouring prayer panels must not overlap, from slot 1 to slot 6.
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(
            window->fraPrayer[i]->geometry().intersects(window->fraPrayer[i + 1]->geometry()));
    const QRect qiblah(window->picQiblah->pos(), window->picQiblah->size());
    EXPECT_FALSE(qiblah.intersects(window->imgKabaaDirection->geometry()));
    EXPECT_FALSE(
        window->picQiblahLabel->geometry().intersects(window->imgKabaaDirection->geometry()));

    const QImage shot = window->grab().toImage();
    const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/mainwindow-day.png")));
    // The other two pages, to look at.
    for (int tab : {1, 2}) {
        window->tabMain->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().toImage().save(
            dir + QStringLiteral("/mainwindow-day-tab%1.png").arg(tab)));
    }
}

// Under a dark desktop every page of the window keeps its texts readable: no text in a colour
// of its own on a background the palette gives, nor the other way round.
TEST_F(DayWindow, EveryPageStaysReadableInADarkPalette) {
    // The dark palette is in place before Load, so every page is built and shown under it.
    at(QDate(2024, 3, 10), QTime(13, 5, 20));
    const DesktopPalette dark;
    window->Load();
    window->show();
    const QString dir = QStringLiteral(TALLIX_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    for (int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        window->tabMain->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().toImage().save(
            dir + QStringLiteral("/mainwindow-dark-tab%1.png").arg(tab)));
        // An empty result means no text was found that fails the readability check at the
        // kGlyphStep sampling.
        EXPECT_EQ(UnreadableTexts(window.get(), kGlyphStep), "");
    }
}

// The countdown bars (the Next Prayer frame's and the status bar's) are filled in the colour
// set in a light palette; in a dark one the fill stands at least 3:1 from the bar's ground, as
// the other marks the window draws do.
TEST_F(DayWindow, CountdownBarsStandOutFromTheirGroundInADarkPalette) {
    at(QDate(2024, 3, 10), QTime(13, 5, 20));
    const struct {
        const char* palette;
        bool dark;
    } cases[] = {{"light", false}, {"dark", true}};
    // The light case runs first, with no desktop palette. In the dark case the palette is made
    // before the window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.palette);
        std::unique_ptr<DesktopPalette> desktop;
        if (c.dark)
            desktop = std::make_unique<DesktopPalette>();
        // The window is rebuilt after the palette is set, so it starts under it. The assignment
        // destroys the previous window.
        window = std::make_unique<frmTallix>();
        window->Load();
        window->show();
        for (int tab : {0, 2}) { // the status bar takes the system highlight on the Yearly page
            window->tabMain->setCurrentIndex(tab);
            QApplication::processEvents();
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(testing::Message() << "tab " << tab << ", bar " << i);
                const cProgressBar& bar = *window->ProgressBars[i];
                QWidget* shown = bar.DrawObject();
                // The bar's own drawing widget is grabbed, and the fill is taken as the commonest
                // colour inside BarRect.
                const QImage picture = shown->grab().toImage();
                const QRect filled = bar.BarRect(QRect(QPoint(0, 0), shown->size()));
                // A fill of two pixels or fewer is too thin to measure.
                ASSERT_GT(filled.width(), 2) << "the bar shows nothing to measure";
                const QColor ground = TranslateColor(bar.BackColor());
                const QColor fill = QColor::fromRgb(CommonestColour(picture, filled));
                const QColor set = TranslateColor(bar.BarColor());
                // Dark: the fill must reach kGraphicRatio against the back colour and equal BarInk
                // for that ground. Light: it must be the set bar colour unchanged.
                if (c.dark) {
                    EXPECT_GE(ContrastRatio(fill, ground), kGraphicRatio)
                        << fill.name().toStdString() << " on " << ground.name().toStdString();
                    EXPECT_EQ(fill.name().toStdString(), bar.BarInk(ground).name().toStdString());
                } else {
                    EXPECT_EQ(fill.name().toStdString(), set.name().toStdString());
                }
            }
        }
        // The window is destroyed while this case's palette still exists, before the palette goes
        // out of scope at the end of the iteration.
        window.reset();
    }
    // A fresh window for TearDown to destroy.
    window = std::make_unique<frmTallix>();
}

} // namespace
