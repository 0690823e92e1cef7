#pragma once

#include "V730Property.h"

// The fixed sets of values that node properties offer, one shared list per
// kind of choice. They are built once by the model's start-up step
// (InitV730Model) and freed at program end; properties refer to them and never
// own or change them. Until the start-up step has run every pointer is null.
// Choices that depend on the loaded configuration (links, exports, accounts,
// modem pools, adapters, ports) belong to the configuration root instead.

extern TV730ValueList* BaudRateValues;
extern TV730ValueList* OptionalBaudRateValues;
extern TV730ValueList* DataBitsValues;
extern TV730ValueList* OptionalDataBitsValues;
extern TV730ValueList* ParityValues;
extern TV730ValueList* OptionalParityValues;
extern TV730ValueList* StopBitsValues;
extern TV730ValueList* OptionalStopBitsValues;
extern TV730ValueList* FlowControlValues;
extern TV730ValueList* PnpDeviceValues;
extern TV730ValueList* StartFailureReactionValues;
extern TV730ValueList* ProcessReactionValues;
extern TV730ValueList* ProcessControlModeValues;
extern TV730ValueList* MeterWorkModeValues;
extern TV730ValueList* AnalogRangeValues;
extern TV730ValueList* ModbusSlaveModeValues;
extern TV730ValueList* ModbusMasterModeValues;
extern TV730ValueList* GenQuestCauseValues;
extern TV730ValueList* TimeSetMethodValues;
extern TV730ValueList* PulseTypeValues;
extern TV730ValueList* PortLogModeValues;
extern TV730ValueList* SimSlotModeValues;
extern TV730ValueList* SlotSwitchCriterionValues;
extern TV730ValueList* GSMNetworkTypeValues;
extern TV730ValueList* IPFamilyValues;
extern TV730ValueList* SimSlotValues;
extern TV730ValueList* UserRoleValues;
extern TV730ValueList* PhaseValues;
extern TV730ValueList* ControlSchemeValues;
extern TV730ValueList* NoYesValues;
extern TV730ValueList* PulseCodeValues;
extern TV730ValueList* CollectModeValues;
extern TV730ValueList* PollRateValues;
extern TV730ValueList* StatusIVValues;
extern TV730ValueList* ApertureValues;
extern TV730ValueList* PultControlValues;
extern TV730ValueList* USVTimeModeValues;
extern TV730ValueList* ModbusProtocolTypeValues;
extern TV730ValueList* AccessLevelValues;
extern TV730ValueList* ModemBandValues;
extern TV730ValueList* ChannelCodeValues;
extern TV730ValueList* SealResetValues;

// Builds and fills every list above, in the order of the declarations.
void InitGlobalChoiceLists();
// Frees them and clears the pointers.
void DoneGlobalChoiceLists();

// The caption of item index of SimSlotModeValues (empty when there is none);
// the GPRS state view shows the slot mode with it.
QString GetSimSlotModeCaption(int index);
