/*
 * Brings the parsed cache up to date with the store's file and decides what happens when the file
 * cannot be used. A reader first asks the folder watch; only when the watch cannot vouch for the
 * cache is the file opened and its version compared with the cached one before any parsing. A
 * damaged or oversized file is dealt with only under the lock, so an unlocked reader that meets
 * one takes the lock and loads again. keepInMemory is the only way into memory-only mode, and its
 * first reason is the one kept.
 */
#include "registry_file_store.h"

#include "filesync.h"
#include "registry_files.h"
#include "registry_text.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Hive = RegistryHive;

// Counts readFile calls, each one an attempt to open the file; RegistryOpenCount reports it.
int gOpenCount = 0;

// Why a file was not read: "<size> than any settings file of this program (at most 4 MiB,
// 4,194,304 bytes)". Sizes in bytes, exact: a file one byte over the bound is not rounded
// down to it.
QString bytes(qint64 n) {
    // English digit grouping whatever the user's locale, e.g. 5000000 becomes "5,000,000".
    return QLocale(QLocale::English).toString(n);
}
QString tooLarge(const QString& size) {
    return QStringLiteral("%1 than any settings file of this program (at most %2 MiB, %3 "
                          "bytes)")
        .arg(size)
        .arg(kMaxRegistryFileSize / (1024 * 1024))
        .arg(bytes(kMaxRegistryFileSize));
}

} // namespace

FileRegistryStore::Read FileRegistryStore::readFile(QByteArray* content, FileVersion* version,
                                                    QString* why) {
    ++gOpenCount;
    struct stat st {};
    const int fd = OpenRegularFile(file_, why, &st);
    if (fd < 0)
        return why->isEmpty() ? Read::Absent : Read::Failed;
    if (st.st_size > kMaxRegistryFileSize) {
        ::close(fd);
        *why = tooLarge(QStringLiteral("it is %1 bytes, larger").arg(bytes(st.st_size)));
        return Read::TooLarge;
    }
    QByteArray head(kHeadSize, '\0');
    const ssize_t n = ::pread(fd, head.data(), kHeadSize, 0);
    head.truncate(n < 0 ? 0 : n);
    *version = FileVersion::of(st, head);
    // A version equal to the last parsed one skips reading and parsing altogether.
    if (cacheValid_ && *version == cacheVersion_) {
        ::close(fd);
        return Read::Unchanged;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("%1 cannot be read").arg(file_);
        return Read::Failed;
    }
    // It may have grown since it was measured: no more than a store can hold is read.
    *content = f.read(kMaxRegistryFileSize + 1);
    if (content->size() > kMaxRegistryFileSize) {
        content->clear();
        *why = tooLarge(QStringLiteral("it is larger"));
        return Read::TooLarge;
    }
    if (f.error() != QFileDevice::NoError) {
        *why = QStringLiteral("%1 cannot be read: %2").arg(file_, f.errorString());
        return Read::Failed;
    }
    return Read::Parsed;
}

bool FileRegistryStore::watchSaysCurrent() {
    if (!watch_.armed()) {
        linked_ = isLink();
        if (!linked_)
            watch_.arm(dir_, QFileInfo(file_).fileName());
        return false;
    }
    if (watch_.changed()) {
        linked_ = isLink();
        return false;
    }
    // Always false for a linked store, so every access goes on to readFile's version comparison.
    return cacheValid_ && !linked_;
}

bool FileRegistryStore::isLink() const {
    struct stat st {};
    return ::lstat(QFile::encodeName(file_).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void FileRegistryStore::keepInMemory(const Hive& base, const QString& why) {
    // Only the first reason counts: memory_ is filled from base once, and later calls neither
    // replace it nor warn again.
    if (!memoryOnly_) {
        memoryOnly_ = true;
        memory_ = base;
        trouble_.unsaved = why;
        qWarning("tallix-time: settings cannot be saved: %s", qPrintable(why));
    }
}

Hive* FileRegistryStore::current() {
    if (memoryOnly_)
        return &memory_;
    load(false);
    return memoryOnly_ ? &memory_ : &cache_;
}

void FileRegistryStore::load(bool lockHeld) {
    // A reader takes the parsed copy while the watch has seen no change; a writer, under
    // the lock, always compares the file itself.
    if (watchSaysCurrent() && !lockHeld)
        return;
    QByteArray content;
    FileVersion version;
    QString why;
    switch (readFile(&content, &version, &why)) {
    case Read::Unchanged:
        return;
    case Read::Absent:
        cache_ = Hive{};
        cacheVersion_ = FileVersion{};
        cacheValid_ = true; // no file is a version too: the watch sees one arrive
        return;
    case Read::Failed:
        // The last good copy, if there is one, becomes the session's store; from now on current()
        // and modify() use memory_.
        keepInMemory(cacheValid_ ? cache_ : Hive{}, why);
        cacheValid_ = false;
        return;
    case Read::TooLarge:
        putAsideUnread(lockHeld, why);
        return;
    case Read::Parsed:
        break;
    }
    Hive hive;
    RegistryLosses bad;
    ParseRegistry(content, &hive, &bad);
    if (bad.isEmpty()) {
        cache_ = std::move(hive);
        cacheVersion_ = version;
        cacheValid_ = true;
        return;
    }
    if (!lockHeld) {
        // Look again under the lock: another process may be replacing it right now.
        FileLock lock(lock_);
        // Without the lock nothing may be written, so the lines that were parsed become the
        // in-memory store.
        if (!lock.ok()) {
            keepInMemory(hive, lock.why());
            return;
        }
        // Cleared so that readFile cannot answer Unchanged and the file is parsed again under the
        // lock.
        cacheValid_ = false;
        load(true);
        return;
    }
    // The damaged bytes are copied aside before anything rewrites the file; if that copy fails,
    // the file is left as it is.
    const QString aside = WriteAside(file_, QStringLiteral("damaged"), content);
    if (aside.isEmpty()) {
        keepInMemory(hive, QStringLiteral("%1 is damaged and no copy of it could be kept "
                                          "(%2)")
                               .arg(file_, ErrorText(errno)));
        return;
    }
    trouble_.damagedCopy = aside;
    trouble_.lostValues << bad.named;
    // Lost names build up across loads but are capped at kNamed, while lostCount keeps the full
    // total.
    trouble_.lostValues = trouble_.lostValues.mid(0, RegistryLosses::kNamed);
    trouble_.lostCount += bad.count;
    for (const QString& name : std::as_const(bad.kept))
        if (!trouble_.keptValues.contains(name))
            trouble_.keptValues << name;
    trouble_.keptValues = trouble_.keptValues.mid(0, RegistryLosses::kNamed);
    // For example, the names {a, b} with a count of 5 print "a, b, ...".
    const auto listed = [](const QStringList& names, qsizetype count) {
        return names.join(QStringLiteral(", ")) +
               (count > names.size() ? QStringLiteral(", ...") : QString());
    };
    qWarning("tallix-time: lines of the settings file %s could not be read and were left out: "
             "%lld whose values were lost (%s), %lld whose values another line gave and were "
             "kept (%s); the file as it was is kept as %s.",
             qPrintable(file_), static_cast<long long>(bad.count),
             qPrintable(listed(bad.named, bad.count)), static_cast<long long>(bad.keptCount),
             qPrintable(listed(bad.kept, bad.keptCount)), qPrintable(aside));
    cache_ = std::move(hive);
    // Left invalid so that the next load reads the file again if write cannot record the new
    // version; write sets it when it can.
    cacheValid_ = false;
    write(cache_);
}

void FileRegistryStore::putAsideUnread(bool lockHeld, const QString& why) {
    if (!lockHeld) {
        FileLock lock(lock_);
        if (!lock.ok()) {
            keepInMemory(Hive{}, lock.why());
            return;
        }
        cacheValid_ = false;
        load(true);
        return;
    }
    // Moved unread: a plain file is renamed, so even a huge one is never loaded into memory.
    const QString aside = MoveAside(file_, QStringLiteral("damaged"));
    if (aside.isEmpty()) {
        keepInMemory(Hive{}, QStringLiteral("%1 was not read (%2) and no copy of it could be "
                                            "kept (%3)")
                                 .arg(file_, why, ErrorText(errno)));
        return;
    }
    trouble_.damagedCopy = aside;
    trouble_.notRead = why;
    qWarning("tallix-time: the settings file %s was not read (%s); it is kept as %s.",
             qPrintable(file_), qPrintable(why), qPrintable(aside));
    cache_ = Hive{};
    cacheValid_ = false;
    write(cache_);
}

int RegistryOpenCount() {
    return gOpenCount;
}

} // namespace platform
