// What a start that waits on another copy reads of it: who holds the mutex; and the hand-over
// socket holding requests while a copy starts.
#include "e2e/running_copies.h"
#include "fakes/child_process.h"
#include "fakes/wait_for.h"
#include "platform/mutex.h"
#include "platform/paths.h"
#include "platform/window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(RunningCopy, TheMutexNamesItsHolderWhileItIsHeld) {
    const QString name = QStringLiteral("RunningCopyTest");
    EXPECT_EQ(platform::MutexHolderProcess(name), 0);
    HANDLE h = CreateMutexA(nullptr, 1, name);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(platform::MutexHolderProcess(name), ::getpid());
    CloseHandle(h);
    EXPECT_EQ(platform::MutexHolderProcess(name), 0) << "no one holds it any more";
}

// A cleaning tool removes the cache folder, lock file and all, under the copy that holds the
// mutex: another start still finds the mutex held, and by whom; the owner makes its lock file
// anew; once the owner lets go, a start takes the mutex.
TEST(RunningCopy, TheMutexOutlivesItsFolder) {
    // A home of its own: what other tests of this process published stays where it is.
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString name = QStringLiteral("RunningCopyFolderTest");
    HANDLE owner = CreateMutexA(nullptr, 1, name);
    ASSERT_NE(owner, 0u);
    ASSERT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    const QString folder = platform::RuntimeDir();
    const long long self = ::getpid();
    const auto anotherStart = [&] {
        return RunInChild(
            [&] {
                HANDLE h = CreateMutexA(nullptr, 1, name);
                if (h == 0)
                    return 3;
                if (GetLastError() != ERROR_ALREADY_EXISTS)
                    return 1;
                return platform::MutexHolderProcess(name) == self ? 0 : 2;
            },
            10000);
    };
    ASSERT_TRUE(QDir(platform::HomeFolder() + QStringLiteral("/.cache")).removeRecursively());
    EXPECT_EQ(anotherStart(), 0) << "1: the mutex was free, 2: its holder not known";
    platform::KeepMutexFilesInPlace();
    EXPECT_EQ(MutexHolderIn(folder), self) << "no lock file of the owner's";
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(anotherStart(), 0);
    CloseHandle(owner);
    EXPECT_EQ(RunInChild(
                  [&] {
                      HANDLE h = CreateMutexA(nullptr, 1, name);
                      return h != 0 && GetLastError() == ERROR_SUCCESS ? 0 : 1;
                  },
                  10000),
              0)
        << "the mutex outlived its owner's handle";
    qputenv("HOME", savedHome);
}

// A request sent while requests are held is answered once they are let go.
TEST(RunningCopy, HeldRequestsAreAnsweredWhenLetGo) {
    QWidget w;
    w.setWindowTitle(QStringLiteral("Starting"));
    const HWND h = platform::PublishWindow(&w);
    platform::HoldHandoverRequests(true);
    const QString path =
        platform::RuntimeDir() + QStringLiteral("/windows/%1.sock").arg(::getpid());
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request = "RESTORE " + std::to_string(h) + "\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    const auto answered = [&] {
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) > 0;
    };
    Pump(500);
    EXPECT_FALSE(answered()) << "answered while held";
    EXPECT_FALSE(w.isVisible());
    platform::HoldHandoverRequests(false);
    EXPECT_TRUE(WaitFor(answered, 10000));
    char answer[8] = {};
    EXPECT_EQ(::recv(fd, answer, sizeof answer - 1, 0), 3);
    EXPECT_STREQ(answer, "OK\n");
    EXPECT_TRUE(w.isVisible());
    ::close(fd);
}

} // namespace
