// Visual-style themes: the class cache shared by every theme object, nested opens, the library's
// absence, and the handles kept until the last theme object goes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "legacy/toolbox/graphics/VXPTheme.h"
#include "platform/winlook/XWinSystem.h"
#include "platform/winlook/XWinUxTheme.h"

using namespace oldbox;

namespace {

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override { CXPTheme::UnloadThemeLibrary(); }
  void TearDown() override {
    unsetenv("QZ_TEST_NO_UXTHEME");
    CXPTheme::UnloadThemeLibrary();
  }
};

}  // namespace

TEST_F(ThemeTest, ClassesOpenOnceAndNest) {
  CXPTheme theme;
  const sLONG openBefore = nexa::XWinUxTheme::GetOpenCount();
  ASSERT_TRUE(theme.OpenClass(nullptr, 12));
  HTHEME tree = theme.GetHandle();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(CXPTheme::GetCachedTheme(12), tree);
  ASSERT_TRUE(theme.OpenClass(nullptr, 12));
  EXPECT_EQ(theme.GetHandle(), tree);  // the cached handle, not a new one
  EXPECT_EQ(nexa::XWinUxTheme::GetOpenCount(), openBefore + 1);
  theme.CloseClass();
  EXPECT_EQ(theme.GetClassIndex(), 12);
  EXPECT_EQ(theme.GetHandle(), tree);
  ASSERT_TRUE(theme.OpenClass(nullptr, 1));
  win32::SIZE size;
  EXPECT_EQ(theme.GetThemePartSize(nullptr, 3, 1, nullptr, 2, &size), S_OK);  // a check box
  EXPECT_GT(size.cx, 0);
  theme.CloseClass();
  theme.CloseClass();
  EXPECT_EQ(theme.GetClassIndex(), 0);
  EXPECT_FALSE(theme.OpenClass(nullptr, 19));
  EXPECT_FALSE(theme.OpenClass(nullptr, -1));
  EXPECT_STREQ(CXPTheme::GetClassName(12), "TREEVIEW");
  // A theme change closes every cached handle at once, and no object keeps one.
  ASSERT_TRUE(theme.OpenClass(nullptr, 5));
  CXPTheme::CloseAllThemes();
  EXPECT_EQ(CXPTheme::GetCachedTheme(12), nullptr);
  EXPECT_EQ(theme.GetHandle(), nullptr);
  win32::COLORREF colour = 0;
  EXPECT_EQ(theme.GetThemeColor(1, 1, nexa::TMT_FILLCOLOR, &colour), E_FAIL);
  theme.CloseClass();
  EXPECT_EQ(nexa::XWinUxTheme::GetOpenCount(), openBefore);
}

TEST_F(ThemeTest, TheSharedHandlesStayUntilTheLastThemeObjectGoes) {
  auto* kept = new CXPTheme;
  ASSERT_TRUE(kept->OpenClass(nullptr, 5));
  HTHEME scroll = kept->GetHandle();
  {
    CXPTheme passing;
    ASSERT_TRUE(passing.OpenClass(nullptr, 5));
    EXPECT_EQ(passing.GetHandle(), scroll);
    passing.CloseClass();
  }
  // Another object going leaves the handle that this one still draws with.
  EXPECT_EQ(CXPTheme::GetCachedTheme(5), scroll);
  EXPECT_EQ(kept->GetHandle(), scroll);
  win32::COLORREF colour = 0;
  kept->GetThemeColor(1, 1, nexa::TMT_FILLCOLOR, &colour);
  kept->CloseClass();
  delete kept;
  EXPECT_EQ(CXPTheme::GetCachedTheme(5), nullptr);
}

TEST_F(ThemeTest, WithoutTheLibraryEveryEntryAnswersNotAvailable) {
  setenv("QZ_TEST_NO_UXTHEME", "1", 1);
  CXPTheme theme;
  EXPECT_FALSE(CXPTheme::IsThemeLibraryAvailable());
  EXPECT_FALSE(CXPTheme::IsAppThemed());
  EXPECT_EQ(theme.GetThemeSysColor(5), win32::RGB(255, 255, 255));
  for (sLONG c = 0; c < 19; ++c) EXPECT_FALSE(theme.OpenClass(nullptr, c)) << c;
  win32::SIZE size;
  EXPECT_EQ(theme.GetThemePartSize(nullptr, 1, 1, nullptr, 2, &size), E_FAIL);
  EXPECT_TRUE(CXPTheme::HasDrawThemeBackgroundEx());  // the fallback counts as an entry
  // With the library, the application's theming follows the profile.
  unsetenv("QZ_TEST_NO_UXTHEME");
  CXPTheme::UnloadThemeLibrary();
  {
    nexa::StWinLookProfile themed(true, nexa::kWindows8);
    EXPECT_TRUE(CXPTheme::IsAppThemed());
  }
  {
    nexa::StWinLookProfile classic(false, nexa::kWindows8);
    EXPECT_FALSE(CXPTheme::IsAppThemed());
  }
}
