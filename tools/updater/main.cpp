#include "updater.h"

#include <QCoreApplication>
#include <QStringList>

// Update '<JSON>': installs a downloaded update package over the program's
// installation once the program has exited (see README.md).
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    Updater updater;
    return updater.run(arguments.value(1));
}
