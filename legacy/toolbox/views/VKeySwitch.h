#pragma once
// A key as frames receive it: the character it types (0 for keys that type none), the
// toolbox key code (0 for a plain character) and the modifier bits.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

enum : sWORD {
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeySpace = 32,
  kKeyHome = 138,
  kKeyEnd = 139,
  kKeyPageUp = 140,
  kKeyPageDown = 141,
  kKeyLeft = 142,
  kKeyRight = 143,
  kKeyUp = 144,
  kKeyDown = 145,
  kKeyBackspace = 149,
  kKeyForwardDelete = 150,
  kKeyEnter = 152,
  kKeyEscape = 153,
  kKeyHelp = 154,
};

class VKeySwitch : public VObject {
 public:
  static constexpr uBYTE kCommandBit = 1, kOptionBit = 4, kShiftBit = 16;

  VKeySwitch() = default;
  VKeySwitch(UniChar character, sWORD keyCode, bool command, bool option, bool shift)
      : fCharacter(character), fKeyCode(keyCode),
        fModifiers(uBYTE((command ? kCommandBit : 0) | (option ? kOptionBit : 0) | (shift ? kShiftBit : 0))) {}

  UniChar GetCharacter() const { return fCharacter; }
  sWORD GetKeyCode() const { return fKeyCode; }
  uBYTE GetModifiers() const { return fModifiers; }
  // A filter leaves the character it accepts in the key.
  void SetCharacter(UniChar character) { fCharacter = character; }
  bool IsShift() const { return fModifiers & kShiftBit; }
  bool IsCommand() const { return fModifiers & kCommandBit; }
  bool IsOption() const { return fModifiers & kOptionBit; }

 private:
  UniChar fCharacter = 0;
  sWORD fKeyCode = 0;
  uBYTE fModifiers = 0;
};

}  // namespace oldbox
