#pragma once

#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "V730Config.h"
#include "V730ModelInit.h"

// What a views window finds around it in the program: the model, a program
// folder of its own, a controller behind the main window's two interfaces, the
// current configuration and a scripted presenter for its boxes.
struct TControllerViewsEnvironment
{
    explicit TControllerViewsEnvironment(bool extended = false) : Extended {ExclusiveMode, extended} {}

    TScopedV730Model Model;
    TTempHome Home;
    FakeController Controller;
    FakeMainFormUI MainForm;
    TScopedGlobal<IMainFormProtocol*> Protocol {MainFormProtocol, &Controller};
    TScopedGlobal<IMainFormUI*> UI {MainFormUI, &MainForm};
    TScopedGlobal<bool> Extended;
    TV730Config Root;
    TScopedGlobal<TV730Config*> Config {CurrentConfig, &Root};
    TScriptedDialogPresenter Boxes;
};
