#include "registry.h"

#include "filesync.h"
#include "registry_autostart.h"
#include "registry_files.h"
#include "registry_hive.h"
#include "registry_text.h"
#include "registry_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Value = RegistryValue;
using Key = RegistryKey;
using Hive = RegistryHive;

int gOpenCount = 0;
int gReplaceCount = 0;

// The per-user file store: the file is read when it may have changed (its folder's watch says
// so), and every change rewrites it under the lock; a file that cannot be used leaves the store
// in memory for the session.
class FileRegistryStore final : public RegistryStore {
public:
    FileRegistryStore(QString dir, QString autostartDir)
        : dir_(std::move(dir)), autostart_(std::move(autostartDir)),
          file_(dir_ + QStringLiteral("/registry.conf")),
          lock_(dir_ + QStringLiteral("/registry.lock")) {}

    bool keyExists(const QString& key) override {
        if (IsRunKey(key))
            return true;
        return current()->find(key) != nullptr;
    }

    LONG createKey(const QString& key, bool* created) override {
        *created = false;
        if (IsRunKey(key))
            return ERROR_SUCCESS;
        if (keyExists(key))
            return ERROR_SUCCESS;
        return modify([&](Hive& h) {
            h.findOrAdd(key, created);
            return ERROR_SUCCESS;
        });
    }

    LONG queryValue(const QString& key, const QString& name, DWORD* type,
                    QByteArray* data) override {
        if (IsRunKey(key))
            return QueryAutostartEntry(autostart_, name, type, data);
        Key* k = current()->find(key);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        const Value* v = k->find(name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        *type = v->type;
        *data = v->data;
        return ERROR_SUCCESS;
    }

    LONG setValue(const QString& key, const QString& name, DWORD type,
                  const QByteArray& data) override {
        if (IsRunKey(key))
            return SetAutostartEntry(autostart_, name, type, data);
        return setValues(key, {RegistryWrite{name, type, data}});
    }

    LONG setValues(const QString& key, const std::vector<RegistryWrite>& values) override {
        if (IsRunKey(key)) // autostart entries, one file each
            return RegistryStore::setValues(key, values);
        return modify([&](Hive& h) {
            Key& k = h.findOrAdd(key);
            for (const RegistryWrite& w : values)
                k.set(Value{w.name, w.type, w.data}); // a value there keeps its spelling
            return ERROR_SUCCESS;
        });
    }

    LONG deleteValue(const QString& key, const QString& name) override {
        if (IsRunKey(key))
            return DeleteAutostartEntry(autostart_, name);
        return modify([&](Hive& h) -> LONG {
            Key* k = h.find(key);
            return k && k->remove(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    }

    QString backup(const QString& tag) override {
        if (!QDir().mkpath(dir_))
            return {};
        FileLock lock(lock_);
        if (!lock.ok())
            return {};
        QString why;
        const int fd = OpenRegularFile(file_, &why);
        return fd < 0 ? QString() : CopyAside(file_, tag, fd);
    }

    RegistryStoreTrouble trouble() override { return trouble_; }

private:
    enum class Read { Absent, Parsed, Unchanged, Failed, TooLarge };

    // Why a file was not read: "<size> than any settings file of this program (at most 4 MiB,
    // 4,194,304 bytes)". Sizes in bytes, exact: a file one byte over the bound is not rounded
    // down to it.
    static QString bytes(qint64 n) { return QLocale(QLocale::English).toString(n); }
    static QString tooLarge(const QString& size) {
        return QStringLiteral("%1 than any settings file of this program (at most %2 MiB, %3 "
                              "bytes)")
            .arg(size)
            .arg(kMaxRegistryFileSize / (1024 * 1024))
            .arg(bytes(kMaxRegistryFileSize));
    }

    // Opens the file (through a link) and reads it unless it is the version parsed before.
    // Only "no such file" counts as no store: a file that cannot be read is no empty store.
    // Only a regular file is opened (a named pipe would wait for a writer), and a file larger
    // than any store is not read at all.
    Read readFile(QByteArray* content, FileVersion* version, QString* why) {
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

    // True when the parsed copy is the file on disk, known without opening it: the folder's
    // watch saw no change since the copy was made. Never for a store that is a link (its
    // target's folder goes unwatched). Sets the watch when there is none, so that the read
    // which follows starts what it watches.
    bool watchSaysCurrent() {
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
        return cacheValid_ && !linked_;
    }

    bool isLink() const {
        struct stat st {};
        return ::lstat(QFile::encodeName(file_).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    // From now on changes live in memory only: the file is left as it is.
    void keepInMemory(const Hive& base, const QString& why) {
        if (!memoryOnly_) {
            memoryOnly_ = true;
            memory_ = base;
            trouble_.unsaved = why;
            qWarning("tallix-time: settings cannot be saved: %s", qPrintable(why));
        }
    }

    // The store as it is now.
    Hive* current() {
        if (memoryOnly_)
            return &memory_;
        load(false);
        return memoryOnly_ ? &memory_ : &cache_;
    }

    // Brings cache_ up to date with the file. A file with lines that cannot be read keeps the
    // lines that can; a copy of it is put aside and the file rewritten without the bad lines.
    // A file that cannot be read at all, or a damaged file that cannot be copied aside, is
    // never written over: the store goes on in memory.
    void load(bool lockHeld) {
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
            if (!lock.ok()) {
                keepInMemory(hive, lock.why());
                return;
            }
            cacheValid_ = false;
            load(true);
            return;
        }
        const QString aside = WriteAside(file_, QStringLiteral("damaged"), content);
        if (aside.isEmpty()) {
            keepInMemory(hive, QStringLiteral("%1 is damaged and no copy of it could be kept "
                                              "(%2)")
                                   .arg(file_, ErrorText(errno)));
            return;
        }
        trouble_.damagedCopy = aside;
        trouble_.lostValues << bad.named;
        trouble_.lostValues = trouble_.lostValues.mid(0, RegistryLosses::kNamed);
        trouble_.lostCount += bad.count;
        qWarning("tallix-time: %lld lines of the settings file %s could not be read and were "
                 "left out (%s%s); the file as it was is kept as %s.",
                 static_cast<long long>(bad.count), qPrintable(file_),
                 qPrintable(bad.named.join(QStringLiteral(", "))),
                 bad.count > bad.named.size() ? ", ..." : "", qPrintable(aside));
        cache_ = std::move(hive);
        cacheValid_ = false;
        write(cache_);
    }

    // A file far larger than any store: kept aside as it is, never parsed, and the store
    // starts empty (the program's defaults). Like every change, under the lock.
    void putAsideUnread(bool lockHeld, const QString& why) {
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

    // Writes the hive as the store's file (through a link). False, with the store now in
    // memory, when the file cannot be written.
    bool write(const Hive& hive) {
        const QString target = FollowLinks(file_);
        struct stat st {};
        if (::stat(QFile::encodeName(target).constData(), &st) == 0 &&
            ((st.st_mode & 0222) == 0 ||
             ::access(QFile::encodeName(target).constData(), W_OK) != 0)) {
            keepInMemory(hive, QStringLiteral("%1 is read-only").arg(target));
            return false;
        }
        const QByteArray content = SerializeRegistry(hive);
        if (!AtomicWrite(target, content)) {
            keepInMemory(hive,
                         QStringLiteral("%1 cannot be written: %2").arg(target, ErrorText(errno)));
            return false;
        }
        ++gReplaceCount;
        // Under the lock the rename just seen is our own.
        watch_.changed();
        // What we wrote is what the file now holds: no need to read it back.
        if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
            cache_ = hive;
            cacheVersion_ = FileVersion::of(st, content.left(kHeadSize));
            cacheValid_ = true;
        }
        return true;
    }

    template <typename Change> LONG modify(Change change) {
        if (!memoryOnly_) {
            if (!QDir().mkpath(dir_)) {
                keepInMemory(Hive{}, QStringLiteral("the folder %1 cannot be made").arg(dir_));
            } else {
                FileLock lock(lock_);
                if (!lock.ok()) {
                    load(false);
                    keepInMemory(cache_, lock.why());
                } else {
                    removeStaleTemporaries();
                    load(true);
                    if (!memoryOnly_) {
                        Hive hive = cache_;
                        const LONG rc = change(hive);
                        if (rc != ERROR_SUCCESS)
                            return rc;
                        // A change that cannot be written is kept in memory for the session;
                        // trouble() tells why, and the user hears it once.
                        write(hive);
                        return ERROR_SUCCESS;
                    }
                }
            }
        }
        return change(memory_);
    }

    // A process killed while writing leaves its new file behind, the store's or one of its
    // copies'. Every writer of these holds the lock, as this one does now: each such file
    // (and whatever else took such a name) is left over.
    void removeStaleTemporaries() {
        const QString name = QFileInfo(file_).fileName();
        const QStringList patterns{TemporaryPrefix(name) + u'*',
                                   TemporaryPrefix(name + QStringLiteral(".*")) + u'*'};
        const QDir dir(dir_);
        for (const QString& stale : dir.entryList(patterns, QDir::Files | QDir::System))
            ::unlink(QFile::encodeName(dir.filePath(stale)).constData());
    }

    QString dir_;
    QString autostart_;
    QString file_;
    QString lock_;

    Hive cache_; // the file as last read or written
    FileVersion cacheVersion_;
    bool cacheValid_ = false;
    FolderWatch watch_;
    bool linked_ = false;
    bool memoryOnly_ = false; // the file cannot be used: memory_ is the store until the end
    Hive memory_;
    RegistryStoreTrouble trouble_;
};

} // namespace

std::unique_ptr<RegistryStore> MakeFileRegistryStore(const QString& configDir,
                                                     const QString& autostartDir) {
    return std::make_unique<FileRegistryStore>(configDir, autostartDir);
}

int RegistryOpenCount() {
    return gOpenCount;
}

int RegistryReplaceCount() {
    return gReplaceCount;
}

} // namespace platform
