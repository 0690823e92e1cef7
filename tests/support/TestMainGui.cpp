#include "BoundedConsole.h"
#include "TestEnvironment.h"

#include "DialogService.h"
#include "V730Application.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

// Installed under every widget test: a box or dialog that no test scripted
// fails the test and is answered at once, instead of waiting for a user who
// never comes.
class TUnexpectedDialogs final : public IDialogPresenter
{
public:
    int MessageBox(const TMessageBoxRequest& request) override
    {
        ADD_FAILURE() << "unscripted box \"" << request.Caption.toStdString() << "\": "
                      << request.Text.toStdString();
        return CancelAnswer(request.Flags);
    }
    int ExecDialog(QDialog& dialog) override
    {
        ADD_FAILURE() << "unscripted dialog \"" << dialog.windowTitle().toStdString() << "\"";
        return QDialog::Rejected;
    }
};

} // namespace

// The main of the widget suites: the program's own application object, so
// that events reach the handlers as they do in the program, headless and with
// Qt's own (non-native) file dialogs.
int main(int argc, char** argv)
{
    ApplyTestEnvironment(argc, argv);
    std::setlocale(LC_ALL, "");
    // Test discovery runs the suite without the test environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TV730Application app(argc, argv);
    TUnexpectedDialogs unexpected;
    TScopedDialogPresenter guard(unexpected);
    ::testing::InitGoogleTest(&argc, argv);
    InstallBoundedConsole();
    return RUN_ALL_TESTS();
}
