#pragma once
// The name a stored setting should go by in the program's messages, built from what a dialog
// shows: the frame's caption and the control's, each as a user reads it (no mnemonic marks, no
// padding, no trailing colon), joined by ": ", then the dialog in brackets. "" for a caption
// there is none of.
#include <QString>
#include <QStringList>

inline QString ShownSettingName(const QString& frame, const QString& control,
                                const QString& dialog) {
    QStringList parts;
    for (QString part : {frame, control}) {
        if (part.isEmpty())
            continue;
        part.remove(u'&');
        part = part.trimmed();
        if (part.endsWith(u':'))
            part.chop(1);
        parts << part;
    }
    return parts.join(QStringLiteral(": ")) + QStringLiteral(" (") + dialog + u')';
}
