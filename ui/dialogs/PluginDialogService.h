#pragma once
// The program's dialogs for plug-ins (IQzPluginDialogService) on VQzDialog: forms of the dialog
// database, their variables those of the calling process. Nobody at the screen, each step asks the
// dialog responder once: its values are entered, and its hit is the object acted on (an accepting
// or cancelling button ends the dialog).
class IQzPluginDialogService;

// The one service; the program installs it as the plug-ins' host's at start-up.
IQzPluginDialogService* GetProgramPluginDialogService();
// At the program's end, while its forms can still close: every plug-in dialog left open.
void CloseProgramPluginDialogs();
