#pragma once
// How the settings store knows, without reading its file again, that the copy it parsed is
// still the file on disk.
#include <QByteArray>
#include <QString>

#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// What identifies one version of the file on disk: a new file (every write renames one into
// place) differs in inode, times or size, and in the line every write makes anew.
struct FileVersion {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtime {};
    struct timespec ctime {};
    QByteArray head;

    bool operator==(const FileVersion& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec && head == o.head;
    }
    // The version a stat of the file and its first bytes (kHeadSize of them) describe.
    static FileVersion of(const struct stat& st, QByteArray head) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, std::move(head)};
    }
};

// How much of the file's start a version compares.
constexpr qsizetype kHeadSize = 160;

// Tells whether a file in a folder may have changed since it was last asked, without opening
// the file: an inotify watch on the folder. Every way a new version arrives (a rename into
// place, a write, a removal, a change of mode) queues an event before the call that made it
// returns, so a writer that released the lock has always been seen. A watch that cannot be
// set, was set by the process this one was forked from, or lost its folder answers "changed".
class FolderWatch {
public:
    ~FolderWatch() { disarm(); }
    FolderWatch() = default;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool armed() const;
    // Watches the folder; true when the watch is in place (now or already).
    bool arm(const QString& folder, const QString& fileName);
    void disarm();
    // Takes every event queued; true when one may concern the file (or the watch is gone).
    bool changed();

private:
    int fd_ = -1;
    pid_t pid_ = 0;
    QByteArray name_;
    bool gone_ = false;
};

} // namespace platform
