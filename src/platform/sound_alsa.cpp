#include "sound_alsa.h"
#include "alsa_errors.h"
#include "filesync.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSound, "tallix.sound", QtWarningMsg)

namespace platform {

namespace {

constexpr unsigned kLatencyMicroseconds = 100000; // device buffer: a tenth of a second
constexpr snd_pcm_uframes_t kChunkFrames = 4096;
constexpr int kPollTimeoutMs = 200;
// How long start() waits for the device's first answer; how long an opening must have waited
// to count as held up by the output (and be tried again); the pause before it is; how long
// the end of the process waits for the last sound to let the device go.
constexpr int kFirstAnswerMs = 250;
constexpr qint64 kHeldUpMs = 2000;
constexpr int kRetryMs = 250;
constexpr int kExitWaitMs = 500;
// An output that has taken no samples for this long, while the sound was fed, has stopped.
constexpr qint64 kStalledMs = 2 * kPollTimeoutMs;

qint64 readFully(int fd, qint64 offset, char* buffer, qint64 len) {
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, buffer + done, static_cast<size_t>(len - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

snd_pcm_format_t alsaFormat(const WaveFormat& format) {
    if (format.floatingPoint) {
        return format.bitsPerSample == 64 ? SND_PCM_FORMAT_FLOAT64_LE : SND_PCM_FORMAT_FLOAT_LE;
    }
    switch (format.bitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    default:
        return SND_PCM_FORMAT_S32_LE;
    }
}

// Opens the device and sets it up for the format; nullptr when it cannot be opened or refuses
// the format (then *refused is set).
snd_pcm_t* openDevice(const QByteArray& device, const WaveFormat& format, bool* refused,
                      QString* problem) {
    snd_pcm_t* pcm = nullptr;
    // Non-blocking: a device held by another program fails the call instead of stalling it.
    int err = snd_pcm_open(&pcm, device.constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        qCInfo(lcSound, "cannot open sound device %s: %s", device.constData(), snd_strerror(err));
        *problem =
            QStringLiteral("the sound device %1 cannot be opened (%2)")
                .arg(QString::fromLocal8Bit(device), QString::fromLocal8Bit(snd_strerror(err)));
        return nullptr;
    }
    err = snd_pcm_set_params(pcm, alsaFormat(format), SND_PCM_ACCESS_RW_INTERLEAVED,
                             static_cast<unsigned>(format.channels),
                             static_cast<unsigned>(format.sampleRate), 1, kLatencyMicroseconds);
    if (err < 0) {
        qCInfo(lcSound, "sound device %s refuses %d Hz, %d bits%s, %d channels: %s",
               device.constData(), format.sampleRate, format.bitsPerSample,
               format.floatingPoint ? " float" : "", format.channels, snd_strerror(err));
        *problem = QStringLiteral("the sound device %1 refuses %2 Hz, %3 bits%4, %5 channels (%6)")
                       .arg(QString::fromLocal8Bit(device))
                       .arg(format.sampleRate)
                       .arg(format.bitsPerSample)
                       .arg(format.floatingPoint ? QStringLiteral(" float") : QString())
                       .arg(format.channels)
                       .arg(QString::fromLocal8Bit(snd_strerror(err)));
        snd_pcm_close(pcm);
        *refused = true;
        return nullptr;
    }
    return pcm;
}

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Wakes the worker of a job from its poll.
void signalEvent(int fd) {
    const uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(fd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}

} // namespace

// ---- SoundSource -------------------------------------------------------------------------

SoundSource::~SoundSource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

qint64 SoundSource::readImage(qint64 offset, char* buffer, qint64 len) const {
    if (offset < 0 || offset > size_ || len < 0) {
        return -1;
    }
    len = std::min(len, size_ - offset);
    if (fd_ >= 0) {
        return readFully(fd_, offset, buffer, len);
    }
    std::memcpy(buffer, image_.constData() + offset, static_cast<size_t>(len));
    return len;
}

qint64 SoundSource::readSamples(qint64 pos, char* buffer, qint64 len) const {
    if (pos < 0 || pos > layout_.dataBytes) {
        return -1;
    }
    return readImage(layout_.dataOffset + pos, buffer, std::min(len, layout_.dataBytes - pos));
}

bool SoundSource::locate(QString* problem) {
    const WaveReader read = [this](qint64 offset, char* buffer, qint64 len) {
        return readImage(offset, buffer, len);
    };
    return LocateWaveData(read, size_, &layout_, problem);
}

std::unique_ptr<SoundSource> SoundSource::fromImage(const QByteArray& image) {
    std::unique_ptr<SoundSource> source(new SoundSource);
    source->image_ = image;
    source->size_ = image.size();
    if (!source->locate(nullptr)) {
        return nullptr;
    }
    return source;
}

std::unique_ptr<SoundSource> SoundSource::fromFile(const QString& path, QString* problem) {
    const auto refuse = [problem](const QString& why) {
        if (problem) {
            *problem = why;
        }
        return nullptr;
    };
    if (path.isEmpty()) {
        return refuse(QStringLiteral("no file is named"));
    }
    // Only regular files are played, and nothing here may wait: opening a FIFO waits for a
    // writer and opening a device may wait on the device, so the kind of file is looked at
    // before it is opened, and again (without waiting) on what was opened.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int err = errno;
        return refuse(QStringLiteral("it cannot be read (%1)").arg(systemError(err)));
    }
    if (!S_ISREG(st.st_mode)) {
        return refuse(QStringLiteral("it is %1, not a regular file").arg(FileKindText(st.st_mode)));
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        return refuse(QStringLiteral("it cannot be opened (%1)").arg(systemError(err)));
    }
    std::unique_ptr<SoundSource> source(new SoundSource);
    source->fd_ = fd;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return refuse(QStringLiteral("it is no longer a regular file"));
    }
    source->size_ = st.st_size;
    if (!source->locate(problem)) {
        return nullptr;
    }
    return source;
}

std::unique_ptr<SoundSource> SoundSource::beepTone() {
    // 150 ms of 880 Hz, 16-bit mono, with a short rise and a longer fall so it does not click.
    constexpr int kRate = 48000;
    constexpr int kFrames = kRate * 150 / 1000;
    constexpr int kRise = kRate * 8 / 1000;
    constexpr int kFall = kRate * 70 / 1000;
    constexpr double kFrequency = 880.0;
    constexpr double kAmplitude = 0.3 * 32767.0;
    constexpr double kPi = 3.14159265358979323846;

    std::unique_ptr<SoundSource> source(new SoundSource);
    source->image_.resize(kFrames * 2);
    auto* out = reinterpret_cast<unsigned char*>(source->image_.data());
    for (int i = 0; i < kFrames; ++i) {
        double envelope = 1.0;
        if (i < kRise) {
            envelope = 0.5 - 0.5 * std::cos(kPi * i / kRise);
        } else if (i >= kFrames - kFall) {
            envelope = 0.5 + 0.5 * std::cos(kPi * (i - (kFrames - kFall)) / kFall);
        }
        const double value = kAmplitude * envelope * std::sin(2.0 * kPi * kFrequency * i / kRate);
        const auto sample = static_cast<std::int16_t>(std::lround(value));
        out[2 * i] = static_cast<unsigned char>(sample & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>((sample >> 8) & 0xFF);
    }
    source->size_ = source->image_.size();
    source->layout_.format = WaveFormat{1, kRate, 16};
    source->layout_.dataOffset = 0;
    source->layout_.dataBytes = source->size_;
    return source;
}

// ---- AlsaPlayer --------------------------------------------------------------------------

// One sound, shared by the player and the sound's worker: whichever lets go last frees it.
struct AlsaPlayer::Job {
    std::unique_ptr<SoundSource> source;
    bool loop = false;
    QByteArray device;
    AlsaPlayer::LateFailure lateFailure;
    std::shared_ptr<Job> previous; // the sound this one replaced, until it let the device go
    QElapsedTimer asked;           // since start()
    qint64 answerWindowMs = 0;     // how long the sound waits for the output; 0 for ever
    int wakeFd = -1;
    snd_pcm_t* pcm = nullptr; // the worker's only
    std::atomic<bool> stopRequested{false};
    // When the output last took samples (ms since asked): one that stopped taking them (a sound
    // server that hangs) holds up the worker's closing for as long as the server's client
    // waits, and is not waited for at exit.
    std::atomic<qint64> lastTakenMs{0};

    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false; // the device opened, or the sound failed
    bool opened = false;
    bool accepted = false; // start() answered Waiting: a failure is told through lateFailure
    bool told = false;     // a failure was told (or stopped, nothing is to be told)
    bool finished = false; // the worker let the device go
    QString problem;

    ~Job() {
        if (pcm) {
            snd_pcm_close(pcm);
        }
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    bool pastAnswerWindow() const {
        return answerWindowMs > 0 && asked.elapsed() >= answerWindowMs;
    }
    // Waits for the wake-up event up to ms; false when a stop was requested.
    bool pause(int ms) {
        pollfd fd{wakeFd, POLLIN, 0};
        int n;
        do {
            n = ::poll(&fd, 1, ms);
        } while (n < 0 && errno == EINTR);
        return !stopRequested.load();
    }
};

AlsaPlayer::AlsaPlayer() {
    lcSound(); // made before the player, so it is still there when the player goes
    QuietAlsaErrors(&lcSound);
}

AlsaPlayer::~AlsaPlayer() {
    // At process exit: end the sound, and give its worker a moment to let the device go. A
    // worker held up by an output that does not answer is left to the end of the process,
    // with ALSA's error handler still in place.
    stop();
    std::shared_ptr<Job> last;
    {
        std::lock_guard lock(mutex_);
        last = std::move(last_);
    }
    if (last) {
        std::unique_lock lock(last->mutex);
        // An output that does not answer (an opening held up, samples no longer taken) keeps
        // the worker for as long as its server's client waits: not waited for.
        const bool heldUp =
            !last->finished &&
            (!last->answered || last->asked.elapsed() - last->lastTakenMs.load() >= kStalledMs);
        if (heldUp || !last->changed.wait_for(lock, std::chrono::milliseconds(kExitWaitMs),
                                              [&] { return last->finished; })) {
            return;
        }
    }
    QuietAlsaErrors(nullptr);
}

AlsaPlayer& AlsaPlayer::instance() {
    static AlsaPlayer player;
    return player;
}

bool AlsaPlayer::isPlaying() {
    std::lock_guard lock(mutex_);
    if (!job_) {
        return false;
    }
    std::lock_guard jobLock(job_->mutex);
    // A sound given up is over, even while its worker still waits for the output.
    return !job_->finished && (job_->opened || !job_->answered);
}

bool AlsaPlayer::isWaiting() {
    std::lock_guard lock(mutex_);
    if (!job_) {
        return false;
    }
    std::lock_guard jobLock(job_->mutex);
    return !job_->answered;
}

bool AlsaPlayer::hasReachedOutput() {
    std::lock_guard lock(mutex_);
    if (!job_) {
        return false;
    }
    std::lock_guard jobLock(job_->mutex);
    return job_->opened;
}

void AlsaPlayer::stop() {
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(mutex_);
        job = std::move(job_);
    }
    if (!job) {
        return;
    }
    {
        std::lock_guard lock(job->mutex);
        job->told = true; // a sound stopped is not told as failed
    }
    job->stopRequested.store(true);
    signalEvent(job->wakeFd);
}

AlsaPlayer::Start AlsaPlayer::start(std::unique_ptr<SoundSource> source, bool loop,
                                    QString* problem, LateFailure lateFailure) {
    QString why;
    const auto fail = [&] {
        if (problem) {
            *problem = why;
        }
        return Start::Failed;
    };
    if (!source) {
        why = QStringLiteral("there is no sound");
        return fail();
    }
    auto job = std::make_shared<Job>();
    job->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (job->wakeFd < 0) {
        const int err = errno;
        why = QStringLiteral("no event descriptor (%1)").arg(systemError(err));
        return fail();
    }
    const WaveFormat& format = source->format();
    const qint64 lengthMs =
        source->dataBytes() * 1000 /
        std::max<qint64>(1, qint64(format.bytesPerFrame()) * std::max(1, format.sampleRate));
    job->answerWindowMs = loop ? 0 : std::max<qint64>(lengthMs, kAnswerWindowMs);
    job->source = std::move(source);
    job->loop = loop;
    job->device = SoundDeviceName().toLocal8Bit();
    job->lateFailure = std::move(lateFailure);
    job->asked.start();
    {
        std::lock_guard lock(mutex_);
        if (job_) {
            // the caller did not stop the previous sound; keep it rather than leak it
            why = QStringLiteral("another sound is playing");
            return fail();
        }
        job->previous = last_;
        try {
            std::thread(&AlsaPlayer::run, job).detach();
        } catch (const std::exception&) {
            why = QStringLiteral("no thread to play it on");
            return fail();
        }
        job_ = job;
        last_ = job;
    }

    // The usual device answers at once, and then the answer is the device's. One that does
    // not is waited for by the worker, and told of later.
    std::unique_lock lock(job->mutex);
    if (job->changed.wait_for(lock, std::chrono::milliseconds(kFirstAnswerMs),
                              [&] { return job->answered; })) {
        if (job->opened) {
            return Start::Playing;
        }
        why = job->problem;
        lock.unlock();
        stop();
        return fail();
    }
    job->accepted = true;
    lock.unlock();
    qCInfo(lcSound, "sound device %s does not answer yet; the sound waits for it",
           job->device.constData());
    if (job->answerWindowMs > 0) {
        // Told at the window's end even while the opening still hangs.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            const std::weak_ptr<Job> weak = job;
            const int ms = int(std::max<qint64>(1, job->answerWindowMs - job->asked.elapsed()));
            QMetaObject::invokeMethod(
                app,
                [app, weak, ms] {
                    QTimer::singleShot(ms, app, [weak] {
                        if (std::shared_ptr<Job> late = weak.lock()) {
                            giveUp(late, QString());
                        }
                    });
                },
                Qt::QueuedConnection);
        }
    }
    return Start::Waiting;
}

// Ends a sound that has not played with the reason (or, for none, that the output did not
// answer within the window), told once.
void AlsaPlayer::giveUp(const std::shared_ptr<Job>& job, const QString& problem) {
    LateFailure tell;
    QString why;
    {
        std::lock_guard lock(job->mutex);
        if (job->opened || job->told) {
            return;
        }
        why = problem.isEmpty() ? QStringLiteral("the sound device %1 did not answer for %2 s")
                                      .arg(QString::fromLocal8Bit(job->device))
                                      .arg((job->asked.elapsed() + 500) / 1000)
                                : problem;
        job->problem = why;
        job->answered = true;
        job->told = true;
        if (job->accepted) {
            tell = job->lateFailure;
        }
    }
    job->stopRequested.store(true);
    signalEvent(job->wakeFd);
    job->changed.notify_all();
    qCInfo(lcSound, "the sound did not play: %s", qUtf8Printable(why));
    if (tell) {
        tell(why);
    }
}

// Opens the device for the job's format, trying again while an output held the opening up
// and the sound may still play. Sets job.pcm, or *problem ("" for an output that did not
// answer in time).
void AlsaPlayer::openDeviceOf(Job& job, QString* problem) {
    const WaveFormat& format = job.source->format();
    bool heldUp = false;
    for (;;) {
        QElapsedTimer attempt;
        attempt.start();
        QString why;
        bool refused = false;
        job.pcm = openDevice(job.device, format, &refused, &why);
        // A device that takes only some sample formats, rates or channel counts (a card's own
        // "hw" device) plays the rest through ALSA's converting plug-in.
        if (refused && !job.device.startsWith("plug") && !job.device.contains('\'')) {
            job.pcm = openDevice("plug:'" + job.device + '\'', format, &refused, &why);
        }
        if (job.pcm || refused || job.stopRequested.load()) {
            *problem = why;
            return;
        }
        // A server that hangs ends a waiting opening with a time-out of its own; one that
        // answers at once that it is not there is not waited for.
        heldUp = heldUp || attempt.elapsed() >= kHeldUpMs;
        if (heldUp && job.pastAnswerWindow()) {
            problem->clear(); // the output did not answer in time, whatever it said then
            return;
        }
        if (!heldUp || !job.pause(kRetryMs)) {
            *problem = why;
            return;
        }
        qCInfo(lcSound, "sound device %s held the opening up and failed (%s); trying again",
               job.device.constData(), qUtf8Printable(why));
    }
}

void AlsaPlayer::run(const std::shared_ptr<Job>& job) {
    // The sound this one replaced lets the device go first (at once, unless the output it
    // waits for does not answer).
    if (std::shared_ptr<Job> previous = std::move(job->previous)) {
        std::unique_lock lock(previous->mutex);
        while (!previous->finished && !job->stopRequested.load()) {
            previous->changed.wait_for(lock, std::chrono::milliseconds(kPollTimeoutMs));
        }
    }
    QString why;
    if (!job->stopRequested.load()) {
        openDeviceOf(*job, &why);
    }
    bool play = false;
    {
        std::lock_guard lock(job->mutex);
        if (job->pcm && !job->told && !job->stopRequested.load() &&
            (!job->accepted || !job->pastAnswerWindow())) {
            job->opened = true;
            job->answered = true;
            job->lastTakenMs.store(job->asked.elapsed());
            play = true;
        }
    }
    job->changed.notify_all();
    if (play) {
        if (job->accepted) {
            qCInfo(lcSound, "sound device %s answered after %lld ms; the sound plays",
                   job->device.constData(), static_cast<long long>(job->asked.elapsed()));
        }
        AlsaPlayer::play(*job);
    } else if (!job->stopRequested.load()) {
        giveUp(job, job->pcm ? QString() : why);
    }
    // Give the device back as soon as the sound is over.
    if (job->pcm) {
        snd_pcm_drop(job->pcm);
        snd_pcm_close(job->pcm);
        job->pcm = nullptr;
    }
    {
        std::lock_guard lock(job->mutex);
        job->answered = true;
        job->finished = true;
    }
    job->changed.notify_all();
}

void AlsaPlayer::play(Job& playing) {
    Job* const job = &playing;
    snd_pcm_t* pcm = job->pcm;
    const SoundSource& source = *job->source;
    const qint64 frameBytes = source.format().bytesPerFrame();
    const qint64 dataBytes = source.dataBytes();
    std::vector<char> buffer(kChunkFrames * static_cast<size_t>(frameBytes));

    // The wake-up event first, then the device's own descriptors.
    const int deviceFds = std::max(0, snd_pcm_poll_descriptors_count(pcm));
    std::vector<pollfd> fds(static_cast<size_t>(deviceFds) + 1);
    fds[0] = pollfd{job->wakeFd, POLLIN, 0};
    const int usedFds =
        deviceFds > 0 ? snd_pcm_poll_descriptors(pcm, fds.data() + 1, deviceFds) : 0;

    // Waits for the device (or only for the wake-up event when device is false) up to
    // timeoutMs; false when a stop was requested.
    auto wait = [&](bool device, int timeoutMs) {
        const nfds_t count = device ? static_cast<nfds_t>(usedFds) + 1 : 1;
        int n;
        do {
            n = ::poll(fds.data(), count, timeoutMs);
        } while (n < 0 && errno == EINTR);
        if (job->stopRequested.load() || (n > 0 && (fds[0].revents & POLLIN))) {
            return false;
        }
        if (device && n > 0) {
            unsigned short revents = 0;
            snd_pcm_poll_descriptors_revents(pcm, fds.data() + 1, static_cast<unsigned>(usedFds),
                                             &revents);
        }
        return true;
    };

    qint64 pos = 0;
    bool failed = false;
    while (!job->stopRequested.load()) {
        if (pos >= dataBytes) {
            if (job->loop && dataBytes > 0) {
                pos = 0;
            } else {
                break;
            }
        }
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
        if (avail < 0) {
            // An underrun (the worker fell behind) or a suspended device: pick up again.
            if (snd_pcm_recover(pcm, static_cast<int>(avail), 1) < 0) {
                failed = true;
                break;
            }
            continue;
        }
        if (avail == 0) {
            if (!wait(true, kPollTimeoutMs)) {
                break;
            }
            continue;
        }
        const qint64 frames =
            std::min<qint64>({static_cast<qint64>(avail), static_cast<qint64>(kChunkFrames),
                              (dataBytes - pos) / frameBytes});
        const qint64 got = source.readSamples(pos, buffer.data(), frames * frameBytes);
        if (got < frameBytes) {
            failed = true; // the file shrank or could not be read
            break;
        }
        const snd_pcm_sframes_t written =
            snd_pcm_writei(pcm, buffer.data(), static_cast<snd_pcm_uframes_t>(got / frameBytes));
        if (written == -EAGAIN) {
            continue;
        }
        if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
                failed = true;
                break;
            }
            continue;
        }
        pos += written * frameBytes;
        if (written > 0) {
            job->lastTakenMs.store(job->asked.elapsed());
        }
    }

    if (!failed && !job->stopRequested.load()) {
        // All written: a sound shorter than the device buffer has not started yet. Then let
        // what the device holds play out, still answering a stop at once.
        if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) {
            snd_pcm_start(pcm);
        }
        const int rate = source.format().sampleRate;
        snd_pcm_sframes_t lastDelay = -1;
        while (snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING) {
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) {
                break;
            }
            if (lastDelay < 0 || delay < lastDelay) {
                job->lastTakenMs.store(job->asked.elapsed());
            }
            lastDelay = delay;
            const int ms = static_cast<int>(std::clamp<qint64>(delay * 1000 / rate + 1, 1, 50));
            if (!wait(false, ms)) {
                break;
            }
        }
    }
}

QString SoundDeviceName() {
    const QString device = qEnvironmentVariable("TALLIX_ALSA_DEVICE");
    return device.isEmpty() ? QStringLiteral("default") : device;
}

bool RingDesktopBell() {
    // The bell belongs to a running desktop application; there is none in a command-line run.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QApplication::beep();
        return true;
    }
    return false;
}

} // namespace platform
