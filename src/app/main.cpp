// OperVX730: the units start in dependency order before any window exists,
// then the main window runs the program.

#include "DLLUtils.h"
#include "DiagResourcesUnit.h"
#include "Mainform.h"
#include "V730Application.h"
#include "V730Global.h"
#include "V730ModelInit.h"

#include <QProxyStyle>

namespace {

const QString kApplicationTitle = QStringLiteral("Конфигуратор VX, Q5T5");

// Hints appear 100 ms after the mouse stops; Qt already keeps a short hint
// 10 s on screen.
class THintPauseStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

int main(int argc, char** argv)
{
    TV730Application app(argc, argv);
    InitExeFolder(app.arguments());
    InitV730Model();
    GetResourceManager();
    app.setApplicationDisplayName(kApplicationTitle);
    app.setStyle(new THintPauseStyle);

    int result = 0;
    {
        TOperMainForm mainWindow;
        mainWindow.show();
        result = app.exec();
    }
    DoneV730Model();
    // The manager unregisters through the tools library, which the cache
    // unloads.
    FreeResourceManager();
    FreeAllDlls();
    return result;
}
