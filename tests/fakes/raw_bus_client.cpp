/*
 * Builds D-Bus method calls by hand into a byte queue and writes them to a nonblocking unix
 * socket, reading replies only through drain(). The constructor connects, runs the EXTERNAL
 * authentication, then queues Hello and flushes it for up to a second. call() appends each whole
 * message to out_; flush() sends from written_ onward, and pending() is what remains. Writer and
 * Body each pad relative to the start of their own buffer, so header fields align from the
 * message's start and body values from the body's start.
 */
#include "raw_bus_client.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class Writer {
public:
    explicit Writer(QByteArray& data) : data_(data) {}
    void align(int n) {
        while (data_.size() % n)
            data_.append('\0');
    }
    void byte(char v) { data_.append(v); }
    void u32(quint32 v) {
        align(4);
        for (int i = 0; i < 4; ++i)
            data_.append(char((v >> (8 * i)) & 0xFF));
    }
    void str(const QByteArray& v) {
        u32(quint32(v.size()));
        data_.append(v);
        data_.append('\0');
    }
    // A signature carries a one-byte length instead of a u32, so it is kept to 255 bytes by the
    // char cast.
    void sig(const QByteArray& v) {
        byte(char(v.size()));
        data_.append(v);
        data_.append('\0');
    }

private:
    QByteArray& data_;
};

} // namespace

void RawBusClient::Body::align(int n) {
    while (data_.size() % n)
        data_.append('\0');
}
void RawBusClient::Body::u32(quint32 v) {
    align(4);
    for (int i = 0; i < 4; ++i)
        data_.append(char((v >> (8 * i)) & 0xFF));
}
void RawBusClient::Body::str(const QByteArray& v) {
    u32(quint32(v.size()));
    data_.append(v);
    data_.append('\0');
}
RawBusClient::Body& RawBusClient::Body::i(qint32 v) {
    u32(quint32(v));
    signature_ += 'i';
    return *this;
}
RawBusClient::Body& RawBusClient::Body::s(const QString& v) {
    str(v.toUtf8());
    signature_ += 's';
    return *this;
}
// The array length counts bytes, not elements: three ints give 12. No padding follows the length,
// since it already ends on a 4-byte boundary.
RawBusClient::Body& RawBusClient::Body::ai(const QList<qint32>& v) {
    u32(quint32(v.size() * 4));
    for (qint32 x : v)
        u32(quint32(x));
    signature_ += "ai";
    return *this;
}
// The length word is written as 0 and patched afterwards with the byte count of the strings. For
// ["ab"] that is u32(2), "ab" and a nul, so 7.
RawBusClient::Body& RawBusClient::Body::as(const QStringList& v) {
    align(4);
    const qsizetype at = data_.size();
    u32(0);
    const qsizetype start = data_.size();
    for (const QString& x : v)
        str(x.toUtf8());
    const quint32 length = quint32(data_.size() - start);
    for (int i = 0; i < 4; ++i)
        data_[at + i] = char((length >> (8 * i)) & 0xFF);
    signature_ += "as";
    return *this;
}

RawBusClient::RawBusClient(const QString& address) {
    if (!connectTo(address) || !authenticate())
        return;
    call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
         QStringLiteral("org.freedesktop.DBus"), QStringLiteral("Hello"));
    flush(1000);
}

RawBusClient::~RawBusClient() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool RawBusClient::connectTo(const QString& address) {
    // Only the first address of a ';' list is used, and the last path= or abstract= pair in it
    // wins.
    const QString first = address.section(u';', 0, 0);
    if (!first.startsWith(QLatin1String("unix:"))) {
        trouble_ = QStringLiteral("not a unix address: ") + address;
        return false;
    }
    QString path;
    bool abstract = false;
    for (const QString& pair : first.mid(5).split(u',')) {
        const QString key = pair.section(u'=', 0, 0);
        if (key == u"path" || key == u"abstract") {
            path = pair.section(u'=', 1);
            abstract = key == u"abstract";
        }
    }
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // The +1 leaves room for the trailing nul of a path, or the leading nul of an abstract name.
    if (name.isEmpty() || name.size() + 1 >= qsizetype(sizeof where.sun_path)) {
        trouble_ = QStringLiteral("no socket in the address: ") + address;
        return false;
    }
    std::memcpy(where.sun_path + (abstract ? 1 : 0), name.constData(), size_t(name.size()));
    // For a path of 6 bytes the length is offsetof plus 7, counting its nul; an abstract name
    // counts its leading nul but no trailing one.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) +
                                  name.size() + (abstract ? 0 : 1));
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&where), length) != 0) {
        trouble_ = QStringLiteral("cannot connect: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

bool RawBusClient::authenticate() {
    // The uid's decimal digits are hex-encoded, so uid 1000 becomes "31303030".
    const QByteArray uid = QByteArray::number(::getuid()).toHex();
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
    if (::write(fd_, hello.constData(), size_t(hello.size())) != hello.size()) {
        trouble_ = QStringLiteral("cannot write the authentication");
        return false;
    }
    QByteArray line;
    char c = 0;
    // Reading byte by byte stops at the line's end, so nothing past the reply is consumed; 512
    // bytes caps a reply that never ends.
    while (!line.endsWith("\r\n") && line.size() < 512 && ::read(fd_, &c, 1) == 1)
        line.append(c);
    if (!line.startsWith("OK ")) {
        trouble_ = QStringLiteral("refused: ") + QString::fromLatin1(line);
        return false;
    }
    if (::write(fd_, "BEGIN\r\n", 7) != 7) {
        trouble_ = QStringLiteral("cannot begin");
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
}

void RawBusClient::call(const QString& destination, const QString& path, const QString& interface,
                        const QString& member, const Body& body) {
    if (fd_ < 0)
        return;
    QByteArray m;
    Writer w(m);
    // 'l' marks little-endian; then message type, flags 0 and protocol version 1.
    w.byte('l');
    w.byte(1); // a method call
    w.byte(0);
    w.byte(1);
    w.u32(quint32(body.bytes().size()));
    w.u32(++serial_);
    // The header-field array's length sits at offset 12 and is patched once the fields are
    // written.
    w.u32(0); // the fields' length, below
    const qsizetype start = m.size();
    const auto field = [&](char code, char type, const QByteArray& value) {
        w.align(8);
        w.byte(code);
        w.sig(QByteArray(1, type));
        if (type == 'g')
            w.sig(value);
        else
            w.str(value);
    };
    field(1, 'o', path.toUtf8());
    field(2, 's', interface.toUtf8());
    field(3, 's', member.toUtf8());
    field(6, 's', destination.toUtf8());
    if (!body.signature().isEmpty())
        field(8, 'g', body.signature());
    const quint32 fields = quint32(m.size() - start);
    for (int i = 0; i < 4; ++i)
        m[12 + i] = char((fields >> (8 * i)) & 0xFF);
    // The body must start on an 8-byte boundary after the header fields.
    w.align(8);
    m.append(body.bytes());
    // The queue is cleared only when everything queued has been sent, so unsent bytes keep their
    // offsets.
    if (written_ > 0 && written_ == out_.size()) {
        out_.clear();
        written_ = 0;
    }
    out_.append(m);
}

void RawBusClient::flush(int waitMs) {
    while (fd_ >= 0 && pending() > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd_, out_.constData() + written_, size_t(pending()), MSG_NOSIGNAL);
        if (n > 0) {
            written_ += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break;
        pollfd p{fd_, POLLOUT, 0};
        // With waitMs 0 it stops as soon as the socket takes no more, leaving the rest pending.
        if (waitMs <= 0 || ::poll(&p, 1, waitMs) <= 0)
            break;
    }
    // Sent bytes are dropped from the front only past 1 MiB, so the queue is not copied on every
    // flush.
    if (written_ > (1 << 20)) {
        out_.remove(0, written_);
        written_ = 0;
    }
}

qint64 RawBusClient::drain(qint64 atMost, int waitMs) {
    if (fd_ < 0)
        return 0;
    qint64 total = 0;
    char buffer[65536];
    while (total < atMost) {
        const ssize_t n =
            ::read(fd_, buffer, size_t(std::min<qint64>(sizeof buffer, atMost - total)));
        if (n > 0) {
            total += n;
            continue;
        }
        // A read of 0 means the bus closed the connection.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
        pollfd p{fd_, POLLIN, 0};
        if (waitMs <= 0 || ::poll(&p, 1, waitMs) <= 0)
            break;
    }
    return total;
}
