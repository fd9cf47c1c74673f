// The extreme-latitude rule: a day's missing events from the nearest good day.
#pragma once

#include "prayerday.h"

namespace prayerlib {

// Fills the events of the day at jd0 that do not occur (NaN in t) from the nearest day, one
// back, one forward, two back... up to maxDays each way, on which Fajr, Shurooq, Maghrib and
// Ishaa all occur and the event itself too (only when borrow is set), and holds a time by
// interval that would crowd the night's other side; borrowed[s] tells which times are not the
// day's own. An event with no such day stays NaN. Times are days of UT from 0h UT of jd0, as in
// DayEvents.
void borrowFromNearestGoodDay(RememberedDays& days, double jd0, double midnight, int maxDays,
                              const Conventions& conv, bool borrow, double t[SlotCount],
                              bool borrowed[SlotCount]);

} // namespace prayerlib
