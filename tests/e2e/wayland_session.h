#pragma once
// The environment of a Wayland session of a test's own in a folder: the folder as the home
// (settings under <folder>/config), a private runtime folder <folder>/run where the compositor
// puts its socket of that name, no X display, and ALSA's null device.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// Makes the runtime folder and gives the environment; an empty one when the folder cannot be
// made.
inline QProcessEnvironment WaylandSessionEnvironment(const QString& folder,
                                                     const QString& display) {
    const QString run = folder + QStringLiteral("/run");
    if (!QDir().mkpath(run))
        return {};
    QFile::setPermissions(run,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
    env.insert(QStringLiteral("TALLIX_ALSA_DEVICE"), QStringLiteral("null"));
    return env;
}
