// The build's picture generator runs Qt; without a session's runtime folder it leaves nothing
// in the temporary folder (nor in its output folder) behind.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PictureGenerator, LeavesNothingInTheTemporaryFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only "tmp" is made here; "out" is handed to the generator, which has to create it for the
    // last check to pass.
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropped so the generator runs the way this test is about, with no session runtime folder to
    // fall back on.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // The offscreen platform lets Qt start with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess generator;
    generator.setProcessEnvironment(env);
    // With both channels merged, readAll() in the failure messages shows stderr and stdout
    // together.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(QStringLiteral(TALLIX_BUILD_DIR "/resources/gen/make_pictures"), {out});
    ASSERT_TRUE(generator.waitForFinished(120000)) << generator.readAll().constData();
    EXPECT_EQ(generator.exitCode(), 0) << generator.readAll().constData();
    // Hidden and System also count dotfiles, sockets and broken links, while NoDotAndDotDot makes
    // an empty folder give an empty list.
    const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    EXPECT_EQ(QDir(tmp).entryList(entries), QStringList());
    // QDir sorts by name by default, so this exact alphabetical list fails on any extra, missing
    // or renamed entry.
    EXPECT_EQ(
        QDir(out).entryList(entries),
        (QStringList{QStringLiteral("cursors"), QStringLiteral("icons"), QStringLiteral("kaaba"),
                     QStringLiteral("pictures"), QStringLiteral("toolbar")}));
}

} // namespace
