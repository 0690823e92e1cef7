#pragma once

// Registers with the model host the editors of the Modbus slave register map
// ("TfrmMBSlaveTagMap"), the signal bank map ("TFormTagBank"), the Modbus
// master map ("TfrmMBMasterTagMap"), the confirmation device's signals
// ("TFormAgConfirm") and the periodic fixation intervals ("TfrmFixByTime").
void RegisterTagMapEditors();
