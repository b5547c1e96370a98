#pragma once
// The clipboard window: the show-clipboard command posted to the front process, and the window it
// shows there, one at most, brought to the front when already open.
#include "platform/fundus/Kernel.h"

class VQzCommand;

constexpr nexa::uLONG kClipboardCommand = 0x434C4950;  // 'CLIP', also the window's tag

// Posts 'CLIP' to the front process, which shows the window when it handles the command.
void PostShowClipboard();
// The window from the dialog form "CLIPBOARD", without a delegate; the open one when there is one.
void ShowClipboardWindow();
// What the front process's command handling does with a command: 'CLIP' shows the window
// (true); any other command is left to others (false).
bool HandleClipboardCommand(const VQzCommand* command);
// Makes it the handler of the commands posted to processes, in front of the handler there was,
// which gets every other command (false: that handler again).
void InstallClipboardCommand(bool install);
