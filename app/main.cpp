#include "window/Varnel_Entier.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel-entier"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varnel entier"));
    window::Varnel_Entier window(window::Drives::fromSystem(QDir::currentPath()));
    window.show();
    return QApplication::exec();
}
