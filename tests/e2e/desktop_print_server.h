#pragma once
// A print server of the test's own for the program a desktop test starts: cupsd in a folder of
// its own with PDF queues, the first the default, and the program's CUPS_SERVER pointing at it.
// The server ends with the object.
#include "calendar/cups_server.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>

class DesktopPrintServer {
public:
    // Starts the server with the queues and points env at it; false with the reason when not.
    bool Start(const QStringList& queues, QProcessEnvironment& env, QString* why) {
        if (!folder_.isValid()) {
            *why = QStringLiteral("no folder for the print server");
            return false;
        }
        server_ = std::make_unique<CupsServer>(folder_.path());
        if (!server_->StartWithQueues(queues, why))
            return false;
        env.insert(QStringLiteral("CUPS_SERVER"), server_->socket());
        return true;
    }
    // Lets the server answer again, so that a program whose print waits on it can end.
    void Release() {
        if (server_)
            server_->Resume();
    }
    CupsServer& operator*() const { return *server_; }
    CupsServer* operator->() const { return server_.get(); }
    // A file of the server's folder: out/QUEUE holds what the queue printed.
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<CupsServer> server_;
};
