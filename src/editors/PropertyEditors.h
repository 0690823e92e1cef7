#pragma once

// Registers the modal editors of the list-valued property kinds with the
// model host (the memo and mail lists, file lists, date lists and the IEC
// client element lists). Called once at start.
void RegisterPropertyEditors();
