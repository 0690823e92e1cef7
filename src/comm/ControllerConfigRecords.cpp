#include "ControllerConfigRecords.h"

TPrimary Primary;
