#pragma once
// The program's own services as plug-ins reach them: the process table by position (94), the progress flag of the calling process (57), the quit (136),
// the execute-method dialog (220), the user mode (550), the choice of a server (552), tool tips (257), legacy handles (156, 157,
// 434), documents and addresses opened with the desktop's opener (264), pseudo-resource
// containers (343), the keyboard mapping (598, 599) and the host values with no meaning here (433,
// 178, 179). What lies above the host (the application, its dialogs) is installed by the program;
// without it those selectors answer -1.
#include <array>
#include <cstdint>
#include <string>

#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

struct HostApplicationServices {
  bool (*isQuitRequested)() = nullptr;
  void (*requestQuit)() = nullptr;
  void (*executeMethodDialog)() = nullptr;
  bool (*isUserModeActive)(bool restrictedCalls) = nullptr;
  // The server connection dialog shown once: false when cancelled, else the name and the address
  // text of the server chosen.
  bool (*showServerDialog)(std::string& name, std::string& address) = nullptr;
  // Whether a server's address text opens (it is closed again at once).
  bool (*openServerAddress)(const std::string& address) = nullptr;
};
// Null forgets them. Not owned.
void SetHostApplicationServices(const HostApplicationServices* services);

// What gives the standard actions 1 to 40 their states (0 disabled, 1 enabled, 255 left as it is)
// in the current process's menus, for 307; the menus lie above this library, so they install it.
using PluginActionStatesHandler = void (*)(const std::array<uint8_t, 41>& states);
void SetPluginActionStatesHandler(PluginActionStatesHandler handler);

// The flag a plug-in raises for the dialog-window code (134); only kept.
bool GetPluginDialogWindowFlag();
void ResetPluginDialogWindowFlag();
// The general updates plug-ins asked for (135 with -1).
int32_t GetPluginUpdateCount();

// The program that opens a document or an address for the desktop (264): "xdg-open" found on the
// path unless set otherwise; it is run with the text as its one argument, never through a shell.
void SetPluginDocumentOpener(const char* program);

// True when the selector is one of these (the block then holds the answer).
bool DispatchAppServiceSelector(int16_t selector, QzHostCallBlock& block, QzHostCallBlockUni* unicode, calcblock* calc);
