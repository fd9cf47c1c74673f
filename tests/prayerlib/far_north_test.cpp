// Whole years in the far north (Tromso, 69.65 N, 18.96 E, GMT+1, no daylight saving), where the
// nearest good day fills the white nights, the midnight sun and the polar night: the six times
// of every day keep their order, a Sun that reaches the Asr shadow gives the day its own Asr, and
// a borrowed time carries the span of the nearest good day.
//
// Order on a day's clock: Fajr and Shurooq lie between the date's midnight and Dhuhr; Asr,
// Maghrib and Ishaa after Dhuhr, an evening time earlier than Dhuhr on the clock being the next
// morning's (past midnight).
#include "prayer_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace prayertest;

namespace {

enum { kImsaak, kFajr, kShurooq, kDhuhr, kAsr, kMaghrib, kIshaa };

constexpr double kLat = 69.65, kLon = 18.96, kZone = 1.0;
constexpr double kDeg = std::numbers::pi / 180.0;

// Julian day at 0h UT (Meeus, ch. 7).
double julianDay(int y, int m, int d) {
    if (m <= 2) {
        --y;
        m += 12;
    }
    const int a = y / 100;
    return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + d + 2 - a + a / 4 -
           1524.5;
}

// An independent Sun: the Astronomical Almanac's low-precision formulae (about 0.01 degree from
// 1950 to 2050). Altitude of the centre in degrees as seen from the ground (less the parallax).
double altitude(double jdUT, double lat = kLat, double lon = kLon) {
    const double n = jdUT - 2451545.0;
    const double l = 280.460 + 0.9856474 * n;
    const double g = (357.528 + 0.9856003 * n) * kDeg;
    const double lambda = (l + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * kDeg;
    const double eps = (23.439 - 0.0000004 * n) * kDeg;
    const double ra = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda));
    const double dec = std::asin(std::sin(eps) * std::sin(lambda));
    const double gmst = 280.46061837 + 360.98564736629 * n;
    const double h = (gmst + lon) * kDeg - ra;
    const double sinAlt =
        std::sin(lat * kDeg) * std::sin(dec) + std::cos(lat * kDeg) * std::cos(dec) * std::cos(h);
    const double alt = std::asin(sinAlt) / kDeg;
    return alt - 8.794 / 3600.0 * std::cos(alt * kDeg);
}

struct Date {
    int y, m, d;
};

std::vector<Date> yearOf(int y) {
    std::vector<Date> days;
    const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= len[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0); ++d)
            days.push_back({y, m, d});
    return days;
}

Date shifted(Date date, int days) {
    const double jd = julianDay(date.y, date.m, date.d) + days + 0.5;
    // Meeus, ch. 7, back to the calendar.
    const int z = static_cast<int>(jd);
    const int alpha = static_cast<int>((z - 1867216.25) / 36524.25);
    const int a = z + 1 + alpha - alpha / 4;
    const int b = a + 1524;
    const int c = static_cast<int>((b - 122.1) / 365.25);
    const int d = static_cast<int>(365.25 * c);
    const int e = static_cast<int>((b - d) / 30.6001);
    const int day = b - d - static_cast<int>(30.6001 * e);
    const int month = e < 14 ? e - 1 : e - 13;
    return {month > 2 ? c - 4716 : c - 4715, month, day};
}

std::string text(const Date& d) {
    return std::to_string(d.y) + "-" + std::to_string(d.m) + "-" + std::to_string(d.d);
}

Day tromso(const Date& date, int method, const CalcMethod& conf) {
    return computeDay(place(kLat, kLon, kZone), conf, {date.d, date.m, date.y}, method);
}

// Seconds from the date's midnight on the day's clock (see the head of this file).
int onDay(const Day& day, int slot) {
    const int t = seconds(day.t[slot]);
    return slot > kDhuhr && t < seconds(day.t[kDhuhr]) ? t + 86400 : t;
}

std::string timesOf(const Day& day) {
    std::ostringstream out;
    for (int s = kFajr; s <= kIshaa; ++s)
        out << " " << day.t[s].Hour << ":" << day.t[s].Minute << ":" << day.t[s].Second
            << (day.t[s].IsExtreme ? "*" : "");
    return out.str();
}

struct Convention {
    const char* name;
    int method;
    double fajrAngle, ishaaAngle;
    int ishaaInterval;
};

const Convention kMethods[] = {
    {"custom angles", 0, 16.5, 14.0, 0},
    {"Egyptian", 1, 0, 0, 0},
    {"Karachi", 2, 0, 0, 0},
    {"Karachi Hanafi", 3, 0, 0, 0},
    {"ISNA", 4, 0, 0, 0},
    {"MWL", 5, 0, 0, 0},
    {"Umm al-Qura", 6, 0, 0, 0},
    {"custom angle and interval", 7, 19.0, 0, 75},
};

CalcMethod recordOf(const Convention& c, int asr, int rounding, int extreme = 5) {
    CalcMethod conf = conventions(asr, rounding, extreme);
    conf.FajrAngle = c.fajrAngle;
    conf.IshaaAngle = c.ishaaAngle;
    conf.IshaaInterval = c.ishaaInterval;
    return conf;
}

TEST(prayerlibFarNorth, EveryDayOfTheYearKeepsTheSixTimesInOrder) {
    for (const Convention& c : kMethods) {
        for (int asr : {1, 2}) {
            for (int rounding : {0, 3}) {
                for (int year : {2026, 2027}) {
                    SCOPED_TRACE(std::string(c.name) + " asr " + std::to_string(asr) +
                                 " rounding " + std::to_string(rounding) + " " +
                                 std::to_string(year));
                    const CalcMethod conf = recordOf(c, asr, rounding);
                    int outOfOrder = 0, borrowed = 0;
                    std::string first;
                    for (const Date& date : yearOf(year)) {
                        const Day day = tromso(date, c.method, conf);
                        for (int s = 0; s < 7; ++s) {
                            ASSERT_EQ(day.rc[s], TALLIXTIME_OK) << text(date) << " slot " << s;
                            borrowed += day.t[s].IsExtreme;
                        }
                        bool ordered = true;
                        for (int s = kFajr; s < kIshaa; ++s)
                            ordered = ordered && onDay(day, s) <= onDay(day, s + 1);
                        if (!ordered && outOfOrder++ == 0)
                            first = text(date) + timesOf(day);
                    }
                    EXPECT_EQ(outOfOrder, 0) << "first: " << first;
                    EXPECT_GT(borrowed, 0) << "the year must need the nearest good day";
                }
            }
        }
    }
}

// The Asr shadow is factor x height plus the noon shadow: a Sun above the horizon at noon (at
// altitude h0) comes down to the altitude a with cot a = factor + cot h0 in the afternoon, however
// little above it stands (at 69.65 N it always sinks far lower before midnight). The noon
// altitude and the crossing come from the independent Sun above, at the library's transit.
TEST(prayerlibFarNorth, ASunThatReachesTheAsrShadowGivesTheDayItsOwnAsr) {
    // Closer to the horizon than this the independent Sun cannot tell above from below.
    constexpr double kMargin = 0.005;
    for (int asr : {1, 2}) {
        for (int year : {2026, 2027}) {
            SCOPED_TRACE("asr " + std::to_string(asr) + " " + std::to_string(year));
            const CalcMethod conf = conventions(asr);
            int own = 0, borrowed = 0, low = 0;
            for (const Date& date : yearOf(year)) {
                const Day day = tromso(date, 5, conf);
                const double jd0 = julianDay(date.y, date.m, date.d) - kZone / 24.0;
                const double noon = jd0 + seconds(day.t[kDhuhr]) / 86400.0;
                const double h0 = altitude(noon);
                if (std::fabs(h0) < kMargin)
                    continue;
                const bool reaches = h0 > 0.0;
                EXPECT_EQ(day.t[kAsr].IsExtreme, reaches ? 0 : 1)
                    << text(date) << " Sun at noon " << h0 << timesOf(day);
                if (!reaches) {
                    ++borrowed;
                    continue;
                }
                ++own;
                // The afternoon crossing of a, by halving between noon and half a day later.
                const double a = std::atan(1.0 / (asr + 1.0 / std::tan(h0 * kDeg))) / kDeg;
                double before = noon, after = noon + 0.5;
                for (double step = 1.0 / 86400.0; step < 0.5; step *= 2.0) {
                    if (altitude(noon + step) < a) {
                        after = noon + step;
                        break;
                    }
                    before = noon + step;
                }
                while (after - before > 0.1 / 86400.0) {
                    const double mid = (before + after) / 2.0;
                    (altitude(mid) > a ? before : after) = mid;
                }
                const double expected = (before - jd0) * 86400.0;
                EXPECT_NEAR(onDay(day, kAsr), expected, 20.0)
                    << text(date) << " Sun at noon " << h0 << timesOf(day);
                if (h0 < 0.5)
                    ++low;
            }
            EXPECT_GT(own, 200);
            EXPECT_GT(borrowed, 30);
            EXPECT_GT(low, 2) << "days with the Sun just above the horizon at noon";
        }
    }
}

// Days whose Sun stands a few hundredths of a degree above the horizon at noon: Asr comes within
// a minute or two after Dhuhr, and the polar-night days beside them take the span from Dhuhr to
// Asr of the nearest day that has its own, not from one further away.
TEST(prayerlibFarNorth, TheLastAsrBeforeThePolarNightAndTheFirstAfterIt) {
    const CalcMethod conf = conventions(1);
    const CalcMethod strict = conventions(1, 0, 0);
    for (const Date& edge : {Date{2027, 1, 19}, Date{2027, 11, 23}}) {
        SCOPED_TRACE(text(edge));
        const Day day = tromso(edge, 5, conf);
        EXPECT_EQ(day.t[kAsr].IsExtreme, 0) << timesOf(day);
        const int afterNoon = onDay(day, kAsr) - onDay(day, kDhuhr);
        EXPECT_GE(afterNoon, 0);
        EXPECT_LT(afterNoon, 120) << timesOf(day);
    }
    // Every borrowed Asr of the winter against the nearest day (back first) on which Fajr,
    // Shurooq, Maghrib, Ishaa and Asr all occur.
    int checked = 0;
    for (const Date& date : yearOf(2027)) {
        const Day day = tromso(date, 5, conf);
        if (!day.t[kAsr].IsExtreme)
            continue;
        bool found = false;
        for (int k = 1; k <= 183 && !found; ++k) {
            for (int dir : {-1, +1}) {
                const Day other = tromso(shifted(date, dir * k), 5, strict);
                bool good = true;
                for (int s : {kFajr, kShurooq, kMaghrib, kIshaa, kAsr})
                    good = good && !noTime(other.t[s]);
                if (!good)
                    continue;
                EXPECT_NEAR(onDay(day, kAsr) - onDay(day, kDhuhr),
                            onDay(other, kAsr) - onDay(other, kDhuhr), 1)
                    << text(date) << " from " << text(shifted(date, dir * k));
                found = true;
                ++checked;
                break;
            }
        }
        EXPECT_TRUE(found) << text(date);
    }
    EXPECT_GT(checked, 50);
}

// A borrowed Fajr keeps the nearest good day's span before Shurooq, a borrowed Ishaa its span
// after Maghrib; each stays ten minutes clear of the middle of the night (halfway between two
// noons) on its side and of the other side's own time, and Fajr never comes before the date's
// midnight.
TEST(prayerlibFarNorth, BorrowedTwilightKeepsTheGoodDaysSpanFromItsHorizonEvent) {
    struct Case {
        double lat, lon, zone;
        Date date;
        int method;
    };
    const Case cases[] = {
        {kLat, kLon, kZone, {2026, 3, 27}, 5}, // Fajr borrowed, within the night
        {kLat, kLon, kZone, {2026, 3, 29}, 5}, // Ishaa too
        {kLat, kLon, kZone, {2026, 5, 16}, 5}, // white night: Maghrib late, Sun barely down
        {kLat, kLon, kZone, {2026, 5, 17}, 1}, // Maghrib 12 minutes before the middle: halfway
        {kLat, kLon, kZone, {2026, 7, 27}, 4},
        {kLat, kLon, kZone, {2026, 8, 12}, 1},
        {65.0, 25.0, 3, {2025, 6, 21}, 5}, // summer time at 65 N
        {59.9139, 10.7522, 2, {2025, 6, 21}, 4},
        {-54.8019, -68.303, -3, {2025, 12, 21}, 5},
    };
    int clampedIshaa = 0, spanIshaa = 0, clampedFajr = 0, spanFajr = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + text(c.date));
        const Location loc = place(c.lat, c.lon, c.zone);
        auto at = [&](const Date& d, int extreme) {
            return computeDay(loc, conventions(1, 0, extreme), {d.d, d.m, d.y}, c.method);
        };
        const Day day = at(c.date, 5);
        const Day plain = at(c.date, 0);
        ASSERT_TRUE(day.t[kFajr].IsExtreme || day.t[kIshaa].IsExtreme) << timesOf(day);
        Day good{};
        bool found = false;
        for (int k = 1; k <= 183 && !found; ++k) {
            for (int dir : {-1, +1}) {
                good = at(shifted(c.date, dir * k), 0);
                if (!noTime(good.t[kFajr]) && !noTime(good.t[kShurooq]) &&
                    !noTime(good.t[kMaghrib]) && !noTime(good.t[kIshaa])) {
                    found = true;
                    break;
                }
            }
        }
        ASSERT_TRUE(found);
        const int noon = onDay(day, kDhuhr);
        const Day before = at(shifted(c.date, -1), 0), after = at(shifted(c.date, +1), 0);
        int nightStart = (noon + seconds(before.t[kDhuhr]) - 86400) / 2;
        int nightEnd = (noon + seconds(after.t[kDhuhr]) + 86400) / 2;
        // Ten minutes clear of the middle of the night and of the other side's own time.
        if (!noTime(before.t[kIshaa]))
            nightStart = std::max(nightStart, onDay(before, kIshaa) - 86400);
        if (!noTime(after.t[kFajr]))
            nightEnd = std::min(nightEnd, seconds(after.t[kFajr]) + 86400);
        if (day.t[kIshaa].IsExtreme && !noTime(plain.t[kMaghrib])) {
            const int span = onDay(day, kMaghrib) + onDay(good, kIshaa) - onDay(good, kMaghrib);
            const int latest = std::max(nightEnd - 600, (nightEnd + onDay(day, kMaghrib)) / 2);
            EXPECT_NEAR(onDay(day, kIshaa), std::min(span, latest), 2) << timesOf(day);
            (span > latest ? clampedIshaa : spanIshaa)++;
        }
        if (day.t[kFajr].IsExtreme && !noTime(plain.t[kShurooq])) {
            const int span = onDay(day, kShurooq) - (onDay(good, kShurooq) - onDay(good, kFajr));
            const int earliest = std::max(
                0, std::min(nightStart + 600, (nightStart + onDay(day, kShurooq)) / 2));
            EXPECT_NEAR(onDay(day, kFajr), std::max(span, earliest), 2) << timesOf(day);
            (span < earliest ? clampedFajr : spanFajr)++;
        }
    }
    EXPECT_GT(clampedIshaa, 0);
    EXPECT_GT(spanIshaa, 0);
    EXPECT_GT(clampedFajr, 0);
    EXPECT_GT(spanFajr, 0);
}

// The night between two dates: each date's Ishaa comes before the next date's Fajr on the
// evening's clock, whole years from the mid-latitudes, where summer's twilight lasts all night,
// to the far north, every method, with the seconds and rounded to the minute as the window and
// the timetable show them. Where either is borrowed the two keep the library's night margin
// apart (ten minutes each side of the middle of the night, or from the other's own time), unless
// the own times around them leave less than twice that from the evening's Maghrib (or own Ishaa)
// to the next sunrise (or own Fajr). An Ishaa an interval after a late Maghrib, as the midnight
// sun comes, is no exception: where it would leave the next Fajr no room it is held, starred.
TEST(prayerlibFarNorth, EachNightsIshaaComesBeforeTheNextDatesFajr) {
    constexpr int kMargin = 600;
    struct Place {
        const char* name;
        double lat, lon, zone;
    };
    const Place places[] = {
        {"48 N", 48.1374, 11.5755, 1},   {"55 N", 55.6761, 12.5683, 1},
        {"60 N", 59.9139, 10.7522, 1},   {"65 N", 65.0121, 25.4651, 2},
        {"69.65 N", kLat, kLon, kZone},
    };
    for (const Place& p : places) {
        // Daylight saving all year, as the program's manual setting keeps it.
        const Location loc = place(p.lat, p.lon, p.zone, 1);
        for (const Convention& c : kMethods) {
            for (int rounding : {0, 1, 3}) {
                SCOPED_TRACE(std::string(p.name) + " " + c.name + " rounding " +
                             std::to_string(rounding));
                const CalcMethod conf = recordOf(c, 1, rounding);
                auto at = [&](const Date& d) {
                    return computeDay(loc, conf, {d.d, d.m, d.y}, c.method);
                };
                int bad = 0, borrowedNights = 0;
                std::string first;
                Day evening = at(shifted({2024, 1, 1}, -1));
                for (const Date& date : yearOf(2024)) {
                    const Day morning = at(date);
                    const int ishaa = onDay(evening, kIshaa);
                    const int fajr = seconds(morning.t[kFajr]) + 86400;
                    const bool borrowed = evening.t[kIshaa].IsExtreme || morning.t[kFajr].IsExtreme;
                    const int sunrise = seconds(morning.t[kShurooq]) + 86400;
                    const int slack = rounding == 0 ? 0 : 60;
                    const int roomFrom = evening.t[kIshaa].IsExtreme ? onDay(evening, kMaghrib)
                                                                     : ishaa;
                    const int roomTo = morning.t[kFajr].IsExtreme ? sunrise : fajr;
                    const bool pinned = roomTo - roomFrom < 2 * kMargin + slack;
                    bool ok = rounding == 0 ? ishaa < fajr : ishaa <= fajr;
                    if (borrowed && !pinned) {
                        ++borrowedNights;
                        ok = ok && fajr - ishaa >= kMargin - slack;
                    }
                    if (!ok && bad++ == 0)
                        first = text(shifted(date, -1)) + timesOf(evening) + " / " + text(date) +
                                timesOf(morning);
                    evening = morning;
                }
                EXPECT_EQ(bad, 0) << "first: " << first;
                if (p.lat > 50.0) {
                    EXPECT_GT(borrowedNights, 0) << "the summer nights must borrow";
                }
            }
        }
    }
}

// The white nights of the polar regions with Ishaa an interval after Maghrib: in the last evenings
// before the midnight sun (and the first after it) the interval takes Ishaa past the next date's
// sunrise, and the next Fajr, borrowed, has to come after it. Over two years at five places,
// north and south, each night's Ishaa stays before the next date's Fajr, the margin apart unless
// the night from Maghrib to the next sunrise is shorter than twice the margin, and a held Ishaa
// is starred and never before its Maghrib.
TEST(prayerlibFarNorth, AnIshaaByIntervalLeavesTheNextFajrItsPlaceInThePolarWhiteNights) {
    constexpr int kMargin = 600;
    struct Place {
        const char* name;
        double lat, lon, zone;
    };
    const Place places[] = {
        {"Tromso", kLat, kLon, kZone},       {"Murmansk", 68.9585, 33.0827, 3},
        {"Troll", -72.0114, 2.5350, 0},      {"Longyearbyen", 78.2232, 15.6267, 1},
        {"McMurdo", -77.8463, 166.6762, 12},
    };
    struct Intervals {
        const char* name;
        int method, ishaaInterval, fajrInterval;
    };
    const Intervals methods[] = {
        {"Umm al-Qura", 6, 0, 0},
        {"custom angle and interval", 7, 90, 0},
        {"custom intervals", 7, 75, 60},
    };
    int crowded = 0;
    for (const Place& p : places) {
        const Location loc = place(p.lat, p.lon, p.zone);
        for (const Intervals& m : methods) {
            SCOPED_TRACE(std::string(p.name) + " " + m.name);
            CalcMethod conf = conventions(2, 0);
            conf.FajrAngle = 18.5;
            conf.IshaaInterval = m.ishaaInterval;
            conf.FajrInterval = m.fajrInterval;
            const int interval = m.method == 6 ? 90 * 60 : m.ishaaInterval * 60;
            auto at = [&](const Date& d) {
                return computeDay(loc, conf, {d.d, d.m, d.y}, m.method);
            };
            int bad = 0;
            std::string first;
            Day evening = at({2025, 12, 31});
            for (int year : {2026, 2027}) {
                for (const Date& date : yearOf(year)) {
                    const Day morning = at(date);
                    if (noTime(evening.t[kIshaa]) || noTime(morning.t[kFajr])) {
                        evening = morning;
                        continue;
                    }
                    const int maghrib = onDay(evening, kMaghrib);
                    const int ishaa = onDay(evening, kIshaa);
                    const int fajr = seconds(morning.t[kFajr]) + 86400;
                    const int sunrise = seconds(morning.t[kShurooq]) + 86400;
                    const bool heldIshaa = evening.t[kIshaa].IsExtreme &&
                                           !noTime(evening.t[kMaghrib]) &&
                                           !evening.t[kMaghrib].IsExtreme;
                    // The nights the interval alone would spoil.
                    if (!evening.t[kMaghrib].IsExtreme && maghrib + interval >= fajr)
                        ++crowded;
                    const bool starred = evening.t[kIshaa].IsExtreme || morning.t[kFajr].IsExtreme;
                    const bool pinned = sunrise - maghrib < 2 * kMargin;
                    bool ok = ishaa < fajr && (!starred || pinned || fajr - ishaa >= kMargin);
                    ok = ok && (!heldIshaa || (ishaa >= maghrib && ishaa <= maghrib + interval));
                    if (!ok && bad++ == 0)
                        first = text(shifted(date, -1)) + timesOf(evening) + " / " + text(date) +
                                timesOf(morning);
                    evening = morning;
                }
            }
            EXPECT_EQ(bad, 0) << "first: " << first;
        }
    }
    EXPECT_GT(crowded, 50);
}

} // namespace
