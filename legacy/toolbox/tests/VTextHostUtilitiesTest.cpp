// The styled-text host's unit conversions, metrics and default formats.
#include <gtest/gtest.h>
#include <pango/pango-font.h>
#include <stdlib.h>

#include <string>

#include "legacy/toolbox/text/VTextHostUtilities.h"

using namespace oldbox;

namespace {

TEST(TextHostUtilities, HimetricAndPixels) {
  EXPECT_EQ(HimetricToPixelsX(2540, 96), 96);
  EXPECT_EQ(HimetricToPixelsY(2540, 96), 96);
  EXPECT_EQ(PixelsToHimetricX(96, 96), 2540);
  EXPECT_EQ(PixelsToHimetricY(48, 96), 1270);
  EXPECT_EQ(HimetricToPixelsX(1000, 96), 38) << "rounded to the nearest";
  EXPECT_EQ(PixelsToHimetricX(10, 0), -1);
}

TEST(TextHostUtilities, TheScrollInsetDefaultsToEleven) {
  const struct {
    const char* setting;
    sLONG inset;
  } cases[] = {{nullptr, 11}, {"7", 7}, {"x", 11}, {"-3", 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(none)");
    if (c.setting)
      setenv("QZ_SCROLL_INSET", c.setting, 1);
    else
      unsetenv("QZ_SCROLL_INSET");
    RefreshTextHostMetrics();
    EXPECT_EQ(GetTextHostMetrics().scrollInset, c.inset);
  }
  unsetenv("QZ_SCROLL_INSET");
  RefreshTextHostMetrics();
  EXPECT_EQ(GetTextHostMetrics().verticalScrollWidth, 17);
  EXPECT_EQ(GetTextHostMetrics().doubleClickTime, 500);
  EXPECT_EQ(GetTextHostMetrics().windowTextColor, 0u) << "black window text";
}

std::string FaceName(const VTextCharFormat& format) {
  std::string out;
  for (uint16_t unit : format.faceName) {
    if (!unit) break;
    out += char(unit);
  }
  return out;
}

TEST(TextHostUtilities, TheCharacterFormatOfAFont) {
  const struct {
    const char* font;
    uint32_t effects;
    int32_t height;
    const char* face;
  } cases[] = {
      {"DejaVu Sans 12", 0x44000000u, -240, "DejaVu Sans"},  // 16 pixels at 96 per inch
      {"Liberation Serif Bold Italic 9", 0x44000003u, -180, "Liberation Serif"},
      {"Sans Semi-Bold 10", 0x44000000u, -195, "Sans"},  // below 700: not bold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    PangoFontDescription* font = pango_font_description_from_string(c.font);
    VTextCharFormat format;
    ASSERT_EQ(FillDefaultCharFormat(format, font, 96), 0);
    EXPECT_EQ(format.size, 116u);
    EXPECT_EQ(format.mask, 0xFC00003Fu);
    EXPECT_EQ(format.effects, c.effects);
    EXPECT_EQ(format.height, c.height);
    EXPECT_EQ(format.offset, 0);
    EXPECT_EQ(FaceName(format), c.face);
    pango_font_description_free(font);
  }
  VTextCharFormat system;
  ASSERT_EQ(FillDefaultCharFormat(system, nullptr), 0);
  EXPECT_EQ(FaceName(system), "Sans");
  PangoFontDescription* nameless = pango_font_description_new();
  EXPECT_EQ(uint32_t(FillDefaultCharFormat(system, nameless)), 0x80004005u);
  pango_font_description_free(nameless);
}

TEST(TextHostUtilities, TheParagraphFormat) {
  VTextParaFormat format;
  format.tabs[5] = 99;
  ASSERT_EQ(FillDefaultParaFormat(format), 0);
  EXPECT_EQ(format.size, 156u);
  EXPECT_EQ(format.mask, 0x8001003Fu);
  EXPECT_EQ(format.alignment, 1);
  EXPECT_EQ(format.tabCount, 0);
  EXPECT_EQ(format.tabs[0], 720);
  EXPECT_EQ(format.tabs[5], 0);
  EXPECT_EQ(format.startIndent, 0);
}

}  // namespace
