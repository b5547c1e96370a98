#include <gtest/gtest.h>

#include <string>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/strings/VString.h"

using namespace oldbox;

using VHtmlEncodingTest = ToolboxTest;

namespace {
std::string HtmlText(const uBYTE* pstring) { return std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]); }

std::string ColorText(uLONG color, bool quote) {
  char text[64];
  ColorToHtml(color, quote).ToCString(text, sizeof text, kCharSetAnsi);
  return text;
}
}  // namespace

TEST_F(VHtmlEncodingTest, CharactersBecomeEntitiesTextOrNumbers) {
  struct Case {
    UniChar character;
    const char* html;
  } cases[] = {{'<', "&lt;"},       {'A', "A"},           {13, "<br>"},           {10, "&#10;"},
               {233, "&eacute;"},   {8364, "&euro;"},     {0x4E2D, "&#20013;"},   {34, "&quot;"},
               {9830, "&diams;"},   {160, "&nbsp;"},      {127, "\x7F"},          {0, "&#0;"}};
  for (const Case& c : cases) EXPECT_EQ(HtmlText(CharToHtml(c.character)), c.html) << int(c.character);
}

TEST_F(VHtmlEncodingTest, ColoursBecomeTheirNamesOrHex) {
  EXPECT_EQ(ColorText(0x0000FF, false), "red");
  EXPECT_EQ(ColorText(0x030201, false), "#010203");
  EXPECT_EQ(ColorText(0x030201, true), "\"#010203\"");
  EXPECT_EQ(ColorText(0xFFFF00, true), "aqua");  // not cyan, which comes later
  EXPECT_EQ(ColorText(0x32CD9A, false), "yellowgreen");
}
