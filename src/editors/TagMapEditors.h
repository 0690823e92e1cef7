#pragma once

// Registers with the model host the editors of the Modbus slave register map
// ("TfrmMBSlaveTagMap") and of the signal bank map ("TFormTagBank").
void RegisterTagMapEditors();
