// The mixer calls over a sound card's playback line, the ALSA mixer without a card, and over
// a mixer plug-in that ends the process it runs in.
#include "fakes/category_log.h"
#include "fakes/fake_mixer.h"
#include "fakes/wait_for.h"
#include "platform/mixer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

namespace {

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The mixer's value of a control, -1 when it cannot be read.
long readControl(HMIXER h, DWORD id) {
    DWORD value = 0;
    MIXERCONTROLDETAILS d;
    d.dwControlID = id;
    d.cChannels = 1;
    d.cbDetails = sizeof value;
    d.paDetails = &value;
    return mixerGetControlDetailsA(h, &d, 0) == MMSYSERR_NOERROR ? long(value) : -1;
}

bool writeControl(HMIXER h, DWORD id, DWORD value) {
    MIXERCONTROLDETAILS d;
    d.dwControlID = id;
    d.cChannels = 1;
    d.cbDetails = sizeof value;
    d.paDetails = &value;
    return mixerSetControlDetails(h, &d, 0) == MMSYSERR_NOERROR;
}

constexpr DWORD kVolume = 1;
constexpr DWORD kMute = 2;
constexpr int kAnswerMs = 20000;

// 0..100 of the plug-in as the mixer's 0..65535.
DWORD scaled(int percent) {
    return DWORD((percent * 65535 + 50) / 100);
}

// The real mixer over ALSA's test plug-in (tests/alsa_plugin/ctl_aborting.c) as the mixer
// "aborting", with a home of the test's own for ALSA's configuration.
class MixerOverAPluginThatAborts : public ::testing::Test {
protected:
    void SetUp() override {
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toLocal8Bit());
        qputenv("TALLIX_ALSA_MIXER", "aborting");
        ASSERT_TRUE(writeFile(home_.filePath(QStringLiteral(".asoundrc")),
                              "ctl_type.aborting { lib \"" TALLIX_ABORTING_CTL_PLUGIN "\" }\n"
                              "ctl.aborting { type aborting state \"" +
                                  home_.path().toLocal8Bit() + "\" }\n"));
        setLevel(40, 1);
        snd_config_update_free_global();
        platform::InstallMixerBackend(nullptr);
    }
    void TearDown() override {
        if (h_)
            mixerClose(h_);
        qunsetenv("TALLIX_ALSA_MIXER");
        qputenv("HOME", oldHome_);
        snd_config_update_free_global();
    }
    // Another program sets the level.
    void setLevel(int percent, int on) {
        writeFile(home_.filePath(QStringLiteral("level")),
                  QByteArray::number(percent) + ' ' + QByteArray::number(on) + '\n');
    }
    QByteArray level() const {
        QFile f(home_.filePath(QStringLiteral("level")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    // The plug-in aborts the process it runs in from now on, until told otherwise.
    void abortFromNowOn(bool on) {
        const QString flag = home_.filePath(QStringLiteral("abort"));
        if (on)
            writeFile(flag, "");
        else
            QFile::remove(flag);
    }

    // How often the plug-in was opened (each helper opens it once).
    int opens() const {
        QFile f(home_.filePath(QStringLiteral("opens")));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    QTemporaryDir home_;
    QByteArray oldHome_;
    HMIXER h_ = 0;
};

// Every time the plug-in aborts, the volume is unknown for a moment, and the mixer answers again
// with what the level became meanwhile; the program goes on (a mixer plug-in that aborted in the
// program's own process would have ended it, and this test with it).
TEST_F(MixerOverAPluginThatAborts, EachAbortCostsTheVolumeForAMomentOnly) {
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    ASSERT_EQ(mixerOpen(&h_, 0, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return readControl(h_, kVolume) == long(scaled(40)); }, kAnswerMs))
        << readControl(h_, kVolume);
    EXPECT_EQ(readControl(h_, kMute), 0);
    // Changes from outside come in; the program's own go out.
    setLevel(55, 0);
    EXPECT_TRUE(WaitFor([&] { return readControl(h_, kVolume) == long(scaled(55)); }, kAnswerMs));
    EXPECT_TRUE(WaitFor([&] { return readControl(h_, kMute) == 1; }, kAnswerMs));
    EXPECT_TRUE(writeControl(h_, kVolume, scaled(70)));
    EXPECT_EQ(readControl(h_, kVolume), long(scaled(70)));
    EXPECT_TRUE(WaitFor([&] { return level() == "70 0"; }, kAnswerMs)) << level().constData();

    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        abortFromNowOn(true);
        ASSERT_TRUE(WaitFor([&] { return readControl(h_, kVolume) < 0; }, kAnswerMs));
        // Unknown, it cannot be set either.
        EXPECT_FALSE(writeControl(h_, kVolume, scaled(10)));
        setLevel(20 + round, round % 2);
        abortFromNowOn(false);
        EXPECT_TRUE(WaitFor([&] { return readControl(h_, kVolume) == long(scaled(20 + round)); },
                            kAnswerMs))
            << readControl(h_, kVolume);
        EXPECT_EQ(readControl(h_, kMute), round % 2 ? 0 : 1);
    }
    // The last round left it muted; the program's unmuting goes out.
    EXPECT_TRUE(writeControl(h_, kMute, 0));
    EXPECT_TRUE(WaitFor([&] { return level() == "28 1"; }, kAnswerMs)) << level().constData();
    EXPECT_EQ(mixerClose(h_), MMSYSERR_NOERROR);
    h_ = 0;
}

// A plug-in that aborts at every open from some moment on: the helper is started again less
// and less often (a handful of times in 20 s, not once a second), and the log says so once,
// not at each start; once the plug-in opens again, the volume comes back (after at most the
// longest pause, a minute).
TEST_F(MixerOverAPluginThatAborts, AHelperThatAlwaysEndsIsStartedLessAndLessOften) {
    constexpr int kWindowMs = 20000;
    constexpr int kMostStartsInWindow = 8;
    ASSERT_EQ(mixerOpen(&h_, 0, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return readControl(h_, kVolume) == long(scaled(40)); }, kAnswerMs));
    const CategoryLog log("tallix.volume");
    abortFromNowOn(true);
    ASSERT_TRUE(WaitFor([&] { return readControl(h_, kVolume) < 0; }, kAnswerMs));
    const int before = opens();
    EXPECT_FALSE(WaitFor([&] { return opens() - before > kMostStartsInWindow; }, kWindowMs))
        << opens() - before << " starts";
    EXPECT_GE(opens() - before, 2) << "not started again";
    EXPECT_EQ(CategoryLog::lines().filter(QStringLiteral("longer and longer")).size(), 1)
        << CategoryLog::lines().join(u'\n').toStdString();
    EXPECT_LE(CategoryLog::lines().size(), 3) << CategoryLog::lines().join(u'\n').toStdString();
    setLevel(33, 1);
    abortFromNowOn(false);
    EXPECT_TRUE(
        WaitFor([&] { return readControl(h_, kVolume) == long(scaled(33)); }, 60000 + kAnswerMs));
}

TEST(Mixer, FindsTheWaveOutLineAndItsControls) {
    FakeMixer card;
    card.maximum = 87;
    card.level = 40;
    EXPECT_EQ(mixerGetNumDevs(), 1u);
    HMIXER h = 0;
    ASSERT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_NE(h, 0);
    MIXERCAPS caps;
    EXPECT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);

    MIXERLINE line;
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    ASSERT_EQ(mixerGetLineInfoA(h, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    MIXERCONTROL volume, mute;
    MIXERLINECONTROLS lc;
    lc.dwLineID = line.dwLineID;
    lc.cControls = 1;
    lc.cbmxctrl = sizeof volume;
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    lc.pamxctrl = &volume;
    ASSERT_EQ(mixerGetLineControlsA(h, &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
    EXPECT_EQ(volume.lMaximum, 87);
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    lc.pamxctrl = &mute;
    ASSERT_EQ(mixerGetLineControlsA(h, &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
    EXPECT_NE(mute.dwControlID, volume.dwControlID);

    DWORD value = 0;
    MIXERCONTROLDETAILS d;
    d.dwControlID = volume.dwControlID;
    d.cChannels = 1;
    d.cbDetails = sizeof value;
    d.paDetails = &value;
    ASSERT_EQ(mixerGetControlDetailsA(h, &d, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(value, 40u);
    value = 70;
    EXPECT_EQ(mixerSetControlDetails(h, &d, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(card.level, 70u);
    card.readFails = true;
    EXPECT_NE(mixerGetControlDetailsA(h, &d, 0), MMSYSERR_NOERROR);

    EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
    EXPECT_FALSE(card.isOpen);
    // A closed handle answers nothing.
    EXPECT_EQ(mixerGetLineInfoA(h, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_INVALHANDLE);
}

TEST(Mixer, MissingCardLineOrControlFailsWhereTheCallerLooks) {
    {
        FakeMixer none;
        none.devices = 0;
        HMIXER h = 0;
        EXPECT_EQ(mixerGetNumDevs(), 0u);
        EXPECT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
    }
    FakeMixer card;
    card.muteControl = false;
    HMIXER h = 0;
    ASSERT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_NOERROR);
    MIXERCONTROL mute;
    MIXERLINECONTROLS lc;
    lc.dwLineID = 1;
    lc.cControls = 1;
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    lc.pamxctrl = &mute;
    EXPECT_EQ(mixerGetLineControlsA(h, &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE), MIXERR_INVALCONTROL);
    card.line = false;
    MIXERLINE line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    EXPECT_EQ(mixerGetLineInfoA(h, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MIXERR_INVALLINE);
    mixerClose(h);
}

TEST(Mixer, AlsaWithoutThatCardFailsQuietly) {
    platform::InstallMixerBackend(nullptr);
    qputenv("TALLIX_ALSA_MIXER", "hw:77");
    HMIXER h = 0;
    // With or without a sound card in this machine, card 77 does not open.
    if (mixerGetNumDevs() != 0)
        EXPECT_NE(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_NOERROR);
    else
        EXPECT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
    qunsetenv("TALLIX_ALSA_MIXER");
}

} // namespace
