#include "mixer.h"

#include <QLoggingCategory>
#include <alsa/asoundlib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

Q_LOGGING_CATEGORY(lcVolume, "tallix.volume", QtWarningMsg)

constexpr DWORD kVolumeId = 1;
constexpr DWORD kMuteId = 2;
constexpr DWORD kWaveOutLine = 1;
// The volume control's bound, whatever the range of the element under it.
constexpr LONG kVolumeScale = 65535;
// How often a mixer that does not answer is tried again, and the longest wait for news of one
// that does (ms).
constexpr int kRetryMs = 1000;
constexpr int kPollMs = 1000;
// How often a sound server's mixer is opened anew: it stays on the output it found when it
// opened, and the server's default output changes (a headset connects).
constexpr int kFollowMs = 5000;

QByteArray cardName() {
    const QByteArray name = qgetenv("TALLIX_ALSA_MIXER");
    return name.isEmpty() ? QByteArray("default") : name;
}

bool hasHardwareCard() {
    int card = -1;
    return snd_card_next(&card) == 0 && card >= 0;
}

// Whether ALSA's configuration makes the mixer of that name something other than a card's own
// (a sound server's, such as "pulse"): it is there even without a card, and even while the
// server is not running yet. Reads the configuration only; connects to nothing.
bool isConfiguredServerMixer(const QByteArray& name) {
    if (snd_config_update() < 0)
        return false;
    snd_config_t* definition = nullptr;
    if (snd_config_search_definition(snd_config, "ctl", name.constData(), &definition) < 0)
        return false;
    snd_config_t* type = nullptr;
    const char* id = nullptr;
    const bool server = snd_config_search(definition, "type", &type) >= 0 &&
                        snd_config_get_string(type, &id) >= 0 && qstrcmp(id, "hw") != 0;
    snd_config_delete(definition);
    return server;
}

// The playback volume and switch of the output, kept by a thread of their own. A sound server
// that restarts (PulseAudio, PipeWire), a card that goes, leave the mixer dead: the thread then
// forgets the level and opens the mixer again until it answers. The window's thread only ever
// reads and writes what the thread keeps, so it never waits on the sound server. The thread
// shares this with the window's side: a thread stuck in a server that does not answer is left
// behind with it when the mixer closes.
struct MixerKeeper {
    struct Known {
        std::optional<DWORD> volume; // 0..kVolumeScale
        std::optional<DWORD> muted;  // 1 when the playback switch is off
    };

    void wakeLocked() {
        if (wake_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        }
    }
    void drainWake() {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
    }
    bool stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    static snd_mixer_elem_t* find(snd_mixer_t* mixer, const char* name) {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, name);
        return snd_mixer_find_selem(mixer, id);
    }

    // "Master", else "PCM", else the first element with a playback volume.
    static snd_mixer_elem_t* playbackElement(snd_mixer_t* mixer) {
        for (const char* name : {"Master", "PCM"})
            if (snd_mixer_elem_t* element = find(mixer, name))
                return element;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e))
            if (snd_mixer_selem_is_active(e) && snd_mixer_selem_has_playback_volume(e))
                return e;
        return nullptr;
    }

    static snd_mixer_t* openMixer() {
        snd_mixer_t* mixer = nullptr;
        if (snd_mixer_open(&mixer, 0) < 0)
            return nullptr;
        if (snd_mixer_attach(mixer, cardName().constData()) < 0 ||
            snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
            snd_mixer_close(mixer);
            return nullptr;
        }
        return mixer;
    }

    // The element's state; false when it does not answer.
    static bool read(snd_mixer_elem_t* element, Known* known) {
        *known = {};
        if (!element)
            return true; // a mixer without a playback line: nothing to know
        long low = 0, high = 0, v = 0;
        if (snd_mixer_selem_has_playback_volume(element)) {
            if (snd_mixer_selem_get_playback_volume_range(element, &low, &high) < 0 ||
                snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0)
                return false;
            const double range = high > low ? double(high - low) : 1.0;
            known->volume =
                DWORD(std::lround(double(qBound(0L, v - low, high - low)) * kVolumeScale / range));
        }
        if (snd_mixer_selem_has_playback_switch(element)) {
            int on = 1;
            if (snd_mixer_selem_get_playback_switch(element, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
                return false;
            known->muted = on ? 0 : 1;
        }
        return true;
    }

    static bool write(snd_mixer_elem_t* element, std::optional<DWORD> volume,
                      std::optional<DWORD> muted) {
        if (!element)
            return true;
        if (volume && snd_mixer_selem_has_playback_volume(element)) {
            long low = 0, high = 0;
            if (snd_mixer_selem_get_playback_volume_range(element, &low, &high) < 0)
                return false;
            const long raw = low + std::lround(double(*volume) * double(high - low) / kVolumeScale);
            if (snd_mixer_selem_set_playback_volume_all(element, raw) < 0)
                return false;
        }
        if (muted && snd_mixer_selem_has_playback_switch(element) &&
            snd_mixer_selem_set_playback_switch_all(element, *muted ? 0 : 1) < 0)
            return false;
        return true;
    }

    // What the window sees from now on; the thread's first opening is over.
    void publish(const Known& known, bool opened = false) {
        std::lock_guard lock(mutex_);
        everOpened_ = everOpened_ || opened;
        // A write the thread has not handed on yet stays what the window shows.
        known_ = known;
        if (pendingVolume_)
            known_.volume = pendingVolume_;
        if (pendingMute_)
            known_.muted = pendingMute_;
        if (!tried_) {
            tried_ = true;
            answered_.notify_all();
        }
    }

    // Waits for the wake-up or the time; also for the mixer's own news when it is open.
    std::uint16_t waitFor(snd_mixer_t* mixer, int ms) {
        std::vector<pollfd> fds(1);
        fds[0] = {wake_, POLLIN, 0};
        const int count = mixer ? snd_mixer_poll_descriptors_count(mixer) : 0;
        if (count > 0) {
            fds.resize(std::size_t(count) + 1);
            if (snd_mixer_poll_descriptors(mixer, fds.data() + 1, unsigned(count)) < 0)
                fds.resize(1);
        }
        ::poll(fds.data(), nfds_t(fds.size()), ms);
        if (fds[0].revents & POLLIN)
            drainWake();
        unsigned short events = 0;
        if (fds.size() > 1)
            snd_mixer_poll_descriptors_revents(mixer, fds.data() + 1, unsigned(fds.size() - 1),
                                               &events);
        return events;
    }

    void run() {
        snd_mixer_t* mixer = nullptr;
        snd_mixer_elem_t* element = nullptr;
        bool lost = false;
        const bool server = isConfiguredServerMixer(cardName());
        auto openedAt = std::chrono::steady_clock::now();
        const auto drop = [&] {
            if (mixer)
                snd_mixer_close(mixer);
            mixer = nullptr;
            element = nullptr;
            {
                std::lock_guard lock(mutex_);
                pendingVolume_.reset();
                pendingMute_.reset();
            }
            publish({});
            if (!lost)
                qCInfo(lcVolume, "the mixer of \"%s\" does not answer: the volume is unknown "
                                 "until it does", cardName().constData());
            lost = true;
        };
        while (!stopping()) {
            if (!mixer) {
                mixer = openMixer();
                Known known;
                if (mixer) {
                    element = playbackElement(mixer);
                    if (!read(element, &known)) {
                        drop();
                        waitFor(nullptr, kRetryMs);
                        continue;
                    }
                    const QString level =
                        known.volume ? QString::number(std::lround(*known.volume * 100.0 /
                                                                   kVolumeScale)) +
                                           QLatin1Char('%')
                                     : QStringLiteral("unknown");
                    qCInfo(lcVolume, "the mixer of \"%s\" answers%s: volume %s%s",
                           cardName().constData(), lost ? " again" : "", qUtf8Printable(level),
                           known.muted && *known.muted ? ", muted" : "");
                    lost = false;
                }
                if (!mixer) {
                    drop();
                    waitFor(nullptr, kRetryMs);
                    continue;
                }
                publish(known, true);
                openedAt = std::chrono::steady_clock::now();
            }
            std::optional<DWORD> volume, muted;
            {
                std::lock_guard lock(mutex_);
                volume = std::exchange(pendingVolume_, std::nullopt);
                muted = std::exchange(pendingMute_, std::nullopt);
            }
            if ((volume || muted) && !write(element, volume, muted)) {
                drop();
                continue;
            }
            const std::uint16_t events = waitFor(mixer, kPollMs);
            if (server && std::chrono::steady_clock::now() - openedAt >=
                              std::chrono::milliseconds(kFollowMs)) {
                // The server's output now; the old mixer serves on until the new one answers.
                openedAt = std::chrono::steady_clock::now();
                Known fresh;
                if (snd_mixer_t* again = openMixer()) {
                    snd_mixer_elem_t* againElement = playbackElement(again);
                    if (read(againElement, &fresh)) {
                        snd_mixer_close(mixer);
                        mixer = again;
                        element = againElement;
                        publish(fresh, true);
                        continue;
                    }
                    snd_mixer_close(again);
                }
            }
            Known known;
            if ((events & (POLLERR | POLLHUP | POLLNVAL)) || snd_mixer_handle_events(mixer) < 0 ||
                !read(element, &known)) {
                drop();
                continue;
            }
            publish(known);
        }
        if (mixer)
            snd_mixer_close(mixer);
        std::lock_guard lock(mutex_);
        finished_ = true;
        answered_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable answered_;
    bool tried_ = false;      // the thread's first opening is over
    bool everOpened_ = false; // the mixer opened since open()
    bool stopping_ = false;
    bool finished_ = false;   // the thread is over
    Known known_;
    std::optional<DWORD> pendingVolume_;
    std::optional<DWORD> pendingMute_;
    int wake_ = -1;

    MixerKeeper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~MixerKeeper() {
        if (wake_ >= 0)
            ::close(wake_);
    }
    MixerKeeper(const MixerKeeper&) = delete;
    MixerKeeper& operator=(const MixerKeeper&) = delete;
};

// The mixer calls' side of the keeper.
class AlsaMixer final : public MixerBackend {
public:
    ~AlsaMixer() override { close(); }

    UINT deviceCount() override {
        return hasHardwareCard() || isConfiguredServerMixer(cardName()) ? 1 : 0;
    }

    bool open() override {
        close();
        auto keeper = std::make_shared<MixerKeeper>();
        if (keeper->wake_ < 0)
            return false;
        keeper_ = keeper;
        worker_ = std::thread([keeper] { keeper->run(); });
        std::unique_lock lock(keeper->mutex_);
        // The level at once in the usual case; a mixer slow to answer is shown as unknown
        // until it does.
        keeper->answered_.wait_for(lock, std::chrono::milliseconds(300),
                                   [&] { return keeper->tried_; });
        const bool refused = keeper->tried_ && !keeper->everOpened_;
        lock.unlock();
        // A card's mixer that does not open is not there; a sound server's may be starting.
        if (refused && !isConfiguredServerMixer(cardName())) {
            close();
            return false;
        }
        return true;
    }

    void close() override {
        if (!keeper_)
            return;
        std::shared_ptr<MixerKeeper> keeper = std::move(keeper_);
        std::unique_lock lock(keeper->mutex_);
        keeper->stopping_ = true;
        keeper->wakeLocked();
        // A thread held up by a server that does not answer is not waited for.
        if (keeper->answered_.wait_for(lock, std::chrono::seconds(2),
                                       [&] { return keeper->finished_; })) {
            lock.unlock();
            worker_.join();
        } else {
            lock.unlock();
            worker_.detach();
        }
    }

    QString name() override { return QString::fromUtf8(cardName()); }

    // The output's line and its controls are there as long as the mixer is open; whether they
    // answer is another matter (their values read as failures while they do not).
    bool hasLine() override { return keeper_ != nullptr; }
    bool hasVolume() override { return keeper_ != nullptr; }
    bool hasMute() override { return keeper_ != nullptr; }
    LONG volumeMaximum() override { return kVolumeScale; }

    bool volume(DWORD* value) override { return get(&MixerKeeper::Known::volume, value); }
    bool setVolume(DWORD value) override {
        return set(&MixerKeeper::Known::volume, &MixerKeeper::pendingVolume_,
                   std::min<DWORD>(value, kVolumeScale));
    }
    bool muted(DWORD* value) override { return get(&MixerKeeper::Known::muted, value); }
    bool setMuted(DWORD value) override {
        return set(&MixerKeeper::Known::muted, &MixerKeeper::pendingMute_, value ? 1 : 0);
    }

private:
    using Value = std::optional<DWORD> MixerKeeper::Known::*;

    bool get(Value which, DWORD* value) {
        if (!keeper_)
            return false;
        std::lock_guard lock(keeper_->mutex_);
        const std::optional<DWORD>& known = keeper_->known_.*which;
        if (!known)
            return false;
        *value = *known;
        return true;
    }

    // Shown at once; the thread hands it on.
    bool set(Value which, std::optional<DWORD> MixerKeeper::*pending, DWORD value) {
        if (!keeper_)
            return false;
        std::lock_guard lock(keeper_->mutex_);
        if (!(keeper_->known_.*which))
            return false;
        keeper_->known_.*which = value;
        (*keeper_).*pending = value;
        keeper_->wakeLocked();
        return true;
    }

    std::shared_ptr<MixerKeeper> keeper_;
    std::thread worker_;
};

AlsaMixer& alsaMixer() {
    static AlsaMixer mixer;
    return mixer;
}

std::atomic<MixerBackend*> g_installed{nullptr};
HMIXER g_open = 0;
constexpr HMIXER kHandle = 0x4D58; // the one mixer handle

} // namespace

MixerBackend& CurrentMixerBackend() {
    MixerBackend* installed = g_installed.load();
    return installed ? *installed : alsaMixer();
}

void InstallMixerBackend(MixerBackend* backend) {
    g_installed.store(backend);
    g_open = 0;
}

} // namespace platform

using platform::CurrentMixerBackend;

UINT mixerGetNumDevs() {
    return CurrentMixerBackend().deviceCount();
}

MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, DWORD, DWORD, DWORD) {
    if (!phmx)
        return MMSYSERR_INVALPARAM;
    if (uMxId != 0 || CurrentMixerBackend().deviceCount() == 0 || !CurrentMixerBackend().open())
        return MMSYSERR_BADDEVICEID;
    platform::g_open = platform::kHandle;
    *phmx = platform::kHandle;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx) {
    if (hmx == 0 || hmx != platform::g_open)
        return MMSYSERR_INVALHANDLE;
    CurrentMixerBackend().close();
    platform::g_open = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCapsA(UINT uMxId, MIXERCAPS* pmxcaps, UINT cbmxcaps) {
    if (!pmxcaps || cbmxcaps < sizeof(MIXERCAPS))
        return MMSYSERR_INVALPARAM;
    if (uMxId != 0 || CurrentMixerBackend().deviceCount() == 0)
        return MMSYSERR_BADDEVICEID;
    const QByteArray name = CurrentMixerBackend().name().toUtf8().left(31);
    std::memset(pmxcaps->szPname, 0, sizeof pmxcaps->szPname);
    std::memcpy(pmxcaps->szPname, name.constData(), size_t(name.size()));
    pmxcaps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXER hmx, MIXERLINE* pmxl, DWORD fdwInfo) {
    if (hmx == 0 || hmx != platform::g_open)
        return MMSYSERR_INVALHANDLE;
    if (!pmxl || fdwInfo != MIXER_GETLINEINFOF_COMPONENTTYPE)
        return MMSYSERR_INVALPARAM;
    if (pmxl->dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT ||
        !CurrentMixerBackend().hasLine())
        return MIXERR_INVALLINE;
    pmxl->dwLineID = platform::kWaveOutLine;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXER hmx, MIXERLINECONTROLS* pmxlc, DWORD fdwControls) {
    if (hmx == 0 || hmx != platform::g_open)
        return MMSYSERR_INVALHANDLE;
    if (!pmxlc || !pmxlc->pamxctrl || pmxlc->cControls != 1 ||
        fdwControls != MIXER_GETLINECONTROLSF_ONEBYTYPE)
        return MMSYSERR_INVALPARAM;
    if (pmxlc->dwLineID != platform::kWaveOutLine)
        return MIXERR_INVALLINE;
    auto& mixer = CurrentMixerBackend();
    MIXERCONTROL control;
    control.cbStruct = sizeof control;
    control.dwControlType = pmxlc->dwControlType;
    if (pmxlc->dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && mixer.hasVolume()) {
        control.dwControlID = platform::kVolumeId;
        control.lMaximum = mixer.volumeMaximum();
    } else if (pmxlc->dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && mixer.hasMute()) {
        control.dwControlID = platform::kMuteId;
        control.lMaximum = 1;
    } else {
        return MIXERR_INVALCONTROL;
    }
    *pmxlc->pamxctrl = control;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, DWORD) {
    if (hmx == 0 || hmx != platform::g_open)
        return MMSYSERR_INVALHANDLE;
    if (!pmxcd || !pmxcd->paDetails || pmxcd->cbDetails < sizeof(DWORD))
        return MMSYSERR_INVALPARAM;
    auto& mixer = CurrentMixerBackend();
    const bool ok = pmxcd->dwControlID == platform::kVolumeId ? mixer.volume(pmxcd->paDetails)
                    : pmxcd->dwControlID == platform::kMuteId ? mixer.muted(pmxcd->paDetails)
                                                              : false;
    return ok ? MMSYSERR_NOERROR : MIXERR_INVALCONTROL;
}

MMRESULT mixerSetControlDetails(HMIXER hmx, MIXERCONTROLDETAILS* pmxcd, DWORD) {
    if (hmx == 0 || hmx != platform::g_open)
        return MMSYSERR_INVALHANDLE;
    if (!pmxcd || !pmxcd->paDetails || pmxcd->cbDetails < sizeof(DWORD))
        return MMSYSERR_INVALPARAM;
    auto& mixer = CurrentMixerBackend();
    const bool ok = pmxcd->dwControlID == platform::kVolumeId ? mixer.setVolume(*pmxcd->paDetails)
                    : pmxcd->dwControlID == platform::kMuteId ? mixer.setMuted(*pmxcd->paDetails)
                                                              : false;
    return ok ? MMSYSERR_NOERROR : MIXERR_INVALCONTROL;
}
