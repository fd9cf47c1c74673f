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
// next date's own Fajr, a borrowed Fajr or Imsaak a margin after the middle of the night and after
// the evening's own Ishaa, so that two dates computed apart still leave a gap between the night's
// Ishaa and the next Fajr; the order with the day's own times comes first where the night is too
// short for the margin.
#include "nearestday.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace prayerlib {

namespace {

// What a borrowed Ishaa keeps before the middle of the night, and a borrowed Fajr after it.
constexpr double kNightMargin = 10.0 / 1440.0;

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
                              double t[SlotCount], bool borrowed[SlotCount]) {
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
    for (int k = 1; k <= maxDays && missing > 0; ++k) {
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

    // The middle of the nights around the day, halfway between its noon and its neighbours'.
    const double noonBefore = days.at(jd0 - 1).t[Dhuhr] - 1.0;
    const double noonAfter = days.at(jd0 + 1).t[Dhuhr] + 1.0;
    const double nightBefore = std::isfinite(noonBefore) ? (noon + noonBefore) / 2.0 : noon - 0.5;
    const double nightAfter = std::isfinite(noonAfter) ? (noon + noonAfter) / 2.0 : noon + 0.5;
    const double earliest = std::max(midnight, nightBefore);
    // The night's other side as the neighbouring dates have it: the evening's Ishaa before this
    // morning, the next morning's Fajr after this evening (NaN where it does not occur).
    const double ishaaBefore = days.at(jd0 - 1).t[Ishaa] - 1.0;
    const double fajrAfter = days.at(jd0 + 1).t[Fajr] + 1.0;
    const double nightStart = std::isfinite(ishaaBefore) ? std::max(nightBefore, ishaaBefore)
                                                         : nightBefore;
    const double nightEnd = std::isfinite(fajrAfter) ? std::min(nightAfter, fajrAfter) : nightAfter;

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
        if (!borrowed[s])
            continue;
        const bool morning = s < Dhuhr;
        double lo = earliest;
        for (int k = morning ? Fajr : Dhuhr; k < s; ++k)
            if (std::isfinite(t[k]))
                lo = std::max(lo, t[k]);
        double room = morning ? noon : nightAfter; // up to the own times after it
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
        t[s] = std::max(lo, std::min(t[s], hi));
    }
}

} // namespace prayerlib
