#include "SettingsPropertyEditors.h"

#include "FormAccountListProperty.h"
#include "FormIPFilter.h"
#include "FormSNMPConfig.h"
#include "V730ModelHost.h"

void RegisterSettingsPropertyEditors()
{
    TV730ModelHost& host = ModelHost();
    host.RegisterEditor(QStringLiteral("TfrmIPFilter"), &EditIPFilter);
    host.RegisterEditor(QStringLiteral("TfrmAccountListProperty"), &EditAccountListProperty);
    host.RegisterEditor(QStringLiteral("TfrmSNMPConfig"), &EditSNMPConfig);
}
