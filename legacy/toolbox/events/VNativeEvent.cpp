#include "legacy/toolbox/events/VNativeEvent.h"

#include <array>

#include "legacy/toolbox/intl/VIntlMgr.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/win32/Winspool.h"
#include "platform/winsys/WindowServer.h"

namespace oldbox {

namespace {

struct KeyEntry {
  uBYTE character;
  uBYTE macCode;
};

// Windows virtual keys 0 to 127.
constexpr auto kKeyTable = [] {
  std::array<KeyEntry, 128> t{};
  auto set = [&t](int vk, int character, int code) { t[size_t(vk)] = {uBYTE(character), uBYTE(code)}; };
  set(8, 8, 0x33);
  set(9, 9, 0x30);
  set(12, 0, 0x47);
  set(13, 13, 0x24);
  set(16, 0, 0x38);
  set(17, 0, 0x37);
  set(18, 0, 0x3A);
  set(20, 0, 0x39);
  set(19, 0, 0x71);
  set(27, 27, 0x35);
  set(32, 32, 0x31);
  set(33, 11, 0x74);
  set(34, 12, 0x79);
  set(35, 4, 0x77);
  set(36, 1, 0x73);
  set(37, 28, 0x7B);
  set(38, 30, 0x7E);
  set(39, 29, 0x7C);
  set(40, 31, 0x7D);
  set(44, 0, 0x69);
  set(45, 5, 0x72);
  set(47, 5, 0x72);
  set(46, 127, 0x75);
  constexpr uBYTE digits[10] = {0x1D, 0x12, 0x13, 0x14, 0x15, 0x17, 0x16, 0x1A, 0x1C, 0x19};
  for (int i = 0; i < 10; ++i) set(48 + i, '0' + i, digits[i]);
  constexpr uBYTE letters[26] = {0x00, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22, 0x26, 0x28, 0x25, 0x2E,
                                 0x2D, 0x1F, 0x23, 0x0C, 0x0F, 0x01, 0x11, 0x20, 0x09, 0x0D, 0x07, 0x10, 0x06};
  for (int i = 0; i < 26; ++i) set(65 + i, 'A' + i, letters[i]);
  set(91, 0, 0x3B);
  set(92, 0, 0x3C);
  constexpr uBYTE pad[10] = {0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C};
  for (int i = 0; i < 10; ++i) set(96 + i, '0' + i, pad[i]);
  set(106, 42, 0x43);
  set(107, 43, 0x45);
  set(109, 45, 0x4E);
  set(110, 46, 0x41);
  set(111, 47, 0x4B);
  set(108, 3, 0x4C);
  constexpr uBYTE functions[15] = {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64,
                                   0x65, 0x6D, 0x67, 0x6F, 0x69, 0x6B, 0x71};
  for (int i = 0; i < 15; ++i) set(112 + i, 16, functions[i]);
  return t;
}();

constexpr sLONG kExtendedKeyBit = 1 << 24;
constexpr sLONG kPreviousStateBit = 1 << 30;

uWORD ReadWindowServerKeyboard() {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  nexa::WSInputState state;
  if (!server || !server->GetInputState(state)) return 0;
  uWORD bits = 0;
  if (state.modifiers & nexa::kWSModShift) bits |= kModShift;
  if (state.modifiers & nexa::kWSModAlt) bits |= kModOption;
  if (state.modifiers & nexa::kWSModControl) bits |= kModCommand;
  if (state.modifiers & nexa::kWSModCapsLock) bits |= kModCapsLock;
  return bits;
}

VKeyboardStateProc gKeyboardState = &ReadWindowServerKeyboard;

// What a US keyboard types for the key with these modifiers (Control already taken off when
// it is the command key); 0 when it types nothing of its own.
uBYTE LayoutCharacter(sLONG virtualKey, uWORD modifiers) {
  const uBYTE base = GetVirtualKeyCharacter(virtualKey);
  const bool shift = (modifiers & kModShift) != 0;
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    const bool upper = shift != ((modifiers & kModCapsLock) != 0);
    if (modifiers & kModCommand) return uBYTE(virtualKey - 'A' + 1);  // a control character
    return upper ? base : uBYTE(base - 'A' + 'a');
  }
  if (virtualKey >= '0' && virtualKey <= '9' && shift) return uBYTE(")!@#$%^&*("[virtualKey - '0']);
  return base;
}

struct Converted {
  uBYTE character = 0;
  uBYTE keyCode = 0;
  bool option = false;
};

Converted ConvertCharacter(uBYTE ansi, sLONG virtualKey) {
  Converted out;
  uBYTE mac = ansi;
  const uBYTE* source = &ansi;
  uBYTE* destination = &mac;
  ConvertAnsiToMac(&source, &destination, &mac + 1, 1);
  if (mac >= 128) out.option = true;
  if (mac == 10) mac = 13;
  out.keyCode = GetVirtualKeyMacCode(virtualKey);
  if (mac == '.' && virtualKey == 110) {
    char separator[8] = {};
    win32::GetProfileStringA("intl", "sDecimal", "", separator, sizeof separator);
    if (separator[0]) mac = uBYTE(separator[0]);
  }
  out.character = mac;
  return out;
}

void PutConverted(VEventRecord& record, const Converted& c) {
  if (c.option) record.modifiers |= kModOption;
  record.message = (uLONG(c.keyCode) << 8) | c.character;
}

// The character the keyboard types for the key, else the key table's.
void PutLayoutKey(VEventRecord& record, sLONG virtualKey, uWORD state) {
  uBYTE c = LayoutCharacter(virtualKey, state);
  if (!c) c = GetVirtualKeyCharacter(virtualKey);
  PutConverted(record, ConvertCharacter(c, virtualKey));
}

void SetWhere(VEventRecord& record, const VNativeMessage& m) {
  record.whereV = sWORD(m.fY);
  record.whereH = sWORD(m.fX);
}

}  // namespace

uWORD GetNativeKeyboardState() { return gKeyboardState ? gKeyboardState() : 0; }

VKeyboardStateProc SetKeyboardStateSource(VKeyboardStateProc source) {
  VKeyboardStateProc previous = gKeyboardState;
  gKeyboardState = source ? source : &ReadWindowServerKeyboard;
  return previous;
}

uBYTE GetVirtualKeyCharacter(sLONG virtualKey) {
  return virtualKey >= 0 && virtualKey < 128 ? kKeyTable[size_t(virtualKey)].character : 0;
}

uBYTE GetVirtualKeyMacCode(sLONG virtualKey) {
  if (virtualKey >= 128) return 127;
  return virtualKey >= 0 ? kKeyTable[size_t(virtualKey)].macCode : 0;
}

VEventRecord MakeEventRecordFromMessages(const VNativeMessage& m, const VNativeMessage& n) {
  VEventRecord r;
  const uWORD held = GetNativeKeyboardState();
  r.modifiers = held;
  const sLONG vk = m.fFirst;
  const uWORD repeatKind = (m.fSecond & kPreviousStateBit) ? kEventAutoKey : kEventKeyDown;

  if (m.fMessage == kNativeKeyDown && n.fMessage == kNativeChar) {
    // AltGr types characters: it is no command.
    if ((held & kModOption) && (held & kModCommand)) r.modifiers &= uWORD(~kModCommand);
    const sLONG c = n.fFirst;
    if ((c == 13 || c == 10) && (n.fSecond & kExtendedKeyBit)) {
      r.message = (0x4Cu << 8) | 3u;
    } else if (vk >= 32 && (r.modifiers & kModCommand)) {
      r.message = (uLONG(GetVirtualKeyMacCode(vk)) << 8) | uBYTE(vk);
    } else {
      PutConverted(r, ConvertCharacter(uBYTE(c), vk));
    }
    r.what = repeatKind;
    SetWhere(r, n);
    r.when = vuzorere::TickCount();
    return r;
  }
  if (m.fMessage == kNativeKeyDown && n.fMessage == kNativeKeyDown) {
    uWORD state = held;
    if (state & kModCommand) {
      state &= uWORD(~kModCommand);
      if (state & kModOption) state &= uWORD(~kModOption);
    }
    PutLayoutKey(r, vk, state);
    r.what = repeatKind;
    SetWhere(r, n);
    r.when = vuzorere::TickCount();
    return r;
  }
  if (n.fMessage == kNativeSysChar) {
    PutConverted(r, ConvertCharacter(uBYTE(n.fFirst), 0));
    r.what = kEventKeyDown;
    SetWhere(r, n);
    r.when = vuzorere::TickCount();
    return r;
  }
  if (m.fMessage == kNativeCompositionEnd) {
    r = VEventRecord{};
    r.what = kEventCompositionEnd;
    return r;
  }
  if (m.fMessage == kNativeKeyUp) {
    if (vk == 13 && (m.fSecond & kExtendedKeyBit)) {
      r.message = (0x4Cu << 8) | 3u;
    } else {
      PutLayoutKey(r, vk, held);
    }
    r.what = kEventKeyUp;
    SetWhere(r, m);
    r.when = vuzorere::TickCount();
    return r;
  }
  if (m.fMessage >= kNativeButtonDown && m.fMessage <= kNativeRightDoubleClick) {
    sLONG x = sWORD(m.fSecond & 0xFFFF), y = sWORD((uLONG(m.fSecond) >> 16) & 0xFFFF);
    if (nexa::IWindowServer* server = nexa::GetWindowServer(); server && m.fWindow &&
                                                               server->IsWindow(nexa::WindowID(m.fWindow))) {
      const auto bounds = server->GetWindowBounds(nexa::WindowID(m.fWindow));
      x += sLONG(bounds.GetLeft());
      y += sLONG(bounds.GetTop());
    }
    r.whereH = sWORD(x);
    r.whereV = sWORD(y);
    uWORD mods = uWORD(held & kModCapsLock);
    if (m.fFirst & 0x4) mods |= kModShift;
    if (held & kModOption) mods |= kModOption;
    if (m.fFirst & 0x8) mods |= kModCommand;
    if (m.fMessage >= kNativeRightButtonDown) mods |= kModControl;
    r.modifiers = mods;
    r.what = (m.fMessage == kNativeButtonUp || m.fMessage == kNativeRightButtonUp) ? kEventMouseUp : kEventMouseDown;
    r.message = 0;
    r.when = vuzorere::TickCount();
    return r;
  }
  return VEventRecord{};
}

VNativeEvent::VNativeEvent(const VNativeMessage& first, const VNativeMessage& second, bool native)
    : VQzEvent(MakeEventRecordFromMessages(first, second), first), fSecond(second), fNative(native) {
  fKeyFlag = false;
  if (first.fMessage == kNativeKeyDown) {
    fKeyFlag = native;
    if (second.fMessage == kNativeChar || second.fMessage == kNativeSysChar)
      fCharacter = UniChar(second.fFirst);
    else if (second.fMessage == kNativeKeyDown)
      fCharacter = UniChar(first.fFirst);
  } else if (first.fMessage == kNativeKeyUp) {
    fKeyFlag = native;
    fCharacter = UniChar(first.fFirst);
  }
}

void VNativeEvent::GetMessages(VNativeMessage& outFirst, VNativeMessage& outSecond, bool& outNative) const {
  outFirst = fMessage;
  outSecond = fSecond;
  outNative = fNative;
}

void VNativeEvent::FirstIf(bool matches, VNativeMessage& out) const { out = matches ? fMessage : VNativeMessage{}; }

void VNativeEvent::GetKeyDownMessage(VNativeMessage& out) const {
  FirstIf(fMessage.fMessage == kNativeKeyDown && (fSecond.fMessage == kNativeChar || fSecond.fMessage == kNativeKeyDown),
          out);
}
void VNativeEvent::GetKeyUpMessage(VNativeMessage& out) const { FirstIf(fMessage.fMessage == kNativeKeyUp, out); }
void VNativeEvent::GetCharMessage(VNativeMessage& out) const {
  out = fMessage.fMessage == kNativeKeyDown && fSecond.fMessage == kNativeChar ? fSecond : VNativeMessage{};
}
void VNativeEvent::GetButtonDownMessage(VNativeMessage& out) const {
  FirstIf(fMessage.fMessage == kNativeButtonDown || fMessage.fMessage == kNativeRightButtonDown, out);
}
void VNativeEvent::GetButtonUpMessage(VNativeMessage& out) const {
  FirstIf(fMessage.fMessage == kNativeButtonUp || fMessage.fMessage == kNativeRightButtonUp, out);
}
void VNativeEvent::GetDoubleClickMessage(VNativeMessage& out) const {
  FirstIf(fMessage.fMessage == kNativeDoubleClick || fMessage.fMessage == kNativeRightDoubleClick, out);
}
void VNativeEvent::GetRightButtonDownMessage(VNativeMessage& out) const {
  FirstIf(fMessage.fMessage == kNativeRightButtonDown, out);
}
void VNativeEvent::GetRightButtonUpMessage(VNativeMessage& out) const {
  FirstIf(fMessage.fMessage == kNativeRightButtonUp, out);
}
void VNativeEvent::GetRightDoubleClickMessage(VNativeMessage& out) const {
  FirstIf(fMessage.fMessage == kNativeRightDoubleClick, out);
}

}  // namespace oldbox
