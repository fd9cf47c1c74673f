// The line the scheduler logs for an athan (tallix.alerts.info) says what became of its sound,
// with the real ALSA player on ALSA's null device, which takes a whole sound at once: a sound
// written to the device in the event's own second has played, and is no "sound silent".
#include "core/audio.h"
#include "core/settings.h"
#include "fakes/category_log.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_system.h"
#include "fakes/fake_tray.h"
#include "fakes/wave_file.h"
#include "mainwindow/frmTallix.h"
#include "platform/sound.h"
#include "runtime/Clock.h"
#include "shown_times.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QDate kDay(2024, 3, 10);

// The scheduler's lines while one lives.
class AlertLog : public CategoryLog {
public:
    AlertLog() : CategoryLog("tallix.alerts", QStringLiteral("tallix.alerts.info=true")) {}
};

// Eight kilohertz 16-bit mono samples of a tone, a fifth of a second, as a WAVE file.
bool writeShortWave(const QString& path) {
    QByteArray pcm;
    for (int i = 0; i < 1600; ++i) {
        const auto v = quint16(qint16((i * 613) % 20000 - 10000));
        pcm.append(char(v & 0xFF)).append(char(v >> 8));
    }
    return WriteMonoWave(path, pcm);
}

class AlertLogLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(LoadSettings());
        platform::InstallSoundBackend(nullptr);
        gMuteAll = 0;
        gDisplayMainScreen = 0;
        gDisplayBalloonTips = 0;
        gFlashTrayIcon = 0;
        runtime::SetClock(QDateTime(kDay, QTime(10, 0)));
        window_ = std::make_unique<frmTallix>();
    }
    void TearDown() override {
        PlaySoundA(QString(), 0, 0);
        qputenv("TALLIX_ALSA_DEVICE", "null");
        window_.reset();
        runtime::SetClock(nullptr);
    }
    // The line logged for the Dhuhr athan's event.
    QString dhuhrLine() {
        const QDateTime dhuhr(kDay, QTime(12, 30));
        runtime::SetClock(dhuhr);
        ShowTimes(*window_, {"5:00:00 AM", "6:20:00 AM", "12:30:00 PM", "3:45:00 PM", "6:40:00 PM",
                             "8:00:00 PM"});
        window_->LastEventCode = 0;
        window_->LastTickTime = dhuhr.addSecs(-1);
        AlertLog log;
        window_->tmrMain_Timer();
        return AlertLog::lines().join(u'\n');
    }

    QTemporaryDir dir_;
    FakeRegistry registry_;
    FakeSystem system_;
    FakeTray tray_;
    std::unique_ptr<frmTallix> window_;
};

TEST_F(AlertLogLine, SaysWhatBecameOfTheAthansSound) {
    const QString shortFile = dir_.filePath(QStringLiteral("short.wav"));
    ASSERT_TRUE(writeShortWave(shortFile));
    const QString notWave = dir_.filePath(QStringLiteral("notes.wav"));
    {
        QFile f(notWave);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no sound in here");
    }
    const struct {
        const char* what;
        std::int16_t type;
        QString file;
        const char* device;
        const char* said; // what the line ends with, a pattern
    } cases[] = {
        // Written whole at once: still playing at the line, or played already. Each case
        // follows the one before it as the day's athans follow each other: what sounded for
        // the last one is not this one's.
        {"a short file", 2, shortFile, "null", "sound (playing|played)"},
        {"no sound chosen after a sound", 0, {}, "null", "sound silent"},
        {"the built-in recording", 1, {}, "null", "sound (playing|played)"},
        {"a file that cannot play, the beep in its place", 2, notWave, "null",
         "beep (playing|played)"},
        {"no sound chosen after the beep", 0, {}, "null", "sound silent"},
        {"no device for the file nor the beep", 2, shortFile, "tallix_no_such_device",
         "only the desktop's bell rang"},
        {"no sound chosen after the bell", 0, {}, "null", "sound silent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("TALLIX_ALSA_DEVICE", c.device);
        gAudioType[1] = c.type;
        gSelectedSound[1] = 0;
        gCustomSound[1] = c.file;
        const QString line = dhuhrLine();
        const QRegularExpression said(
            QStringLiteral("^event 3 at 12:30:00, %1$").arg(QString::fromLatin1(c.said)));
        EXPECT_TRUE(said.match(line).hasMatch()) << line.toStdString();
    }
}

} // namespace
