/*
 * Adds two log commands to the list window its base class builds, each taking a port name from the
 * focused row and passing it to showLog, which opens that port's log or shows the error.
 */
#include "FormExportList.h"

#include "ColumnFillers.h"
#include "V730ErrorBox.h"
#include "V730PropertyList.h"

#include <QAction>
#include <QMenu>

TfrmExportList::TfrmExportList(TV730Config& config, QWidget* owner)
    : TfrmTypedList(config, ExportListTraits(),
                    {"frmExportList", QStringLiteral("Связь с центром сбора"), "tlExports", "mnuExports", "pgParams",
                     "tshExportParams"},
                    owner)
{
    m_separator = PopupMenu()->addSeparator();
    m_separator->setObjectName(QStringLiteral("mnu_"));
    connect(addAction(PopupMenu(), "mnuViewLog1", QStringLiteral("Журнал обмена порта"),
                      QKeySequence(Qt::CTRL | Qt::Key_L)),
            &QAction::triggered, this, &TfrmExportList::ViewPortLog);
    connect(addAction(PopupMenu(), "mnuViewLog2", QStringLiteral("Журнал обмена связанного порта"),
                      QKeySequence(Qt::ALT | Qt::Key_L)),
            &QAction::triggered, this, &TfrmExportList::ViewLinkedPortLog);
    // Comes last so that whatever it sets off finds the separator and both log items in place:
    // updateModeItems uses the stored pointer and looks the items up by name.
    start();
}

void TfrmExportList::updateModeItems()
{
    // The separator is hidden along with the items, or a stray line would end the menu.
    m_separator->setVisible(ExclusiveMode);
    Action(QStringLiteral("mnuViewLog1"))->setVisible(ExclusiveMode);
    Action(QStringLiteral("mnuViewLog2"))->setVisible(ExclusiveMode);
}

void TfrmExportList::showLog(const QString& port)
{
    // An empty cell or a missing parameter arrives here as an empty name and quietly does nothing.
    if (port.isEmpty())
        return;
    try {
        ShowPortLog(port, {});
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TfrmExportList::ViewPortLog()
{
    showLog(Editor().Cell(FocusedRow(), TTypedListColumn::Port));
}

void TfrmExportList::ViewLinkedPortLog()
{
    const TV730PropertyList* parameters = Editor().Parameters(FocusedRow());
    // A row without parameters and a row without this property both give null, which becomes an
    // empty name below.
    const TV730CustomProperty* linked = parameters ? parameters->Find(QStringLiteral("linkname2")) : nullptr;
    showLog(linked ? linked->GetValue().toString() : QString());
}

QWidget* OpenExportList()
{
    return OpenTypedListWindow<TfrmExportList>();
}
