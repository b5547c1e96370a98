#include "legacy/toolbox/resources/VShortcutResources.h"

#include <cstring>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/events/VNativeEvent.h"
#include "legacy/toolbox/events/VShortcut.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

// A resource's bytes, locked for the scope, then unlocked and released.
class StResourceData {
 public:
  StResourceData(VResourceFile* file, uLONG type, sWORD id) : fFile(file) {
    if (!file) return;
    fHandle = file->GetResource(type, id, &fCopy);
    Lock();
  }
  StResourceData(VResourceFile* file, uLONG type, const VString& name) : fFile(file) {
    if (!file) return;
    fHandle = file->GetNamedResource(type, name, &fCopy);
    Lock();
  }
  ~StResourceData() {
    if (!fHandle) return;
    fFile->UnlockResource(fHandle);
    fFile->ReleaseResource(fHandle);
  }
  StResourceData(const StResourceData&) = delete;
  StResourceData& operator=(const StResourceData&) = delete;

  bool IsValid() const { return fData != nullptr; }
  // The records of size bytes after the 16-bit count that the data holds whole.
  sLONG CountRecords(sLONG size) const {
    if (fSize < 2) return 0;
    sWORD count = 0;
    std::memcpy(&count, fData, 2);
    const sLONG whole = (fSize - 2) / size;
    return count < 0 ? 0 : (count > whole ? whole : count);
  }
  const uBYTE* Record(sLONG index, sLONG size) const { return reinterpret_cast<const uBYTE*>(fData) + 2 + index * size; }

 private:
  void Lock() {
    if (!fHandle) return;
    fData = fFile->LockResource(fHandle);
    fSize = fFile->GetResourceSize(fHandle);
  }

  VResourceFile* fFile;
  VHandle fHandle = nullptr;
  bool fCopy = false;
  char* fData = nullptr;
  sLONG fSize = 0;
};

template <class T>
void DeleteAll(std::vector<T*>& list) {
  for (T* item : list) delete item;
  list.clear();
}

// A command number no editor uses (the slots of a manager go up to it) reads as an empty entry.
constexpr sLONG kHighestCommand = 0xFFFF;

void ReadCommandRecord(VResourceFile* file, const uBYTE* record, sLONG* outNumber, VString& outText) {
  sLONG number = 0;
  std::memcpy(&number, record, 4);
  *outNumber = number >= -kHighestCommand && number <= kHighestCommand ? number : 0;
  uBYTE text[33] = {};
  std::memcpy(text, record + 4, 32);
  if (text[0] > 31) text[0] = 31;
  file->ResolveStringRef(outText, text);
}

}  // namespace

VShortcut* FindCommandShortcut(const std::vector<VShortcut*>& list, sLONG command) {
  for (VShortcut* shortcut : list)
    if (shortcut->GetCommandID() == command) return shortcut;
  return nullptr;
}

void LoadShortcuts(std::vector<VShortcut*>& list, VResourceFile* file, sWORD id) {
  StResourceData data(file, kShortcutListType, id);
  if (!data.IsValid()) return;
  DeleteAll(list);
  const sLONG count = data.CountRecords(6);
  for (sLONG i = 0; i < count; ++i) {
    const uBYTE* r = data.Record(i, 6);
    uLONG command = 0;
    std::memcpy(&command, r, 4);
    const uBYTE flags = r[5];
    auto* shortcut = new VShortcut(sLONG(command), sWORD(r[4]), flags & 0x80, flags & 0x40, flags & 0x20, (flags >> 4) & 1);
    shortcut->SetModifiers(uBYTE(shortcut->GetModifiers() | ((flags & 0x08) ? VKeySwitch::kCommandSignificant : 0) |
                                 ((flags & 0x04) ? VKeySwitch::kOptionSignificant : 0) |
                                 ((flags & 0x02) ? VKeySwitch::kShiftSignificant : 0)));
    list.push_back(shortcut);
  }
}

void LoadCommands(std::vector<VCommand*>& list, VResourceFile* file, sWORD id) {
  StResourceData data(file, kCommandListType, id);
  if (!data.IsValid()) return;
  DeleteAll(list);
  const sLONG count = data.CountRecords(36);
  for (sLONG i = 0; i < count; ++i) {
    sLONG number = 0;
    VStr<255> text;
    ReadCommandRecord(file, data.Record(i, 36), &number, text);
    if (number == 0) continue;
    auto* command = new VCommand(number < 0 ? -number : number, text, number < 0);
    list.push_back(command);
    if (number >= 0) continue;
    StResourceData members(file, kCommandListType, text);
    const sLONG memberCount = members.CountRecords(36);
    for (sLONG m = 0; m < memberCount; ++m) {
      sLONG memberNumber = 0;
      VStr<255> memberText;
      ReadCommandRecord(file, members.Record(m, 36), &memberNumber, memberText);
      if (memberNumber == 0) continue;
      auto* member = new VCommand(memberNumber < 0 ? -memberNumber : memberNumber, memberText, false);
      member->SetGroupHead(command);
      command->AddGroupMember(member);
      list.push_back(member);
    }
  }
}

sLONG KeyCodeToNameIndex(sLONG keyCode) {
  if (keyCode >= 158 && keyCode <= 169) return keyCode - 158 + 5;
  if (keyCode >= 155 && keyCode <= 157) return keyCode - 155 + 17;
  switch (keyCode) {
    case 154: return 20;
    case 150: return 21;
    case 138: return 22;
    case 139: return 23;
    case 140: return 24;
    case 141: return 25;
    case 142: return 26;
    case 143: return 27;
    case 144: return 28;
    case 145: return 29;
    case 9: return 30;
    case 32: return 31;
    case 149: return 33;
    case 152: return 34;
    case 153: return 35;
    case 13: return 37;
    default: return 0;
  }
}

sLONG MacKeyCodeToKeyCode(sLONG macKeyCode) {
  const sLONG code = macKeyCode & 0x7F;
  static const sWORD kDigits[] = {18, '1', 19, '2', 20, '3', 21, '4', 22, '6', 23, '5', 25, '9', 26, '7', 28, '8', 29, '0'};
  for (size_t i = 0; i < std::size(kDigits); i += 2)
    if (kDigits[i] == code) return kDigits[i + 1];
  if (code >= 82 && code <= 89) return 128 + code - 82;
  static const sWORD kPairs[] = {36,  13,  44,  61,  48,  9,   49,  32,  51,  149, 52,  152, 76,  152, 53,  153,
                                 65,  46,  67,  42,  69,  43,  75,  47,  78,  45,  91,  136, 92,  137, 96,  162,
                                 97,  163, 98,  164, 99,  160, 100, 165, 101, 166, 103, 168, 105, 155, 107, 156,
                                 109, 167, 111, 169, 113, 157, 114, 154, 115, 138, 116, 140, 117, 150, 118, 161,
                                 119, 139, 120, 159, 121, 141, 122, 158, 123, 142, 124, 143, 125, 145, 126, 144};
  for (size_t i = 0; i < std::size(kPairs); i += 2)
    if (kPairs[i] == code) return kPairs[i + 1];
  // The layer's keyboard: the shifted character of the key, kept when it is a digit or a
  // capital letter.
  for (sLONG vk = '0'; vk <= 'Z'; ++vk) {
    if (vk > '9' && vk < 'A') continue;
    if (GetVirtualKeyMacCode(vk) == code && (vk != 'A' || code == 0)) return vk;
  }
  return 0;
}

void TrimAtPercent(VString& text) {
  const sLONG length = text.GetLength();
  const sLONG at = text.FindChar(u'%', 1, false);
  if (at <= 0 || at >= length) return;
  // The percent sign and the character after it go with the first variant.
  text.Remove(1, at + 1 > length ? length : at + 1);
}

void GetKeyNameText(sLONG index, VString& out) {
  out.Clear();
  for (VResourceFile* file : {GetHostResourceFile(), GetToolboxResources()}) {
    if (!file) continue;
    file->GetIndString(out, kKeyNameList, sWORD(index));
    if (out.GetLength() > 0) break;
  }
  TrimAtPercent(out);
}

}  // namespace oldbox
