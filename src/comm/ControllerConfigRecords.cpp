#include "ControllerConfigRecords.h"

TPrimary Primary;
QList<int> ConfigFolderCodes;
TTAGS ZRVTags;
