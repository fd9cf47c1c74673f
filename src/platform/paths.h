#pragma once
// Where this program keeps its per-user files on Linux.
#include <QString>

namespace platform {

// $XDG_CONFIG_HOME/tallix-time (default ~/.config/tallix-time); created on demand.
QString ConfigDir();
// $XDG_CONFIG_HOME (default ~/.config); the autostart folder lies below it.
QString ConfigHome();
// The user's home folder: $HOME when it is an absolute path, else the user database's.
QString HomeFolder();
// ~/.cache/tallix-time/run/MACHINE, created private (mode 0700): the same folder for every
// start of the user's on this machine, whatever XDG_RUNTIME_DIR says, and another one on each
// other machine that shares the home. Only when the home cannot hold it,
// /tmp/tallix-time-UID/MACHINE (SharedRuntimeBase()), the same whatever the environment; only
// when another user took that, $XDG_RUNTIME_DIR/tallix-time/MACHINE when that is private (the
// folder refused is then said once on standard error). Made again when it was removed.
QString RuntimeDir();
// Why RuntimeDir() is no usable folder: each folder refused, and why; "" when it is one.
QString RuntimeDirProblem();
// The name of this machine's folder in RuntimeDir()'s parent: a hash of the machine's id (or
// its host name where it has none), of its boot and of its process-number space (a
// container's own).
QString MachineFolderName();
// What tells this machine apart from others: its id (or host name), the id of its boot and its
// process-number space, one a line. Not to be shown: only hashes keyed by it are.
QByteArray MachineIdentity();
// /tmp/tallix-time-UID: where RuntimeDir() goes when the home cannot hold it.
QString SharedRuntimeBase();
// A new private folder with a short path (/tmp/tallix-XXXXXX), "" when none can be made: for
// sockets whose path would be too long under RuntimeDir(). The caller removes it.
QString MakeShortPrivateFolder();
// Qt makes a runtime folder of its own in the temporary folder ($TMPDIR/runtime-USER) when
// XDG_RUNTIME_DIR is unset. Called before the application object is made, this notes whether
// that folder was missing; RemoveQtRuntimeFolderIfMade (run at exit too) then removes it when
// Qt made it for us and it is empty, so that the program leaves nothing in /tmp.
void NoteQtRuntimeFolder();
void RemoveQtRuntimeFolderIfMade();
// The sound server's client (libpulse, in ALSA's PulseAudio plug-ins and the mixer's helper)
// makes a runtime folder in the temporary folder ($TMPDIR/pulse-XXXXXXXXXXXX, linked from
// <its config folder>/<machine id>-runtime) when neither XDG_RUNTIME_DIR nor PULSE_RUNTIME_PATH
// is set. Noted at the start as NoteQtRuntimeFolder does; RemoveSoundServerRuntimeFolderIfMade
// (run at exit too) removes that folder and its link when they were made while the program ran
// and the folder is empty.
void NoteSoundServerRuntimeFolder();
void RemoveSoundServerRuntimeFolderIfMade();
// Where the folders shared by all users go ("/tmp"); tests point it at a folder of their own.
void SetSharedFolderBase(const QString& base);
QString SharedFolderBase();

} // namespace platform
