#include <gtest/gtest.h>

#include "app/base/VQzEvent.h"
#include "platform/fenestra/VEvent.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/winsys/WindowServerKeys.h"
#include "resources/VLegacyConversions.h"

namespace {

using namespace nexa;

VRefPtr<VKeyEvent> Key(uLONG code, const char* text, uLONG modifiers = 0) {
  return VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, code, VString(text), modifiers));
}

TEST(LegacyConversions, ModifiersBothWays) {
  struct Case {
    uLONG flags;
    uWORD legacy;
  } cases[] = {
      {kWSModShift, 0x200}, {kWSModCapsLock, 0x400}, {kWSModAlt, 0x800}, {kWSModControl, 0x100},
      {kWSModShift | kWSModControl, 0x300}, {0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyModifiersToLegacy(c.flags), c.legacy) << c.flags;
    EXPECT_EQ(LegacyModifiersToKeyModifiers(c.legacy), c.flags) << c.legacy;
  }
  // Bits without a toolbox key are dropped.
  EXPECT_EQ(LegacyModifiersToKeyModifiers(0x1000 | 0x80 | 0x200), uLONG(kWSModShift));
  EXPECT_EQ(MaskKeyModifiers(kWSModCapsLock | kWSModShift | kWSModAlt), uLONG(kWSModShift | kWSModAlt));
}

TEST(LegacyConversions, RightButtonDownAddsControl) {
  auto right = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, VPoint(1, 2), VMouseEvent::kRightButton, 0, 1));
  EXPECT_EQ(GetLegacyEventModifiers(right.Get()), 0x1000);
  auto rightUp = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseUp, VPoint(1, 2), VMouseEvent::kRightButton, 0, 1));
  EXPECT_EQ(GetLegacyEventModifiers(rightUp.Get()), 0);
  auto left = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, VPoint(1, 2), VMouseEvent::kMainButton, kWSModShift, 1));
  EXPECT_EQ(GetLegacyEventModifiers(left.Get()), 0x200);
}

TEST(LegacyConversions, TypingWithAltGrIsNoCommand) {
  EXPECT_EQ(GetLegacyKeyEventModifiers(Key(0, "@", kWSModControl | kWSModAlt).Get()), 0x800);
  EXPECT_EQ(GetLegacyKeyEventModifiers(Key(kKeyA, "", kWSModControl | kWSModAlt).Get()), 0x900);
  EXPECT_EQ(GetLegacyKeyEventModifiers(Key(0, "a", kWSModControl).Get()), 0x100);
}

TEST(LegacyConversions, KeyMessages) {
  struct Case {
    uLONG code;
    const char* text;
    uLONG message;
  } cases[] = {
      {116, "", 0x6010},  // F5
      {8, "", 0x3308},    {13, "\r", 0x240D}, {46, "", 0x757F}, {123, "", 0x6F10}, {43, "", 0x4C03},
      {0, "q", 0x0C71},   {0, "a", 0x0061},   {0, "A", 0x0041}, {0, "Z", 0x065A},  {0, "5", 0x1735},
      {0, " ", 0x3120},   {0, "\\", 0x2A5C},  {0, "!", 0x0021}, {0, "", 0},
      {0, "\xC3\xA9", 0x008E},  // e acute is 0x8E in Mac Roman, with no key of its own
  };
  for (const Case& c : cases) EXPECT_EQ(GetLegacyKeyMessage(Key(c.code, c.text).Get()), c.message) << c.text;
  // Text handed over by the platform passes as it is.
  EXPECT_EQ(GetLegacyKeyMessage(Key(0, "\xC3\xA9").Get(), "x"), 0xE9u);
}

TEST(LegacyConversions, KeyEventsRebuiltFromRecords) {
  QzEventRecord record;
  record.what = 3;
  record.message = 0x0C71;
  record.modifiers = 0x200;
  VRefPtr<VKeyEvent> key = VRefPtr<VKeyEvent>::Adopt(NewKeyEventFromLegacyEvent(record));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->GetKind(), kEventKeyDown);
  EXPECT_EQ(key->GetKeyCode(), uLONG(kKeyA + ('Q' - 'A')));
  EXPECT_EQ(key->GetText().ToUTF8(), "q");
  EXPECT_EQ(key->GetModifiers(), uLONG(kWSModShift));
  record.message = 0x7B1C;
  key = VRefPtr<VKeyEvent>::Adopt(NewKeyEventFromLegacyEvent(record));
  EXPECT_EQ(key->GetKeyCode(), uLONG(kKeyLeft));
  record.what = 1;
  EXPECT_FALSE(VRefPtr<VKeyEvent>::Adopt(NewKeyEventFromLegacyEvent(record)));
  // A record made from a toolbox event gives that event back.
  VRefPtr<VKeyEvent> carried = Key(kKeyTab, "");
  record.what = 3;
  key = VRefPtr<VKeyEvent>::Adopt(NewKeyEventFromLegacyEvent(record, carried.Get()));
  EXPECT_EQ(key.Get(), carried.Get());
}

TEST(LegacyConversions, MouseAndWheelEventsRebuiltFromRecords) {
  QzEventRecord record;
  record.what = 1;
  record.v = 20;
  record.h = 30;
  VRefPtr<VMouseEvent> mouse = VRefPtr<VMouseEvent>::Adopt(NewMouseEventFromLegacyEvent(record));
  ASSERT_TRUE(mouse);
  EXPECT_EQ(mouse->GetKind(), kEventMouseDown);
  EXPECT_EQ(mouse->GetPosition().GetX(), 30);
  EXPECT_EQ(mouse->GetPosition().GetY(), 20);
  EXPECT_EQ(mouse->GetButton(), VMouseEvent::kMainButton);
  record.what = 39;
  EXPECT_FALSE(VRefPtr<VMouseEvent>::Adopt(NewMouseEventFromLegacyEvent(record)));
  record.message = uLONG(-3);
  VRefPtr<VMouseEvent> wheel = VRefPtr<VMouseEvent>::Adopt(NewWheelEventFromLegacyEvent(record));
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->GetWheelDeltaX(), -3);
  EXPECT_EQ(wheel->GetWheelDeltaY(), 0);
  record.modifiers = 0x200;  // shift: the other direction
  wheel = VRefPtr<VMouseEvent>::Adopt(NewWheelEventFromLegacyEvent(record));
  EXPECT_EQ(wheel->GetWheelDeltaX(), 0);
  EXPECT_EQ(wheel->GetWheelDeltaY(), -3);
}

TEST(LegacyConversions, FontsAndColors) {
  VString name;
  GetFontName(0, name);
  VRefPtr<VFont> std2 = VRefPtr<VFont>::Adopt(VFont::RetainStdFont(2));
  EXPECT_EQ(name, std2->GetName());
  GetFontName(21, name);
  EXPECT_EQ(name.ToUTF8(), "Helvetica");
  GetFontName(999, name);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(GetFontNumber(VString()), 0);
  EXPECT_EQ(GetFontNumber(VString("courier")), 22);
  EXPECT_EQ(GetFontNumberValue(0x12340015), 0x15);

  VColor color;
  RGBColorToColor({0xFFFF, 0x8000, 0x0000}, color);
  EXPECT_EQ(color.GetRed(), 255);
  EXPECT_EQ(color.GetGreen(), 128);
  EXPECT_EQ(color.GetBlue(), 0);
  EXPECT_EQ(color.GetAlpha(), 255);
  LegacyRGBColor legacy;
  ColorToRGBColor(VColor(255, 128, 0), legacy);
  EXPECT_EQ(legacy.red, 0xFFFF);
  EXPECT_EQ(legacy.green, 0x8080);
  EXPECT_EQ(legacy.blue, 0);
}

TEST(LegacyConversions, AsciiComparison) {
  EXPECT_TRUE(EqualStringsASCIINoCase(VString("Content-Type"), VString("content-type")));
  EXPECT_FALSE(EqualStringsASCIINoCase(VString(), VString()));
  EXPECT_FALSE(EqualStringsASCIINoCase(VString("abc"), VString("abcd")));
  // Only A-Z fold.
  EXPECT_FALSE(EqualStringsASCIINoCase(VString("\xC3\x89"), VString("\xC3\xA9")));
  EXPECT_TRUE(EqualStringToCTextASCIINoCase(VString("SOAPAction"), "soapaction"));
  EXPECT_FALSE(EqualStringToCTextASCIINoCase(VString("\xC3\xA9"), "\xE9"));
  const VString text("abc");
  EXPECT_FALSE(EqualUTF16ASCIINoCase(text.GetCPointer(), 3, VString("ABC").GetCPointer(), 3, true));
  EXPECT_TRUE(EqualUniCTextToCTextASCIINoCase(VString("Host").GetCPointer(), "HOST"));
}

TEST(LegacyConversions, AsciiSearch) {
  const VString text("The header line says: XmLs are here, xmls");
  EXPECT_EQ(FindCTextASCIINoCase(text, "xmls"), 23);  // the first occurrence
  EXPECT_EQ(FindStringASCIINoCase(text, VString("HERE")), 32);
  EXPECT_EQ(FindCTextASCIINoCase(VString("abc"), "abcd"), 0);
  EXPECT_EQ(FindCTextASCIINoCase(VString("abc"), ""), 1);
  EXPECT_EQ(FindCTextASCIINoCase(VString("aaab"), "aab"), 2);  // needs the prefix table
  EXPECT_EQ(FindCTextASCIINoCase(VString("abababc"), "ABABC"), 3);
  EXPECT_EQ(FindCTextInUniCTextASCIINoCase(VString("Hello").GetCPointer(), "LLO"), 3);
  EXPECT_EQ(FindUTF16ASCIINoCase(text.GetCPointer(), text.GetLength(), VString("XMLS").GetCPointer(), 4, true), 0);
}

}  // namespace
