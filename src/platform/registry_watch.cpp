/*
 * Implements FolderWatch with one non-blocking, close-on-exec inotify descriptor on the folder.
 * arm opens it and records the process id and the file's name in its encoded form. changed then
 * drains every queued event and answers true for an event naming that file, for one that ends or
 * overflows the watch, and whenever the watch is not armed. armed rejects a descriptor carried
 * over from a parent process by comparing the recorded pid, and a watch whose folder went away is
 * disarmed so that a later arm sets it anew.
 */
#include "registry_watch.h"

#include <QFile>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

bool FolderWatch::armed() const {
    return fd_ >= 0 && pid_ == ::getpid();
}

bool FolderWatch::arm(const QString& folder, const QString& fileName) {
    if (armed())
        return true;
    // Reached with an open descriptor only when it was armed by another process; it is closed
    // before a new one is opened.
    disarm();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return false;
    constexpr uint32_t kMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                               IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                               IN_ONLYDIR;
    if (::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kMask) < 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    pid_ = ::getpid();
    name_ = QFile::encodeName(fileName);
    return true;
}

void FolderWatch::disarm() {
    // After a fork the descriptor is shared with the parent: closing ours leaves its own.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool FolderWatch::changed() {
    if (!armed())
        return true;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header followed by len bytes of name, so stepping by both
            // lands on the next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask &
                (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                changed = true;
                // An overflow only means events were dropped, so it counts as changed but keeps
                // the watch; the other flags mean the watch itself has ended.
                gone_ = gone_ || !(e->mask & IN_Q_OVERFLOW);
            } else if (e->len > 0 && name_ == e->name) {
                changed = true;
            }
        }
    }
    // Once disarmed, armed() is false, so every later changed() answers true until arm succeeds
    // again.
    if (gone_) {
        gone_ = false;
        disarm();
        return true;
    }
    return changed;
}

} // namespace platform
