#pragma once
// The text form of the settings store: a comment head, then one section per key
// ("[HKEY_CURRENT_USER\Software\Tallix Time]") and one line per value ("Name"="text",
// "Name"=dword:0000002a or "Name"=hex(3):01,02). A line that does not read is left out and
// described, never guessed at. Written by registry_text.cpp, read by registry_parse.cpp.
#include "registry_hive.h"

#include <QByteArray>
#include <QStringList>

namespace platform {

// The lines a parse left out: all of them counted, the first few described. A value line left
// out whose value another line of the same key gave (the same name met twice, one line
// damaged) lost nothing: it is counted apart, as kept.
struct RegistryLosses {
    static constexpr qsizetype kNamed = 20;
    QStringList named;
    qsizetype count = 0;
    QStringList kept; // the first few, by name
    qsizetype keptCount = 0;

    bool isEmpty() const { return count == 0 && keptCount == 0; }
    void append(const QString& what) {
        if (named.size() < kNamed)
            named.append(what);
        ++count;
    }
    void keep(const QString& name) {
        if (kept.size() < kNamed && !kept.contains(name))
            kept.append(name);
        ++keptCount;
    }
};

// The file's bytes for the hive. Its second line changes with every call.
QByteArray SerializeRegistry(const RegistryHive& hive);

// Reads every line that can be read. Each line that cannot (and each value under a key header
// that cannot) is left out and described in *bad: the value's name where it can be read, else
// its line number; a value the key holds all the same, from another line, as kept.
void ParseRegistry(const QByteArray& text, RegistryHive* hive, RegistryLosses* bad);

} // namespace platform
