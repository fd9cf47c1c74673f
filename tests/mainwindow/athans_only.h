#pragma once
// Settings under which the scheduler's only doing a test hears is the athan: each prayer's own
// built-in recording, unmuted, no reminders, and no window, balloon or flashing to announce it.
#include "core/settings.h"

#include <cstdint>

inline void SetAthansOnly() {
    gMuteAll = 0;
    for (int slot = 0; slot <= 4; ++slot) {
        gAudioType[slot] = 1;
        gSelectedSound[slot] = std::int16_t(slot);
    }
    for (int slot = 1; slot <= 6; ++slot)
        gReminderBefore[slot] = gReminderAfter[slot] = 0;
    gDisplayMainScreen = 0;
    gDisplayBalloonTips = 0;
    gFlashTrayIcon = 0;
}
