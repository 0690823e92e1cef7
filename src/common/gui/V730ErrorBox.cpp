#include "V730ErrorBox.h"

#include "Globalv.h"
#include "MessageBoxes.h"
#include "V730Exception.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace {

// The caption of the nearest form from the sender up: a top-level window, or
// a form inside an MDI child window.
QString FormCaption(const QWidget* sender)
{
    for (const QWidget* w = sender; w; w = w->parentWidget()) {
        if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w)
            || qobject_cast<const QMdiSubWindow*>(w->parentWidget()))
            return w->windowTitle();
    }
    return {};
}

QString ErrorBoxText(std::exception& error, const QString& context)
{
    if (dynamic_cast<const EVX730AccessDenied*>(&error) || dynamic_cast<const EVX730LocalConfigExcetion*>(&error)
        || context.isEmpty())
        return ExceptionMessage(error);
    if (!ExclusiveMode)
        return context;
    const QString lineContext = context + QStringLiteral("\r\n");
    if (auto* own = dynamic_cast<EVX730Excetion*>(&error)) {
        AddErrorContext(*own, lineContext);
        return own->Message();
    }
    // A foreign exception cannot carry the context on; the box shows the same.
    EVX730Excetion shown(ExceptionMessage(error));
    AddErrorContext(shown, lineContext);
    return shown.Message();
}

} // namespace

QString ExceptionMessage(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

int ShowV730Error(QWidget* sender, std::exception& error, const QString& context, int buttons)
{
    if (dynamic_cast<const EVX730AbortUserExcetion*>(&error))
        return CancelAnswer(buttons);
    const QString caption = sender ? FormCaption(sender) : QStringLiteral("Ошибка");
    return MessageBoxText(sender, caption, ErrorBoxText(error, context), buttons | MB_ICONERROR);
}
