#pragma once
// A PulseAudio server of a test's own: its own session, home and runtime folder, one null sink
// ("athan") whose monitor a test can record, reached by ALSA's default device and mixer
// through the pulse plugin. It ends with the test; stop() and start() restart it as an update
// or a Bluetooth device restarts a desktop's sound server.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PulseServer {
public:
    // The sink's sample layout: what a recording of its monitor holds.
    static constexpr int kRate = 8000;
    static constexpr int kChannels = 1;

    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server and waits until it answers; false (with the server's output in *why)
    // when it does not within the time.
    bool start(QString* why);
    // Ends the server and waits until it is gone.
    void stop();
    // Stops the server where it stands (SIGSTOP), as a server that hangs, and lets it go on.
    bool hang();
    bool goOn();

    // What a client of the server needs in its environment: the server's address, a client
    // that never starts a server of its own, and ALSA's default device and mixer set to pulse
    // through the asoundrc of home.
    void addClientEnvironment(QProcessEnvironment& env) const;
    // The same for this test program itself (before it first uses ALSA), until the server
    // ends: its end puts back the variables as they were, so that nothing the program does
    // afterwards (Qt's font database at its end writes fontconfig's cache into ~/.cache)
    // goes into the server's folder, removed by then.
    void becomeClient();
    // The folder whose .asoundrc sets ALSA's default to pulse (the clients' HOME).
    QString home() const { return home_.path(); }

    // pactl's output for the arguments, "" when it failed.
    QString pactl(const QStringList& args) const;
    // A sink's volume in percent (-1 when it cannot be read) and its mute switch; "athan"
    // unless named.
    int sinkVolume(const QString& sink = QStringLiteral("athan")) const;
    bool sinkMuted() const;
    bool setSinkVolume(int percent, const QString& sink = QStringLiteral("athan")) const;
    // Another null sink, made the server's default output (a headset that connects).
    bool addDefaultSink(const QString& sink) const;

    // Records the sink's monitor as raw samples of the sink's layout into the file, until
    // stopRecording() or the end of the test; true once the recorder's stream is there.
    bool startRecording(const QString& file);
    void stopRecording();

private:
    // Runs pactl; false when it failed. Its output goes to *output when given.
    bool runPactl(const QStringList& args, QString* output = nullptr) const;

    QTemporaryDir home_;
    // What becomeClient() changed in this program's environment: each variable as it was.
    struct SavedVariable {
        QByteArray name;
        bool set = false;
        QByteArray value;
    };
    QList<SavedVariable> clientSaved_;
    QProcess server_;
    QProcess recorder_;
};
