// Runs on a private X server (scripts/with-xvfb sets QZ_X11_TESTS); skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/winsys/XkbKeyboardGroups.h"

namespace {

class X11KeyboardGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* enabled = std::getenv("QZ_X11_TESTS");
    if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server";
    if (std::system("command -v setxkbmap >/dev/null 2>&1") != 0) GTEST_SKIP() << "setxkbmap is not installed";
  }
  static void SetLayouts(const char* layouts) {
    ASSERT_EQ(std::system((std::string("setxkbmap -layout ") + layouts + " 2>/dev/null").c_str()), 0);
  }
};

TEST(KeyboardGroupsForLanguages, ALanguageFindsItsLayoutByLanguageOrCountry) {
  const std::vector<std::string> layouts = {"us", "fr", "de", "jp"};
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage(layouts, 0x40C), 1);  // French
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage(layouts, 0x407), 2);  // German
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage(layouts, 0x409), 0);  // English, United States
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage(layouts, 0x411), 3);  // Japanese, by its country
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage(layouts, 0x410), -1);  // Italian: not set up
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage(layouts, 0), -1);
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage({}, 0x40C), -1);
  // A layout of the language in another country, when none is named after it.
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage({"us", "ch"}, 0x407), 1);
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage({"ch", "de"}, 0x407), 1);
  EXPECT_EQ(nexa::FindKeyboardGroupForLanguage({"us", "ara"}, 0x401), 1);
}

TEST(KeyboardGroupsForLanguages, ALayoutNamesTheLanguageOfItsCountry) {
  const struct {
    const char* layout;
    unsigned language;
    const char* name;
  } cases[] = {
      {"us", 0x409, "English (United States)"}, {"fr", 0x40C, "French (France)"}, {"gb", 0x809, "English (United Kingdom)"},
      {"be", 0x813, "Dutch (Belgium)"},          {"jp", 0x411, "Japanese (Japan)"},  {"ara", 0xC01, "Arabic (Egypt)"},
      {"xx", 0, ""},                             {"", 0, ""},                        {"u1", 0, ""},
      {"latam", 0, ""},
  };
  for (const auto& c : cases) {
    std::string name = "left over";
    EXPECT_EQ(nexa::GetKeyboardLayoutLanguage(c.layout, &name), c.language) << c.layout;
    EXPECT_EQ(name, c.name) << c.layout;
    // The group of that language is the layout's again.
    if (c.language != 0) {
      EXPECT_EQ(nexa::FindKeyboardGroupForLanguage({c.layout}, c.language), 0) << c.layout;
    }
  }
}

TEST_F(X11KeyboardGroups, TheLanguagesGroupIsLockedAndNoLayoutChanges) {
  SetLayouts("us,fr");
  EXPECT_EQ(nexa::GetKeyboardGroupLayouts(), (std::vector<std::string>{"us", "fr"}));
  EXPECT_TRUE(nexa::LockKeyboardGroupForLanguage(0x40C));
  EXPECT_EQ(nexa::GetLockedKeyboardGroup(), 1);
  EXPECT_TRUE(nexa::LockKeyboardGroupForLanguage(0x409));
  EXPECT_EQ(nexa::GetLockedKeyboardGroup(), 0);
  // A language without a group leaves the keyboard as it is.
  EXPECT_TRUE(nexa::LockKeyboardGroupForLanguage(0x40C));
  EXPECT_FALSE(nexa::LockKeyboardGroupForLanguage(0x410));
  EXPECT_EQ(nexa::GetLockedKeyboardGroup(), 1);
  EXPECT_EQ(nexa::GetKeyboardGroupLayouts(), (std::vector<std::string>{"us", "fr"})) << "the layouts stay";
  SetLayouts("us");
}

}  // namespace
