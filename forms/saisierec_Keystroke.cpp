// The keystroke that form methods read and replace while the before-keystroke event runs, and
// the key it stands for afterwards.
#include "forms/objects/FormObjectEvents.h"
#include "forms/saisierec.h"

using nexa::sLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

// Special keys and the control character each is known by; insert and help share 5, and 5 gives
// help back.
struct KeyCharacter {
  sLONG keyCode;
  UniChar character;
};
constexpr KeyCharacter kKeyCharacters[] = {{8, 8},   {9, 9},   {13, 13}, {27, 27}, {33, 11}, {34, 12},
                                           {35, 4},  {36, 1},  {37, 28}, {38, 30}, {39, 29}, {40, 31},
                                           {45, 5},  {47, 5},  {46, 127}};
constexpr KeyCharacter kCharacterKeys[] = {{36, 1},  {35, 4},  {47, 5},  {8, 8},   {9, 9},   {33, 11}, {34, 12},
                                           {13, 13}, {27, 27}, {37, 28}, {39, 29}, {38, 30}, {40, 31}, {46, 127}};

bool IsPrintable(UniChar c) { return c > 31 && c != 127; }

}  // namespace

VString KeystrokeTextOfEvent(const VFormKeyEvent& event) {
  // A key that types a printable character is that character, whatever its key code says.
  if (!IsPrintable(event.character)) {
    for (const KeyCharacter& k : kKeyCharacters)
      if (k.keyCode == event.keyCode) return VString(&k.character, 1);
  }
  return event.character ? VString(&event.character, 1) : VString();
}

void saisierec::SetKeystrokeFromEvent(const VFormKeyEvent& event) { keystrokeText = KeystrokeTextOfEvent(event); }

bool saisierec::MakeEventFromKeystroke(const VFormKeyEvent& event, VFormKeyEvent& outKey, VString& outText) const {
  outKey = event;
  outText.Clear();
  if (keystrokeText.EqualToStringRaw(KeystrokeTextOfEvent(event))) return true;
  if (keystrokeText.IsEmpty()) return false;
  const UniChar first = keystrokeText.View()[0];
  for (const KeyCharacter& k : kCharacterKeys) {
    if (k.character != first) continue;
    outKey.native = nullptr;
    outKey.character = 0;
    outKey.keyCode = k.keyCode;
    return true;
  }
  for (UniChar c : keystrokeText.View())
    if (IsPrintable(c)) outText.AppendUniChar(c);
  if (outText.IsEmpty()) return false;
  outKey.native = nullptr;
  outKey.keyCode = 0;
  outKey.character = outText.View()[0];
  return true;
}
