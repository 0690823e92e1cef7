// OperVX730: the units start in dependency order before any window exists.
// The main window with its menus, channels and registry belongs to the shell
// layer; until it lands the program opens the empty MDI frame that it will fill.

#include "V730Application.h"
#include "V730Global.h"
#include "V730ModelInit.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

namespace {

const QString kApplicationTitle = QStringLiteral("Конфигуратор VX, Q5T5");

} // namespace

int main(int argc, char** argv)
{
    TV730Application app(argc, argv);
    InitExeFolder(app.arguments());
    InitV730Model();
    app.setApplicationDisplayName(kApplicationTitle);

    QMainWindow mainWindow;
    mainWindow.setWindowTitle(kApplicationTitle);
    mainWindow.setCentralWidget(new QMdiArea(&mainWindow));
    mainWindow.statusBar();
    mainWindow.resize(1024, 720);
    mainWindow.show();

    const int result = app.exec();
    DoneV730Model();
    return result;
}
