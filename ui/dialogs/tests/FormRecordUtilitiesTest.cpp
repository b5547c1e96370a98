// The style word conversions and the style keys of texts, and the language's folder selectors.
#include <gtest/gtest.h>

#include "ui/dialogs/FormRecordUtilities.h"

using namespace nexa;

TEST(StyleWords, EachBitGoesWhereItBelongs) {
  struct Case {
    uWORD in, justification, toFlags, toLegacy, fontBits;
  };
  for (const Case& c : {Case{0x0000, 0, 0, 0, 0}, Case{0x0001, 0, 0x100, 0, 0x10}, Case{0x0002, 0, 0, 0x2, 0x2},
                        Case{0x0004, 0, 0x200, 0, 0}, Case{0x0006, 0, 0, 0x2, 0x2}, Case{0x0008, 0, 0x800, 0x8, 0x8},
                        Case{0x0010, 0, 0, 0x1, 0}, Case{0x0F00, 0xB, 0, 0, 0}, Case{0x041F, 0, 0x900, 0xB, 0x1A}, Case{0x0B00, 0xB, 0, 0, 0}}) {
    EXPECT_EQ(LegacyJustification(c.in), c.justification) << std::hex << c.in;
    EXPECT_EQ(LegacyStyleToFlags(c.in), c.toFlags) << std::hex << c.in;
    EXPECT_EQ(StyleFlagsToLegacy(c.in), c.toLegacy) << std::hex << c.in;
    EXPECT_EQ(LegacyFontStyleBits(c.in), c.fontBits) << std::hex << c.in;
  }
}

TEST(StyleWords, TextStyleKeys) {
  VString key;
  FormatTextStyleKey(VString("Helvetica"), 12, 0x1F, key);
  EXPECT_EQ(key.ToUTF8(), "Helvetica{{{}}}12{{{}}}27");
  FormatTextStyleKey(VString(), 12, 0x4, key);
  EXPECT_EQ(key.ToUTF8(), "{{{}}}12{{{}}}2");
  FormatTextStyleKey(VString(), 0, 0x1, key);
  EXPECT_TRUE(key.IsEmpty());
}

TEST(FolderSelectors, AnUnknownSelectorLeavesThePathAsItWas) {
  for (sLONG selector : {9, -2, 100}) {
    VString path("/kept/");
    GetLanguageFolderPath(nullptr, path, selector, false);
    EXPECT_EQ(path.ToUTF8(), "/kept/") << selector;
  }
  // Selector 3 needs an application's construction: without a database the path stays.
  VString path("/kept/");
  GetLanguageFolderPath(nullptr, path, 3, false);
  EXPECT_EQ(path.ToUTF8(), "/kept/");
}
