#pragma once
// A key that stands for a command: a key switch (its key code and modifier bits, no
// character), the command number and the extra flag of the shortcut table's entry.
#include "legacy/toolbox/events/VKeySwitch.h"

namespace oldbox {

class VString;

class VShortcut : public VKeySwitch {
 public:
  VShortcut(sLONG command, sWORD keyCode, bool commandKey, bool option, bool shift, sLONG flag);

  sLONG GetCommandID() const { return fCommand; }
  sLONG GetFlag() const { return fFlag; }
  bool SameCommand(const VShortcut& other) const { return fCommand == other.fCommand; }
  // The key's name: string list 9000 of its name index, the digit of a keypad key, else the
  // key code's own character.
  void GetKeyName(VString& target) const;
  void GetKeyText(VString& target) const { GetKeyName(target); }
  // The modifiers' names and the key's, joined by "+".
  virtual void GetText(VString& target) const;

 private:
  sLONG fCommand;
  sLONG fFlag;
};

}  // namespace oldbox
