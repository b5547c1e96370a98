#include "legacy/toolbox/events/VShortcut.h"

#include "legacy/toolbox/resources/VShortcutResources.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

VShortcut::VShortcut(sLONG command, sWORD keyCode, bool commandKey, bool option, bool shift, sLONG flag)
    : VKeySwitch(0, keyCode, commandKey, option, shift), fCommand(command), fFlag(flag) {}

void VShortcut::GetKeyName(VString& target) const {
  target.Clear();
  if (const sLONG index = KeyCodeToNameIndex(fKeyCode)) {
    GetKeyNameText(index, target);
    if (target.GetLength() > 0) return;
  }
  if (fKeyCode >= 128 && fKeyCode <= 137)
    target.SetUniChar(UniChar(fKeyCode - 80));
  else
    target.SetUniChar(UniChar(fKeyCode));
}

void VShortcut::GetText(VString& target) const {
  target.Clear();
  const struct {
    uBYTE bit;
    sLONG index;
  } modifiers[] = {{kCommandBit, 2}, {kOptionBit, 3}, {kShiftBit, 4}};
  bool any = false;
  for (const auto& m : modifiers) {
    if (!(fModifiers & m.bit)) continue;
    if (any) target.AppendCString("+", kCharSetAnsi);
    VStr<63> name;
    GetKeyNameText(m.index, name);
    target.CopyCharsFrom(name);
    any = true;
  }
  if (any) target.AppendCString("+", kCharSetAnsi);
  VStr<63> key;
  GetKeyName(key);
  target.CopyCharsFrom(key);
}

}  // namespace oldbox
