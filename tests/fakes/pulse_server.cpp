/*
 * Runs a private pulseaudio server for tests, with a null sink named athan and a recorder of what
 * the sink plays. The constructor makes the folders and files under home(); start runs the server
 * with its HOME and XDG folders under home()/server and waits until pactl reads the sink's volume.
 * Each pactl call gets addClientEnvironment, so it reaches this server's socket. Server and
 * recorder each lead a session, so stop and stopRecording end what they started; the destructor
 * also restores the variables becomeClient changed.
 */
#include "fakes/pulse_server.h"

#include "fakes/child_process.h"
#include "fakes/wait_for.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace {

// The limit for each start and each pactl run.
constexpr int kAnswerMs = 30000;

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

PulseServer::PulseServer() {
    StartInOwnSession(server_);
    StartInOwnSession(recorder_);
    QDir(home()).mkpath(QStringLiteral("server/run"));
    QDir(home()).mkpath(QStringLiteral("server/config"));
    // The runtime folder is open to its owner only.
    QFile::setPermissions(home() + QStringLiteral("/server/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // ALSA's default device and its mixer are the sound server's, as on a desktop.
    writeFile(home() + QStringLiteral("/.asoundrc"),
              "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    // Named by PULSE_CLIENTCONFIG, so a client that finds no server does not start one of its own.
    writeFile(home() + QStringLiteral("/client.conf"), "autospawn = no\n");
}

PulseServer::~PulseServer() {
    stopRecording();
    stop();
    // Each variable goes back to its saved value, or is unset when it was not set before
    // becomeClient.
    for (const SavedVariable& v : std::as_const(clientSaved_)) {
        if (v.set)
            qputenv(v.name.constData(), v.value);
        else
            qunsetenv(v.name.constData());
    }
}

bool PulseServer::start(QString* why) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home() + QStringLiteral("/server"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home() + QStringLiteral("/server/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/server/config"));
    // The server is given no inherited server address and no session bus.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // kRate and kChannels are also what parec records with, so the recorded raw bytes are in the
    // sink's format.
    const QString sink = QStringLiteral("module-null-sink sink_name=athan format=s16le rate=%1 "
                                        "channels=%2")
                             .arg(kRate)
                             .arg(kChannels);
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--disable-shm=yes"), QStringLiteral("--realtime=no"),
                   QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + home() +
                       QStringLiteral("/native"),
                   QStringLiteral("-L"), sink});
    if (!server_.waitForStarted(kAnswerMs)) {
        *why = QStringLiteral("pulseaudio did not start: ") + server_.errorString();
        return false;
    }
    // Ready once "get-sink-volume athan" prints a percentage. An exited server ends the wait
    // early; then, as on a timeout, its merged output becomes why.
    if (!WaitFor(
            [&] {
                return server_.state() == QProcess::NotRunning ||
                       pactl({QStringLiteral("get-sink-volume"), QStringLiteral("athan")})
                           .contains(QLatin1Char('%'));
            },
            kAnswerMs) ||
        server_.state() == QProcess::NotRunning) {
        *why = QString::fromLocal8Bit(server_.readAll());
        return false;
    }
    return true;
}

void PulseServer::stop() {
    // A hung server takes its end only once it goes on.
    goOn();
    EndSession(server_, 10000);
}

bool PulseServer::hang() {
    // Stops the server process only, not the rest of its session.
    return server_.state() == QProcess::Running && ::kill(pid_t(server_.processId()), SIGSTOP) == 0;
}

bool PulseServer::goOn() {
    return server_.state() == QProcess::Running && ::kill(pid_t(server_.processId()), SIGCONT) == 0;
}

void PulseServer::addClientEnvironment(QProcessEnvironment& env) const {
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + home() + QStringLiteral("/native"));
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), home() + QStringLiteral("/client.conf"));
    // HOME points at home(), so a client's ALSA finds the .asoundrc that routes it to this server.
    env.insert(QStringLiteral("HOME"), home());
}

void PulseServer::becomeClient() {
    QProcessEnvironment env;
    addClientEnvironment(env);
    for (const QString& key : env.keys()) {
        const QByteArray name = key.toLocal8Bit();
        // A variable is saved only the first time, so repeated calls still restore the values from
        // before the first.
        if (std::none_of(clientSaved_.cbegin(), clientSaved_.cend(),
                         [&](const SavedVariable& v) { return v.name == name; }))
            clientSaved_.append(
                {name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
        qputenv(name.constData(), QFile::encodeName(env.value(key)));
    }
}

QString PulseServer::pactl(const QStringList& args) const {
    QString output;
    // Any failure gives an empty string, as empty output would.
    return runPactl(args, &output) ? output : QString();
}

int PulseServer::sinkVolume(const QString& sink) const {
    const QString text = pactl({QStringLiteral("get-sink-volume"), sink});
    // The first number before a '%': text holding "65536 / 100% / ..." gives 100; -1 when there is
    // none.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+)%")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool PulseServer::sinkMuted() const {
    // A failed pactl gives an empty string and so reads as not muted.
    return pactl({QStringLiteral("get-sink-mute"), QStringLiteral("athan")})
        .contains(QLatin1String("yes"));
}

bool PulseServer::setSinkVolume(int percent, const QString& sink) const {
    return runPactl(
        {QStringLiteral("set-sink-volume"), sink, QString::number(percent) + QLatin1Char('%')});
}

bool PulseServer::addDefaultSink(const QString& sink) const {
    // The default is set only when loading the sink succeeded.
    return runPactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                     QStringLiteral("sink_name=") + sink}) &&
           runPactl({QStringLiteral("set-default-sink"), sink});
}

bool PulseServer::runPactl(const QStringList& args, QString* output) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    addClientEnvironment(env);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("pactl"), args);
    // A pactl that timed out, crashed or exited non-zero is killed and reported false; output is
    // set only on success.
    if (!p.waitForFinished(kAnswerMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(3000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return true;
}

bool PulseServer::startRecording(const QString& file) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    addClientEnvironment(env);
    recorder_.setProcessEnvironment(env);
    recorder_.setStandardOutputFile(file);
    recorder_.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=athan.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                     QStringLiteral("--channels=%1").arg(kChannels)});
    // Recording once the server lists the recorder's stream: a server stopped before it
    // connected would leave the recorder to give up on its connection.
    return recorder_.waitForStarted(kAnswerMs) &&
           WaitFor(
               [&] {
                   return recorder_.state() == QProcess::NotRunning ||
                          !pactl({QStringLiteral("list"), QStringLiteral("short"),
                                  QStringLiteral("source-outputs")})
                               .trimmed()
                               .isEmpty();
               },
               kAnswerMs) &&
           recorder_.state() == QProcess::Running;
}

void PulseServer::stopRecording() {
    EndSession(recorder_, 5000);
}
