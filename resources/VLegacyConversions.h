#pragma once
// Small conversions between the legacy toolbox's values (event records with a modifier word and a
// key message, font numbers, 16-bit colours) and the toolbox's events, fonts and colours, and the
// ASCII case-insensitive comparison and search the HTTP, SOAP and XML code use.
//
// Modifier roles: the legacy word's 0x200 shift, 0x400 caps lock, 0x800 option and 0x100 command
// are the toolbox's shift, caps lock, alt and control keys (kWSMod...); 0x1000 (control) marks a
// right-button press. The toolbox's meta key has no legacy counterpart.
#include "platform/fundus/VString.h"

struct QzEventRecord;

namespace nexa {
class VColor;
class VEvent;
class VKeyEvent;
class VMouseEvent;
}  // namespace nexa

// The legacy 16-bit colour.
struct LegacyRGBColor {
  nexa::uWORD red = 0, green = 0, blue = 0;
};

// --- modifiers ---
nexa::uWORD GetLegacyEventModifiers(const nexa::VEvent* event);
// A key that typed text with control and alt held (AltGr) is not a command key.
nexa::uWORD GetLegacyKeyEventModifiers(const nexa::VKeyEvent* event);
nexa::uWORD KeyModifiersToLegacy(nexa::uLONG flags);
nexa::uLONG LegacyModifiersToKeyModifiers(nexa::uWORD legacy);
// Drops caps lock: what shortcuts compare.
nexa::uLONG MaskKeyModifiers(nexa::uLONG flags);

// --- key messages ---
// High byte the Mac virtual key code, low byte the character in the legacy character set; 0 for
// a key that typed nothing. With a non-empty text the typed character's code is answered as it is.
nexa::uLONG GetLegacyKeyMessage(const nexa::VKeyEvent* event, const char* text = nullptr);
// The toolbox key code of a Mac virtual key code; 0 when the key has none.
nexa::uLONG MacKeyCodeToKeyCode(nexa::uBYTE macKeyCode);

// Toolbox events rebuilt from a legacy record (retained by the caller; null for another kind).
// `carried` is the toolbox event the record was made from, if any: answered (retained) when its
// kind fits. The forms without a record use the current process's event.
nexa::VKeyEvent* NewKeyEventFromLegacyEvent(const QzEventRecord& record, nexa::VEvent* carried = nullptr);
nexa::VMouseEvent* NewMouseEventFromLegacyEvent(const QzEventRecord& record, nexa::VEvent* carried = nullptr);
nexa::VMouseEvent* NewWheelEventFromLegacyEvent(const QzEventRecord& record, nexa::VEvent* carried = nullptr);
nexa::VKeyEvent* NewKeyEventFromLegacyEvent();
nexa::VMouseEvent* NewMouseEventFromLegacyEvent();
nexa::VMouseEvent* NewWheelEventFromLegacyEvent();

// --- fonts ---
nexa::sWORD GetFontNumber(const nexa::VString& name);  // 0 for an empty name
void GetFontName(nexa::sWORD number, nexa::VString& outName);
inline nexa::sWORD GetFontNumberValue(nexa::sLONG value) { return nexa::sWORD(value & 0xFFFF); }

// --- colours ---
void ColorToRGBColor(const nexa::VColor& color, LegacyRGBColor& out);
void RGBColorToColor(const LegacyRGBColor& color, nexa::VColor& out);

// --- ASCII case-insensitive comparison and search (A-Z fold to a-z; nothing else folds) ---
// Two empty texts are not equal; positions are 1-based, 0 when not found.
bool EqualUTF16ASCIINoCase(const nexa::UniChar* a, nexa::sLONG lengthA, const nexa::UniChar* b, nexa::sLONG lengthB,
                           bool caseSensitive);
bool EqualUTF16ToCTextASCIINoCase(const nexa::UniChar* a, nexa::sLONG lengthA, const char* b, nexa::sLONG lengthB,
                                  bool caseSensitive);
nexa::sLONG FindUTF16ASCIINoCase(const nexa::UniChar* text, nexa::sLONG length, const nexa::UniChar* pattern,
                                 nexa::sLONG patternLength, bool caseSensitive);
nexa::sLONG FindCTextInUTF16ASCIINoCase(const nexa::UniChar* text, nexa::sLONG length, const char* pattern,
                                        nexa::sLONG patternLength, bool caseSensitive);
bool EqualStringsASCIINoCase(const nexa::VString& a, const nexa::VString& b);
bool EqualStringToCTextASCIINoCase(const nexa::VString& a, const char* b);
bool EqualUniCTextToCTextASCIINoCase(const nexa::UniChar* a, const char* b);
nexa::sLONG FindStringASCIINoCase(const nexa::VString& text, const nexa::VString& pattern);
nexa::sLONG FindCTextASCIINoCase(const nexa::VString& text, const char* pattern);
nexa::sLONG FindCTextInUniCTextASCIINoCase(const nexa::UniChar* text, const char* pattern);
