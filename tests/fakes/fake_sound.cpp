/*
 * Records each play and beep call and tracks whether a sound would be playing, answering from
 * deviceAvailable and failingNames. Construction installs it as the sound backend; destruction
 * uninstalls it only while it is still current, leaving a later one alone.
 */
#include "fakes/fake_sound.h"

FakeSound::FakeSound() {
    platform::InstallSoundBackend(this);
}

FakeSound::~FakeSound() {
    if (&platform::CurrentSoundBackend() == this) {
        platform::InstallSoundBackend(nullptr);
    }
}

BOOL FakeSound::play(const QString& name, HANDLE hmod, DWORD flags) {
    calls_.append(Call{name, hmod, flags});
    if (name.isEmpty()) {
        playing_ = false;
        return TRUE_;
    }
    // Refused while a sound plays, after the call is recorded and without ending that sound.
    if ((flags & SND_NOSTOP) && playing_) {
        return FALSE_;
    }
    // A new sound ends the old one whether or not it starts itself.
    playing_ = deviceAvailable && !failingNames.contains(name);
    playingName_ = name;
    return playing_ ? TRUE_ : FALSE_;
}

platform::BeepSound FakeSound::beep() {
    ++beeps_;
    playing_ = false;
    return deviceAvailable ? platform::BeepSound::Tone : platform::BeepSound::DesktopBell;
}

void FakeSound::clear() {
    calls_.clear();
    beeps_ = 0;
    playing_ = false;
    playingName_.clear();
}
