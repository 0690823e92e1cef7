#pragma once

// Registers with the model host the editors of the IEC 61850 client map
// ("TfrmIEC61850MasterTagMap") and of the IEC 61850 server model of an export
// ("TfrmIEC61850SlaveTagMap").
void RegisterIEC61850MapEditors();
