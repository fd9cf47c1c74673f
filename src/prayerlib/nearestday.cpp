// The nearest good day (Aqrab al-Ayyam). Where an event does not occur, the day takes the span
// between that event and its neighbour toward noon from the nearest day on which the twilight and
// the horizon events all occur, and lays it from its own neighbour:
//   Shurooq and Asr from Dhuhr, Fajr before Shurooq, Imsaak before Fajr,
//   Maghrib after Asr (after Dhuhr when the good day has no Asr), Ishaa after Maghrib.
// Laid so, a borrowed time follows the time before it whatever the drift between the two days
// (a borrowed Ishaa after a late own Maghrib in the white nights). It is then held between the
// times around it: never before the time it follows, never after an own time that follows it; a
// morning time never before the date's midnight nor the middle of the night before (halfway
// between two noons), an evening time never after the middle of the night that follows.
// Across the night, a borrowed Ishaa keeps a margin before the middle of the night and before the
// next date's fixed Fajr, a borrowed Fajr or Imsaak a margin after the middle of the night and
// after the evening's fixed Ishaa, so that two dates computed apart still leave a gap between the
// night's Ishaa and the next Fajr; the order with the day's own times comes first where the night
// is too short for the margin. A time by interval (Ishaa after Maghrib, Fajr before Shurooq) is
// fixed where it leaves the night's other side its room, and otherwise held as a borrowed one.
#include "nearestday.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace prayerlib {

namespace {

// What a borrowed Ishaa keeps before the middle of the night, and a borrowed Fajr after it.
constexpr double kNightMargin = 10.0 / 1440.0;

// The night between an evening's date and the next morning's, as both dates see it from their
// own times alone (both on one time scale): its middle, and the evening's Ishaa and the
// morning's Fajr where they stay as they are (NaN where the rule holds them).
struct Night {
    double middle, ishaa, fajr;
};

// An Ishaa by interval stays where it leaves the next Fajr room: the margin before an own Fajr,
// or twice the margin before the morning's first own time where that Fajr is borrowed. A Fajr by
// interval likewise after the evening's own Ishaa or its Maghrib. The Sun's own times stay.
Night nightBetween(const DayEvents& evening, const DayEvents& next, const Conventions& conv,
                   bool borrow) {
    Night n;
    const double noon = evening.t[Dhuhr], nextNoon = next.t[Dhuhr];
    n.middle = !std::isfinite(noon)       ? nextNoon - 0.5
               : !std::isfinite(nextNoon) ? noon + 0.5
                                          : (noon + nextNoon) / 2.0;
    const double ishaa = evening.t[Ishaa], fajr = next.t[Fajr];
    const double dusk = std::isfinite(evening.t[Maghrib]) ? evening.t[Maghrib] : noon;
    const double dawn = std::isfinite(next.t[Shurooq]) ? next.t[Shurooq] : nextNoon;
    const bool apart = !(ishaa + kNightMargin > fajr); // false only when both exist and crowd
    n.ishaa = ishaa;
    if (conv.ishaaByInterval && std::isfinite(ishaa) &&
        !(apart && (std::isfinite(fajr) || !borrow || ishaa + 2.0 * kNightMargin <= dawn)))
        n.ishaa = std::numeric_limits<double>::quiet_NaN();
    n.fajr = fajr;
    if (conv.fajrInterval != 0 && std::isfinite(fajr) &&
        !(apart && (std::isfinite(ishaa) || !borrow || fajr - 2.0 * kNightMargin >= dusk)))
        n.fajr = std::numeric_limits<double>::quiet_NaN();
    return n;
}

// The neighbour toward noon whose span an event borrows; Dhuhr borrows nothing.
int anchorOf(int slot, const DayEvents& good) {
    switch (slot) {
    case Imsaak:
        return Fajr;
    case Fajr:
        return Shurooq;
    case Maghrib:
        return std::isfinite(good.t[Asr]) ? Asr : Dhuhr;
    case Ishaa:
        return Maghrib;
    default:
        return Dhuhr;
    }
}

} // namespace

void borrowFromNearestGoodDay(RememberedDays& days, double jd0, double midnight, int maxDays,
                              const Conventions& conv, bool borrow, double t[SlotCount],
                              bool borrowed[SlotCount]) {
    const double noon = t[Dhuhr];
    if (!std::isfinite(noon))
        return;
    DayEvents from[SlotCount];
    bool own[SlotCount];
    int missing = 0;
    for (int s = 0; s < SlotCount; ++s) {
        own[s] = std::isfinite(t[s]);
        missing += own[s] ? 0 : 1;
    }
    for (int k = 1; k <= (borrow ? maxDays : 0) && missing > 0; ++k) {
        for (int dir : {-1, +1}) {
            const DayEvents& other = days.at(jd0 + dir * k);
            if (!other.good())
                continue;
            for (int s = 0; s < SlotCount; ++s) {
                if (!own[s] && !borrowed[s] && std::isfinite(other.t[s])) {
                    from[s] = other;
                    borrowed[s] = true;
                    --missing;
                }
            }
            if (missing == 0)
                break;
        }
    }

    // The nights around the day, each as both of its dates see it.
    DayEvents today;
    for (int s = 0; s < SlotCount; ++s)
        today.t[s] = own[s] ? t[s] : std::numeric_limits<double>::quiet_NaN();
    // Copies (at() keeps one answer at a time), moved onto this day's time scale.
    DayEvents before = days.at(jd0 - 1), after = days.at(jd0 + 1);
    for (int s = 0; s < SlotCount; ++s) {
        before.t[s] -= 1.0;
        after.t[s] += 1.0;
    }
    const Night nightBefore = nightBetween(before, today, conv, borrow);
    const Night nightAfter = nightBetween(today, after, conv, borrow);
    const double earliest = std::max(midnight, nightBefore.middle);
    // The night's other side where it stays as it is: the evening's Ishaa before this morning,
    // the next morning's Fajr after this evening.
    const double nightStart = std::isfinite(nightBefore.ishaa)
                                  ? std::max(nightBefore.middle, nightBefore.ishaa)
                                  : nightBefore.middle;
    const double nightEnd = std::isfinite(nightAfter.fajr)
                                ? std::min(nightAfter.middle, nightAfter.fajr)
                                : nightAfter.middle;
    // A time by interval that the night does not let stay is held as a borrowed one.
    bool held[SlotCount] = {};
    held[Fajr] = own[Fajr] && conv.fajrInterval != 0 && !std::isfinite(nightBefore.fajr);
    held[Ishaa] = own[Ishaa] && conv.ishaaByInterval && !std::isfinite(nightAfter.ishaa);

    // Laid from the neighbour toward noon: the morning from noon outward, then the evening.
    for (int s : {Shurooq, Fajr, Imsaak, Asr, Maghrib, Ishaa}) {
        if (!borrowed[s])
            continue;
        int a = anchorOf(s, from[s]);
        if (!std::isfinite(t[a])) // its neighbour has no time at all: from noon
            a = Dhuhr;
        t[s] = t[a] + (from[s].t[s] - from[s].t[a]);
    }
    // Held in the day's order, from the first time to the last.
    for (int s : {Fajr, Imsaak, Shurooq, Asr, Maghrib, Ishaa}) {
        if (!borrowed[s] && !held[s])
            continue;
        const bool morning = s < Dhuhr;
        double lo = earliest;
        for (int k = morning ? Fajr : Dhuhr; k < s; ++k)
            if (std::isfinite(t[k]))
                lo = std::max(lo, t[k]);
        double room = morning ? noon : nightAfter.middle; // up to the own times after it
        for (int k = s + 1; k < SlotCount; ++k)
            if (own[k] && k != Imsaak)
                room = std::min(room, t[k]);
        double hi = room;
        if (s == Imsaak && std::isfinite(t[Fajr]))
            hi = std::min(hi, t[Fajr]);
        // Clear of the night's other side by the margin where the day's own times leave room for
        // it, else halfway between that side and the own time that bounds this one.
        if ((s == Fajr || s == Imsaak) && nightStart < room) {
            const double clear = std::min(nightStart + kNightMargin, (nightStart + room) / 2.0);
            lo = std::max(lo, std::min(clear, hi));
        }
        if (s == Ishaa && nightEnd > lo)
            hi = std::min(hi, std::max(nightEnd - kNightMargin, (nightEnd + lo) / 2.0));
        const double was = t[s];
        t[s] = std::max(lo, std::min(t[s], hi));
        borrowed[s] = borrowed[s] || t[s] != was;
    }
}

} // namespace prayerlib
