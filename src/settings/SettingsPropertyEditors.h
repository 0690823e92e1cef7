#pragma once

// Registers the modal editors of the settings layer's property kinds with
// the model host: the allowed IP addresses, the mail-account list and the
// SNMP map. Called once at start.
void RegisterSettingsPropertyEditors();
