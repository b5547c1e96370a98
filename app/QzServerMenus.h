#pragma once
// The menu bar of qzserver's screen, in a window of its own across the top of the screen: it
// stays when the administration window is closed, and opens it again. Its choices are posted to
// the serving loop's process as the items' commands (TakeServerCommand runs them there).
#include "platform/fundus/Kernel.h"

namespace nexa {
class VMenuBar;
}

// A legacy menu command: the menu number times 65536 plus the item.
constexpr nexa::sLONG ServerMenuCommand(nexa::sLONG menu, nexa::sLONG item) { return menu * 65536 + item; }
inline constexpr nexa::sLONG kServerCloseCommand = ServerMenuCommand(1400, 6);
inline constexpr nexa::sLONG kServerCloseAllCommand = ServerMenuCommand(1400, 7);
inline constexpr nexa::sLONG kServerBackupCommand = ServerMenuCommand(1400, 13);
inline constexpr nexa::sLONG kServerQuitCommand = ServerMenuCommand(1400, 22);
inline constexpr nexa::sLONG kServerAdministrationCommand = ServerMenuCommand(401, 1);

// Opened once; the choices go to the calling process.
void OpenServerMenuBar();
void CloseServerMenuBar();
// The bar shown, null while there is none.
nexa::VMenuBar* GetServerMenuBar();

// Which items can be chosen: those that need the database while one is served and the server is
// not ending, Quit until it ends.
void UpdateServerMenuStates(bool databaseOpen, bool ending);
// The same, at most once every 30 ticks (the serving loop calls it at each turn).
void UpdateServerMenuStatesWhenDue(bool databaseOpen, bool ending);
// False for a command the bar does not hold.
bool IsServerMenuCommandEnabled(nexa::sLONG command);
// The four-character code a command posts, 0 for one the bar does not hold.
nexa::uLONG GetServerMenuAction(nexa::sLONG command);
