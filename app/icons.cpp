// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Writes the program's icon for the desktop: PNG files for the hicolor theme, one per size, or
// one Windows .ico holding every size.
// Usage: varnel-icons FOLDER SIZE...
//        varnel-icons --ico FILE.ico SIZE...
#include "window/Pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>

namespace {

// An .ico file whose images are PNG data, which Windows reads since Vista.
QByteArray icoFile(const QList<int>& sizes)
{
    QList<QByteArray> images;
    for (const int size : sizes) {
        QBuffer png;
        if (!png.open(QIODevice::WriteOnly) || !window::iconPicture(size).save(&png, "PNG")) {
            std::fprintf(stderr, "impossible de dessiner l'icône de %d pixels\n", size);
            std::exit(1);
        }
        images << png.data();
    }
    QByteArray ico;
    // Numbers in the file are little-endian.
    const auto put = [&ico](auto value) {
        const auto little = qToLittleEndian(value);
        ico.append(reinterpret_cast<const char*>(&little), sizeof little);
    };
    put(quint16(0)); // reserved
    put(quint16(1)); // an icon
    put(quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        ico.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        ico.append(char(size >= 256 ? 0 : size));
        ico.append(char(0)); // no palette
        ico.append(char(0));
        put(quint16(1));  // planes
        put(quint16(32)); // bits per pixel
        put(quint32(images[i].size()));
        put(quint32(offset));
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images)
        ico += image;
    return ico;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool ico = argc > 1 && QByteArray(argv[1]) == "--ico";
    const int first = ico ? 3 : 2;
    if (argc <= first) {
        std::fprintf(stderr, "usage : varnel-icons DOSSIER TAILLE...\n"
                             "        varnel-icons --ico FICHIER.ico TAILLE...\n");
        return 2;
    }
    QList<int> sizes;
    for (int i = first; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0 || size > 256) {
            std::fprintf(stderr, "taille invalide : %s\n", argv[i]);
            return 2;
        }
        sizes << size;
    }
    if (ico) {
        const QString name = QString::fromLocal8Bit(argv[2]);
        QFile file(name);
        const QByteArray bytes = icoFile(sizes);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "impossible d'écrire %s\n", qPrintable(name));
            return 1;
        }
        return 0;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const int size : sizes) {
        const QString name = folder.filePath(QStringLiteral("varnel-entier-%1.png").arg(size));
        if (!window::iconPicture(size).save(name, "PNG")) {
            std::fprintf(stderr, "impossible d'écrire %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
