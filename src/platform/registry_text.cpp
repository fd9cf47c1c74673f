#include "registry_text.h"

#include <QRandomGenerator>

#include <cstring>

namespace platform {

namespace {

QByteArray escapeText(const QByteArray& text) {
    QByteArray out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
            else
                out += ch;
        }
    }
    return out;
}

bool isPlainText(const QByteArray& data) {
    // A REG_SZ that is text plus one terminating NUL is written as a quoted text.
    if (data.isEmpty() || data.back() != '\0')
        return false;
    const QByteArray body = data.left(data.size() - 1);
    return !body.contains('\0') && QString::fromUtf8(body).toUtf8() == body;
}

} // namespace

QByteArray SerializeRegistry(const RegistryHive& hive) {
    // The second line changes with every write: with the file's identity it tells a reader
    // whether the copy it parsed before is still the file on disk.
    QByteArray out = "; Tallix Time settings. Edit only while the program is not running.\n; " +
                     QByteArray::number(QRandomGenerator::system()->generate64(), 16) + '\n';
    for (const auto& key : hive.keys()) {
        out += "\n[" + key.path().toUtf8() + "]\n";
        for (const auto& v : key.values()) {
            out += '"' + escapeText(v.name.toUtf8()) + "\"=";
            if (v.type == REG_SZ && isPlainText(v.data)) {
                out += '"' + escapeText(v.data.left(v.data.size() - 1)) + '"';
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                quint32 n;
                std::memcpy(&n, v.data.constData(), 4);
                out += "dword:" + QByteArray::number(n, 16).rightJustified(8, '0');
            } else {
                out += "hex(" + QByteArray::number(v.type) + "):" + v.data.toHex(',');
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace platform
