#include "sound.h"

#include "sound_alsa.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcSound)

namespace platform {

void CountSoundCall();
void NoteSoundProblem(const QString& problem);
void NoteBeep(BeepSound sound, const QString& problem);

namespace {

std::atomic<SoundBackend*> g_installedBackend{nullptr};
std::atomic<std::uint32_t> g_soundSerial{0};
// The serial of the last sound call that left the beep playing; 0 for none (the serial of the
// first call is 1).
std::atomic<std::uint32_t> g_beepSerial{0};

std::mutex g_problemMutex;
QString g_lastProblem;
BeepSound g_lastBeep = BeepSound::Tone;
QString g_lastBeepProblem;

std::mutex g_lateMutex;
LateSoundFailureHandler g_lateHandler;

// Runs call on the application's thread, unless the application is gone.
void onWindowThread(std::function<void()> call) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    }
}

class AlsaBackend final : public SoundBackend {
public:
    BOOL play(const QString& name, HANDLE hmod, DWORD flags) override {
        Q_UNUSED(hmod); // every recording of ours is embedded in the one executable
        AlsaPlayer& player = AlsaPlayer::instance();
        problem_.clear();
        if (name.isEmpty()) {
            player.stop();
            return TRUE_;
        }
        if ((flags & SND_NOSTOP) && player.isPlaying()) {
            problem_ = QStringLiteral("another sound is playing");
            return FALSE_;
        }
        // Like the call it stands for, any request ends the sound still playing, even one
        // that then fails to start.
        player.stop();
        std::unique_ptr<SoundSource> source = loadSound(name, flags, &problem_);
        if (!source) {
            return FALSE_;
        }
        // A sound waiting for an output that has not answered yet counts as started; should it
        // not play after all, that is told on the window's thread.
        const std::uint32_t serial = SoundSerial();
        const auto late = [serial, name, flags](const QString& why) {
            ReportLateSoundFailure(serial, name, flags, why);
        };
        return player.start(std::move(source), (flags & SND_LOOP) != 0, &problem_, late) !=
                       AlsaPlayer::Start::Failed
                   ? TRUE_
                   : FALSE_;
    }

    QString problem() override { return problem_; }

    BeepSound beep() override {
        AlsaPlayer& player = AlsaPlayer::instance();
        player.stop();
        problem_.clear();
        // A beep that waits for the output and does not play after all rings the bell then.
        const std::uint32_t serial = SoundSerial();
        const auto late = [serial](const QString& why) {
            onWindowThread([serial, why] {
                if (SoundSerial() == serial) {
                    const BeepSound sound =
                        RingDesktopBell() ? BeepSound::DesktopBell : BeepSound::Nothing;
                    NoteBeep(sound, why);
                    qCWarning(lcSound, "the beep did not play: %s; %s", qUtf8Printable(why),
                              sound == BeepSound::DesktopBell ? "only the desktop's bell was rung"
                                                              : "nothing sounded");
                }
            });
        };
        switch (player.start(SoundSource::beepTone(), false, &problem_, late)) {
        case AlsaPlayer::Start::Playing:
            return BeepSound::Tone;
        case AlsaPlayer::Start::Waiting:
            return BeepSound::Waiting;
        case AlsaPlayer::Start::Failed:
            break;
        }
        if (problem_.isEmpty()) {
            problem_ = QStringLiteral("the sound device cannot be opened");
        }
        return RingDesktopBell() ? BeepSound::DesktopBell : BeepSound::Nothing;
    }

    bool isPlaying() override { return AlsaPlayer::instance().isPlaying(); }
    bool isWaiting() override { return AlsaPlayer::instance().isWaiting(); }
    bool hasReachedOutput() override { return AlsaPlayer::instance().hasReachedOutput(); }

private:
    static std::unique_ptr<SoundSource> loadSound(const QString& name, DWORD flags,
                                                  QString* problem) {
        if ((flags & SND_RESOURCE) == SND_RESOURCE) {
            QFile file(QStringLiteral(":/wave/") + name + QStringLiteral(".wav"));
            if (!file.open(QIODevice::ReadOnly)) {
                *problem = QStringLiteral("there is no recording of that name");
                return nullptr;
            }
            std::unique_ptr<SoundSource> source = SoundSource::fromImage(file.readAll());
            if (!source) {
                *problem = QStringLiteral("the recording is damaged");
            }
            return source;
        }
        if (flags & (SND_MEMORY | SND_ALIAS)) {
            // no sound images in memory and no sound-event aliases here
            *problem = QStringLiteral("sounds in memory and sound aliases are not played here");
            return nullptr;
        }
        std::unique_ptr<SoundSource> source = SoundSource::fromFile(name, problem);
        if (!source && name.contains(QLatin1Char('\\'))) {
            // A path put together the Windows way ("folder\file.wav").
            QString path = name;
            QString windowsProblem;
            source = SoundSource::fromFile(path.replace(QLatin1Char('\\'), QLatin1Char('/')),
                                           &windowsProblem);
            // A name that is no file as it stands is told by its Windows reading.
            if (!source && !QFile::exists(name)) {
                *problem = windowsProblem;
            }
        }
        return source;
    }

    QString problem_; // of the last play()
};

AlsaBackend& alsaBackend() {
    static AlsaBackend backend;
    return backend;
}

} // namespace

SoundBackend& CurrentSoundBackend() {
    SoundBackend* installed = g_installedBackend.load();
    return installed ? *installed : alsaBackend();
}

void InstallSoundBackend(SoundBackend* backend) {
    g_installedBackend.store(backend);
}

void SetLateSoundFailureHandler(LateSoundFailureHandler handler) {
    std::lock_guard lock(g_lateMutex);
    g_lateHandler = std::move(handler);
}

void ReportLateSoundFailure(std::uint32_t serial, const QString& name, DWORD flags,
                            const QString& problem) {
    onWindowThread([serial, name, flags, problem] {
        // Stood for by the beep, as a sound that fails at once is, while no other call has
        // taken its place.
        if (SoundSerial() == serial) {
            NoteSoundProblem(problem);
            if (!(flags & SND_NODEFAULT)) {
                CountSoundCall();
                SoundBackend& backend = CurrentSoundBackend();
                const BeepSound sound = backend.beep();
                NoteBeep(sound, backend.problem());
            }
        }
        LateSoundFailureHandler handler;
        {
            std::lock_guard lock(g_lateMutex);
            handler = g_lateHandler;
        }
        if (handler) {
            handler(serial, name, problem);
        }
    });
}

bool IsSoundWaiting() {
    try {
        return CurrentSoundBackend().isWaiting();
    } catch (...) {
        return false;
    }
}

bool HasSoundReachedItsOutput() {
    try {
        return CurrentSoundBackend().hasReachedOutput();
    } catch (...) {
        return false;
    }
}

bool IsSoundPlaying() {
    try {
        return CurrentSoundBackend().isPlaying();
    } catch (...) {
        return false;
    }
}

std::uint32_t SoundSerial() {
    return g_soundSerial.load();
}

void CountSoundCall() {
    ++g_soundSerial;
}

bool IsPlayableWaveFile(const QString& path) {
    return WaveFileProblem(path).isEmpty();
}

QString WaveFileProblem(const QString& path) {
    QString problem;
    if (SoundSource::fromFile(path, &problem)) {
        return QString();
    }
    return problem.isEmpty() ? QStringLiteral("it is no playable WAVE file") : problem;
}

QString LastSoundProblem() {
    std::lock_guard lock(g_problemMutex);
    return g_lastProblem;
}

bool IsBeepPlaying() {
    return IsBeepTheLastSound() && IsSoundPlaying();
}

bool IsBeepTheLastSound() {
    return g_beepSerial.load() == SoundSerial();
}

void NoteSoundProblem(const QString& problem) {
    std::lock_guard lock(g_problemMutex);
    g_lastProblem = problem;
}

void NoteBeep(BeepSound sound, const QString& problem) {
    g_beepSerial.store(SoundSerial());
    std::lock_guard lock(g_problemMutex);
    g_lastBeep = sound;
    g_lastBeepProblem =
        sound == BeepSound::Tone || sound == BeepSound::Waiting ? QString() : problem;
}

BeepSound LastBeepSound() {
    std::lock_guard lock(g_problemMutex);
    return g_lastBeep;
}

QString LastBeepProblem() {
    std::lock_guard lock(g_problemMutex);
    return g_lastBeepProblem;
}

} // namespace platform

BOOL PlaySoundA(const QString& pszSound, HANDLE hmod, DWORD fdwSound) {
    platform::CountSoundCall();
    try {
        platform::SoundBackend& backend = platform::CurrentSoundBackend();
        // A sound refused because another is playing leaves that one alone: no beep over it.
        const bool refusedWhileBusy = (fdwSound & SND_NOSTOP) && backend.isPlaying();
        const BOOL started = backend.play(pszSound, hmod, fdwSound);
        if (!pszSound.isEmpty()) {
            platform::NoteSoundProblem(started ? QString() : backend.problem());
        }
        if (!started && !pszSound.isEmpty() && !(fdwSound & SND_NODEFAULT) && !refusedWhileBusy) {
            const platform::BeepSound sound = backend.beep();
            platform::NoteBeep(sound, backend.problem());
        }
        return started ? TRUE_ : FALSE_;
    } catch (...) {
        return FALSE_;
    }
}

BOOL MessageBeep(UINT uType) {
    Q_UNUSED(uType); // one beep for every kind of message
    platform::CountSoundCall();
    try {
        platform::SoundBackend& backend = platform::CurrentSoundBackend();
        const platform::BeepSound sound = backend.beep();
        platform::NoteBeep(sound, backend.problem());
        return sound == platform::BeepSound::Nothing ? FALSE_ : TRUE_;
    } catch (...) {
        return FALSE_;
    }
}
