#pragma once
// A D-Bus client that speaks the wire protocol itself over its own socket, with nothing reading
// behind its back: it writes calls as fast as asked and reads their answers only when told to,
// or never. What a host gone wild does to a program: its calls keep coming while the program's
// answers pile up unread (Qt's and libdbus's own connections always read on a thread of their
// own, so they cannot show this).
#include <QByteArray>
#include <QString>
#include <QStringList>

class RawBusClient {
public:
    // Connects to a unix:path= or unix:abstract= address (the first of a list), authenticates
    // and says Hello. trouble() tells why not.
    explicit RawBusClient(const QString& address);
    ~RawBusClient();
    RawBusClient(const RawBusClient&) = delete;
    RawBusClient& operator=(const RawBusClient&) = delete;

    QString trouble() const { return trouble_; }

    // The body of a call, marshalled in order (little-endian, aligned from the body's start).
    class Body {
    public:
        Body& i(qint32 v);
        Body& s(const QString& v);
        Body& ai(const QList<qint32>& v);
        Body& as(const QStringList& v);
        QByteArray bytes() const { return data_; }
        QByteArray signature() const { return signature_; }

    private:
        void align(int n);
        void u32(quint32 v);
        void str(const QByteArray& v);
        QByteArray data_;
        QByteArray signature_;
    };

    // Queues a method call. Written out by flush(), which writes what the socket takes without
    // blocking; the bytes still waiting are pending().
    void call(const QString& destination, const QString& path, const QString& interface,
              const QString& member, const Body& body = Body());
    void flush(int waitMs = 0);
    qsizetype pending() const { return out_.size() - written_; }
    // Reads and throws away up to that many bytes of what the bus sent (answers, signals);
    // how many it read.
    qint64 drain(qint64 atMost, int waitMs = 0);

private:
    bool connectTo(const QString& address);
    bool authenticate();

    int fd_ = -1;
    quint32 serial_ = 0;
    QByteArray out_;
    qsizetype written_ = 0;
    QString trouble_;
};
