#include "mixer.h"
#include "mixer_alsa.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace platform {
namespace {

Q_LOGGING_CATEGORY(lcVolume, "tallix.volume", QtWarningMsg)

constexpr DWORD kVolumeId = 1;
constexpr DWORD kMuteId = 2;
constexpr DWORD kWaveOutLine = 1;
// The volume control's bound, whatever the range of the element under it.
constexpr LONG kVolumeScale = 65535;
// The pause before a helper that ended is started again (ms): the first after a helper that
// answered with the mixer open; doubled after each helper in a row that ended before it did
// (a plug-in that aborts at every open), up to the longest.
constexpr int kRestartMs = 1000;
constexpr int kLongestRestartMs = 60000;
// How long opening waits for the helper's first answer: a sound server's mixer may be slow to
// answer and is shown as unknown until it does; a card's answers at once, and one that does
// not open removes the volume panel, so only the helper's start is waited for.
constexpr int kServerAnswerMs = 300;
constexpr int kCardAnswerMs = 3000;
// How long closing waits for the helper's keeper thread (it never waits on the server).
constexpr int kCloseMs = 2000;

constexpr const char* kHelperArgument = "--mixer-helper";

std::string valueText(DWORD value) {
    return std::to_string(value);
}

std::optional<DWORD> parseValue(const QByteArray& text) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok ? std::optional<DWORD>(DWORD(value)) : std::nullopt;
}

// The mixer's helper process and what it last told, kept by a thread of the program's: the
// thread starts the helper, reads its news and starts it again after it ended (a plug-in that
// aborted, a server that took it down), the volume unknown meanwhile. The window's thread only
// reads what is kept and writes commands to the helper without waiting.
struct HelperLink {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool finished = false;   // the thread is over
    bool tried = false;      // a first answer came (or a helper ended without one)
    bool everOpened = false; // the mixer opened since open()
    std::optional<DWORD> volume;
    std::optional<DWORD> muted;
    unsigned long sentSerial = 0; // the last command written to the helper
    pid_t pid = -1;
    int toHelper = -1; // non-blocking
    int wake = -1;
    int starts = 0;        // helpers started, for the log
    bool answered = false; // the helper that runs told of the mixer open

    HelperLink() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~HelperLink() {
        if (wake >= 0)
            ::close(wake);
    }
    HelperLink(const HelperLink&) = delete;
    HelperLink& operator=(const HelperLink&) = delete;

    void wakeUp() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }

    // Waits for the wake-up or the time; false once stopping.
    bool pause(int ms) {
        pollfd fd{wake, POLLIN, 0};
        ::poll(&fd, 1, ms);
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wake, &count, sizeof count);
        std::lock_guard lock(mutex);
        return !stopping;
    }

    // The program itself, run as the helper; its standard input and output are the pipes.
    static pid_t spawn(int* toHelper, int* fromHelper) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (::pipe2(in, O_CLOEXEC) < 0)
            return -1;
        if (::pipe2(out, O_CLOEXEC) < 0) {
            ::close(in[0]);
            ::close(in[1]);
            return -1;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Every signal at its default and none blocked: the program catches and ignores some.
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // Under the program's own name (what process lists show); the running program's own
        // file when that name is gone (removed by an update).
        static const std::string path = [] {
            char buffer[4096];
            const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
            const std::string self = n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
            return self.empty() || self.ends_with(" (deleted)") ? std::string("/proc/self/exe")
                                                                : self;
        }();
        std::string program = path;
        if (::access(program.c_str(), X_OK) != 0)
            program = "/proc/self/exe";
        char argument[32];
        std::strncpy(argument, kHelperArgument, sizeof argument);
        char* argv[] = {program.data(), argument, nullptr};
        pid_t pid = -1;
        const int failed =
            ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(in[0]);
        ::close(out[1]);
        if (failed) {
            ::close(in[1]);
            ::close(out[0]);
            return -1;
        }
        ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
        *toHelper = in[1];
        *fromHelper = out[0];
        return pid;
    }

    // One line of the helper's: "SERIAL TRIED OPENED VOLUME MUTED".
    void take(const QByteArray& line) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 5)
            return;
        std::lock_guard lock(mutex);
        // A state from before the last command would show the old value for a moment.
        if (fields[0].toULong() >= sentSerial) {
            volume = parseValue(fields[3]);
            muted = parseValue(fields[4]);
        }
        everOpened = everOpened || fields[2] == "1";
        answered = answered || fields[2] == "1";
        tried = true;
        changed.notify_all();
    }

    // Reads the helper's news until it ends or the mixer closes.
    void follow(int fromHelper) {
        QByteArray input;
        for (;;) {
            pollfd fds[2] = {{fromHelper, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(wake, &count, sizeof count);
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
            }
            if (!fds[0].revents)
                continue;
            char buffer[512];
            const ssize_t n = ::read(fromHelper, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            input.append(buffer, n);
            for (qsizetype end; (end = input.indexOf('\n')) >= 0;) {
                take(input.left(end));
                input.remove(0, end + 1);
            }
        }
    }

    // Why a helper ended, for the log.
    static std::string howItEnded(int status) {
        if (WIFSIGNALED(status))
            return "by signal " + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + ")";
        return "with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }

    void run() {
        int failures = 0; // helpers in a row that ended before they answered
        for (;;) {
            int spawnError = 0;
            int toHelper = -1, fromHelper = -1;
            const pid_t child = spawn(&toHelper, &fromHelper);
            {
                std::lock_guard lock(mutex);
                pid = child;
                this->toHelper = toHelper;
                sentSerial = 0; // a new helper counts from nothing
                answered = false;
                if (child > 0)
                    ++starts;
                if (stopping && child > 0)
                    ::kill(child, SIGKILL);
            }
            if (child > 0) {
                follow(fromHelper);
                ::close(fromHelper);
            } else {
                spawnError = errno;
            }
            int status = 0;
            bool stop = false;
            bool wasAnswered = false;
            {
                std::lock_guard lock(mutex);
                if (child > 0)
                    ::kill(child, SIGKILL);
                stop = stopping;
                wasAnswered = answered;
            }
            // Killed above, so this does not wait on anything.
            if (child > 0)
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
            {
                std::lock_guard lock(mutex);
                pid = -1;
                if (this->toHelper >= 0)
                    ::close(this->toHelper);
                this->toHelper = -1;
                volume.reset();
                muted.reset();
                tried = true;
                changed.notify_all();
            }
            if (stop)
                break;
            // A helper that answered with the mixer open and ended is started again soon; one
            // that ended before it did, each time later, so that a plug-in that always fails
            // costs a start a minute, said once.
            if (child > 0 && wasAnswered) {
                failures = 0;
                qCWarning(lcVolume,
                          "the mixer's helper process ended %s: the volume is unknown until it "
                          "is started again",
                          howItEnded(status).c_str());
            } else if (++failures == 1) {
                if (child > 0)
                    qCWarning(lcVolume,
                              "the mixer's helper process ended %s before it answered: it is "
                              "started again after longer and longer pauses, up to %d s, until "
                              "one answers",
                              howItEnded(status).c_str(), kLongestRestartMs / 1000);
                else
                    qCWarning(lcVolume,
                              "the mixer's helper process cannot be started (%s): it is tried "
                              "again after longer and longer pauses, up to %d s",
                              std::strerror(spawnError), kLongestRestartMs / 1000);
            }
            int wait = kRestartMs;
            for (int n = 1; n < failures && wait < kLongestRestartMs; ++n)
                wait *= 2;
            if (!pause(std::min(wait, kLongestRestartMs)))
                break;
        }
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
};

// The mixer calls' side of the helper.
class HelperMixer final : public MixerBackend {
public:
    ~HelperMixer() override { close(); }

    UINT deviceCount() override {
        return mixer_alsa::HasHardwareCard() ||
                       mixer_alsa::IsConfiguredServerMixer(mixer_alsa::CardName())
                   ? 1
                   : 0;
    }

    bool open() override {
        close();
        auto link = std::make_shared<HelperLink>();
        if (link->wake < 0)
            return false;
        const bool server = mixer_alsa::IsConfiguredServerMixer(mixer_alsa::CardName());
        link_ = link;
        worker_ = std::thread([link] { link->run(); });
        std::unique_lock lock(link->mutex);
        // The level at once in the usual case; a mixer slow to answer is shown as unknown
        // until it does.
        link->changed.wait_for(lock,
                               std::chrono::milliseconds(server ? kServerAnswerMs : kCardAnswerMs),
                               [&] { return link->tried; });
        const bool refused = link->tried && !link->everOpened;
        lock.unlock();
        // A card's mixer that does not open is not there; a sound server's may be starting.
        if (refused && !server) {
            close();
            return false;
        }
        return true;
    }

    void close() override {
        if (!link_)
            return;
        std::shared_ptr<HelperLink> link = std::move(link_);
        std::unique_lock lock(link->mutex);
        link->stopping = true;
        // The helper may be held up in a server that does not answer: it is not asked.
        if (link->pid > 0)
            ::kill(link->pid, SIGKILL);
        link->wakeUp();
        if (link->changed.wait_for(lock, std::chrono::milliseconds(kCloseMs),
                                   [&] { return link->finished; })) {
            lock.unlock();
            worker_.join();
        } else {
            lock.unlock();
            worker_.detach();
        }
    }

    QString name() override { return QString::fromUtf8(mixer_alsa::CardName()); }

    // The output's line and its controls are there as long as the mixer is open; whether they
    // answer is another matter (their values read as failures while they do not).
    bool hasLine() override { return link_ != nullptr; }
    bool hasVolume() override { return link_ != nullptr; }
    bool hasMute() override { return link_ != nullptr; }
    LONG volumeMaximum() override { return kVolumeScale; }

    bool volume(DWORD* value) override { return get(&HelperLink::volume, value); }
    bool setVolume(DWORD value) override {
        return set(&HelperLink::volume, 'v', std::min<DWORD>(value, kVolumeScale));
    }
    bool muted(DWORD* value) override { return get(&HelperLink::muted, value); }
    bool setMuted(DWORD value) override { return set(&HelperLink::muted, 'm', value ? 1 : 0); }

    // The helper's process, for tests (-1 while there is none).
    pid_t helperProcess() {
        if (!link_)
            return -1;
        std::lock_guard lock(link_->mutex);
        return link_->pid;
    }

private:
    using Value = std::optional<DWORD> HelperLink::*;

    bool get(Value which, DWORD* value) {
        if (!link_)
            return false;
        std::lock_guard lock(link_->mutex);
        const std::optional<DWORD>& known = (*link_).*which;
        if (!known)
            return false;
        *value = *known;
        return true;
    }

    // Shown at once; the helper hands it on.
    bool set(Value which, char command, DWORD value) {
        if (!link_)
            return false;
        std::lock_guard lock(link_->mutex);
        if (!((*link_).*which) || link_->toHelper < 0)
            return false;
        (*link_).*which = value;
        ++link_->sentSerial;
        const std::string line = std::string(1, command) + ' ' + std::to_string(link_->sentSerial) +
                                 ' ' + valueText(value) + '\n';
        // A pipe that is full (a helper that stopped reading) drops the command: never waited on.
        [[maybe_unused]] const auto written = ::write(link_->toHelper, line.data(), line.size());
        return true;
    }

    std::shared_ptr<HelperLink> link_;
    std::thread worker_;
};

HelperMixer& helperMixer() {
    static HelperMixer mixer;
    return mixer;
}

std::atomic<MixerBackend*> g_installed{nullptr};
HMIXER g_open = 0;
constexpr HMIXER kHandle = 0x4D58; // the one mixer handle

} // namespace

MixerBackend& CurrentMixerBackend() {
    MixerBackend* installed = g_installed.load();
    return installed ? *installed : helperMixer();
}

void InstallMixerBackend(MixerBackend* backend) {
    g_installed.store(backend);
    g_open = 0;
}

bool IsMixerHelperRun(int argc, char** argv) {
    return argc == 2 && std::strcmp(argv[1], kHelperArgument) == 0;
}

int RunMixerHelper() {
    return mixer_alsa::RunHelper();
}

int MixerHelperProcess() {
    return helperMixer().helperProcess();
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
