#pragma once
// The ALSA player behind PlaySoundA: one sound at a time, each on its own worker thread.
#include "sound_wave.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// The samples of one sound: a WAVE image in memory, or a WAVE file read as it plays.
class SoundSource {
public:
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    // Null when the image or file is not a playable WAVE; then *problem (when given) says why.
    // Only a regular file is read, and looking at the path never waits: a FIFO or a device
    // named as a sound file is refused.
    static std::unique_ptr<SoundSource> fromImage(const QByteArray& image);
    static std::unique_ptr<SoundSource> fromFile(const QString& path, QString* problem = nullptr);
    // The default beep: a short soft tone.
    static std::unique_ptr<SoundSource> beepTone();

    const WaveFormat& format() const { return layout_.format; }
    qint64 dataBytes() const { return layout_.dataBytes; }
    // Reads up to len bytes of samples from position pos; the number read, -1 on error.
    qint64 readSamples(qint64 pos, char* buffer, qint64 len) const;

private:
    SoundSource() = default;
    qint64 readImage(qint64 offset, char* buffer, qint64 len) const;
    // Finds the format and the samples in what was read; false when it is no playable WAVE.
    bool locate(QString* problem);

    QByteArray image_; // when in memory
    int fd_ = -1;      // when streamed from a file
    qint64 size_ = 0;
    WaveLayout layout_;
};

// Plays one sound at a time. Opening, feeding and closing the device happen on the sound's own
// worker thread, never on the caller's: a sound server that hangs holds up only that worker.
class AlsaPlayer {
public:
    // How start() went: the sound plays; it waits for an output that has not answered yet
    // (it plays once the output answers, or lateFailure says why it did not); or it failed.
    enum class Start { Playing, Waiting, Failed };
    // Called from the worker when a sound start() answered Waiting for does not play, with the
    // reason.
    using LateFailure = std::function<void(const QString& problem)>;

    static AlsaPlayer& instance();
    ~AlsaPlayer();

    // Hands the source to a new worker thread, which opens the device for the source's format
    // (once the sound it replaced has let the device go) and plays it; waits at most a moment
    // for the device's answer. Failed when the device cannot be opened or set up (then
    // *problem, when given, says why). The caller stops the previous sound first.
    //
    // An output that does not answer (a sound server stopped, or busy) is waited for on the
    // worker, and an opening it held up that fails is tried again, for as long as the sound
    // lasts (at least kAnswerWindowMs; a looped sound for ever); then the sound plays from its
    // beginning, late by what the output owes. Past that window it does not play, and
    // lateFailure says so, even while the opening still hangs.
    Start start(std::unique_ptr<SoundSource> source, bool loop, QString* problem = nullptr,
                LateFailure lateFailure = {});
    // Ends the current sound at once, without waiting for its worker: a worker held up by the
    // output lets the device go as soon as the output answers.
    void stop();
    // True from start() until the sound has ended, also while it waits for the output.
    bool isPlaying();
    // True while the current sound waits for the output to answer.
    bool isWaiting();
    // True when the current sound has been taken by the device: it plays, or has played out.
    bool hasReachedOutput();

    // The shortest time a sound waits for an output that does not answer.
    static constexpr int kAnswerWindowMs = 30000;

private:
    struct Job;
    AlsaPlayer();
    static void run(const std::shared_ptr<Job>& job);
    static void openDeviceOf(Job& job, QString* problem);
    static void play(Job& job);
    static void giveUp(const std::shared_ptr<Job>& job, const QString& problem);

    std::mutex mutex_;
    std::shared_ptr<Job> job_;  // the current sound
    std::shared_ptr<Job> last_; // the last sound started, until it has let the device go
};

// The device PlaySoundA opens: $TALLIX_ALSA_DEVICE, else "default".
QString SoundDeviceName();

// The desktop's own bell, for when no sound device can be opened; false when there is no
// desktop application to ring it.
bool RingDesktopBell();

} // namespace platform
