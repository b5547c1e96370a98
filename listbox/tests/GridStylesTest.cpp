// The list box's style values: row, header and footer heights in pixels or lines, colours that
// may be palette numbers, fonts and formats read back from the value bags of a form, including
// the attribute names of older forms.
#include <gtest/gtest.h>

#include <functional>

#include "listbox/IGridViewController.h"
#include "listbox/VGridCellDisplayer.h"
#include "listbox/VGridDynamicHeight.h"
#include "listbox/VGridFormat.h"
#include "listbox/VGridStyles.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

TEST(VGridDynamicHeight, PixelsAndLinesFollowEachOther) {
  VGridDynamicHeight height;
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitPixels), 20);

  // Line height 20, no spacing, no margins: one line is 20 pixels, three are 60.
  height.SetLineMetrics(20, 0);
  height.SetUnit(VGridDynamicHeight::kUnitLines);
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitLines), 1);
  height.SetHeight(3, VGridDynamicHeight::kUnitLines);
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitPixels), 60);
  height.SetHeight(0, VGridDynamicHeight::kUnitLines);
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitPixels), 0);

  // A pixel height below one line still shows one line; none shows none.
  height.SetHeight(10, VGridDynamicHeight::kUnitPixels);
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitLines), 1);
  height.SetHeight(0, VGridDynamicHeight::kUnitPixels);
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitLines), 0);
  height.SetHeight(65, VGridDynamicHeight::kUnitPixels);
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitLines), 3);
}

TEST(VGridDynamicHeight, LineHeightIsRoundedUpAndMarginsCountOnce) {
  VGridDynamicHeight height;
  height.SetLineMetrics(15.2, 0);
  EXPECT_EQ(height.GetLineHeight(), 16);
  nexa::VValueBag saved;
  nexa::VString kind;
  height.SaveToBag(saved, kind);
  Real stored = 0;
  EXPECT_TRUE(saved.GetReal("dh_height", stored));
  EXPECT_EQ(stored, 16);
  height.SetMargin1(2);
  height.SetMargin2(2);
  height.SetLineMetrics(15.2, 1.5);
  height.SetHeight(2, VGridDynamicHeight::kUnitLines);
  // (16 + 1.5) x 1 + 16 + 2 + 2 = 37.5, rounded up.
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitPixels), 38);
}

TEST(VGridDynamicHeight, LimitsApplyToThePixelHeightRead) {
  struct Case {
    sLONG minimum, maximum, pixels, expected;
  } cases[] = {
      {25, -1, 20, 25}, {-1, 15, 20, 15}, {10, 30, 20, 20}, {-5, -7, 20, 20}, {25, 30, 40, 30},
  };
  for (const Case& c : cases) {
    VGridDynamicHeight height;
    height.SetHeightLimits(c.minimum, c.maximum);
    height.SetHeight(c.pixels, VGridDynamicHeight::kUnitPixels);
    EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitPixels), c.expected) << c.minimum << " " << c.maximum;
  }
}

TEST(VGridDynamicHeight, ABagKeepsWhatWasStoredUntilRecomputed) {
  VValueBag bag;
  bag.SetLong("dh_unit", 2);
  bag.SetLong("dh_pixel", 50);
  bag.SetLong("dh_line", 1);
  bag.SetReal("dh_height", 20);
  VGridDynamicHeight height;
  height.LoadFromBag(bag);
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitPixels), 50);
  height.Recompute();
  EXPECT_EQ(height.GetHeight(VGridDynamicHeight::kUnitPixels), 20);

  VValueBag saved;
  VString kind;
  height.SetLineMetrics(15.2, 0);
  height.SaveToBag(saved, kind);
  EXPECT_EQ(kind, VString("dynamicheight"));
  VGridDynamicHeight back;
  back.LoadFromBag(saved);
  EXPECT_EQ(back.GetUnit(), 2);
  EXPECT_EQ(back.GetLineHeight(), 16);
  EXPECT_EQ(back.GetHeight(VGridDynamicHeight::kUnitPixels), 16);
}

TEST(VGridDynamicColor, PaletteNumbersAndTranslucentColoursRoundTrip) {
  VString kind;
  VGridDynamicColor palette(-14);
  VValueBag bag;
  palette.SaveToBag(bag, kind);
  VGridDynamicColor back;
  back.LoadFromBag(bag);
  EXPECT_TRUE(back.IsPlatformColor());
  EXPECT_EQ(back.GetIndex(), -14);

  VGridDynamicColor translucent(VColor(10, 20, 30, 128));
  VValueBag bag2;
  translucent.SaveToBag(bag2, kind);
  VGridDynamicColor back2;
  back2.LoadFromBag(bag2);
  EXPECT_FALSE(back2.IsPlatformColor());
  EXPECT_EQ(back2.GetColor(), VColor(10, 20, 30, 128));

  // An opaque colour of an old bag without the flag, top bit set: a palette number.
  VValueBag old;
  VColor(255, 255, 255, 255).SaveToBag(old);
  VGridDynamicColor fromOld;
  fromOld.LoadFromBag(old);
  EXPECT_TRUE(fromOld.IsPlatformColor());
}

TEST(VGridDynamicColor, ValuesAndColourReferences) {
  VGridDynamicColor color;
  color.SetFromColorRef(0x00332211);  // red in the lowest byte
  EXPECT_EQ(color.GetColor(), VColor(0x11, 0x22, 0x33));
  EXPECT_EQ(color.GetValue(), 0x112233);
  EXPECT_EQ(color.GetSwappedValue(), 0x332211);
  color.SetFromValue(-3);
  EXPECT_EQ(color.GetValue(), -3);
  EXPECT_EQ(color.GetSwappedValue(), -3);
}

TEST(VGridFont, ReadsTheAttributesOfOlderForms) {
  struct Case {
    const char* name;
    std::function<void(VValueBag&)> fill;
    sLONG face, hAlign;
  } cases[] = {
      {"style 3 is bold and italic", [](VValueBag& b) { b.SetLong("style", 3); }, 3, 4},
      {"face wins over style", [](VValueBag& b) { b.SetLong("style", 1); b.SetLong("face", 4); }, 4, 4},
      {"old alignment 5 wins", [](VValueBag& b) { b.SetLong("h_alignment", 5); b.SetLong("horizontal_alignment", 1); }, 0, 3},
      {"old alignment 4", [](VValueBag& b) { b.SetLong("h_alignment", 4); }, 0, 4},
      {"old alignment 0", [](VValueBag& b) { b.SetLong("h_alignment", 0); }, 0, 4},
      {"current alignment", [](VValueBag& b) { b.SetLong("horizontal_alignment", 2); }, 0, 2},
  };
  for (const Case& c : cases) {
    VValueBag bag;
    c.fill(bag);
    VGridFont font;
    font.SetSize(17);
    font.LoadFromBag(bag);
    EXPECT_EQ(font.GetFace(), c.face) << c.name;
    EXPECT_EQ(font.GetHAlign(), c.hAlign) << c.name;
    EXPECT_EQ(font.GetSize(), 17) << c.name << ": a bag without size keeps it";
  }
}

TEST(VGridFont, SavesOnlyWhatDiffersFromTheDefaultsAndReadsItBack) {
  VGridFont font;
  font.SetName("Courier");
  font.SetSize(14);
  font.SetBold(true);
  font.SetVAlign(1);
  font.Color().SetColor(VColor(200, 0, 0));
  VValueBag bag;
  VString kind;
  font.SaveToBag(bag, kind);
  EXPECT_EQ(kind, VString("font"));
  EXPECT_FALSE(bag.AttributeExists("style_sheet"));
  EXPECT_FALSE(bag.AttributeExists("horizontal_alignment"));
  EXPECT_TRUE(bag.AttributeExists("vertical_alignment"));
  VGridFont back;
  back.LoadFromBag(bag);
  EXPECT_EQ(back, font);
}

TEST(VGridFont, CopiesThePartsTheMaskSelects) {
  VGridFont from;
  from.SetName("Times");
  from.SetSize(20);
  from.SetBold(true);
  from.SetItalic(true);
  VGridFont to;
  to.SetUnderline(true);
  to.CopyAttributes(from, VGridFont::kFontBold | VGridFont::kFontSize);
  EXPECT_EQ(to.GetName(), VString());
  EXPECT_EQ(to.GetSize(), 20);
  EXPECT_TRUE(to.IsBold());
  EXPECT_FALSE(to.IsItalic());
  EXPECT_TRUE(to.IsUnderline());
}

TEST(VGridFormat, BooleanDefaultDiffersBetweenNewAndLoaded) {
  VGridFormat fresh;
  EXPECT_EQ(fresh.GetBooleanKind(), 1);
  VValueBag empty;
  VGridFormat loaded;
  loaded.LoadFromBag(empty);
  EXPECT_EQ(loaded.GetBooleanKind(), 2);

  VGridFormat checkBox;
  checkBox.SetBooleanKind(2);
  VValueBag bag;
  VString kind;
  checkBox.SaveToBag(bag, kind);
  EXPECT_FALSE(bag.AttributeExists("boolean"));
  // The two texts are written even when empty.
  EXPECT_TRUE(bag.AttributeExists("true_string"));
  EXPECT_TRUE(bag.AttributeExists("false_string"));
}

TEST(VGridFormat, RoundTripsEveryStoredAttribute) {
  VGridFormat format;
  format.SetAlphaFormat("(###)");
  format.SetNumericFormat("###,##0.00");
  format.SetDateFormat(4);
  format.SetTimeFormat(2);
  format.SetPictureFormat(5);
  format.SetBlankIfNull(true);
  format.SetTrueText("Yes");
  format.SetFalseText("No");
  format.SetCheckBoxTitle("Paid");
  format.SetMultiStyle(true);
  format.SetWordWrap(true);
  VValueBag bag;
  VString kind;
  format.SaveToBag(bag, kind);
  VGridFormat back;
  back.LoadFromBag(bag);
  EXPECT_TRUE(back == format);
}

TEST(VGridFormat, PlaceBoxKeepsWideBoxesAtTheLeftAndTallOnesAtTheTop) {
  struct Case {
    GReal w, h;
    sLONG v, hz;
    VRect expected;
  } cases[] = {
      {20, 10, 0, 0, VRect(0, 0, 20, 10)},      {20, 10, 1, 1, VRect(40, 20, 20, 10)},
      {20, 10, 2, 2, VRect(80, 40, 20, 10)},    {200, 10, 1, 2, VRect(0, 20, 100, 10)},
      {20, 80, 1, 0, VRect(0, 0, 20, 80)},       {20, 10, 4, 3, VRect(0, 40, 20, 10)},
  };
  for (const Case& c : cases) {
    VRect rect(0, 0, 100, 50);
    VGridFormat::PlaceBox(rect, c.w, c.h, c.v, c.hz, true);
    EXPECT_EQ(rect.GetX(), c.expected.GetX()) << c.w << "x" << c.h << " " << c.v << "/" << c.hz;
    EXPECT_EQ(rect.GetY(), c.expected.GetY()) << c.w << "x" << c.h << " " << c.v << "/" << c.hz;
    EXPECT_EQ(rect.GetWidth(), c.expected.GetWidth());
    EXPECT_EQ(rect.GetHeight(), c.expected.GetHeight());
  }
}

TEST(VGridCellDisplayer, PartsAreMadeOnFirstChange) {
  VGridCellDisplayer displayer;
  VGridFont font;
  font.SetSize(30);
  displayer.SetFont(font, 0, nullptr);
  EXPECT_EQ(displayer.GetFont(), nullptr);
  VGridFormat format;
  displayer.SetFormat(format, 0, nullptr);
  ASSERT_NE(displayer.GetFormat(), nullptr);

  VGridFont base;
  base.SetName("Base");
  displayer.SetFont(font, VGridFont::kFontSize, &base);
  ASSERT_NE(displayer.GetFont(), nullptr);
  EXPECT_EQ(displayer.GetFont()->GetName(), VString("Base"));
  EXPECT_EQ(displayer.GetFont()->GetSize(), 30);

  VValueBag bag;
  displayer.SaveToBag(bag);
  EXPECT_TRUE(bag.GetElement("font"));
  EXPECT_TRUE(bag.GetElement("format"));
  EXPECT_FALSE(bag.GetElement("back_color"));
  VGridCellDisplayer back;
  back.LoadFromBag(bag);
  ASSERT_NE(back.GetFont(), nullptr);
  EXPECT_EQ(*back.GetFont(), *displayer.GetFont());
  EXPECT_EQ(back.GetBackColor(), nullptr);
}

}  // namespace

namespace {

// Counts the formats it resolves; "|price" is a named format.
class FormatResolver : public IGridViewController {
 public:
  sLONG ResolveFormat(VString& format) override {
    ++resolved;
    if (format == VString("|code")) format = "##-##";
    return kGridHandled;
  }
  int resolved = 0;
};

TEST(VGridFormat, TextsOfCellValues) {
  VGridFormat format;
  format.SetTrueText("Yes");
  format.SetFalseText("No");
  VString text;
  VBoolean yes(true);
  EXPECT_TRUE(format.GetValueText(nullptr, &yes, text));
  EXPECT_EQ(text, VString("Yes"));
  // Another boolean kind takes the numeric path.
  format.SetBooleanKind(2);
  EXPECT_TRUE(format.GetValueText(nullptr, &yes, text));
  EXPECT_EQ(text, VString("1"));

  VTime empty;
  empty.SetNull(true);
  EXPECT_FALSE(format.GetValueText(nullptr, &empty, text));
  EXPECT_TRUE(text.IsEmpty());
  VTime date;
  date.FromUTCTime(2024, 3, 1);
  EXPECT_TRUE(format.GetValueText(nullptr, &date, text));
  EXPECT_FALSE(text.IsEmpty());
  VBlobWithPtr blob("ab", 2);
  EXPECT_FALSE(format.GetValueText(nullptr, &blob, text));
}

TEST(VGridFormat, NamedFormatsAreResolvedOncePerChange) {
  FormatResolver resolver;
  VGridFormat format;
  format.SetAlphaFormat("|code");
  VString code("1234"), text;
  EXPECT_TRUE(format.GetValueText(&resolver, &code, text));
  EXPECT_EQ(text, VString("12-34"));
  EXPECT_TRUE(format.GetValueText(&resolver, &code, text));
  EXPECT_EQ(resolver.resolved, 1);
  format.SetAlphaFormat("|code");
  EXPECT_TRUE(format.GetValueText(&resolver, &code, text));
  EXPECT_EQ(resolver.resolved, 2);
}

}  // namespace
