#pragma once
// A WAVE file of 16-bit mono samples at 8 kHz, as the tests that play real sound write them.
#include <QByteArray>
#include <QFile>
#include <QString>

inline bool WriteMonoWave(const QString& path, const QByteArray& pcm) {
    const auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
    const QByteArray image = "RIFF" + le(quint32(36 + pcm.size()), 4) + "WAVEfmt " + le(16, 4) +
                             fmt + "data" + le(quint32(pcm.size()), 4) + pcm;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(image) == image.size();
}
