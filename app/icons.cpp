// Writes the program's icon as PNG files for the desktop's hicolor theme, one per size.
// Usage: varnel-icons FOLDER SIZE...
#include "window/Pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage : varnel-icons DOSSIER TAILLE...\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString name = folder.filePath(QStringLiteral("varnel-entier-%1.png").arg(size));
        if (size <= 0 || !window::iconPicture(size).save(name, "PNG")) {
            std::fprintf(stderr, "impossible d'écrire %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
