#include "resources/VLegacyConversions.h"

#include <cstring>
#include <vector>

#include "app/base/VQzEvent.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessEvents.h"

using namespace nexa;

namespace {

constexpr uWORD kLegacyCommand = 0x100, kLegacyShift = 0x200, kLegacyCapsLock = 0x400, kLegacyOption = 0x800,
                kLegacyControl = 0x1000;

// Keys whose message is fixed: the toolbox key code and the legacy message.
struct FixedKey {
  uLONG key;
  uWORD message;
};
constexpr FixedKey kFixedKeys[] = {
    {8, 0x3308},    {9, 0x3009},    {13, 0x240D},   {27, 0x351B},   {33, 0x740B},   {34, 0x790C},
    {35, 0x7704},   {36, 0x7301},   {37, 0x7B1C},   {38, 0x7E1E},   {39, 0x7C1D},   {40, 0x7D1F},
    {43, 0x4C03},   {46, 0x757F},   {47, 0x7205},   {112, 0x7A10},  {113, 0x7810},  {114, 0x6310},
    {115, 0x7610},  {116, 0x6010},  {117, 0x6110},  {118, 0x6210},  {119, 0x6410},  {120, 0x6510},
    {121, 0x6D10},  {122, 0x6710},  {123, 0x6F10},
};

// The Mac virtual key code of a typed character on the ANSI layout; 0 for the others ('A' too:
// its key code is 0).
uBYTE MacKeyCodeOfChar(uBYTE c) {
  static const uBYTE kLetters[26] = {0x00, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22, 0x26, 0x28, 0x25, 0x2E,
                                     0x2D, 0x1F, 0x23, 0x0C, 0x0F, 0x01, 0x11, 0x20, 0x09, 0x0D, 0x07, 0x10, 0x06};
  static const uBYTE kDigits[10] = {0x1D, 0x12, 0x13, 0x14, 0x15, 0x17, 0x16, 0x1A, 0x1C, 0x19};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  switch (c) {
    case ' ': return 0x31;
    case '\'': return 0x27;
    case '*': return 0x43;
    case '+': return 0x45;
    case ',': return 0x2B;
    case '-': return 0x1B;
    case '.': return 0x2F;
    case '/': return 0x2C;
    case ';': return 0x29;
    case '=': return 0x18;
    case '[': return 0x21;
    case '\\': return 0x2A;
    case ']': return 0x1E;
    default: return 0;
  }
}

UniChar Fold(UniChar c) { return c >= 'A' && c <= 'Z' ? UniChar(c + ('a' - 'A')) : c; }

sLONG UniCStringLength(const UniChar* text) {
  sLONG n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// Knuth-Morris-Pratt over any two character sequences, with the ASCII folding.
template <typename P>
sLONG FindFolded(const UniChar* text, sLONG length, const P* pattern, sLONG patternLength, bool caseSensitive,
                 UniChar (*unit)(P)) {
  if (!text || !pattern || length < 0 || patternLength < 0) return 0;
  if (patternLength == 0) return 1;
  if (length < patternLength) return 0;
  auto at = [&](sLONG i) {
    const UniChar c = unit(pattern[i]);
    return caseSensitive ? c : Fold(c);
  };
  std::vector<sLONG> next;
  try {
    next.assign(size_t(patternLength) + 1, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  next[0] = -1;
  for (sLONG i = 1, k = -1; i <= patternLength; ++i) {
    while (k >= 0 && at(k) != at(i - 1)) k = next[size_t(k)];
    next[size_t(i)] = ++k;
  }
  for (sLONG i = 0, k = 0; i < length; ++i) {
    const UniChar c = caseSensitive ? text[i] : Fold(text[i]);
    while (k >= 0 && at(k) != c) k = next[size_t(k)];
    if (++k == patternLength) return i - patternLength + 2;
  }
  return 0;
}

UniChar UnitOfUni(UniChar c) { return c; }
// Bytes of 128 and above match no character.
UniChar UnitOfC(char c) { return uBYTE(c) < 128 ? UniChar(uBYTE(c)) : UniChar(0xFFFF); }

template <typename B>
bool EqualFolded(const UniChar* a, sLONG lengthA, const B* b, sLONG lengthB, bool caseSensitive, UniChar (*unit)(B)) {
  if (!a || !b || lengthA != lengthB) return false;
  sLONG compared = 0;
  for (sLONG i = 0; i < lengthA && a[i] != 0; ++i, ++compared) {
    const UniChar x = a[i], y = unit(b[i]);
    if (caseSensitive ? x != y : Fold(x) != Fold(y)) return false;
  }
  return compared > 0;
}

}  // namespace

// --- modifiers ----------------------------------------------------------------------------------

namespace {

// The toolbox's keys and the legacy word's bits.
struct ModifierRole {
  uLONG flag;
  uWORD legacy;
};
constexpr ModifierRole kModifierRoles[] = {
    {kWSModShift, kLegacyShift}, {kWSModCapsLock, kLegacyCapsLock}, {kWSModAlt, kLegacyOption}, {kWSModControl, kLegacyCommand}};

}  // namespace

uWORD KeyModifiersToLegacy(uLONG flags) {
  uWORD legacy = 0;
  for (const ModifierRole& r : kModifierRoles)
    if (flags & r.flag) legacy |= r.legacy;
  return legacy;
}

uLONG LegacyModifiersToKeyModifiers(uWORD legacy) {
  uLONG flags = 0;
  for (const ModifierRole& r : kModifierRoles)
    if (legacy & r.legacy) flags |= r.flag;
  return flags;
}

uLONG MaskKeyModifiers(uLONG flags) { return flags & (kWSModShift | kWSModControl | kWSModAlt | kWSModMeta); }

uWORD GetLegacyEventModifiers(const VEvent* event) {
  if (!event) return 0;
  uWORD legacy = KeyModifiersToLegacy(event->GetModifiers());
  if (const auto* mouse = dynamic_cast<const VMouseEvent*>(event))
    if (mouse->GetKind() == kEventMouseDown && mouse->IsRightButton()) legacy |= kLegacyControl;
  return legacy;
}

uWORD GetLegacyKeyEventModifiers(const VKeyEvent* event) {
  if (!event) return 0;
  uWORD legacy = KeyModifiersToLegacy(event->GetModifiers());
  const uLONG altGr = kWSModControl | kWSModAlt;
  if (!event->GetText().IsEmpty() && (event->GetModifiers() & altGr) == altGr) legacy &= uWORD(~kLegacyCommand);
  return legacy;
}

// --- key messages -------------------------------------------------------------------------------

uLONG GetLegacyKeyMessage(const VKeyEvent* event, const char* text) {
  if (!event) return 0;
  for (const FixedKey& k : kFixedKeys)
    if (k.key == event->GetKeyCode()) return k.message;
  const VString& typed = event->GetText();
  // A character given as text passes as the platform delivered it.
  if (text && *text && !typed.IsEmpty()) return typed[0];
  std::string bytes;
  if (typed.IsEmpty() || !VStringToMacBytes(typed, bytes) || bytes.empty()) return 0;
  const uBYTE c = uBYTE(bytes[0]);
  return uLONG(MacKeyCodeOfChar(c)) << 8 | c;
}

uLONG MacKeyCodeToKeyCode(uBYTE macKeyCode) {
  for (const FixedKey& k : kFixedKeys)
    if ((k.message >> 8) == macKeyCode) return k.key;
  for (int c = 'A'; c <= 'Z'; ++c)
    if (MacKeyCodeOfChar(uBYTE(c)) == macKeyCode) return uLONG(kKeyA + (c - 'A'));
  for (int c = '0'; c <= '9'; ++c)
    if (MacKeyCodeOfChar(uBYTE(c)) == macKeyCode) return uLONG(kKey0 + (c - '0'));
  if (macKeyCode == 0x31) return kKeySpace;
  return 0;
}

VKeyEvent* NewKeyEventFromLegacyEvent(const QzEventRecord& record, VEvent* carried) {
  if (auto* key = dynamic_cast<VKeyEvent*>(carried)) {
    key->Retain();
    return key;
  }
  switch (record.what) {
    case 3: case 4: case 5: case 44: case 46: break;
    default: return nullptr;
  }
  const uBYTE c = uBYTE(record.message & 0xFF);
  VString text;
  if (c && !MacStringToVString(&c, 1, text)) text.Clear();
  // Key down has its kind; every other key record is a release, as the window server reports.
  const uLONG kind = record.what == 3 ? kEventKeyDown : kEventKeyUp;
  return VKeyEvent::Create(kind, MacKeyCodeToKeyCode(uBYTE(record.message >> 8)), text,
                           LegacyModifiersToKeyModifiers(record.modifiers), 0, VSystem::GetTickCount());
}

VMouseEvent* NewMouseEventFromLegacyEvent(const QzEventRecord& record, VEvent* carried) {
  if (auto* mouse = dynamic_cast<VMouseEvent*>(carried); mouse && mouse->GetKind() != kEventMouseWheel) {
    mouse->Retain();
    return mouse;
  }
  if (record.what != 1 && record.what != 2) return nullptr;
  return VMouseEvent::Create(record.what == 1 ? kEventMouseDown : kEventMouseUp, VPoint(GReal(record.h), GReal(record.v)),
                             VMouseEvent::kMainButton, LegacyModifiersToKeyModifiers(record.modifiers),
                             record.what == 1 ? 1 : 0, 0, VSystem::GetTickCount());
}

VMouseEvent* NewWheelEventFromLegacyEvent(const QzEventRecord& record, VEvent* carried) {
  if (auto* wheel = dynamic_cast<VMouseEvent*>(carried); wheel && wheel->GetKind() == kEventMouseWheel) {
    wheel->Retain();
    return wheel;
  }
  if (record.what != 39) return nullptr;
  WSEvent e;
  e.type = EWSEventType::Wheel;
  e.x = e.globalX = record.h;
  e.y = e.globalY = record.v;
  e.modifiers = LegacyModifiersToKeyModifiers(record.modifiers);
  // The message is the signed amount; shift turns the wheel sideways.
  const sLONG amount = sLONG(record.message);
  (record.modifiers & kLegacyShift ? e.wheelY : e.wheelX) = amount;
  e.time = VSystem::GetTickCount();
  return VMouseEvent::CreateFrom(e);
}

// The process's event keeps only the legacy record: the event is made from it.
VKeyEvent* NewKeyEventFromLegacyEvent() {
  const VQzEvent* current = GetCurrentEvent();
  return current ? NewKeyEventFromLegacyEvent(current->GetRecord()) : nullptr;
}

VMouseEvent* NewMouseEventFromLegacyEvent() {
  const VQzEvent* current = GetCurrentEvent();
  return current ? NewMouseEventFromLegacyEvent(current->GetRecord()) : nullptr;
}

VMouseEvent* NewWheelEventFromLegacyEvent() {
  const VQzEvent* current = GetCurrentEvent();
  return current ? NewWheelEventFromLegacyEvent(current->GetRecord()) : nullptr;
}

// --- fonts --------------------------------------------------------------------------------------

namespace {

struct LegacyFontName {
  sWORD number;
  const char* name;
};
// The numbers the compatibility layer draws with (QuickDraw.h).
constexpr LegacyFontName kLayerFonts[] = {{2, "New York"}, {3, "Geneva"},    {4, "Monaco"},
                                          {20, "Times"},   {21, "Helvetica"}, {22, "Courier"}};

}  // namespace

sWORD GetFontNumber(const VString& name) {
  if (name.IsEmpty()) return 0;
  uint8_t pstring[256];
  VStringToMacString(name, pstring, sizeof pstring);
  VString legacy;
  MacStringToVString(pstring + 1, pstring[0], legacy);
  for (const LegacyFontName& f : kLayerFonts)
    if (legacy.EqualToString(VString(f.name), false)) return f.number;
  return 1;  // the layer draws unknown names with the application font
}

void GetFontName(sWORD number, VString& outName) {
  outName.Clear();
  if (number == 0 || number == 1) {
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainStdFont(number == 0 ? 2 : 1));
    if (font) outName = font->GetName();
    return;
  }
  for (const LegacyFontName& f : kLayerFonts)
    if (f.number == number) outName = VString(f.name);
}

// --- colours ------------------------------------------------------------------------------------

void ColorToRGBColor(const VColor& color, LegacyRGBColor& out) {
  out.red = uWORD(color.GetRed() * 257);
  out.green = uWORD(color.GetGreen() * 257);
  out.blue = uWORD(color.GetBlue() * 257);
}

void RGBColorToColor(const LegacyRGBColor& color, VColor& out) {
  out = VColor(uBYTE(color.red >> 8), uBYTE(color.green >> 8), uBYTE(color.blue >> 8), 255);
}

// --- ASCII comparison ---------------------------------------------------------------------------

bool EqualUTF16ASCIINoCase(const UniChar* a, sLONG lengthA, const UniChar* b, sLONG lengthB, bool caseSensitive) {
  return EqualFolded(a, lengthA, b, lengthB, caseSensitive, UnitOfUni);
}

bool EqualUTF16ToCTextASCIINoCase(const UniChar* a, sLONG lengthA, const char* b, sLONG lengthB, bool caseSensitive) {
  return EqualFolded(a, lengthA, b, lengthB, caseSensitive, UnitOfC);
}

sLONG FindUTF16ASCIINoCase(const UniChar* text, sLONG length, const UniChar* pattern, sLONG patternLength,
                           bool caseSensitive) {
  return FindFolded(text, length, pattern, patternLength, caseSensitive, UnitOfUni);
}

sLONG FindCTextInUTF16ASCIINoCase(const UniChar* text, sLONG length, const char* pattern, sLONG patternLength,
                                  bool caseSensitive) {
  return FindFolded(text, length, pattern, patternLength, caseSensitive, UnitOfC);
}

bool EqualStringsASCIINoCase(const VString& a, const VString& b) {
  return EqualUTF16ASCIINoCase(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), false);
}

bool EqualStringToCTextASCIINoCase(const VString& a, const char* b) {
  return b && EqualUTF16ToCTextASCIINoCase(a.GetCPointer(), a.GetLength(), b, sLONG(strlen(b)), false);
}

bool EqualUniCTextToCTextASCIINoCase(const UniChar* a, const char* b) {
  return a && b && EqualUTF16ToCTextASCIINoCase(a, UniCStringLength(a), b, sLONG(strlen(b)), false);
}

sLONG FindStringASCIINoCase(const VString& text, const VString& pattern) {
  return FindUTF16ASCIINoCase(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(), pattern.GetLength(), false);
}

sLONG FindCTextASCIINoCase(const VString& text, const char* pattern) {
  return pattern ? FindCTextInUTF16ASCIINoCase(text.GetCPointer(), text.GetLength(), pattern, sLONG(strlen(pattern)), false)
                 : 0;
}

sLONG FindCTextInUniCTextASCIINoCase(const UniChar* text, const char* pattern) {
  return text && pattern
             ? FindCTextInUTF16ASCIINoCase(text, UniCStringLength(text), pattern, sLONG(strlen(pattern)), false)
             : 0;
}
