#pragma once
// Shortcut lists ('XKEY') and command lists ('XCOM') read into shortcuts and commands, the
// names of keys (string list 9000) and the key-code translations shortcuts are shown and
// matched with.
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VCommand;
class VResourceFile;
class VShortcut;
class VString;

constexpr uLONG kShortcutListType = MakeFourCharCode('X', 'K', 'E', 'Y');
constexpr uLONG kCommandListType = MakeFourCharCode('X', 'C', 'O', 'M');
constexpr sWORD kKeyNameList = 9000;

// The lists own what they hold: an existing resource empties them first (their objects are
// deleted); a missing one leaves them as they were. Only whole records are read.
void LoadShortcuts(std::vector<VShortcut*>& list, VResourceFile* file, sWORD id);
// The first shortcut of the list for the command, or null.
VShortcut* FindCommandShortcut(const std::vector<VShortcut*>& list, sLONG command);
// Group heads are followed by their members, read from the 'XCOM' named by the head's text.
void LoadCommands(std::vector<VCommand*>& list, VResourceFile* file, sWORD id);

// The index of a key's name in string list 9000; 0 for a key without one.
sLONG KeyCodeToNameIndex(sLONG keyCode);
// The toolbox key code of a Macintosh virtual key code; 0 for none.
sLONG MacKeyCodeToKeyCode(sLONG macKeyCode);
// A text "first%Xsecond" keeps "second"; one without a percent sign before its last character
// stays as it is.
void TrimAtPercent(VString& text);
// Name index of string list 9000 (2 to 4 the modifiers), trimmed; from the host's resource
// file, else the toolbox's own. Empty when neither has it.
void GetKeyNameText(sLONG index, VString& out);

}  // namespace oldbox
