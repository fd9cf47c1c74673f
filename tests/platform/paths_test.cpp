// Where the per-user files go.
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable (unsets it for a null value) until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : name_(name), saved_(qgetenv(name)), was_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv() {
        if (was_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray saved_;
    bool was_;
};

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(Paths, TheSettingsFolderFollowsTheEnvironment) {
    QTemporaryDir dir;
    {
        ScopedEnv config("XDG_CONFIG_HOME", dir.path());
        EXPECT_EQ(platform::ConfigDir(), dir.path() + QStringLiteral("/tallix-time"));
    }
    // A relative path is no XDG folder.
    ScopedEnv config("XDG_CONFIG_HOME", QStringLiteral("relative/config"));
    EXPECT_EQ(platform::ConfigHome(), QDir::homePath() + QStringLiteral("/.config"));
}

// The single-instance folder is one per user and machine: every start finds it whatever
// XDG_RUNTIME_DIR says and whatever others made in the shared folder, so a copy always finds
// the running one; another machine that shares the home has a folder of its own beside it.
TEST(Paths, TheRuntimeFolderIsInTheHomeWhateverTheSessionSays) {
    QTemporaryDir home, runtime, shared;
    ScopedEnv homeVar("HOME", home.path());
    platform::SetSharedFolderBase(shared.path());
    const QString expected =
        home.path() + QStringLiteral("/.cache/tallix-time/run/") + platform::MachineFolderName();
    const QString squatted = shared.path() + QStringLiteral("/tallix-time-%1").arg(::getuid());
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);

    struct Case {
        const char* what;
        QString runtimeDir; // null: unset
        bool squat;         // a folder of another user where the shared one would go
    };
    const Case cases[] = {
        {"unset", QString(), false},
        {"a private folder of ours", runtime.path(), false},
        {"a relative path", QStringLiteral("run"), false},
        {"unset, the shared folder squatted", QString(), true},
        {"set, the shared folder squatted", runtime.path(), true},
    };
    for (const Case& c : cases) {
        QDir(squatted).removeRecursively();
        if (c.squat) {
            ASSERT_TRUE(QDir().mkdir(squatted));
            ::chmod(QFile::encodeName(squatted).constData(), 0777);
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(QFile::encodeName(squatted).constData(), 65534, 65534), 0);
            }
        }
        ScopedEnv runtimeVar("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(platform::RuntimeDir(), expected) << c.what;
        EXPECT_EQ(modeOf(expected), 0700u) << c.what;
        EXPECT_FALSE(QFileInfo::exists(runtime.path() + QStringLiteral("/tallix-time"))) << c.what;
        EXPECT_EQ(QFileInfo::exists(squatted), c.squat) << c.what << ": nothing made in /tmp";
    }
    platform::SetSharedFolderBase(QString());
}

// A home that cannot hold the folder (a file where the cache folder belongs, a cache folder
// of another user's): one fixed private folder of ours in the shared folder, whatever
// XDG_RUNTIME_DIR says; only when another user took that, the session's runtime folder when
// private; never one that is not ours or that others may enter.
TEST(Paths, AHomeThatCannotHoldItFallsBackToOneFixedPrivateFolder) {
    QTemporaryDir home, runtime, shared;
    ScopedEnv homeVar("HOME", home.path());
    platform::SetSharedFolderBase(shared.path());
    const QString machine = QStringLiteral("/") + platform::MachineFolderName();
    const QString ours = shared.path() + QStringLiteral("/tallix-time-%1").arg(::getuid());
    ASSERT_EQ(platform::SharedRuntimeBase(), ours);
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);

    const QString cache = home.path() + QStringLiteral("/.cache");
    struct Case {
        const char* what;
        bool aFile; // a file where the cache folder belongs; else a folder not ours (root only)
    };
    for (const Case& c : {Case{"~/.cache a file", true}, Case{"~/.cache another's", false}}) {
        if (!c.aFile && ::geteuid() != 0)
            continue; // only root can give a folder away
        QFile::remove(cache);
        QDir(cache).removeRecursively();
        if (c.aFile) {
            QFile blocker(cache);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/tallix-time/run")));
            ASSERT_EQ(
                ::chown(QFile::encodeName(cache + QStringLiteral("/tallix-time/run")).constData(),
                        65534, 65534),
                0);
        }
        for (const QString& runtimeDir : {runtime.path(), QString()}) {
            ScopedEnv runtimeVar("XDG_RUNTIME_DIR", runtimeDir);
            EXPECT_EQ(platform::RuntimeDir(), ours + machine)
                << c.what << ", XDG_RUNTIME_DIR " << (runtimeDir.isNull() ? "unset" : "set");
            EXPECT_EQ(modeOf(ours), 0700u);
            EXPECT_EQ(modeOf(ours + machine), 0700u);
        }
        EXPECT_FALSE(QFileInfo::exists(runtime.path() + QStringLiteral("/tallix-time")));
        ASSERT_TRUE(QDir(ours).removeRecursively());
    }

    // Someone put a link where our shared folder belongs: the session's private folder then,
    // and the link's target is left as it was.
    ASSERT_TRUE(QFile::link(runtime.path(), ours));
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0755);
    {
        ScopedEnv runtimeVar("XDG_RUNTIME_DIR", QString());
        EXPECT_FALSE(platform::RuntimeDir().startsWith(ours));
    }
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    {
        ScopedEnv runtimeVar("XDG_RUNTIME_DIR", runtime.path());
        EXPECT_EQ(platform::RuntimeDir(),
                  runtime.path() + QStringLiteral("/tallix-time") + machine);
    }
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0755);
    EXPECT_EQ(modeOf(runtime.path()), 0755u) << "the link's target was left as it was";
    platform::SetSharedFolderBase(QString());
}

} // namespace
