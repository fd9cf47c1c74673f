#include "registry_text.h"

#include <vector>

namespace platform {

namespace {

int gParseCount = 0;

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool unescapeText(const QByteArray& line, int& pos, QByteArray* out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    while (pos < line.size()) {
        // The plain run up to the next quote or backslash in one piece.
        int plain = pos;
        while (plain < line.size() && line[plain] != '"' && line[plain] != '\\')
            ++plain;
        out->append(line.constData() + pos, plain - pos);
        pos = plain;
        if (pos >= line.size())
            break;
        const char c = line[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out->append(c);
            continue;
        }
        if (pos >= line.size())
            return false;
        const char e = line[pos++];
        switch (e) {
        case '\\':
            out->append('\\');
            break;
        case '"':
            out->append('"');
            break;
        case 'n':
            out->append('\n');
            break;
        case 'r':
            out->append('\r');
            break;
        case 't':
            out->append('\t');
            break;
        case 'x': {
            if (pos + 2 > line.size())
                return false;
            bool ok = false;
            const int v = line.mid(pos, 2).toInt(&ok, 16);
            if (!ok)
                return false;
            out->append(static_cast<char>(v));
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// The name of the value a line was about, when its opening quoted name can still be read and
// is one a message can show: valid UTF-8, printable, short. Anything else of a damaged line
// (stray bytes, control characters) is never shown to the user: the line's number is.
QString nameOfLine(const QByteArray& line) {
    constexpr qsizetype kLongestName = 64;
    int pos = 0;
    QByteArray name;
    if (!unescapeText(line, pos, &name) || name.isEmpty() || name.size() > kLongestName * 4)
        return {};
    const QString text = QString::fromUtf8(name);
    if (text.toUtf8() != name || text.size() > kLongestName)
        return {};
    for (const QChar c : text)
        if (!c.isPrint() || c == QChar::ReplacementCharacter || c.isSurrogate())
            return {};
    return text;
}

// Reads one value line; false when it does not read.
bool parseValue(const QByteArray& line, RegistryValue* v) {
    int pos = 0;
    QByteArray name;
    if (!unescapeText(line, pos, &name) || pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    v->name = QString::fromUtf8(name);
    if (pos < line.size() && line[pos] == '"') {
        QByteArray data;
        if (!unescapeText(line, pos, &data) || pos != line.size())
            return false;
        v->type = REG_SZ;
        data.append('\0');
        v->data = std::move(data);
    } else if (line.mid(pos).startsWith("dword:")) {
        bool ok = false;
        const QByteArray hex = line.mid(pos + 6);
        const quint32 n = hex.toUInt(&ok, 16);
        if (!ok || hex.size() != 8)
            return false;
        v->type = REG_DWORD;
        v->data = QByteArray(reinterpret_cast<const char*>(&n), 4);
    } else if (line.mid(pos).startsWith("hex(")) {
        const int close = line.indexOf("):", pos);
        if (close < 0)
            return false;
        bool ok = false;
        v->type = line.mid(pos + 4, close - pos - 4).toUInt(&ok);
        if (!ok)
            return false;
        const QByteArray hex = line.mid(close + 2);
        for (const QByteArray& byte : hex.split(',')) {
            if (byte.isEmpty() && hex.isEmpty())
                break;
            const int b = byte.toInt(&ok, 16);
            if (!ok || byte.size() != 2)
                return false;
            v->data.append(static_cast<char>(b));
        }
    } else {
        return false;
    }
    return true;
}

} // namespace

void ParseRegistry(const QByteArray& text, RegistryHive* hive, RegistryLosses* bad) {
    ++gParseCount;
    RegistryKey* current = nullptr;
    bool headerBad = false;
    int number = 0;
    // The value lines left out whose value a later line of their key may still give (the same
    // name met twice): the key, the name and where the line is described in bad->named (-1 past
    // the described ones). A few are enough: a file of ours holds each name once.
    struct Pending {
        QString key;
        QString name;
        qsizetype described;
    };
    constexpr std::size_t kPending = 1024;
    std::vector<Pending> pending;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        // The line's bytes where they are in the text (it outlives the line), trimmed.
        const QByteArray line =
            QByteArray::fromRawData(text.constData() + start, end - start).trimmed();
        start = end + 1;
        ++number;
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            headerBad = !line.endsWith(']') || line.size() < 3;
            current = nullptr;
            if (headerBad) {
                bad->append(QStringLiteral("line %1").arg(number));
                continue;
            }
            // A key met again goes on where it was, under its first spelling.
            current = &hive->findOrAdd(QString::fromUtf8(line.mid(1, line.size() - 2)));
            continue;
        }
        RegistryValue v;
        if (!current || !parseValue(line, &v)) {
            const QString name = nameOfLine(line);
            // An earlier line of the key gave the value: it stays, nothing was lost.
            if (current && !name.isEmpty() && current->find(name)) {
                bad->keep(name);
                continue;
            }
            const qsizetype described =
                bad->named.size() < RegistryLosses::kNamed ? bad->named.size() : -1;
            bad->append(name.isEmpty() ? QStringLiteral("line %1").arg(number) : name);
            if (current && !name.isEmpty() && pending.size() < kPending)
                pending.push_back({current->path(), name, described});
            continue;
        }
        // A name met again keeps its first place and takes the later line's spelling and value.
        current->set(v, true);
    }
    // A later line of the key gave it after all: kept, not lost.
    std::vector<bool> given(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const RegistryKey* key = hive->find(pending[i].key);
        given[i] = key && key->find(pending[i].name);
    }
    for (std::size_t i = pending.size(); i-- > 0;) {
        if (given[i] && pending[i].described >= 0)
            bad->named.removeAt(pending[i].described);
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (given[i]) {
            --bad->count;
            bad->keep(pending[i].name);
        }
    }
}

int RegistryParseCount() {
    return gParseCount;
}

} // namespace platform
