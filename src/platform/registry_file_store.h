#pragma once
// The per-user file store behind the registry calls: the file is read when it may have changed
// (its folder's watch says so), and every change rewrites it under the lock; a file that cannot
// be used leaves the store in memory for the session. Its calls and writing are in
// registry_store.cpp, its reading (and what a damaged or unreadable file leads to) in
// registry_load.cpp.
#include "registry.h"
#include "registry_hive.h"
#include "registry_watch.h"

#include <QString>

namespace platform {

class FileRegistryStore final : public RegistryStore {
public:
    FileRegistryStore(QString dir, QString autostartDir)
        : dir_(std::move(dir)), autostart_(std::move(autostartDir)),
          file_(dir_ + QStringLiteral("/registry.conf")),
          lock_(dir_ + QStringLiteral("/registry.lock")) {}

    bool keyExists(const QString& key) override;
    LONG createKey(const QString& key, bool* created) override;
    LONG queryValue(const QString& key, const QString& name, DWORD* type,
                    QByteArray* data) override;
    LONG setValue(const QString& key, const QString& name, DWORD type,
                  const QByteArray& data) override;
    LONG setValues(const QString& key, const std::vector<RegistryWrite>& values) override;
    LONG deleteValue(const QString& key, const QString& name) override;
    QString backup(const QString& tag) override;
    RegistryStoreTrouble trouble() override { return trouble_; }

private:
    enum class Read { Absent, Parsed, Unchanged, Failed, TooLarge };

    // Opens the file (through a link) and reads it unless it is the version parsed before.
    // Only "no such file" counts as no store: a file that cannot be read is no empty store.
    // Only a regular file is opened (a named pipe would wait for a writer), and a file larger
    // than any store is not read at all.
    Read readFile(QByteArray* content, FileVersion* version, QString* why);
    // True when the parsed copy is the file on disk, known without opening it: the folder's
    // watch saw no change since the copy was made. Never for a store that is a link (its
    // target's folder goes unwatched). Sets the watch when there is none, so that the read
    // which follows starts what it watches.
    bool watchSaysCurrent();
    bool isLink() const;
    // From now on changes live in memory only: the file is left as it is.
    void keepInMemory(const RegistryHive& base, const QString& why);
    // The store as it is now.
    RegistryHive* current();
    // Brings cache_ up to date with the file. A file with lines that cannot be read keeps the
    // lines that can; a copy of it is put aside and the file rewritten without the bad lines.
    // A file that cannot be read at all, or a damaged file that cannot be copied aside, is
    // never written over: the store goes on in memory.
    void load(bool lockHeld);
    // A file far larger than any store: kept aside as it is, never parsed, and the store
    // starts empty (the program's defaults). Like every change, under the lock.
    void putAsideUnread(bool lockHeld, const QString& why);
    // Writes the hive as the store's file (through a link). False, with the store now in
    // memory, when the file cannot be written.
    bool write(const RegistryHive& hive);
    template <typename Change> LONG modify(Change change);
    // A process killed while writing leaves its new file behind, the store's or one of its
    // copies'. Every writer of these holds the lock, as this one does now: each such file
    // (and whatever else took such a name) is left over.
    void removeStaleTemporaries();

    QString dir_;
    QString autostart_;
    QString file_;
    QString lock_;

    RegistryHive cache_; // the file as last read or written
    FileVersion cacheVersion_;
    bool cacheValid_ = false;
    FolderWatch watch_;
    bool linked_ = false;
    bool memoryOnly_ = false; // the file cannot be used: memory_ is the store until the end
    RegistryHive memory_;
    RegistryStoreTrouble trouble_;
};

} // namespace platform
