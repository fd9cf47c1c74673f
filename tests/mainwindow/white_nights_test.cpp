// The white nights of the far north and south, where the Sun barely sets: the real scheduler on
// the settable clock, stepped second by second around every moment it watches across such
// nights, sounds each athan of each date exactly once, in the order of the prayers, at the
// second the window showed for it; at every moment between them the prayer the window names
// next and counts down to is the one that comes next.
#include "athans_on_the_clock.h"
#include "athans_only.h"
#include "core/audio.h"
#include "core/settings.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_sound.h"
#include "fakes/fake_tray.h"
#include "mainwindow/frmTallix.h"
#include "runtime/Clock.h"

#include <QLabel>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

struct Night {
    const char* name;
    double latitude, longitude;
    double zoneHours;
    std::int16_t method, asr, rounding;
    QDate evening;          // the date whose Ishaa the night follows
    int maghribAdjust = -1; // minutes, with the per-time adjustments on; -1: off
};

class AWhiteNight : public AthansOnTheClock<Night> {
protected:
    void SetUp() override {
        const Night& n = GetParam();
        ASSERT_TRUE(LoadSettings());
        gLatitude = n.latitude;
        gLongitude = n.longitude;
        gTimeZone = TimeZoneHoursToIndex(n.zoneHours);
        gDaylightSavings = 2; // none
        gCalcMethod = n.method;
        gJuristicMethod = n.asr;
        gRounding = n.rounding;
        gFajrDegreesDifference = 37; // 18.5 degrees, for the custom method
        gIshaMinutes = 12;           // 90 minutes
        gDhuhrMinutes = gMaghribMinutes = 0;
        gMinuteAdjustActive = n.maghribAdjust < 0 ? 0 : 1;
        for (int slot = 1; slot <= 6; ++slot)
            gMinuteAdjust[slot] = 0;
        gMinuteAdjust[5] = std::int16_t(std::max(0, n.maghribAdjust));
        SetAthansOnly();
        window = std::make_unique<frmTallix>();
    }
};

struct Prayer {
    QDate date;
    int slot;
};

TEST_P(AWhiteNight, EachAthanSoundsOnceInOrderAndTheNextNamedIsTheNextToCome) {
    const QDate evening = GetParam().evening;
    // From the morning of the evening's date to the morning after the next evening.
    const QDateTime start = moment(evening, 6 * 3600), end = moment(evening.addDays(2), 6 * 3600);
    std::map<QDateTime, Prayer> coming; // every time the window shows, Shurooq too
    std::set<QDateTime> ticks;
    const auto around = [&ticks](const QDateTime& t) {
        for (int d = -2; d <= 2; ++d)
            ticks.insert(t.addSecs(d));
    };
    for (QDate day = evening.addDays(-1); day <= evening.addDays(3); day = day.addDays(1)) {
        PrayerTime times[7];
        ASSERT_TRUE(window->ComputeDay(day, times));
        const auto seconds = frmTallix::DaySeconds(times);
        for (int slot = 1; slot <= 6; ++slot) {
            ASSERT_TRUE(seconds[slot]) << day.toString(Qt::ISODate).toStdString() << " " << slot;
            const QDateTime t = moment(day, *seconds[slot]);
            around(t);
            if (t > start && t < end) {
                ASSERT_TRUE(coming.emplace(t, Prayer{day, slot}).second)
                    << "two times at " << t.toString(Qt::ISODate).toStdString();
            }
        }
        around(moment(day, 0));
    }
    // The prayers follow one another in their order, date after date: Ishaa before the next
    // date's Fajr.
    std::vector<std::string> order;
    for (const auto& [t, p] : coming)
        order.push_back(p.date.toString(Qt::ISODate).toStdString() + " #" + std::to_string(p.slot) +
                        " " + t.time().toString().toStdString());
    {
        auto it = coming.begin();
        for (auto next = std::next(it); next != coming.end(); it = next++) {
            const Prayer a = it->second, b = next->second;
            const bool follows = (b.date == a.date && b.slot == a.slot + 1) ||
                                 (b.date == a.date.addDays(1) && a.slot == 6 && b.slot == 1);
            EXPECT_TRUE(follows) << order[std::distance(coming.begin(), it)] << " then "
                                 << order[std::distance(coming.begin(), next)];
        }
    }
    // Halfway between two watched moments, a minute after each: the next named is the next to
    // come, its countdown the time left.
    std::set<QDateTime> looks;
    for (auto it = coming.begin(); it != coming.end(); ++it) {
        looks.insert(it->first.addSecs(60));
        if (auto next = std::next(it); next != coming.end())
            looks.insert(it->first.addSecs(it->first.secsTo(next->first) / 2));
    }
    for (const QDateTime& t : looks)
        for (int d = 0; d <= 1; ++d)
            ticks.insert(t.addSecs(d));

    int looked = 0;
    QDateTime previous;
    runtime::SetClock(start);
    window->RefreshPrayers();
    window->LastTickTime = start;
    for (auto it = ticks.upper_bound(start); it != ticks.end() && *it < end; ++it) {
        const QDateTime t = *it;
        ASSERT_NO_FATAL_FAILURE(tick(previous, t));
        const auto next = coming.upper_bound(t);
        if (next != coming.end() && (looks.count(t) || next->first == t.addSecs(1))) {
            ++looked;
            const std::string when = t.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(window->GetNextPrayer(), next->second.slot) << when;
            EXPECT_EQ(window->lblNextPrayerIn->text(), countdown(int(t.secsTo(next->first))))
                << when;
        }
        previous = t;
    }
    // Every athan, each once, at its second, and no other.
    std::vector<std::string> missing, extra;
    for (const auto& [t, p] : coming)
        if (kSoundOfSlot.count(p.slot) && (!sounded.count(t) || sounded.at(t) != p.slot))
            missing.push_back(t.toString(Qt::ISODate).toStdString() + " #" +
                              std::to_string(p.slot));
    for (const auto& [t, slot] : sounded)
        if (!coming.count(t) || coming.at(t).slot != slot)
            extra.push_back(t.toString(Qt::ISODate).toStdString() + " #" + std::to_string(slot));
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();
    EXPECT_TRUE(extra.empty()) << extra.size() << " extra, first " << extra.front();
    EXPECT_EQ(sounded.size(), 10u);
    EXPECT_GT(looked, 20);
}

// Tromso, Murmansk, Troll (Antarctica): the last nights before the midnight sun and the first
// after it, where an Ishaa 90 minutes after Maghrib would fall after the next sunrise; and a
// night whose Ishaa and next Fajr are both borrowed; and Maghrib moved by the user's adjustment.
INSTANTIATE_TEST_SUITE_P(
    Places, AWhiteNight,
    ::testing::Values(Night{"TromsoUmmAlQuraMay", 69.65, 18.96, 1, 6, 2, 0, QDate(2026, 5, 16)},
                      Night{"TromsoUmmAlQuraJuly", 69.65, 18.96, 1, 6, 2, 0, QDate(2026, 7, 25)},
                      Night{"TromsoUmmAlQuraAdjusted", 69.65, 18.96, 1, 6, 2, 0, QDate(2026, 5, 16),
                            2},
                      Night{"TromsoIntervalRounded", 69.65, 18.96, 1, 7, 1, 1, QDate(2026, 5, 16)},
                      Night{"TromsoEgyptian", 69.65, 18.96, 1, 1, 1, 0, QDate(2026, 5, 17)},
                      Night{"MurmanskUmmAlQura", 68.97, 33.08, 3, 6, 1, 0, QDate(2026, 5, 20)},
                      Night{"TrollUmmAlQura", -72.01, 2.53, 0, 6, 2, 0, QDate(2026, 2, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
