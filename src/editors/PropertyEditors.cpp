/*
 * Registers four editor functions with the model host under string names; a new editor needs an
 * entry here, and its name must match the one it is looked up by.
 */
#include "PropertyEditors.h"

#include "FormDateTimeListProperty.h"
#include "FormFileListProperty.h"
#include "FormIECClientConfig.h"
#include "FormMemoProperty.h"
#include "V730ModelHost.h"

void RegisterPropertyEditors()
{
    TV730ModelHost& host = ModelHost();
    host.RegisterEditor(QStringLiteral("TfrmMemoProperty"), &EditMemoProperty);
    host.RegisterEditor(QStringLiteral("TfrmFileListProperty"), &EditFileListProperty);
    host.RegisterEditor(QStringLiteral("TfrmDateTimeListProperty"), &EditDateTimeListProperty);
    host.RegisterEditor(QStringLiteral("TfrmIECClientConfig"), &EditIECClientConfig);
}
