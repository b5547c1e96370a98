#include "legacy/toolbox/events/VKeySwitch.h"

#include <cstring>

#include "legacy/toolbox/events/VQzEvent.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/resources/VShortcutResources.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/MacScript.h"

namespace oldbox {

namespace {

uBYTE ModifierBits(uWORD eventModifiers) {
  return uBYTE(((eventModifiers & kModCommand) ? VKeySwitch::kCommandBit : 0) |
               ((eventModifiers & kModOption) ? VKeySwitch::kOptionBit : 0) |
               ((eventModifiers & kModShift) ? VKeySwitch::kShiftBit : 0));
}

// The script and language the keyboard types in: those of the start-up settings.
void GetInputScript(sWORD* outScript, sLONG* outLanguage) {
  *outScript = 0;
  *outLanguage = -2;
  if (VIntlMgr* manager = GetDefaultIntlMgr()) {
    *outScript = manager->GetScriptCode();
    *outLanguage = manager->GetLanguage();
  }
}

UniChar BytesToCharacter(const uBYTE* bytes, sLONG count, sLONG language) {
  if (count == 1) {
    VIntlMgr* manager = GetDefaultIntlMgr();
    return manager ? manager->MacCharToUni(bytes[0]) : bytes[0];
  }
  sLONG macCodePage = 0, ansiCodePage = 0;
  if (!GetScriptCodePages(language, &macCodePage, &ansiCodePage, nullptr)) ansiCodePage = 0;
  VStr<8> text;
  if (CodePageToString(bytes, count, ansiCodePage, text) < 1) return 0;
  return text.GetCharAt(1);
}

}  // namespace

VKeySwitch::VKeySwitch() : fKeyRecord(new VEventRecord), fPending(new VEventRecord) {}

VKeySwitch::VKeySwitch(UniChar character, sWORD keyCode, bool command, bool option, bool shift)
    : VKeySwitch() {
  fCharacter = character;
  fKeyCode = keyCode;
  fModifiers = uBYTE((command ? kCommandBit : 0) | (option ? kOptionBit : 0) | (shift ? kShiftBit : 0));
}

VKeySwitch::VKeySwitch(UniChar character, sWORD keyCode, uWORD eventModifiers) : VKeySwitch() {
  fCharacter = character;
  fKeyCode = keyCode;
  fModifiers = ModifierBits(eventModifiers);
}

VKeySwitch::VKeySwitch(const VEventRecord& record, uBYTE eventFlag) : VKeySwitch() { SetFromEvent(record, eventFlag); }

VKeySwitch::VKeySwitch(const VKeySwitch& other) : VKeySwitch() { *this = other; }

VKeySwitch& VKeySwitch::operator=(const VKeySwitch& other) {
  if (this == &other) return *this;
  *fKeyRecord = *other.fKeyRecord;
  *fPending = *other.fPending;
  fHasKeyEvent = other.fHasKeyEvent;
  fByteCount = other.fByteCount;
  std::memcpy(fBytes, other.fBytes, sizeof fBytes);
  fTwoByte = other.fTwoByte;
  fEventFlag = other.fEventFlag;
  fCharacter = other.fCharacter;
  fKeyCode = other.fKeyCode;
  fModifiers = other.fModifiers;
  fMessage = other.fMessage;
  fWhere = other.fWhere;
  fWhen = other.fWhen;
  return *this;
}

VKeySwitch::~VKeySwitch() {
  delete fKeyRecord;
  delete fPending;
}

bool VKeySwitch::SetFromEvent(const VEventRecord& event, uBYTE eventFlag) {
  VEventRecord record = event;
  fEventFlag = eventFlag;
  // The Delete key with the DEL character is a backspace with command.
  if ((record.message & 0xFFFF) == 0x337F) {
    record.message = (record.message & 0xFFFF0000u) | 0x3308;
    record.modifiers |= kModCommand;
  }
  fTwoByte = false;
  // A byte of a character that is never completed must not overflow the buffer.
  if (fByteCount < 0 || fByteCount >= sBYTE(sizeof fBytes)) fByteCount = 0;
  fBytes[fByteCount++] = uBYTE(record.message & 0xFF);
  sWORD script = 0;
  sLONG language = -2;
  GetInputScript(&script, &language);
  const sWORD type = vuzorere::CharacterByteType(fBytes, sWORD(fByteCount - 1), script);
  if (type == vuzorere::smFirstByte) {
    *fPending = record;
    fHasKeyEvent = false;
    fCharacter = 0;
    fKeyCode = 0;
    fModifiers = 0;
    fMessage = fWhere = fWhen = 0;
    return false;
  }
  fPending->what = type == vuzorere::smLastByte ? 1 : 0;
  if (type == vuzorere::smLastByte) fTwoByte = true;
  *fKeyRecord = record;
  fHasKeyEvent = true;
  UniChar c = BytesToCharacter(fBytes, fByteCount, language);
  fByteCount = 0;
  if (c < 32 || (c >= 127 && c <= 159)) c = 0;
  fCharacter = c;
  fKeyCode = sWORD(MacKeyCodeToKeyCode(sLONG((record.message >> 8) & 0xFF)));
  fModifiers = ModifierBits(record.modifiers);
  fMessage = record.message;
  fWhere = (uLONG(uWORD(record.whereV)) << 16) | uWORD(record.whereH);
  fWhen = record.when;
  return true;
}

uBYTE VKeySwitch::GetMacCharacter() const {
  if (fHasKeyEvent) return uBYTE(fKeyRecord->message & 0xFF);
  uBYTE mac = 0;
  if (VIntlMgr* manager = GetDefaultIntlMgr()) {
    const UniChar* source = &fCharacter;
    uBYTE* destination = &mac;
    manager->UniCharToMac(&source, &destination);
    return mac;
  }
  return fCharacter < 128 ? uBYTE(fCharacter) : 0;
}

bool VKeySwitch::Matches(const VKeySwitch& other) const {
  const uBYTE either = fModifiers | other.fModifiers;
  const struct {
    uBYTE significant, bit;
  } pairs[] = {{kCommandSignificant, kCommandBit}, {kOptionSignificant, kOptionBit}, {kShiftSignificant, kShiftBit}};
  for (const auto& p : pairs)
    if ((either & p.significant) && (fModifiers & p.bit) != (other.fModifiers & p.bit)) return false;
  return fKeyCode == other.fKeyCode;
}

void VKeySwitch::GetKeyEventRecord(VEventRecord& out) const {
  if (fHasKeyEvent) out = *fKeyRecord;
}

}  // namespace oldbox
