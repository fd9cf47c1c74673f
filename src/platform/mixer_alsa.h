#pragma once
// The ALSA side of the wave-out mixer. It runs in a helper process of its own (see mixer.cpp):
// a sound server's mixer plug-in may end the process it runs in (the PulseAudio plug-in asserts
// when the server's answer times out), and such an end must only cost the volume display for
// a moment.
#include <QByteArray>

namespace platform::mixer_alsa {

// The mixer's device: $TALLIX_ALSA_MIXER or "default".
QByteArray CardName();
// Whether the machine has a sound card at all.
bool HasHardwareCard();
// Whether ALSA's configuration makes the mixer of that name something other than a card's own
// (a sound server's, such as "pulse"). Reads the configuration only.
bool IsConfiguredServerMixer(const QByteArray& name);

// The helper's whole life. It reads commands on standard input, one a line: "v SERIAL VALUE"
// (the volume, 0..65535) and "m SERIAL VALUE" (the mute switch, 1 muted); it writes the state
// on standard output whenever it changes, one line "SERIAL TRIED OPENED VOLUME MUTED": the
// serial of the last command it took, 1 once the first opening is over, 1 once the mixer ever
// opened, and the values ("-" while unknown). It ends when its standard input closes.
int RunHelper();

} // namespace platform::mixer_alsa
