#pragma once
// The toolbox's key codes (the Windows virtual-key codes) and their names in event scripts.
#include <string>

#include "platform/fundus/Kernel.h"

namespace nexa {

enum : uLONG {
  kKeyBackspace = 8, kKeyTab = 9, kKeyReturn = 13, kKeyShift = 16, kKeyControl = 17, kKeyAlt = 18,
  kKeyEscape = 27, kKeySpace = 32, kKeyPageUp = 33, kKeyPageDown = 34, kKeyEnd = 35, kKeyHome = 36,
  kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyEnter = 43, kKeyInsert = 45,
  kKeyDelete = 46, kKeyHelp = 47, kKey0 = 48, kKeyA = 65, kKeyAdd = 107, kKeySubtract = 109, kKeyF1 = 112,
  kKeyF15 = 126
};

// "Tab", "Enter", "F1", "Left"... (case ignored); 0 when unknown. A single letter or digit names
// its own key; "+" and "-" the keypad's keys that type them.
uLONG KeyCodeFromName(const std::string& name);
std::string KeyNameFromCode(uLONG keyCode);  // empty when it has none

// The key a character is typed with when it has one of its own (letters, digits, space), else 0.
uLONG KeyCodeForCharacter(char32_t c);

// "shift", "ctrl", "alt", "meta" to kWSMod... bits; 0 when unknown.
uLONG ModifierFromName(const std::string& name);

// UTF-8 of one code point, and the code points of a UTF-8 text (bad bytes are skipped).
std::string UTF8FromCodePoint(char32_t c);
std::u32string CodePointsFromUTF8(const std::string& utf8);

}  // namespace nexa
