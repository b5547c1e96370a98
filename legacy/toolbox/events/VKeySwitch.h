#pragma once
// A key as frames receive it: the character it types (0 for keys that type none), the
// toolbox key code (0 for a plain character, or the character for a key made from an event)
// and the modifier bits, with the event it was made from and the bytes of a two-byte
// character being assembled.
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

struct VEventRecord;

class VKeySwitch : public VObject {
 public:
  static constexpr uBYTE kCommandBit = 1, kOptionBit = 4, kShiftBit = 16;
  static constexpr uBYTE kCommandSignificant = 2, kOptionSignificant = 8, kShiftSignificant = 32;

  VKeySwitch();
  VKeySwitch(UniChar character, sWORD keyCode, bool command, bool option, bool shift);
  // Command, option and shift from the event modifiers 0x0100, 0x0800 and 0x0200.
  VKeySwitch(UniChar character, sWORD keyCode, uWORD eventModifiers);
  VKeySwitch(const VEventRecord& record, uBYTE eventFlag);
  VKeySwitch(const VKeySwitch& other);
  VKeySwitch& operator=(const VKeySwitch& other);
  ~VKeySwitch() override;

  // False while the record holds the first byte of a two-byte character (the bytes wait for the
  // next event); true once a character is complete.
  virtual bool SetFromEvent(const VEventRecord& record, uBYTE eventFlag);
  virtual uBYTE GetMacCharacter() const;
  virtual bool HasKeyEvent() const { return fHasKeyEvent; }

  UniChar GetCharacter() const { return fCharacter; }
  sWORD GetKeyCode() const { return fKeyCode; }
  uBYTE GetModifiers() const { return fModifiers; }
  void SetModifiers(uBYTE modifiers) { fModifiers = modifiers; }
  // A filter leaves the character it accepts in the key.
  void SetCharacter(UniChar character) { fCharacter = character; }
  bool IsShift() const { return fModifiers & kShiftBit; }
  bool IsCommand() const { return fModifiers & kCommandBit; }
  bool IsOption() const { return fModifiers & kOptionBit; }
  bool IsTwoByteCharacter() const { return fTwoByte; }
  uBYTE GetEventFlag() const { return fEventFlag; }
  uLONG GetMessage() const { return fMessage; }

  // Each modifier must be equal where either switch marks it significant, and the key codes.
  bool Matches(const VKeySwitch& other) const;
  bool Differs(const VKeySwitch& other) const { return !Matches(other); }
  void GetKeyEventRecord(VEventRecord& out) const;
  const VEventRecord& GetPendingRecord() const { return *fPending; }

 protected:
  VEventRecord* fKeyRecord;
  bool fHasKeyEvent = false;
  VEventRecord* fPending;
  sBYTE fByteCount = 0;
  uBYTE fBytes[3] = {};
  bool fTwoByte = false;
  uBYTE fEventFlag = 0;
  UniChar fCharacter = 0;
  sWORD fKeyCode = 0;
  uBYTE fModifiers = 0;
  uLONG fMessage = 0;
  uLONG fWhere = 0;
  uLONG fWhen = 0;
};

}  // namespace oldbox
