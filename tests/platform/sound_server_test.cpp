// The sound calls over a real PulseAudio that hangs (stopped where it stands, as after a
// suspend or with a Bluetooth output gone), reached as a desktop reaches it: ALSA's default
// device set to pulse. The caller's thread never waits for the server: a sound waits for it on
// its own worker, plays once the server goes on, and is told of when it does not.
#include "core/audio.h"
#include "core/settings.h"
#include "fakes/child_process.h"
#include "fakes/pulse_server.h"
#include "fakes/wait_for.h"
#include "fakes/wave_file.h"
#include "platform/mixer.h"
#include "platform/sound.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Longer than a call may take when it waits for nothing (a busy machine included), and far
// shorter than the half minute the sound server's client waits for an answer.
constexpr int kAtOnceMs = 5000;
constexpr int kAnswer = 30000;

// Seconds of 8 kHz 16-bit mono samples of a pattern of its own (the step), and the WAVE file.
QByteArray pattern(int seconds, int step) {
    QByteArray pcm;
    for (int i = 0; i < 8000 * seconds; ++i) {
        const auto v = quint16(qint16((i * step) % 20000 - 10000));
        pcm.append(char(v & 0xFF)).append(char(v >> 8));
    }
    return pcm;
}

// The warnings of the alert player and of the sound calls while one lives, in order.
class SoundWarnings {
public:
    SoundWarnings() {
        {
            std::lock_guard lock(mutex());
            all().clear();
        }
        previous_ = qInstallMessageHandler(&SoundWarnings::note);
    }
    ~SoundWarnings() { qInstallMessageHandler(previous_); }
    SoundWarnings(const SoundWarnings&) = delete;
    SoundWarnings& operator=(const SoundWarnings&) = delete;
    static QStringList lines() {
        std::lock_guard lock(mutex());
        return all();
    }

private:
    static void note(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && (qstrcmp(context.category, "tallix.audio") == 0 ||
                                     qstrcmp(context.category, "tallix.sound") == 0)) {
            std::lock_guard lock(mutex());
            all().append(text);
        }
    }
    static QStringList& all() {
        static QStringList lines;
        return lines;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    QtMessageHandler previous_ = nullptr;
};

struct LateFailure {
    std::uint32_t serial = 0;
    QString name;
    QString problem;
};

class SoundOnAServerThatHangs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ToolInstalled(QStringLiteral("pulseaudio"), "pulseaudio"));
        ASSERT_TRUE(ToolInstalled(QStringLiteral("parec"), "pulseaudio-utils"));
        platform::InstallSoundBackend(nullptr);
        server_.becomeClient();
        qunsetenv("TALLIX_ALSA_DEVICE");
        // ALSA reads its configuration again, with the asoundrc of the server's clients.
        snd_config_update_free_global();
        QString why;
        ASSERT_TRUE(server_.start(&why)) << why.toStdString();
        ASSERT_TRUE(server_.startRecording(dir_.filePath(QStringLiteral("sink.raw"))));
        platform::SetLateSoundFailureHandler(
            [this](std::uint32_t serial, const QString& name, const QString& problem) {
                failures_.append({serial, name, problem});
            });
    }
    void TearDown() override {
        if (mixer_)
            mixerClose(mixer_);
        PlaySoundA(QString(), 0, 0);
        platform::SetLateSoundFailureHandler({});
        server_.goOn();
    }

    QString wave(const char* name, const QByteArray& pcm) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(WriteMonoWave(path, pcm));
        return path;
    }
    // Plays the file as the alerts do; the call's time goes to *ms.
    BOOL play(const QString& path, qint64* ms) {
        QElapsedTimer t;
        t.start();
        const BOOL started = PlaySoundA(path, 0, kFilePlayFlags);
        *ms = t.elapsed();
        return started;
    }
    // Whether the sink's monitor has recorded anything but silence.
    bool recordedSound() const {
        QFile f(dir_.filePath(QStringLiteral("sink.raw")));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray raw = f.readAll();
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            if (qAbs(qint16(quint8(raw[i]) | quint8(raw[i + 1]) << 8)) > 32)
                return true;
        return false;
    }
    // Whether the sink's monitor has recorded the samples.
    bool recorded(const QByteArray& pcm) const {
        QFile f(dir_.filePath(QStringLiteral("sink.raw")));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(pcm);
    }
    // Runs the event loop for ms with a timer of 100 ms: how many times it fired.
    static int ticksDuring(int ms) {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        Pump(ms);
        return ticks;
    }

    // The real mixer of ALSA's default device (the server's), open once it reads a level.
    bool openMixer() {
        platform::InstallMixerBackend(nullptr);
        return mixerOpen(&mixer_, 0, 0, 0, 0) == MMSYSERR_NOERROR &&
               WaitFor([&] { return volume() >= 0; }, kAnswer);
    }
    // The mixer's volume (0..65535), -1 while unknown.
    long volume() const {
        DWORD value = 0;
        MIXERCONTROLDETAILS d;
        d.dwControlID = 1;
        d.cChannels = 1;
        d.cbDetails = sizeof value;
        d.paDetails = &value;
        return mixerGetControlDetailsA(mixer_, &d, 0) == MMSYSERR_NOERROR ? long(value) : -1;
    }

    QTemporaryDir dir_;
    PulseServer server_;
    QVector<LateFailure> failures_;
    HMIXER mixer_ = 0;
};

// Stopped before the sound is asked for and held longer than the server's client waits for an
// answer: the call and the event loop go on, and the sound plays once the server goes on.
TEST_F(SoundOnAServerThatHangs, TheSoundWaitsForTheServerAndPlaysWhenItGoesOn) {
    const QByteArray samples = pattern(50, 613);
    const QString athan = wave("athan.wav", samples);
    ASSERT_TRUE(server_.hang());
    qint64 ms = 0;
    EXPECT_EQ(play(athan, &ms), TRUE_);
    EXPECT_LT(ms, kAtOnceMs);
    EXPECT_TRUE(platform::IsSoundWaiting());
    EXPECT_TRUE(platform::IsSoundPlaying());
    // Past the half minute after which the server's client gives up on an answer.
    EXPECT_GT(ticksDuring(36000), 100) << "the event loop was held up";
    EXPECT_TRUE(platform::IsSoundWaiting());
    EXPECT_TRUE(failures_.isEmpty()) << failures_.value(0).problem.toStdString();

    ASSERT_TRUE(server_.goOn());
    EXPECT_TRUE(WaitFor([&] { return recorded(samples.mid(2 * 16000, 16000)); }, kAnswer));
    EXPECT_FALSE(platform::IsSoundWaiting());
    EXPECT_TRUE(failures_.isEmpty()) << failures_.value(0).problem.toStdString();
}

// A stop, and a new sound, take effect at once while the server hangs: the sound stopped never
// plays, the new one does once the server goes on.
TEST_F(SoundOnAServerThatHangs, AStopAndANewSoundTakeEffectAtOnce) {
    const QByteArray first = pattern(20, 613);
    const QByteArray second = pattern(20, 307);
    const QString firstFile = wave("first.wav", first);
    const QString secondFile = wave("second.wav", second);
    ASSERT_TRUE(server_.hang());
    qint64 ms = 0;
    ASSERT_EQ(play(firstFile, &ms), TRUE_);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(PlaySoundA(QString(), 0, 0), TRUE_);
    EXPECT_LT(t.elapsed(), kAtOnceMs);
    EXPECT_FALSE(platform::IsSoundPlaying());
    EXPECT_EQ(play(firstFile, &ms), TRUE_);
    EXPECT_LT(ms, kAtOnceMs);
    EXPECT_EQ(play(secondFile, &ms), TRUE_);
    EXPECT_LT(ms, kAtOnceMs);
    EXPECT_TRUE(platform::IsSoundWaiting());

    ASSERT_TRUE(server_.goOn());
    EXPECT_TRUE(WaitFor([&] { return recorded(second.mid(2 * 16000, 16000)); }, kAnswer));
    EXPECT_FALSE(recorded(first.mid(2 * 16000, 1600))) << "a sound stopped played";
    EXPECT_TRUE(failures_.isEmpty()) << failures_.value(0).problem.toStdString();
}

// A short sound whose server does not answer within the time it waits (its length, at least
// half a minute) is told of with the reason while the server still hangs, and is over; it does
// not play when the server goes on.
TEST_F(SoundOnAServerThatHangs, ASoundTheServerNeverTakesIsToldOf) {
    const QByteArray samples = pattern(3, 613);
    const QString reminder = wave("reminder.wav", samples);
    ASSERT_TRUE(server_.hang());
    qint64 ms = 0;
    ASSERT_EQ(play(reminder, &ms), TRUE_);
    EXPECT_LT(ms, kAtOnceMs);
    const std::uint32_t serial = platform::SoundSerial();
    ASSERT_TRUE(WaitFor([&] { return !failures_.isEmpty(); }, 60000));
    EXPECT_EQ(failures_.value(0).serial, serial);
    EXPECT_EQ(failures_.value(0).name, reminder);
    EXPECT_TRUE(failures_.value(0).problem.contains(QLatin1String("did not answer")))
        << failures_.value(0).problem.toStdString();
    EXPECT_EQ(platform::LastSoundProblem(), failures_.value(0).problem);
    EXPECT_FALSE(platform::IsSoundPlaying());
    EXPECT_FALSE(platform::IsSoundWaiting());

    ASSERT_TRUE(server_.goOn());
    // Another sound plays (the server answers again), but not the one given up.
    const QByteArray other = pattern(10, 307);
    ASSERT_EQ(play(wave("other.wav", other), &ms), TRUE_);
    EXPECT_TRUE(WaitFor([&] { return recorded(other.mid(2 * 16000, 16000)); }, kAnswer));
    EXPECT_FALSE(recorded(samples.mid(16000, 1600)));
    EXPECT_EQ(failures_.size(), 1);
}

// The server stopped past the half minute its client waits for an answer, while the volume is
// read every tenth of a second, a preview plays and an athan comes due: its client's failing
// answers (on which ALSA's PulseAudio mixer plug-in may abort its process) end nothing here;
// once the server goes on, the volume is read again and the athan reaches the sink. Twice,
// since that plug-in fails only now and then.
TEST_F(SoundOnAServerThatHangs, AServerThatTimesOutEndsNeitherTheVolumeNorTheAthan) {
    ASSERT_TRUE(openMixer());
    const QString preview = wave("preview.wav", pattern(20, 307));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QByteArray athanSamples = pattern(40, 613 + round);
        const QString athan = wave(round == 1 ? "athan1.wav" : "athan2.wav", athanSamples);
        ASSERT_TRUE(server_.hang());
        qint64 ms = 0;
        EXPECT_EQ(play(preview, &ms), TRUE_);
        int reads = 0;
        QTimer reader;
        reader.setInterval(100);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            volume();
            ++reads;
        });
        reader.start();
        // The athan within the preview's half minute, so the preview is replaced, not told of.
        Pump(25000);
        EXPECT_EQ(play(athan, &ms), TRUE_);
        EXPECT_LT(ms, kAtOnceMs);
        Pump(11000);
        reader.stop();
        EXPECT_GT(reads, 100) << "the event loop was held up";

        ASSERT_TRUE(server_.goOn());
        EXPECT_TRUE(WaitFor([&] { return volume() >= 0; }, kAnswer));
        EXPECT_TRUE(WaitFor([&] { return recorded(athanSamples.mid(2 * 16000, 16000)); }, kAnswer));
        PlaySoundA(QString(), 0, 0);
    }
    EXPECT_TRUE(failures_.isEmpty()) << failures_.value(0).problem.toStdString();
}

// Closing the mixer, as the program's end does, does not wait for a server that hangs.
TEST_F(SoundOnAServerThatHangs, ClosingTheMixerDoesNotWaitForTheServer) {
    ASSERT_TRUE(openMixer());
    ASSERT_TRUE(server_.hang());
    // Past the mixer's next opening (every 5 s, to follow the server's default output), which
    // now waits on the server.
    Pump(7000);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(mixerClose(mixer_), MMSYSERR_NOERROR);
    mixer_ = 0;
    EXPECT_LT(t.elapsed(), 1000);
}

// An athan given up after the server hung through its half minute is logged with what took its
// place, in the words of what happened: the beep then waits for the same server, and either
// plays once the server goes on, or is given up in turn, which the log tells with the desktop's
// bell that rang instead. Nothing says the beep played while it did not.
TEST_F(SoundOnAServerThatHangs, AnAthanGivenUpIsLoggedWithWhatTookItsPlace) {
    const QString athan = wave("athan.wav", pattern(3, 613));
    const QString beepWaits =
        QStringLiteral("^Dhuhr athan: the file \"%1\" cannot be played: the sound device "
                       "default did not answer for \\d+ s; the beep waits for the output in its "
                       "place$")
            .arg(QRegularExpression::escape(athan));
    const QString beepGivenUp =
        QStringLiteral("^the beep did not play: the sound device default did not answer for "
                       "\\d+ s; only the desktop's bell was rung$");
    const struct {
        const char* what;
        bool serverGoesOn; // once the athan is given up
        QStringList said;  // the patterns of the lines, in order
    } cases[] = {
        {"the server goes on: the beep plays late", true, {beepWaits}},
        {"the server hangs on: the desktop's bell", false, {beepWaits, beepGivenUp}},
    };
    gMuteAll = 0;
    gAudioType[1] = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaySoundA(QString(), 0, 0);
        ASSERT_TRUE(server_.goOn());
        server_.stopRecording();
        QFile::remove(dir_.filePath(QStringLiteral("sink.raw")));
        ASSERT_TRUE(server_.startRecording(dir_.filePath(QStringLiteral("sink.raw"))));
        SoundWarnings log;
        gCustomSound[1] = athan;
        ASSERT_TRUE(server_.hang());
        PlayAlert(1);
        ASSERT_TRUE(WaitFor([&] { return !SoundWarnings::lines().isEmpty(); }, 90000));
        if (c.serverGoesOn) {
            ASSERT_TRUE(server_.goOn());
            EXPECT_TRUE(WaitFor([&] { return recordedSound(); }, kAnswer)) << "the beep";
            EXPECT_TRUE(WaitFor([] { return !platform::IsSoundPlaying(); }, kAnswer));
        } else {
            EXPECT_TRUE(
                WaitFor([&] { return SoundWarnings::lines().size() >= c.said.size(); }, 90000));
        }
        const QStringList lines = SoundWarnings::lines();
        EXPECT_EQ(lines.size(), c.said.size()) << lines.join(u'\n').toStdString();
        for (qsizetype i = 0; i < std::min(lines.size(), c.said.size()); ++i)
            EXPECT_TRUE(QRegularExpression(c.said[i]).match(lines[i]).hasMatch())
                << lines.join(u'\n').toStdString();
    }
}

} // namespace
