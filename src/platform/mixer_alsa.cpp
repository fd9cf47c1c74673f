#include "mixer_alsa.h"
#include "alsa_errors.h"
#include "mixer.h"

#include <QLoggingCategory>
#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::mixer_alsa {

QByteArray CardName() {
    const QByteArray name = qgetenv("TALLIX_ALSA_MIXER");
    return name.isEmpty() ? QByteArray("default") : name;
}

bool HasHardwareCard() {
    int card = -1;
    return snd_card_next(&card) == 0 && card >= 0;
}

// Also true while the server is not running yet: such a mixer is there even without a card.
bool IsConfiguredServerMixer(const QByteArray& name) {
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

namespace {

Q_LOGGING_CATEGORY(lcVolume, "tallix.volume", QtWarningMsg)

// The volume control's bound, whatever the range of the element under it.
constexpr LONG kVolumeScale = 65535;
// How often a mixer that does not answer is tried again, and the longest wait for news of one
// that does (ms).
constexpr int kRetryMs = 1000;
constexpr int kPollMs = 1000;
// How often a sound server's mixer is opened anew: it stays on the output it found when it
// opened, and the server's default output changes (a headset connects).
constexpr int kFollowMs = 5000;

// The playback volume and switch of the output, kept by a thread of their own. A sound server
// that restarts (PulseAudio, PipeWire), a card that goes, leave the mixer dead: the thread then
// forgets the level and opens the mixer again until it answers. The window's thread only ever
// reads and writes what the thread keeps, so it never waits on the sound server. In the
// helper process, that side is the helper's main thread, which passes it on to the program.
struct MixerKeeper {
    struct Known {
        std::optional<DWORD> volume; // 0..kVolumeScale
        std::optional<DWORD> muted;  // 1 when the playback switch is off
    };

    static void signal(int fd) {
        if (fd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
        }
    }
    void wakeLocked() { signal(wake_); }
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
        if (snd_mixer_attach(mixer, CardName().constData()) < 0 ||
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
        signal(changed_);
    }

    // A value the program set: known at once, handed on by the thread. Ignored while the
    // value is unknown.
    void set(std::optional<DWORD> Known::*which, std::optional<DWORD> MixerKeeper::*pending,
             DWORD value) {
        std::lock_guard lock(mutex_);
        if (!(known_.*which))
            return;
        known_.*which = value;
        this->*pending = value;
        wakeLocked();
        signal(changed_);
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
        const bool server = IsConfiguredServerMixer(CardName());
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
                qCInfo(lcVolume,
                       "the mixer of \"%s\" does not answer: the volume is unknown "
                       "until it does",
                       CardName().constData());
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
                        known.volume
                            ? QString::number(std::lround(*known.volume * 100.0 / kVolumeScale)) +
                                  QLatin1Char('%')
                            : QStringLiteral("unknown");
                    qCInfo(lcVolume, "the mixer of \"%s\" answers%s: volume %s%s",
                           CardName().constData(), lost ? " again" : "", qUtf8Printable(level),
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
    bool finished_ = false; // the thread is over
    Known known_;
    std::optional<DWORD> pendingVolume_;
    std::optional<DWORD> pendingMute_;
    int wake_ = -1;    // wakes the thread
    int changed_ = -1; // told of each publication

    MixerKeeper()
        : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          changed_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~MixerKeeper() {
        for (int fd : {wake_, changed_})
            if (fd >= 0)
                ::close(fd);
    }
    MixerKeeper(const MixerKeeper&) = delete;
    MixerKeeper& operator=(const MixerKeeper&) = delete;
};

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

std::string valueText(const std::optional<DWORD>& value) {
    return value ? std::to_string(*value) : std::string("-");
}

} // namespace

int RunHelper() {
    // Ends with the program whatever way the program ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGPIPE, SIG_IGN);
    // Nothing of the program's (its lock files, sockets) is held here.
    ::close_range(3, ~0U, 0);
    QuietAlsaErrors(&lcVolume);
    auto keeper = std::make_shared<MixerKeeper>();
    if (keeper->wake_ < 0 || keeper->changed_ < 0)
        return 1;
    std::thread([keeper] { keeper->run(); }).detach();

    unsigned long serial = 0;
    std::string input;
    std::string sent;
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {keeper->changed_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                break; // the program is gone or closed the mixer
            if (n > 0)
                input.append(buffer, std::size_t(n));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                char what = 0;
                unsigned long number = 0, value = 0;
                if (std::sscanf(line.c_str(), "%c %lu %lu", &what, &number, &value) != 3)
                    continue;
                serial = number;
                if (what == 'v')
                    keeper->set(&MixerKeeper::Known::volume, &MixerKeeper::pendingVolume_,
                                DWORD(std::min<unsigned long>(value, kVolumeScale)));
                else if (what == 'm')
                    keeper->set(&MixerKeeper::Known::muted, &MixerKeeper::pendingMute_,
                                value ? 1 : 0);
            }
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(keeper->changed_, &count, sizeof count);
        }
        std::string state;
        {
            std::lock_guard lock(keeper->mutex_);
            if (!keeper->tried_)
                continue;
            state = std::to_string(serial) + (keeper->everOpened_ ? " 1 1 " : " 1 0 ") +
                    valueText(keeper->known_.volume) + ' ' + valueText(keeper->known_.muted) + '\n';
        }
        if (state != sent) {
            if (!writeAll(STDOUT_FILENO, state))
                break;
            sent = state;
        }
    }
    // The keeper's thread may be held up in a server that does not answer: not waited for.
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace platform::mixer_alsa
