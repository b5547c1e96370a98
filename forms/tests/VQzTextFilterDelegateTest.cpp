#include "forms/VQzTextFilterDelegate.h"

#include <gtest/gtest.h>

#include "forms/themes/VQzColor.h"
#include "platform/fundus/VIntlMgr.h"

using nexa::sLONG;
using nexa::VString;

namespace {

std::string U8(const VString& s) { return s.ToUTF8(); }

class TextFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    nexa::VIntlMgr* mgr = nexa::VIntlMgr::Create(nexa::DC_ENGLISH_US);
    nexa::VIntlMgr::SetDefaultMgr(mgr);
    mgr->Release();
  }
  void TearDown() override { nexa::VIntlMgr::SetDefaultMgr(nullptr); }
};

struct Edit {
  std::string text;
  sLONG start, end;
};

Edit Type(VQzTextFilterDelegate& delegate, const std::string& text, sLONG start, sLONG end, const char* typed,
          sLONG direction = nexa::eTextEditForward) {
  VString t(text.c_str());
  delegate.FilterEdit(t, start, end, VString(typed), direction);
  return Edit{U8(t), start, end};
}

}  // namespace

TEST_F(TextFilter, WithoutFilterEveryTextPasses) {
  VQzTextFilterDelegate delegate;
  EXPECT_EQ(U8(delegate.SetFilter(VString(""), nullptr, 2)), "");
  EXPECT_TRUE(delegate.HasNoFilter());
  EXPECT_FALSE(delegate.HasEditableGroups());
  EXPECT_EQ(delegate.GetMask(), nullptr);
  VString out;
  EXPECT_EQ(delegate.GetFilteredText(VString("(12) x"), out), 6);
  EXPECT_EQ(U8(out), "(12) x");
  Edit e = Type(delegate, "abc", 1, 2, "zz");
  EXPECT_EQ(e.text, "abc");  // nothing filters the edit
}

TEST_F(TextFilter, PositionalMaskKeepsOnlyEditableCharacters) {
  VQzTextFilterDelegate delegate;
  EXPECT_EQ(U8(delegate.SetFilter(VString("(###) ###-####"), nullptr, 2)), "(___) ___-____");
  EXPECT_FALSE(delegate.HasNoFilter());
  EXPECT_TRUE(delegate.HasEditableGroups());
  VString out;
  EXPECT_EQ(delegate.GetFilteredText(VString("(555) 123-4567"), out), 10);
  EXPECT_EQ(U8(out), "5551234567");

  // Pasting ten digits at 0 fills the groups and steps over the literals.
  Edit e = Type(delegate, "(___) ___-____", 0, 0, "5551234567");
  EXPECT_EQ(e.text, "(555) 123-4567");
  EXPECT_EQ(e.start, 14);  // after the last editable position
  // Typing the literal itself consumes it.
  e = Type(delegate, "(___) ___-____", 0, 0, "(5");
  EXPECT_EQ(e.text, "(5__) ___-____");
  EXPECT_EQ(e.start, 2);
  EXPECT_EQ(e.end, 3);
  // Deleting across literals restores placeholders only.
  e = Type(delegate, "(555) 123-4567", 2, 8, "", nexa::eTextEditNone);
  EXPECT_EQ(e.text, "(5__) __3-4567");
  // The caret never rests on a literal.
  sLONG start = 4, end = 4;
  delegate.AdjustSelection(start, end, nexa::eTextEditForward);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  start = end = 5;
  delegate.AdjustSelection(start, end, nexa::eTextEditBackward);
  EXPECT_EQ(start, 3);

  VEntryFilterMask* mask = delegate.GetMask();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(GetEditableLength(mask), 10);
  mask->Release();
}

TEST_F(TextFilter, CharacterClassesAndCapitals) {
  VQzTextFilterDelegate delegate;
  EXPECT_EQ(U8(delegate.SetFilter(VString("~A!*###"), nullptr, 2)), "***");
  Edit e = Type(delegate, "***", 0, 0, "ab1c");
  EXPECT_EQ(e.text, "ABC");

  delegate.SetFilter(VString("&9"), nullptr, 2);  // digits, any length
  EXPECT_FALSE(delegate.HasEditableGroups());
  VString out;
  delegate.GetFilteredText(VString("a1b2"), out);
  EXPECT_EQ(U8(out), "a1b2");  // a character filter keeps the text whole
  e = Type(delegate, "12", 2, 2, "3x4");
  EXPECT_EQ(e.text, "1234");
  EXPECT_EQ(e.start, 4);

  delegate.SetFilter(VString("&\"0-9;A-F\"####"), nullptr, 2);
  e = Type(delegate, "____", 0, 0, "1g2F");
  EXPECT_EQ(e.text, "12F_");

  delegate.SetFilter(VString("&9##"), nullptr, 2);
  e = Type(delegate, "__", 0, 0, "x");
  EXPECT_EQ(e.text, "__");
  EXPECT_EQ(e.start, 0);
  EXPECT_EQ(e.end, 1);
}

TEST_F(TextFilter, ListsAndEdgesOfTheMaskText) {
  struct Case {
    const char* mask;
    const char* allowed;
    const char* refused;
  } cases[] = {
      {"&\"a-\"#", "a", "-b"},
      {"&\"-\"#", "-", "a"},
      {"&\"\"#", "", "a-0"},
      {"&\"a-c;-;x\"#", "abc-x", "dy"},
  };
  for (const Case& c : cases) {
    VString display;
    VEntryFilterMask* mask = NewEntryFilterMask(VString(c.mask), nullptr, display, 2);
    ASSERT_EQ(mask->CountGroups(), 1) << c.mask;
    for (const char* p = c.allowed; *p; ++p) EXPECT_TRUE(mask->GetGroup(0)->IsAllowed(nexa::UniChar(*p))) << c.mask << *p;
    for (const char* p = c.refused; *p; ++p) EXPECT_FALSE(mask->GetGroup(0)->IsAllowed(nexa::UniChar(*p))) << c.mask << *p;
    mask->Release();
  }
  for (const char* mask : {"##!", "##&", "##~"}) {
    VString display;
    VEntryFilterMask* m = NewEntryFilterMask(VString(mask), nullptr, display, 2);
    EXPECT_EQ(U8(display), "__") << mask;
    EXPECT_EQ(m->CountGroups(), 1) << mask;
    m->Release();
  }
  VString display, value;
  VEntryFilterMask* literals = NewEntryFilterMask(VString("abc"), nullptr, display, 2);
  EXPECT_TRUE(IsPositional(literals));
  EXPECT_EQ(GetEditableLength(literals), 0);
  EXPECT_EQ(ExtractValue(literals, VString("abc"), value), 0);
  sLONG start = 0, end = 0;
  EXPECT_FALSE(AdjustSelection(literals, start, end, 0));
  literals->Release();
}

TEST(VQzColor, CodesGiveColoursWithTheirPaletteIndex) {
  VQzColorPair colors;
  ColorCodesToColors(2, 300, colors);
  EXPECT_EQ(colors.foreground.GetRGB(), 0xDD0806);
  EXPECT_EQ(colors.background.GetRGB(), 0xFF9F00);
  EXPECT_EQ(colors.foreground.GetPaletteIndex(), 0);
  ColorCodesToColors(1000, 1001, colors);
  EXPECT_EQ(colors.foreground.GetPaletteIndex(), -1);
  EXPECT_EQ(colors.background.GetPaletteIndex(), -1);
  ColorCodesToColors(0, 0, colors);
  EXPECT_EQ(colors.foreground.GetRGB(), 0x000000);
  EXPECT_EQ(colors.background.GetRGB(), 0xFFFFFF);
}
