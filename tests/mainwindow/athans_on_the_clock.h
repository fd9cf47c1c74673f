#pragma once
// The real scheduler stepped on the settable clock with only the athans to hear (see
// SetAthansOnly): a test ticks the window at the seconds it looks at, skipping those between
// in which nothing is watched, and gathers which prayer's athan started at which second.
#include "core/audio.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_sound.h"
#include "fakes/fake_tray.h"
#include "mainwindow/frmTallix.h"
#include "runtime/Clock.h"

#include <QDateTime>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <memory>

// A prayer's athan: the sound slot of each prayer slot (Shurooq has none).
inline const std::map<int, int> kSoundOfSlot = {{1, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}};

template <typename Param> class AthansOnTheClock : public ::testing::TestWithParam<Param> {
protected:
    void TearDown() override {
        window.reset();
        runtime::SetClock(nullptr);
    }
    // Wall-clock moments in UTC, so that no zone of the machine moves them.
    static QDateTime moment(const QDate& day, int seconds) {
        return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(seconds);
    }
    // The athan that started last, as its prayer slot; 0 for none.
    int soundingSlot() const {
        for (const auto& [slot, athan] : kSoundOfSlot)
            if (sound.playingName() == BuiltInSoundName(std::int16_t(athan), std::int16_t(athan)))
                return slot;
        return 0;
    }
    // The time left as the countdown shows it: "1h02m03s".
    static QString countdown(int left) {
        return QStringLiteral("%1h%2m%3s")
            .arg(left / 3600)
            .arg(left / 60 % 60, 2, 10, QChar('0'))
            .arg(left % 60, 2, 10, QChar('0'));
    }
    // Ticks the window at t, the tick after previous (invalid for the first). The seconds
    // skipped between them must hold no time the window watches (a fatal failure when one
    // does), so that a tick there would have done nothing. An athan that starts is kept in
    // sounded, each second once.
    void tick(const QDateTime& previous, const QDateTime& t) {
        if (previous.isValid() && previous.secsTo(t) > 1) {
            const int from = window->SecondsIntoShownDay(previous);
            const int to = window->SecondsIntoShownDay(t);
            for (const auto& s : window->PrayerSeconds)
                ASSERT_FALSE(s && *s > from && *s < to)
                    << "the window holds a time no athan was expected at: "
                    << moment(window->dtShownDate.toQDate(), *s)
                           .toString(Qt::ISODate)
                           .toStdString();
        }
        if (previous.isValid())
            window->LastTickTime = t.addSecs(-1);
        runtime::SetClock(t);
        const int callsBefore = int(sound.calls().size());
        window->tmrMain_Timer();
        if (int(sound.calls().size()) != callsBefore && !sound.playingName().isEmpty()) {
            EXPECT_TRUE(sounded.emplace(t, soundingSlot()).second);
        }
    }

    FakeRegistry registry;
    FakeSound sound;
    FakeTray tray;
    std::unique_ptr<frmTallix> window;
    std::map<QDateTime, int> sounded; // the second each athan started -> its prayer slot
};
