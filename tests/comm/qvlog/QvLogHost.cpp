// Starts as the program does (its folder from "--home"), makes one object of
// the QV library and frees it. Exit status 0 when the library made it.

#include "QvLibrary.h"
#include "V730Global.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InitExeFolder(app.arguments());
    const std::unique_ptr<IQvLibrary> library = MakeQvLibrary();
    if (!library->Init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 99993))
        return 2;
    library->Done();
    return 0;
}
