// The DDE calls over their sockets: a real server in this process, real clients on a thread.
#include "dde_client.h"
#include "fakes/fake_dde.h"
#include "platform/dde.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Msg = DdeClient::Message;

// The server under test answers items "A" ("alpha") and "BIG" (100 KiB), tagging the data with
// the item asked for, and refuses the topic "closed".
QStringList gSeen;
// Zeroed before each server starts and again by the tests that stop it, so TearDown uninitializes
// only a live instance; TestCallback uses it to read string handles and make data.
DWORD gInst = 0;

// Logs every transaction as its type in hex, a space, then the item from hsz2, so an empty item
// leaves a trailing space, as in "80c2 ". A return of 0 is what the socket side turns into No, or
// NoData for a request.
HDDEDATA TestCallback(UINT uType, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA, DWORD, DWORD) {
    // Zeroed so the buffer is a terminated string even if the query writes nothing.
    char buf[256] = {};
    DdeQueryStringA(gInst, hsz2, buf, sizeof buf, CP_WINANSI);
    const QString item = QString::fromUtf8(buf);
    gSeen << QStringLiteral("%1 %2").arg(uType, 0, 16).arg(item);
    switch (uType) {
    case XTYP_CONNECT: {
        // On connect hsz1 holds the topic; buf is reused for it, and the item logged above is
        // whatever hsz2 named.
        DdeQueryStringA(gInst, hsz1, buf, sizeof buf, CP_WINANSI);
        // Refusing "closed" is what makes "CONNECT closed" answer No while other topics answer Ok.
        return QByteArray(buf) == "closed" ? 0 : DDE_TRUE;
    }
    case XTYP_ADVSTART:
        // Any other item is refused, so "ADVSTART nothing" answers No.
        return item == QLatin1String("A") || item == QLatin1String("BIG") ? DDE_TRUE : 0;
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
        // Uninitializing from inside the callback is what the last-transaction test drives: the
        // client must see Closed and the socket file must be gone.
        if (item == QLatin1String("STOP")) { // the server stopped from inside a transaction
            DdeUninitialize(gInst);
            return 0;
        }
        if (item == QLatin1String("A"))
            return DdeCreateDataHandle(gInst, QByteArray("alpha"), 8, 0, hsz2, CF_TEXT, 0);
        if (item == QLatin1String("BIG"))
            return DdeCreateDataHandle(gInst, QByteArray(100 * 1024, 'x'), 100 * 1024, 0, hsz2,
                                       CF_TEXT, 0);
        // An unknown item gives no data, which a REQUEST reports as NoData.
        return 0;
    default:
        return 0;
    }
}

// Waits without blocking the server: events are processed throughout, so its socket notifiers run,
// and the 1 ms sleep keeps the loop from spinning hot.
void Spin(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Each test gets a fresh server registered as "TestService"; CBF_FAIL_SELFCONNECTIONS keeps that
// instance from connecting to itself.
class DdeSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen.clear();
        gInst = 0;
        // DdeInitializeA fills gInst in; every later handle call in the test uses that id.
        ASSERT_EQ(DdeInitializeA(gInst, TestCallback, CBF_FAIL_SELFCONNECTIONS, 0),
                  DMLERR_NO_ERROR);
        hszService = DdeCreateStringHandleA(gInst, QStringLiteral("TestService"), CP_WINANSI);
        // Registering the name creates the socket file that the clients open at path.
        ASSERT_NE(DdeNameService(gInst, hszService, 0, DNS_REGISTER), 0u);
        path = DdeClient::socketPath("TestService");
    }
    void TearDown() override {
        if (gInst)
            DdeUninitialize(gInst);
    }
    // A client that has connected on the topic.
    static void Open(DdeClient& c, const std::string& path) {
        // An ASSERT here returns only from this helper, so a caller goes on after a failed open.
        ASSERT_TRUE(c.open(path));
        ASSERT_EQ(c.call("CONNECT TallixTime").kind, Msg::Ok);
    }
    HSZ hszService = 0;
    std::string path;
};

TEST_F(DdeSocketTest, AnswersTheLinesOfTheProtocol) {
    // The socket path is the service name inside a "dde" folder under XDG_RUNTIME_DIR.
    ASSERT_EQ(path, (qgetenv("XDG_RUNTIME_DIR") + "/dde/TestService").toStdString());
    WhileServing([&] {
        DdeClient c;
        EXPECT_TRUE(c.open(path));
        // The conversation starts unconnected: a request before a topic is accepted is refused,
        // not answered with data.
        EXPECT_EQ(c.call("REQUEST A").kind, Msg::No) << "no request before CONNECT OK";
        EXPECT_EQ(c.call("CONNECT closed").kind, Msg::No);
        EXPECT_EQ(c.call("CONNECT TallixTime").kind, Msg::Ok);
        const Msg data = c.call("REQUEST A");
        EXPECT_EQ(data.kind, Msg::Data);
        EXPECT_EQ(data.data, std::string("alpha\0\0\0", 8)) << "bytes past the source are zero";
        EXPECT_EQ(c.call("REQUEST nothing").kind, Msg::NoData);
        EXPECT_EQ(c.call("ADVSTART nothing").kind, Msg::No);
        EXPECT_EQ(c.call("ADVSTOP nothing").kind, Msg::Ok);
        // BYE makes the server close the connection; next() then reports Closed within 2 s.
        EXPECT_TRUE(c.send("BYE"));
        EXPECT_EQ(c.next(2000).kind, Msg::Closed);
    });
    // The argument is everything after the first space, and the callback saw each line.
    EXPECT_TRUE(gSeen.contains(QStringLiteral("20b0 nothing")));
    // The trailing space is the empty item of the transaction that BYE caused.
    EXPECT_TRUE(gSeen.contains(QStringLiteral("80c2 "))) << "BYE reached the callback";
}

TEST_F(DdeSocketTest, PushesReachEachLinkUntilItStops) {
    DdeClient a, b;
    WhileServing([&] {
        Open(a, path);
        Open(b, path);
        EXPECT_EQ(a.call("ADVSTART A").kind, Msg::Ok);
        EXPECT_EQ(b.call("ADVSTART A").kind, Msg::Ok);
        // A repeated start on the same item is still Ok, and the later TimedOut checks prove b
        // holds only one link.
        EXPECT_EQ(b.call("ADVSTART A").kind, Msg::Ok) << "a second start keeps one link";
    });
    // Posting with zero topic and item handles, and pushes reaching both a and b on item A, show
    // one post reaches every live link.
    ASSERT_TRUE(DdePostAdvise(gInst, 0, 0));
    WhileServing([&] {
        for (DdeClient* c : {&a, &b}) {
            const Msg push = c->next();
            EXPECT_EQ(push.kind, Msg::AdvData);
            EXPECT_EQ(push.item, "A");
            EXPECT_EQ(push.text(), "alpha");
        }
        EXPECT_EQ(a.call("ADVSTOP A").kind, Msg::Ok);
    });
    ASSERT_TRUE(DdePostAdvise(gInst, 0, 0));
    WhileServing([&] {
        EXPECT_EQ(b.next().kind, Msg::AdvData);
        EXPECT_EQ(b.next(100).kind, Msg::TimedOut) << "one push per link";
        EXPECT_EQ(a.next(100).kind, Msg::TimedOut) << "a stopped link gets nothing";
        a.close(); // going away ends only a's conversation
    });
    // Gives the server time to handle a's closed socket before the next post, so only b's push is
    // checked.
    Spin(50);
    ASSERT_TRUE(DdePostAdvise(gInst, 0, 0));
    WhileServing([&] { EXPECT_EQ(b.next().kind, Msg::AdvData); });
}

TEST_F(DdeSocketTest, MalformedLinesGetNoAndTheConversationGoesOn) {
    // Each answers No: an empty line, an unknown or lower-case command, a missing argument, a
    // second CONNECT, BYE with an argument, or an item that is not valid UTF-8.
    const char* lines[] = {"",
                           "HELLO",
                           "REQUEST",
                           "request A",
                           "CONNECT TallixTime",
                           "BYE now",
                           "REQUEST \xff\xfe",
                           "ADVSTART"};
    WhileServing([&] {
        DdeClient c;
        Open(c, path);
        for (const char* line : lines)
            EXPECT_EQ(c.call(line).kind, Msg::No) << '"' << line << '"';
        // The explicit length of 11 keeps the NUL, which a C string would cut off.
        EXPECT_TRUE(c.send(std::string("REQUEST A\0B", 11)));
        EXPECT_EQ(c.next().kind, Msg::No) << "a NUL inside a line";
        // After all the refusals the same connection still serves a good request.
        EXPECT_EQ(c.call("REQUEST A").kind, Msg::Data);
    });
}

TEST_F(DdeSocketTest, ACrBeforeTheLineEndIsDroppedAndAMissingArgumentAnswersNo) {
    const struct {
        const char* line;
        Msg::Kind answer;
    } lines[] = {
        // Before CONNECT: a topic of blanks is none; the CR is no part of the topic.
        {"CONNECT ", Msg::No},
        {"CONNECT   ", Msg::No},
        {"CONNECT \r", Msg::No},
        {"CONNECT closed\r", Msg::No},
        {"CONNECT TallixTime\r", Msg::Ok},
        // Connected: nor of the item.
        {"REQUEST A\r", Msg::Data},
        {"REQUEST ", Msg::No},
        {"REQUEST  \r", Msg::No},
        {"ADVSTART ", Msg::No},
        {"ADVSTOP ", Msg::No},
        {"ADVSTART A\r", Msg::Ok},
    };
    DdeClient c;
    WhileServing([&] {
        ASSERT_TRUE(c.open(path));
        for (const auto& l : lines)
            EXPECT_EQ(c.call(l.line).kind, l.answer) << '"' << l.line << '"';
    });
    // The link started with "ADVSTART A\r" is pushed as plain "A".
    ASSERT_TRUE(DdePostAdvise(gInst, 0, 0));
    WhileServing([&] {
        const Msg push = c.next();
        EXPECT_EQ(push.kind, Msg::AdvData);
        EXPECT_EQ(push.item, "A") << "the push names the item without the CR";
        EXPECT_TRUE(c.send("BYE\r"));
        EXPECT_EQ(c.next(2000).kind, Msg::Closed);
    });
}

TEST_F(DdeSocketTest, AnOversizedLineDisconnectsOnlyItsClient) {
    WhileServing([&] {
        DdeClient good, bad;
        Open(good, path);
        Open(bad, path);
        // "REQUEST " plus 4088 bytes is 4096 bytes, still accepted; the unknown item gives NoData.
        // One byte more closes the connection.
        EXPECT_EQ(bad.call("REQUEST " + std::string(4088, 'A')).kind, Msg::NoData)
            << "4096 bytes is still a line";
        EXPECT_TRUE(bad.send("REQUEST " + std::string(4088, 'A') + "B"));
        EXPECT_EQ(bad.next().kind, Msg::Closed);
        DdeClient endless;
        Open(endless, path);
        // A stream with no line end is cut off like an overlong line.
        EXPECT_TRUE(endless.send(std::string(8000, 'x'))); // no LF at all
        EXPECT_EQ(endless.next().kind, Msg::Closed);
        // The clients cut off above leave this one served.
        EXPECT_EQ(good.call("REQUEST A").kind, Msg::Data);
    });
}

TEST_F(DdeSocketTest, AFloodOfLinesIsAnsweredInFullWhileOthersAreServed) {
    WhileServing([&] {
        DdeClient flood, other;
        Open(flood, path);
        Open(other, path);
        std::string burst;
        // 8000 lines of 10 bytes are 80,000 bytes.
        for (int i = 0; i < 8000; ++i) // more than the server reads ahead
            burst += "REQUEST A\n";
        // Sent from another thread because a send this large can block until the server reads, and
        // the server may wait for flood's answers to be read on this thread.
        std::thread writer([&] { flood.send(burst.substr(0, burst.size() - 1)); });
        EXPECT_EQ(other.call("REQUEST A").kind, Msg::Data);
        int answers = 0;
        // Counting stops at the first answer that is not Data or after 2 s of silence.
        while (answers < 8000 && flood.next(2000).kind == Msg::Data)
            ++answers;
        writer.join();
        EXPECT_EQ(answers, 8000);
    });
}

TEST_F(DdeSocketTest, AClientThatStopsReadingIsDropped) {
    DdeClient lazy, busy;
    WhileServing([&] {
        Open(lazy, path);
        Open(busy, path);
        EXPECT_EQ(lazy.call("ADVSTART BIG").kind, Msg::Ok);
        EXPECT_EQ(busy.call("ADVSTART A").kind, Msg::Ok);
    });
    // 2 MiB for lazy, which reads nothing: the pushes never wait for it.
    for (int i = 0; i < 20; ++i) {
        // Each post is followed by event processing so the server writes the pushes out one at a
        // time.
        ASSERT_TRUE(DdePostAdvise(gInst, 0, 0));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(gSeen.contains(QStringLiteral("80c2 "))) << "lazy was dropped";
    WhileServing([&] {
        int pushes = 0;
        while (busy.next(200).kind == Msg::AdvData)
            ++pushes;
        // Dropping lazy must not cost busy any of its 20 pushes.
        EXPECT_EQ(pushes, 20);
        // What lazy finds is what was sent before it was dropped, then the end.
        Msg m;
        while ((m = lazy.next(2000)).kind == Msg::AdvData) {
        }
        EXPECT_EQ(m.kind, Msg::Closed);
    });
}

TEST_F(DdeSocketTest, StoppingRemovesTheSocketAndEndsTheClients) {
    DdeClient c;
    WhileServing([&] { Open(c, path); });
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    // The first stop succeeds; a second on the same id fails.
    EXPECT_TRUE(DdeUninitialize(gInst));
    EXPECT_FALSE(DdeUninitialize(gInst));
    // Cleared so TearDown does not stop it a third time.
    gInst = 0;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    WhileServing([&] { EXPECT_EQ(c.next().kind, Msg::Closed); });
}

TEST_F(DdeSocketTest, AServerStoppedInsideATransactionEndsCleanly) {
    WhileServing([&] {
        DdeClient c;
        Open(c, path);
        // The first request stops the server, so the second is never answered.
        EXPECT_TRUE(c.send("REQUEST STOP\nREQUEST A"));
        EXPECT_EQ(c.next().kind, Msg::Closed);
    });
    // The callback already uninitialized this instance.
    gInst = 0;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    Spin(20); // the listener and the socket are deleted from the event loop
}

TEST_F(DdeSocketTest, ASecondServerFindsTheFirstAndDoesNotRegister) {
    DWORD second = 0;
    ASSERT_EQ(DdeInitializeA(second, TestCallback, CBF_FAIL_SELFCONNECTIONS, 0), DMLERR_NO_ERROR);
    const HSZ service = DdeCreateStringHandleA(second, QStringLiteral("TestService"), CP_WINANSI);
    const HSZ topic = DdeCreateStringHandleA(second, QStringLiteral("TallixTime"), CP_WINANSI);
    // The second instance reaches the first through the socket, which makes its own registration
    // of the same name fail.
    EXPECT_NE(DdeConnect(second, service, topic, nullptr), 0u);
    EXPECT_EQ(DdeNameService(second, service, 0, DNS_REGISTER), 0u);
    // The first never answers itself.
    const HSZ ownTopic = DdeCreateStringHandleA(gInst, QStringLiteral("TallixTime"), CP_WINANSI);
    // Refused because the fixture's flags fail self-connections.
    EXPECT_EQ(DdeConnect(gInst, hszService, ownTopic, nullptr), 0u);
    DdeUninitialize(second);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path))) << "the first still serves";
}

// A server in another process is reached through its socket; one that died left its socket
// file behind, which the next server takes over.
TEST(DdeSocket, ConnectsThroughTheSocketAndTakesOverADeadOne) {
    // The server socket is made by hand here, standing for another process's server.
    const QString dir = platform::DdeSocketDir(true);
    ASSERT_FALSE(dir.isEmpty());
    const QByteArray path = QFile::encodeName(dir + "/Elsewhere");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zero-filled, so the path copied without its terminator still ends in a NUL.
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    std::thread other([fd] {
        const int conn = ::accept(fd, nullptr, nullptr);
        char buf[64] = {};
        const auto n = ::recv(conn, buf, sizeof buf - 1, 0);
        // Answers OK only to the exact line, so a connect succeeds only if the client sent
        // "CONNECT Topic" and its LF.
        if (n > 0 && std::string(buf) == "CONNECT Topic\n")
            (void)!::write(conn, "OK\n", 3);
        ::close(conn);
    });
    DWORD inst = 0;
    ASSERT_EQ(DdeInitializeA(inst, TestCallback, 0, 0), DMLERR_NO_ERROR);
    const HSZ service = DdeCreateStringHandleA(inst, QStringLiteral("Elsewhere"), CP_WINANSI);
    const HSZ topic = DdeCreateStringHandleA(inst, QStringLiteral("Topic"), CP_WINANSI);
    EXPECT_NE(DdeConnect(inst, service, topic, nullptr), 0u);
    other.join();
    ::close(fd); // the other server dies; its socket file stays
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));
    // The file is left but nothing listens, so connecting fails; registering then takes the stale
    // file over.
    EXPECT_EQ(DdeConnect(inst, service, topic, nullptr), 0u);
    EXPECT_NE(DdeNameService(inst, service, 0, DNS_REGISTER), 0u);
    DdeUninitialize(inst);
}

TEST(DdeSocket, UsesOnlyAPrivateFolderOfOurs) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString dir = runtime + "/dde";
    // With the folder removed, the call must create it, owner-only.
    QDir(dir).removeRecursively();
    ASSERT_EQ(platform::DdeSocketDir(true), dir);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(QFile::encodeName(dir).constData(), 0755);
    // A folder others may enter is refused: no socket path and no registration.
    EXPECT_EQ(platform::DdeSocketDir(true), QString()) << "others may enter it";
    EXPECT_EQ(DdeClient::socketPath("X"), "");
    DWORD inst = 0;
    ASSERT_EQ(DdeInitializeA(inst, TestCallback, 0, 0), DMLERR_NO_ERROR);
    const HSZ service = DdeCreateStringHandleA(inst, QStringLiteral("X"), CP_WINANSI);
    EXPECT_EQ(DdeNameService(inst, service, 0, DNS_REGISTER), 0u);

    QDir(dir).removeRecursively();
    QDir(runtime).mkdir("elsewhere");
    ::chmod(QFile::encodeName(runtime + "/elsewhere").constData(), 0700);
    // A link to an owner-only folder is refused as well.
    ASSERT_TRUE(QFile::link(runtime + "/elsewhere", dir));
    EXPECT_EQ(platform::DdeSocketDir(true), QString()) << "a link is not our folder";
    EXPECT_EQ(DdeNameService(inst, service, 0, DNS_REGISTER), 0u);
    DdeUninitialize(inst);
    QFile::remove(dir);
}

TEST(DdeHandles, StringsAndDataHoldWhatWasGivenAndNoMore) {
    DWORD inst = 0;
    ASSERT_EQ(DdeInitializeA(inst, TestCallback, 0, 0), DMLERR_NO_ERROR);
    const HSZ lower = DdeCreateStringHandleA(inst, QStringLiteral(" fajr "), CP_WINANSI);
    const HSZ upper = DdeCreateStringHandleA(inst, QStringLiteral("FAJR"), CP_WINANSI);
    // Handles keep case and blanks: " fajr " and "FAJR" differ.
    EXPECT_NE(lower, upper) << "each spelling is its own handle";
    // With no buffer the call returns the full length, 6.
    EXPECT_EQ(DdeQueryStringA(inst, lower, nullptr, 0, CP_WINANSI), 6u);
    char buf[4] = {'?', '?', '?', '?'};
    // A 4-byte buffer takes 3 characters and a NUL, and the count returned is 3.
    EXPECT_EQ(DdeQueryStringA(inst, lower, buf, 4, CP_WINANSI), 3u);
    EXPECT_EQ(std::string(buf, 4), std::string(" fa\0", 4));

    const QByteArray text("Asr");
    const HDDEDATA h = DdeCreateDataHandle(inst, text, 6, 0, upper, CF_TEXT, 0);
    QByteArray bytes;
    QString item;
    ASSERT_TRUE(platform::DataOfHandle(h, &bytes, &item));
    // Six bytes from the 3-byte "Asr" are padded with zeros, and the item is the string of the
    // handle given.
    EXPECT_EQ(bytes, QByteArray("Asr\0\0\0", 6));
    EXPECT_EQ(item, QStringLiteral("FAJR"));
    EXPECT_TRUE(platform::FreeDataHandle(h));

    EXPECT_TRUE(DdeFreeStringHandle(inst, lower));
    // A freed string handle has length 0.
    EXPECT_EQ(DdeQueryStringA(inst, lower, nullptr, 0, CP_WINANSI), 0u);
    EXPECT_EQ(DdeInitializeA(inst, nullptr, 0, 0), DMLERR_INVALID_PARAMETER);
    DdeUninitialize(inst);
    // After uninitialize the old instance id makes no handles.
    EXPECT_EQ(DdeCreateStringHandleA(inst, QStringLiteral("x"), CP_WINANSI), 0u);
}

} // namespace
