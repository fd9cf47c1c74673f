/*
 * Answers the registry calls from the store's current hive and sends every call on the Run key to
 * the autostart folder instead. Reads go through current(), which reloads when needed. Each change
 * goes through modify(): under the lock it reloads the file, applies the change to a copy of the
 * cache and writes the result with an atomic replace. When the folder, the lock or the file cannot
 * be used, it falls back to memory_.
 */
#include "registry_file_store.h"

#include "filesync.h"
#include "registry_autostart.h"
#include "registry_files.h"
#include "registry_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Value = RegistryValue;
using Key = RegistryKey;
using Hive = RegistryHive;

int gReplaceCount = 0;

} // namespace

bool FileRegistryStore::keyExists(const QString& key) {
    // The Run key always exists: its values are files in the autostart folder.
    if (IsRunKey(key))
        return true;
    return current()->find(key) != nullptr;
}

LONG FileRegistryStore::createKey(const QString& key, bool* created) {
    *created = false;
    if (IsRunKey(key))
        return ERROR_SUCCESS;
    // An existing key needs no write, so created stays false and the file is left alone.
    if (keyExists(key))
        return ERROR_SUCCESS;
    return modify([&](Hive& h) {
        h.findOrAdd(key, created);
        return ERROR_SUCCESS;
    });
}

LONG FileRegistryStore::queryValue(const QString& key, const QString& name, DWORD* type,
                                   QByteArray* data) {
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

LONG FileRegistryStore::setValue(const QString& key, const QString& name, DWORD type,
                                 const QByteArray& data) {
    if (IsRunKey(key))
        return SetAutostartEntry(autostart_, name, type, data);
    return setValues(key, {RegistryWrite{name, type, data}});
}

LONG FileRegistryStore::setValues(const QString& key, const std::vector<RegistryWrite>& values) {
    if (IsRunKey(key)) // autostart entries, one file each
        return RegistryStore::setValues(key, values);
    return modify([&](Hive& h) {
        Key& k = h.findOrAdd(key);
        for (const RegistryWrite& w : values)
            k.set(Value{w.name, w.type, w.data}); // a value there keeps its spelling
        return ERROR_SUCCESS;
    });
}

LONG FileRegistryStore::deleteValue(const QString& key, const QString& name) {
    if (IsRunKey(key))
        return DeleteAutostartEntry(autostart_, name);
    return modify([&](Hive& h) -> LONG {
        Key* k = h.find(key);
        // A missing key or value gives ERROR_FILE_NOT_FOUND, and modify then writes nothing.
        return k && k->remove(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

QString FileRegistryStore::backup(const QString& tag) {
    // Returns "" when the folder cannot be made, the lock cannot be taken or the file cannot be
    // opened, which includes the case where no file exists yet.
    if (!QDir().mkpath(dir_))
        return {};
    FileLock lock(lock_);
    if (!lock.ok())
        return {};
    QString why;
    const int fd = OpenRegularFile(file_, &why);
    return fd < 0 ? QString() : CopyAside(file_, tag, fd);
}

bool FileRegistryStore::write(const Hive& hive) {
    // The link's target is replaced, so a store kept behind a link stays a link.
    const QString target = FollowLinks(file_);
    struct stat st {};
    // An existing target with no write bits, or one this process cannot write, is left as it is;
    // an absent target is created.
    if (::stat(QFile::encodeName(target).constData(), &st) == 0 &&
        ((st.st_mode & 0222) == 0 || ::access(QFile::encodeName(target).constData(), W_OK) != 0)) {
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
        // The head taken from the written content is what readFile would read, so the next
        // readFile answers Unchanged.
        cacheVersion_ = FileVersion::of(st, content.left(kHeadSize));
        cacheValid_ = true;
    }
    return true;
}

template <typename Change> LONG FileRegistryStore::modify(Change change) {
    if (!memoryOnly_) {
        if (!QDir().mkpath(dir_)) {
            keepInMemory(Hive{}, QStringLiteral("the folder %1 cannot be made").arg(dir_));
        } else {
            FileLock lock(lock_);
            if (!lock.ok()) {
                // Without the lock, the latest readable state is loaded first, so memory starts
                // from the file as it is now.
                load(false);
                keepInMemory(cache_, lock.why());
            } else {
                removeStaleTemporaries();
                // Reloading under the lock makes the change apply to what other processes last
                // wrote rather than to an old cache.
                load(true);
                if (!memoryOnly_) {
                    // The change works on a copy, so a change that fails leaves cache_ matching
                    // the file, and nothing is written.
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
    // Reached when memory mode was already on, or when one of the steps above switched to it
    // before the change was applied.
    return change(memory_);
}

void FileRegistryStore::removeStaleTemporaries() {
    const QString name = QFileInfo(file_).fileName();
    const QStringList patterns{TemporaryPrefix(name) + u'*',
                               TemporaryPrefix(name + QStringLiteral(".*")) + u'*'};
    const QDir dir(dir_);
    // QDir::System also lists entries that are not regular files, such as named pipes and sockets,
    // so they are removed as well.
    for (const QString& stale : dir.entryList(patterns, QDir::Files | QDir::System))
        ::unlink(QFile::encodeName(dir.filePath(stale)).constData());
}

std::unique_ptr<RegistryStore> MakeFileRegistryStore(const QString& configDir,
                                                     const QString& autostartDir) {
    return std::make_unique<FileRegistryStore>(configDir, autostartDir);
}

int RegistryReplaceCount() {
    return gReplaceCount;
}

} // namespace platform
