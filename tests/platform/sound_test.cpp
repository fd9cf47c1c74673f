/*
 * Tests the platform layer's WAVE reading and sound playing at three levels: parsing in-memory
 * images, the recording fake backend, and the real backend driven against ALSA's null device. The
 * put16/put32, chunk, fmtBody and riff helpers build little-endian byte images. Their parameters
 * let a size field or block size disagree with the bytes, so one table holds both playable and
 * malformed files. The AlsaSound fixture points the player at a device through TALLIX_ALSA_DEVICE,
 * and after each test it stops any sound and restores that variable. AlsaSpy wraps whichever
 * backend is current when it is built, so it must be made after the fixture's SetUp has installed
 * nullptr.
 */
#include "core/audio.h"
#include "core/settings.h"
#include "fakes/child_process.h"
#include "fakes/fake_sound.h"
#include "fakes/wait_for.h"
#include "platform/sound.h"
#include "platform/sound_wave.h"

#include "runtime/App.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- building WAVE images -----------------------------------------------------------------

void put16(QByteArray& b, quint32 v) {
    // Appends the low 16 bits least significant byte first, as RIFF requires: 0x1234 becomes 0x34
    // then 0x12. Higher bits of v are dropped.
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
    // Low half first, so the whole 32-bit value comes out little-endian: 0x00010002 gives 02 00 01
    // 00.
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Builds one RIFF chunk: four id bytes, a size, the body and, for an odd body, a pad byte that the
// size does not count. A statedSize of 0 or more is written instead of the true size, which is how
// cases make a chunk claim to run past the end. Body "abc" gives 4+4+3+1 = 12 bytes with size 3.
QByteArray chunk(const char* id, const QByteArray& body, qint64 statedSize = -1) {
    QByteArray c(id, 4);
    put32(c, quint32(statedSize < 0 ? body.size() : statedSize));
    c += body;
    if (body.size() % 2) {
        c.append('\0');
    }
    return c;
}

// Arguments of a format chunk, defaulting to 16-bit mono PCM at 8000 Hz. The brace lists in the
// cases fill tag, channels, rate and bits in that order.
struct Fmt {
    Fmt(int tag = 1, int channels = 1, int rate = 8000, int bits = 16, int blockAlign = -1,
        QByteArray subFormat = {})
        : tag(tag), channels(channels), rate(rate), bits(bits), blockAlign(blockAlign),
          subFormat(std::move(subFormat)) {}
    int tag;
    int channels;
    int rate;
    int bits;
    int blockAlign; // -1: consistent with channels and bits
    // Appended raw after the extension fields, and written only when tag is 0xFFFE.
    QByteArray subFormat;
};

// Lays out the 16-byte format body, plus the extension when tag is 0xFFFE. Byte rate and block
// align both come from the same align: 2 channels of 16 bits at 44100 Hz give align 4 and 176400
// bytes a second. An explicit blockAlign feeds both fields, so they agree with each other while
// disagreeing with channels and bits.
QByteArray fmtBody(const Fmt& f) {
    QByteArray b;
    const int align = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
    put16(b, quint32(f.tag));
    put16(b, quint32(f.channels));
    put32(b, quint32(f.rate));
    put32(b, quint32(f.rate * align));
    put16(b, quint32(align));
    put16(b, quint32(f.bits));
    // The extension holds a size of 22, the bits again, a channel mask and the sub-format. With a
    // 16-byte sub-format the body comes to 40 bytes.
    if (f.tag == 0xFFFE) {
        put16(b, 22);
        put16(b, quint32(f.bits));
        put32(b, f.channels == 2 ? 3 : 4);
        b += f.subFormat;
    }
    return b;
}

// The RIFF size counts the WAVE tag plus all chunks but not the first eight header bytes. An image
// cut afterwards keeps the size it had before the cut.
QByteArray riff(const QByteArray& chunks) {
    QByteArray b("RIFF");
    put32(b, quint32(4 + chunks.size()));
    return b + "WAVE" + chunks;
}

// A fixed, varying byte pattern, so a slice taken from the wrong offset or of the wrong length
// shows up in a comparison: bytes 0 and 1 are 11 and 48.
QByteArray samples(int bytes) {
    QByteArray b;
    for (int i = 0; i < bytes; ++i) {
        b.append(char((i * 37 + 11) & 0xFF));
    }
    return b;
}

QByteArray simpleWave(const Fmt& f, const QByteArray& pcm) {
    return riff(chunk("fmt ", fmtBody(f)) + chunk("data", pcm));
}

// Sub-format values for the extensible tag. The cases use the first as PCM and the second as
// float; the two differ only in their first byte.
const QByteArray kPcmGuid = QByteArray::fromHex("0100000000001000800000aa00389b71");
const QByteArray kFloatGuid = QByteArray::fromHex("0300000000001000800000aa00389b71");

// ---- ParseWave ----------------------------------------------------------------------------

struct ParseCase {
    const char* what;
    QByteArray image;
    // Whether ParseWave should accept the image. The format and pcm fields are compared only when
    // it does.
    bool ok;
    platform::WaveFormat format; // when ok
    QByteArray pcm;              // when ok
};

// Each malformed case differs from a valid one by a single change. The header is 12 bytes and the
// format body starts at byte 20. A frame is channels times bits over 8 bytes, which decides how
// much of the samples survives. For example, 10 bytes of 16-bit stereo keep two 4-byte frames, 8
// bytes, and 12 bytes of 32-bit float stereo keep one 8-byte frame.
std::vector<ParseCase> parseCases() {
    const QByteArray pcm12 = samples(12);
    // LIST chunks stand for metadata a reader must step over. With an odd size the pad byte must
    // be skipped too, or the next id is read one byte late.
    const QByteArray oddList = chunk("LIST", QByteArray("abc")); // 3 bytes and a pad byte
    const QByteArray emptyList = chunk("LIST", QByteArray());
    // "odd data at the very end" cuts off the final pad byte, so the RIFF size overstates the
    // image by one. "truncated inside the format" stops at byte 30, ten bytes into the body.
    // "empty samples, then more" is refused although a later data chunk holds samples. A data
    // chunk stating 4000 bytes yields the 12 the image holds, while a LIST stating 100000 before
    // the data is refused.
    std::vector<ParseCase> cases = {
        {"8-bit mono", simpleWave({1, 1, 8000, 8}, pcm12), true, {1, 8000, 8}, pcm12},
        {"8-bit stereo", simpleWave({1, 2, 22050, 8}, pcm12), true, {2, 22050, 8}, pcm12},
        {"16-bit mono", simpleWave({1, 1, 16000, 16}, pcm12), true, {1, 16000, 16}, pcm12},
        {"16-bit stereo", simpleWave({1, 2, 44100, 16}, pcm12), true, {2, 44100, 16}, pcm12},
        {"extensible PCM",
         simpleWave({0xFFFE, 2, 48000, 16, -1, kPcmGuid}, pcm12),
         true,
         {2, 48000, 16},
         pcm12},
        {"odd-sized chunks skipped with their pad byte",
         riff(oddList + chunk("fmt ", fmtBody({1, 1, 8000, 8})) + oddList + chunk("data", pcm12)),
         true,
         {1, 8000, 8},
         pcm12},
        {"samples before the format",
         riff(chunk("data", pcm12) + chunk("fmt ", fmtBody({1, 2, 8000, 16}))),
         true,
         {2, 8000, 16},
         pcm12},
        {"partial last frame dropped",
         simpleWave({1, 2, 8000, 16}, samples(10)),
         true,
         {2, 8000, 16},
         samples(8)},
        {"odd data at the very end without its pad byte",
         riff(chunk("fmt ", fmtBody({1, 1, 8000, 8})) + chunk("data", samples(5))).chopped(1),
         true,
         {1, 8000, 8},
         samples(5)},
        {"24-bit mono", simpleWave({1, 1, 8000, 24}, pcm12), true, {1, 8000, 24}, pcm12},
        {"32-bit stereo",
         simpleWave({1, 2, 48000, 32}, pcm12.left(8)),
         true,
         {2, 48000, 32},
         pcm12.left(8)},
        {"three channels", simpleWave({1, 3, 8000, 16}, pcm12), true, {3, 8000, 16}, pcm12},
        {"float mono", simpleWave({3, 1, 8000, 32}, pcm12), true, {1, 8000, 32, true}, pcm12},
        {"double precision stereo",
         simpleWave({3, 2, 44100, 64}, samples(32)),
         true,
         {2, 44100, 64, true},
         samples(32)},
        {"extensible float",
         simpleWave({0xFFFE, 2, 48000, 32, -1, kFloatGuid}, pcm12),
         true,
         {2, 48000, 32, true},
         pcm12.left(8)},
        {"extensible 24-bit, six channels",
         simpleWave({0xFFFE, 6, 48000, 24, -1, kPcmGuid}, samples(36)),
         true,
         {6, 48000, 24},
         samples(36)},
        {"empty", QByteArray(), false, {}, {}},
        {"truncated header", simpleWave({}, pcm12).left(10), false, {}, {}},
        {"truncated inside the format", simpleWave({}, pcm12).left(30), false, {}, {}},
        {"not RIFF", QByteArray("RIFX") + simpleWave({}, pcm12).mid(4), false, {}, {}},
        {"RIFF but not WAVE",
         QByteArray(simpleWave({}, pcm12)).replace(8, 4, "AVI "),
         false,
         {},
         {}},
        {"compressed (ADPCM)", simpleWave({2, 1, 8000, 4, 256}, pcm12), false, {}, {}},
        {"16-bit float", simpleWave({3, 1, 8000, 16}, pcm12), false, {}, {}},
        {"extensible 16-bit float",
         simpleWave({0xFFFE, 2, 48000, 16, -1, kFloatGuid}, pcm12),
         false,
         {},
         {}},
        {"extensible of another kind",
         simpleWave({0xFFFE, 1, 8000, 16, -1, QByteArray::fromHex("0200") + kPcmGuid.mid(2)},
                    pcm12),
         false,
         {},
         {}},
        {"12-bit", simpleWave({1, 1, 8000, 12, 2}, pcm12), false, {}, {}},
        {"zero channels", simpleWave({1, 0, 8000, 16, 2}, pcm12), false, {}, {}},
        {"65 channels", simpleWave({1, 65, 8000, 8}, samples(130)), false, {}, {}},
        {"less than one frame of samples", simpleWave({1, 2, 8000, 16}, samples(3)), false, {}, {}},
        // A tagger that found nothing to say leaves an empty LIST: passed over like the rest.
        {"an empty chunk before the data",
         riff(chunk("fmt ", fmtBody({})) + emptyList + chunk("data", pcm12)),
         true,
         {1, 8000, 16},
         pcm12},
        {"an empty chunk first, then an odd-sized one with its pad byte",
         riff(emptyList + chunk("fmt ", fmtBody({1, 2, 8000, 8})) + oddList + emptyList +
              chunk("data", pcm12)),
         true,
         {2, 8000, 8},
         pcm12},
        {"an empty format", riff(chunk("fmt ", {}) + chunk("data", pcm12)), false, {}, {}},
        {"empty samples", riff(chunk("fmt ", fmtBody({})) + chunk("data", {})), false, {}, {}},
        {"empty samples, then more",
         riff(chunk("fmt ", fmtBody({})) + chunk("data", {}) + chunk("data", pcm12)),
         false,
         {},
         {}},
        {"zero rate", simpleWave({1, 1, 0, 16}, pcm12), false, {}, {}},
        {"block size disagrees", simpleWave({1, 2, 8000, 16, 2}, pcm12), false, {}, {}},
        {"format chunk too short",
         riff(chunk("fmt ", fmtBody({}).left(14)) + chunk("data", pcm12)),
         false,
         {},
         {}},
        {"no format chunk", riff(chunk("data", pcm12)), false, {}, {}},
        {"no data chunk", riff(chunk("fmt ", fmtBody({}))), false, {}, {}},
        {"data chunk past the end: what the file holds",
         riff(chunk("fmt ", fmtBody({})) + chunk("data", pcm12, 4000)),
         true,
         {1, 8000, 16},
         pcm12},
        {"chunk before the data past the end",
         riff(chunk("fmt ", fmtBody({})) + chunk("LIST", pcm12, 100000) + chunk("data", pcm12)),
         false,
         {},
         {}},
    };
    return cases;
}

// One test walks the table, with SCOPED_TRACE naming the case. ASSERT_EQ ends the whole test at
// the first case whose verdict is wrong.
TEST(ParseWave, ReadsPlayableImagesAndRejectsTheRest) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.what);
        platform::WaveFormat format;
        // Prefilled so that an accepted image must replace pcm rather than append to it; appending
        // would leave "untouched" in front. On refusal its contents are not checked.
        QByteArray pcm("untouched");
        const bool ok = platform::ParseWave(c.image, &format, &pcm);
        ASSERT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(format, c.format);
            EXPECT_EQ(pcm, c.pcm);
        }
    }
}

// An image of 2 GB that is a WAVE header and then nothing but the same bytes over and over,
// read through a reader that counts its calls (and gives up after 100,000, so a walk that
// would read the whole image still ends here).
struct EndlessImage {
    QByteArray head;
    QByteArray pattern; // what follows the head, repeated
    int reads = 0;
    // 2 shifted left by 30 is 2^31 bytes, one past the largest signed 32-bit size.
    static constexpr qint64 kSize = qint64(2) << 30;

    // Runs LocateWaveData over the virtual image and returns its verdict. The reads field counts
    // every call the walk made, including the one that failed.
    bool locate() {
        const platform::WaveReader read = [this](qint64 offset, char* buffer, qint64 len) {
            // Past 100000 calls the reader reports failure with -1, so even a walk that would step
            // through every chunk of the image stops.
            if (++reads > 100000) {
                return qint64(-1);
            }
            for (qint64 i = 0; i < len; ++i) {
                const qint64 at = offset + i;
                // Bytes past the head repeat the pattern, indexed by their distance from the head
                // modulo the pattern's length.
                buffer[i] =
                    at < head.size() ? head[at] : pattern[(at - head.size()) % pattern.size()];
            }
            return len;
        };
        platform::WaveLayout layout;
        return platform::LocateWaveData(read, kSize, &layout);
    }
};

// A recorder writing to a pipe cannot go back to set its sizes, and states the largest instead;
// the samples it wrote are what the file holds, in whole frames. Only the samples may run past
// the end: a format chunk that does is refused, with the reason.
TEST(LocateWaveData, SamplesThatRunPastTheEndAreWhatTheFileHolds) {
    const QByteArray fmt16 = chunk("fmt ", fmtBody({1, 1, 8000, 16}));
    // Writes a data header with any stated size and the samples after it, with no pad byte, as a
    // recorder writing to a pipe leaves it.
    const auto streamed = [](quint32 stated, const QByteArray& pcm) {
        QByteArray b("data");
        put32(b, stated);
        return b + pcm;
    };
    const struct {
        const char* what;
        QByteArray image;
        qint64 dataBytes; // -1: refused
        const char* problem;
    } cases[] = {
        {"0x7FFFFFFF", riff(fmt16 + streamed(0x7FFFFFFF, samples(100))), 100, ""},
        {"0xFFFFFFFF", riff(fmt16 + streamed(0xFFFFFFFF, samples(100))), 100, ""},
        {"the exact size", riff(fmt16 + streamed(100, samples(100))), 100, ""},
        {"an odd byte at the end", riff(fmt16 + streamed(0x7FFFFFFF, samples(101))), 100, ""},
        {"the samples before the format", riff(streamed(0x7FFFFFFF, samples(100)) + fmt16), -1,
         "no \"fmt \" chunk"},
        {"not one frame", riff(fmt16 + streamed(0xFFFFFFFF, samples(1))), -1,
         "less than one sample"},
        {"a format past the end", riff(chunk("fmt ", fmtBody({}), 0x7FFFFFFF)), -1,
         "\"fmt \" chunk runs past the end"},
        {"a list past the end",
         riff(fmt16 + chunk("LIST", "ab", 0xFFFFFFFF) + streamed(100, samples(100))), -1,
         "\"LIST\" chunk runs past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Serves the image from memory and shortens a read at the end, so the walk gets fewer
        // bytes than it asked for.
        const platform::WaveReader read = [&](qint64 offset, char* buffer, qint64 len) {
            const qint64 n = std::min<qint64>(len, c.image.size() - offset);
            std::memcpy(buffer, c.image.constData() + offset, size_t(n));
            return n;
        };
        platform::WaveLayout layout;
        QString problem;
        // problem receives the reason for a refusal; it is printed on failure and matched against
        // the case's substring.
        const bool ok = platform::LocateWaveData(read, c.image.size(), &layout, &problem);
        ASSERT_EQ(ok, c.dataBytes >= 0) << problem.toStdString();
        if (ok) {
            EXPECT_EQ(layout.dataBytes, c.dataBytes);
            // The located offset and length must select exactly the samples written. With the odd
            // trailing byte, 101 bytes of 16-bit mono keep 50 frames, which is 100 bytes.
            EXPECT_EQ(c.image.mid(layout.dataOffset, layout.dataBytes), samples(int(c.dataBytes)));
        } else {
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
        }
    }
}

TEST(LocateWaveData, AHugeFileThatIsNoRecordingIsRefusedAfterAFewReads) {
    // A header with a format chunk and no data chunk; everything after it, up to 2 GB, comes from
    // the pattern.
    const QByteArray head = riff(chunk("fmt ", fmtBody({})));
    // A zero pattern reads as chunks with a zero id and size 0, eight bytes each. Stepping through
    // them one by one would take about 268 million reads, and the junk pattern gives 10-byte
    // chunks.
    const struct {
        const char* what;
        QByteArray pattern;
    } cases[] = {
        {"zeros after the header", QByteArray(1, '\0')},
        {"chunks of two bytes after the header", chunk("junk", "ab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndlessImage image{head, c.pattern};
        EXPECT_FALSE(image.locate());
        // The walk must give up within about two thousand reads, far fewer than stepping through
        // every chunk would need.
        EXPECT_LT(image.reads, 2100);
    }
}

// ---- PlaySoundA through the fake ------------------------------------------------------------

TEST(FakeSound, RecordsCallsAndBeepsOnlyWithoutNoDefault) {
    // The fake installs itself as the current backend for this scope. Any name in failingNames
    // makes play return FALSE_.
    FakeSound fake;
    fake.failingNames = {"MISSING"};

    // Every call below, stops and failures included, is recorded in order; MessageBeep is counted
    // as a beep but not recorded as a call.
    EXPECT_EQ(PlaySoundA("ALFATIHA", 7, 0x42007), TRUE_);
    EXPECT_TRUE(platform::IsSoundPlaying());
    // This failure does not beep, while the same name with only SND_FILENAME | SND_ASYNC does. The
    // fake beeps on a failure only when the flags leave the default sound allowed.
    EXPECT_EQ(PlaySoundA("MISSING", 7, 0x42007), FALSE_);
    EXPECT_EQ(fake.beeps(), 0);
    EXPECT_EQ(PlaySoundA("MISSING", 0, SND_FILENAME | SND_ASYNC), FALSE_);
    EXPECT_EQ(fake.beeps(), 1);
    EXPECT_EQ(PlaySoundA("/x/a.wav", 0, 0x22003), TRUE_);
    // An empty name stops the current sound and itself counts as a success.
    EXPECT_EQ(PlaySoundA("", 0, 0), TRUE_);
    EXPECT_FALSE(platform::IsSoundPlaying());
    EXPECT_EQ(MessageBeep(0), TRUE_);
    EXPECT_EQ(fake.beeps(), 2);

    const QVector<FakeSound::Call> expected = {{"ALFATIHA", 7, 0x42007},
                                               {"MISSING", 7, 0x42007},
                                               {"MISSING", 0, SND_FILENAME | SND_ASYNC},
                                               {"/x/a.wav", 0, 0x22003},
                                               {"", 0, 0}};
    EXPECT_EQ(fake.calls(), expected);
}

TEST(FakeSound, RefusalWhilePlayingLeavesTheSoundAlone) {
    FakeSound fake;
    // Asking for another name with SND_NOSTOP while a sound plays is refused, with no beep, and
    // the current sound is left as it was.
    ASSERT_EQ(PlaySoundA("ALAQSA", 1, 0x42007), TRUE_);
    EXPECT_EQ(PlaySoundA("CAIRO1", 1, SND_RESOURCE | SND_ASYNC | SND_NOSTOP), FALSE_);
    EXPECT_EQ(fake.beeps(), 0);
    EXPECT_EQ(fake.playingName(), "ALAQSA");
}

TEST(FakeSound, UninstallsItselfOnDestruction) {
    {
        FakeSound fake;
        // While alive, the fake is the backend every PlaySoundA goes through. Afterwards the
        // current backend is no FakeSound, so one test's fake cannot leak into the next.
        EXPECT_EQ(&platform::CurrentSoundBackend(), &fake);
    }
    EXPECT_EQ(dynamic_cast<FakeSound*>(&platform::CurrentSoundBackend()), nullptr);
}

// ---- PlaySoundA through ALSA ----------------------------------------------------------------

bool waitUntilSilent(int ms) {
    // Polls every 5 ms until the backend is silent or ms milliseconds pass, then asks once more,
    // so a sound that ends at the deadline still counts as ended.
    QDeadlineTimer deadline(ms);
    while (platform::IsSoundPlaying() && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    return !platform::IsSoundPlaying();
}

class AlsaSound : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops any installed backend, so calls reach the one used when none is installed, which
        // these tests drive against ALSA.
        platform::InstallSoundBackend(nullptr);
        // qgetenv returns a null array for an unset variable. TearDown uses that to unset the
        // variable again rather than leave it set and empty.
        savedDevice_ = qgetenv("TALLIX_ALSA_DEVICE");
        qputenv("TALLIX_ALSA_DEVICE", "null");
        // The temporary directory holds every file a test writes and is removed together with the
        // fixture.
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override {
        // Stops any sound first, so a loop left by a failed test does not keep playing into the
        // next test's device setting.
        PlaySoundA("", 0, 0);
        if (savedDevice_.isNull()) {
            qunsetenv("TALLIX_ALSA_DEVICE");
        } else {
            qputenv("TALLIX_ALSA_DEVICE", savedDevice_);
        }
    }

    // ALSA's null device takes every sample and plays none; its definition is in alsa.conf.
    static constexpr const char* kNoNullDevice =
        "ALSA's null device cannot be opened: these tests need the Debian package "
        "libasound2-data (make test installs it)";
    static bool nullDeviceOpens() {
        snd_pcm_t* pcm = nullptr;
        // Opened non-blocking so a busy device answers at once. Any error counts as the null
        // device being unavailable, and the tests that need it fail with kNoNullDevice.
        if (snd_pcm_open(&pcm, "null", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            return false;
        }
        snd_pcm_close(pcm);
        return true;
    }

    // Writes data into the temporary directory and returns the full path. A failed open is
    // reported through EXPECT, and the path is still returned.
    QString writeFile(const QString& name, const QByteArray& data) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Seconds of a 440 Hz-ish ramp, enough that the null device takes a while to swallow it.
    static QByteArray toneWave(const Fmt& f, int seconds) {
        // The byte count is rate times bytes per frame times seconds: 44100 Hz, 2 channels and 16
        // bits for 2 s make 352800 bytes.
        return simpleWave(f, samples(f.rate * f.channels * f.bits / 8 * seconds));
    }

    QTemporaryDir dir_;
    QByteArray savedDevice_;
};

TEST_F(AlsaSound, FilesThatCannotPlayFailWithAndWithoutNoDefault) {
    // Twenty bytes of a RIFF WAVE header followed by bytes that form no format or data chunk. The
    // length is passed explicitly because the literal contains zero bytes.
    const QString corrupt = writeFile("corrupt.wav", QByteArray("RIFF\x10\0\0\0WAVEjunkjunk", 20));
    const QString compressed =
        writeFile("adpcm.wav", simpleWave({2, 1, 8000, 4, 256}, samples(64)));
    const QString fifo = dir_.filePath("fifo.wav");
    // A named pipe with no writer: opening it for reading would block, so this case fails if the
    // player waits for data.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        const char* what;
        QString name;
        DWORD flags;
    } cases[] = {
        {"missing file", dir_.filePath("nothing.wav"), 0},
        {"corrupt file", corrupt, 0},
        {"compressed file", compressed, 0},
        {"a folder", dir_.path(), 0},
        {"a FIFO (must not hang)", fifo, 0},
        {"missing recording", "NO_SUCH_RECORDING", SND_RESOURCE},
        {"a sound alias", "SystemAsterisk", SND_ALIAS},
    };
    for (const auto& c : cases) {
        for (DWORD noDefault : {DWORD(0), SND_NODEFAULT}) {
            SCOPED_TRACE(std::string(c.what) + (noDefault ? " (no default)" : ""));
            // Cases with no flags of their own are played as file names. Each case runs with and
            // without SND_NODEFAULT and must fail both ways.
            const DWORD flags =
                (c.flags ? c.flags : SND_FILENAME) | SND_ASYNC | SND_NOWAIT | noDefault;
            EXPECT_EQ(PlaySoundA(c.name, 1, flags), FALSE_);
        }
    }
}

TEST_F(AlsaSound, NoDeviceMeansNotStarted) {
    const QString good = writeFile("good.wav", toneWave({1, 1, 8000, 16}, 1));
    // Set after the file is written, so the file is good and only the device is wrong.
    qputenv("TALLIX_ALSA_DEVICE", "tallix_no_such_device");
    EXPECT_EQ(PlaySoundA(good, 0, 0x22003), FALSE_);
    EXPECT_FALSE(platform::IsSoundPlaying());
    // The beep then falls back to the desktop bell, quietly, and says why.
    EXPECT_EQ(MessageBeep(0), TRUE_);
    EXPECT_EQ(platform::LastBeepSound(), platform::BeepSound::DesktopBell);
    EXPECT_TRUE(platform::LastBeepProblem().contains(QLatin1String("tallix_no_such_device")))
        << platform::LastBeepProblem().toStdString();
    // A failing play without SND_NODEFAULT beeps too, and that beep also goes to the desktop bell.
    EXPECT_EQ(PlaySoundA(good, 0, SND_FILENAME | SND_ASYNC), FALSE_);
    EXPECT_EQ(platform::LastBeepSound(), platform::BeepSound::DesktopBell);
}

TEST_F(AlsaSound, PlaysReplacesAndStopsOnTheNullDevice) {
    ASSERT_TRUE(nullDeviceOpens()) << kNoNullDevice;
    const QString first = writeFile("first.wav", toneWave({1, 2, 44100, 16}, 2));
    const QString second = writeFile("second.wav", toneWave({1, 1, 8000, 8}, 1));

    // The second play replaces the first while it is still playing, and both report success.
    EXPECT_EQ(PlaySoundA(first, 0, 0x22003), TRUE_);
    EXPECT_EQ(PlaySoundA(second, 0, 0x22003), TRUE_);
    // The null device takes samples as fast as they come: the sound ends on its own.
    EXPECT_TRUE(waitUntilSilent(10000));

    // A looping sound plays until it is stopped, and the stop ends it before returning.
    EXPECT_EQ(PlaySoundA(first, 0, 0x22003 | SND_LOOP), TRUE_);
    // The null device takes a pass of it in a moment: the loop is still playing long after.
    EXPECT_FALSE(WaitFor([] { return !platform::IsSoundPlaying(); }, 300));
    // SND_NOSTOP is refused while the loop plays, and the loop goes on. A plain SND_LOOP request
    // then replaces it.
    EXPECT_EQ(PlaySoundA(second, 0, 0x22003 | SND_NOSTOP), FALSE_);
    EXPECT_TRUE(platform::IsSoundPlaying());
    EXPECT_EQ(PlaySoundA(second, 0, 0x22003 | SND_LOOP), TRUE_);
    EXPECT_TRUE(platform::IsSoundPlaying());
    EXPECT_EQ(PlaySoundA("", 0, 0), TRUE_);
    EXPECT_FALSE(platform::IsSoundPlaying());

    // The beep is a sound like any other here.
    EXPECT_EQ(MessageBeep(0), TRUE_);
    // With a working device the beep is a tone and leaves no problem text, unlike the desktop bell
    // in NoDeviceMeansNotStarted.
    EXPECT_EQ(platform::LastBeepSound(), platform::BeepSound::Tone);
    EXPECT_EQ(platform::LastBeepProblem(), QString());
    EXPECT_TRUE(waitUntilSilent(10000));
}

// A 2 GB file of zeros after its WAVE header (sparse: it takes no room) is refused at once,
// when picked and when played.
TEST_F(AlsaSound, AHugeSparseFileIsRefusedAtOnce) {
    const QString path = writeFile("sparse.wav", riff(chunk("fmt ", fmtBody({}))));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Extends the file to 2^31 bytes. The added bytes read as zeros, and the filesystem need
        // not store them.
        ASSERT_EQ(::ftruncate(file.handle(), off_t(2) << 30), 0);
    }
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(platform::IsPlayableWaveFile(path));
    EXPECT_EQ(PlaySoundA(path, 0, SND_FILENAME | SND_ASYNC | SND_NODEFAULT), FALSE_);
    // The 20 s bound covers the check and the play together.
    EXPECT_LT(timer.elapsed(), 20000); // the whole walk took minutes
}

// A file is judged alike when it is picked and when it is played, with the same reason; a FIFO
// or a device is refused without waiting for a writer (a child that would hang is killed).
TEST_F(AlsaSound, PickingAndPlayingAgreeAndSayWhy) {
    ASSERT_TRUE(nullDeviceOpens()) << kNoNullDevice;
    QByteArray streamed = toneWave({1, 1, 8000, 16}, 1);
    // Offset 40 is the data chunk's size field: 12 header bytes, 8 of format chunk header and 16
    // of format body, then the 4-byte data id.
    streamed.replace(40, 4, QByteArray("\xff\xff\xff\x7f", 4)); // the data size, as arecord
    const QString fifo = dir_.filePath("fifo.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        QString path;
        const char* problem; // "" for a playable file
    } cases[] = {
        {"streamed to a pipe", writeFile("streamed.wav", streamed), ""},
        {"streamed and cut mid-frame", writeFile("cut.wav", streamed.chopped(1)), ""},
        {"format past the end", writeFile("fmt.wav", riff(chunk("fmt ", fmtBody({}), 0x7FFFFFFF))),
         "\"fmt \" chunk runs past the end"},
        {"compressed", writeFile("adpcm.wav", simpleWave({2, 1, 8000, 4, 256}, samples(64))),
         "compressed"},
        {"a FIFO", fifo, "named pipe"},
        {"a device", QStringLiteral("/dev/zero"), "device"},
        {"a folder", dir_.path(), "folder"},
        {"missing", dir_.filePath("nothing.wav"), "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The check runs in a child with a 20 s limit, so a check that blocks on the FIFO or the
        // device ends in the child being killed, not in a stuck test run. The child answers 0 only
        // when the reason matches.
        const int answered = RunInChild(
            [&] {
                const QString problem = platform::WaveFileProblem(c.path);
                const bool as =
                    *c.problem ? problem.contains(QLatin1String(c.problem)) : problem.isEmpty();
                return as ? 0 : 1;
            },
            20000);
        ASSERT_EQ(answered, 0) << platform::WaveFileProblem(c.path).toStdString();
        // Once the child has answered, the same check is repeated here. The picker's verdict,
        // whether the play starts and the reason the player records must all agree with it.
        const QString problem = platform::WaveFileProblem(c.path);
        EXPECT_EQ(platform::IsPlayableWaveFile(c.path), problem.isEmpty());
        const BOOL started = PlaySoundA(c.path, 0, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
        EXPECT_EQ(started == TRUE_, problem.isEmpty());
        EXPECT_EQ(platform::LastSoundProblem(), problem);
        // Stops whatever started before the next case begins.
        PlaySoundA("", 0, 0);
    }
}

// Every PCM and IEEE-float layout plays, and the check made when a file is picked agrees.
TEST_F(AlsaSound, EveryPcmAndFloatLayoutPlays) {
    ASSERT_TRUE(nullDeviceOpens()) << kNoNullDevice;
    const Fmt formats[] = {
        {1, 1, 8000, 8},
        {1, 2, 44100, 16},
        {1, 2, 48000, 24},
        {1, 1, 96000, 32},
        {3, 2, 44100, 32},
        {3, 1, 22050, 64},
        {0xFFFE, 6, 48000, 24, -1, kPcmGuid},
        {0xFFFE, 8, 48000, 32, -1, kFloatGuid},
    };
    int n = 0;
    for (const Fmt& f : formats) {
        // Traced before n is incremented, so a failure names the same index used in the file name.
        SCOPED_TRACE(n);
        const QString path = writeFile(QStringLiteral("f%1.wav").arg(n++), toneWave(f, 1));
        EXPECT_TRUE(platform::IsPlayableWaveFile(path));
        // Each play replaces the one before it; every one of them must start.
        EXPECT_EQ(PlaySoundA(path, 0, SND_FILENAME | SND_ASYNC | SND_NODEFAULT), TRUE_);
    }
    const QString compressed =
        writeFile("adpcm.wav", simpleWave({2, 1, 8000, 4, 256}, samples(64)));
    // Picking refuses a compressed file, a missing one and a folder.
    EXPECT_FALSE(platform::IsPlayableWaveFile(compressed));
    EXPECT_FALSE(platform::IsPlayableWaveFile(dir_.filePath("nothing.wav")));
    EXPECT_FALSE(platform::IsPlayableWaveFile(dir_.path()));
}

// A device that takes only integer samples (as a card's own device may) gets a float file
// through ALSA's converting plug-in.
TEST_F(AlsaSound, AFormatTheDeviceRefusesPlaysThroughThePlugIn) {
    ASSERT_TRUE(nullDeviceOpens()) << kNoNullDevice;
    // The config pulls in the system alsa.conf, so "null" stays defined. It then adds a linear
    // plug-in device whose slave is the null device fixed to S16_LE.
    const QString config = writeFile("asound.conf", "</usr/share/alsa/alsa.conf>\n"
                                                    "pcm.tallix_narrow {\n"
                                                    "    type linear\n"
                                                    "    slave { pcm \"null\" format S16_LE }\n"
                                                    "}\n");
    const QByteArray savedConfig = qgetenv("ALSA_CONFIG_PATH");
    // ALSA reads its configuration from this path, and it is set before the play so that the
    // player can find tallix_narrow. The old value is put back by hand because TearDown restores
    // only the device variable.
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(config));
    qputenv("TALLIX_ALSA_DEVICE", "tallix_narrow");
    const QString path = writeFile("float.wav", toneWave({3, 2, 44100, 32}, 1));
    EXPECT_EQ(PlaySoundA(path, 0, SND_FILENAME | SND_ASYNC | SND_NODEFAULT), TRUE_);
    PlaySoundA("", 0, 0);
    if (savedConfig.isNull()) {
        qunsetenv("ALSA_CONFIG_PATH");
    } else {
        qputenv("ALSA_CONFIG_PATH", savedConfig);
    }
}

TEST_F(AlsaSound, AcceptsABackslashPath) {
    ASSERT_TRUE(nullDeviceOpens()) << kNoNullDevice;
    writeFile("athan.wav", toneWave({1, 1, 8000, 16}, 1));
    // The file is written under dir_ and named here with a backslash instead of a slash; the play
    // must still start.
    EXPECT_EQ(PlaySoundA(dir_.path() + "\\athan.wav", 0, 0x22003), TRUE_);
}

// Passes every call on to the ALSA player and notes what it answered.
class AlsaSpy : public platform::SoundBackend {
public:
    // Takes the current backend before installing itself; in the other order alsa_ would be the
    // spy, and every call would come back to it. Built after SetUp, so that backend is the ALSA
    // player.
    AlsaSpy() : alsa_(platform::CurrentSoundBackend()) { platform::InstallSoundBackend(this); }
    // Installs nullptr rather than alsa_, returning to the default backend.
    ~AlsaSpy() override { platform::InstallSoundBackend(nullptr); }
    // Records each name with the player's answer, then returns the answer unchanged.
    BOOL play(const QString& name, HANDLE hmod, DWORD flags) override {
        const BOOL started = alsa_.play(name, hmod, flags);
        results.append({name, started});
        return started;
    }
    platform::BeepSound beep() override {
        ++beeps;
        return alsa_.beep();
    }
    bool isPlaying() override { return alsa_.isPlaying(); }
    QString problem() override { return alsa_.problem(); }

    QVector<QPair<QString, BOOL>> results;
    int beeps = 0;

private:
    platform::SoundBackend& alsa_;
};

TEST_F(AlsaSound, AlertsPlayTheEmbeddedRecordings) {
    ASSERT_TRUE(nullDeviceOpens()) << kNoNullDevice;
    AlsaSpy spy;
    // With these three globals set as here, PlayAlert(0) must make exactly one play, of
    // FAJRMAKKAH, and no beep.
    gMuteAll = 0;
    gAudioType[0] = 1;
    gSelectedSound[0] = 1;
    PlayAlert(0);
    EXPECT_EQ(spy.results, (QVector<QPair<QString, BOOL>>{{"FAJRMAKKAH", TRUE_}}));
    EXPECT_EQ(spy.beeps, 0);
    EXPECT_TRUE(waitUntilSilent(10000));

    // Every recording the lists and menus name is embedded and plays.
    spy.results.clear();
    // Slots 0 to 8, each position up to its count; every PlayBuiltInSound must return 1.
    for (std::int16_t slot = 0; slot <= 8; ++slot)
        for (std::int16_t position = 0; position < BuiltInSoundCount(slot); ++position)
            EXPECT_EQ(PlayBuiltInSound(slot, position), 1) << slot << " " << position;
    // Return values are not checked here; their plays are checked through the spy's results below.
    for (std::int16_t index = 0; index < 12; ++index) {
        PlayAyaat(index, 1);
        PlaySura(index, 1);
    }
    EXPECT_EQ(PlaySoundA("DUA", App.hInstance, kResourcePlayFlags), TRUE_);
    QSet<QString> names;
    for (const auto& r : spy.results) {
        EXPECT_EQ(r.second, TRUE_) << r.first.toStdString();
        names.insert(r.first);
    }
    // 37 distinct names across every call above, with a repeated name counted once. Any play that
    // failed has already been reported by name in the loop.
    EXPECT_EQ(names.size(), 37);
    EXPECT_EQ(spy.beeps, 0);
}

} // namespace
