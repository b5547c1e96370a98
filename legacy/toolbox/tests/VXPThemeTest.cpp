// Visual-style themes: the class cache shared by every theme object, nested opens, the library's
// absence, and the handles kept until the last theme object goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "legacy/toolbox/graphics/VXPTheme.h"
#include "platform/win32/gdi/Gdi.h"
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

// The views draw off screen on a memory DC holding a bitmap: a themed part lands there too, where
// the DC's origin puts it, and not outside its clip.
TEST_F(ThemeTest, APartDrawnOnABitmapLandsInItWithinTheClip) {
  nexa::StWinLookProfile themed(true, nexa::kWindows7);
  CXPTheme theme;
  ASSERT_TRUE(theme.OpenClass(nullptr, 5));  // scroll bars: part 3 is the vertical thumb
  win32::HDC memory = win32::CreateCompatibleDC(nullptr);
  win32::HBITMAP bitmap = win32::CreateCompatibleBitmap(memory, 60, 40);
  win32::HGDIOBJ before = win32::SelectObject(memory, bitmap);
  const win32::COLORREF white = win32::RGB(255, 255, 255);
  win32::HBRUSH brush = win32::CreateSolidBrush(white);
  const win32::RECT all{0, 0, 60, 40};
  win32::FillRect(memory, &all, brush);
  win32::DeleteObject(brush);
  win32::SetViewportOrgEx(memory, 5, 0, nullptr);  // device = logical + 5 across
  win32::HRGN clip = win32::CreateRectRgn(0, 0, 30, 40);
  win32::SelectClipRgn(memory, clip);
  win32::DeleteObject(clip);
  EXPECT_EQ(theme.DrawThemeBackground(memory, 3, 1, win32::RECT{10, 10, 50, 30}), S_OK);
  SetViewportOrgEx(memory, 0, 0, nullptr);
  win32::SelectClipRgn(memory, nullptr);
  EXPECT_NE(win32::GetPixel(memory, 20, 20), white) << "drawn in the rectangle";
  EXPECT_EQ(win32::GetPixel(memory, 8, 20), white) << "nothing left of it";
  EXPECT_EQ(win32::GetPixel(memory, 20, 5), white) << "nothing above it";
  EXPECT_EQ(win32::GetPixel(memory, 45, 20), white) << "nothing past the clip";
  win32::SelectObject(memory, before);
  win32::DeleteObject(bitmap);
  win32::DeleteDC(memory);
  theme.CloseClass();
}

// Only what the DC shows of a part is drawn: clipped, the shown piece is the same as that piece of
// the whole part; a part far larger than any bitmap (a stored layout's) draws its piece, and fast.
TEST_F(ThemeTest, APartDrawnOnABitmapIsDrawnOnlyWhereTheBitmapShowsIt) {
  nexa::StWinLookProfile themed(true, nexa::kWindows7);
  CXPTheme theme;
  ASSERT_TRUE(theme.OpenClass(nullptr, 5));
  const win32::COLORREF white = win32::RGB(255, 255, 255);
  auto draw = [&](const win32::RECT& part, const win32::RECT* clipTo, std::vector<win32::COLORREF>& pixels) {
    win32::HDC memory = win32::CreateCompatibleDC(nullptr);
    win32::HBITMAP bitmap = win32::CreateCompatibleBitmap(memory, 60, 40);
    win32::HGDIOBJ before = win32::SelectObject(memory, bitmap);
    win32::HBRUSH brush = win32::CreateSolidBrush(white);
    const win32::RECT all{0, 0, 60, 40};
    win32::FillRect(memory, &all, brush);
    win32::DeleteObject(brush);
    if (clipTo) {
      win32::HRGN clip = win32::CreateRectRgn(clipTo->left, clipTo->top, clipTo->right, clipTo->bottom);
      win32::SelectClipRgn(memory, clip);
      win32::DeleteObject(clip);
    }
    const HRESULT result = theme.DrawThemeBackground(memory, 3, 1, part);
    win32::SelectClipRgn(memory, nullptr);
    pixels.clear();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) pixels.push_back(win32::GetPixel(memory, x, y));
    win32::SelectObject(memory, before);
    win32::DeleteObject(bitmap);
    win32::DeleteDC(memory);
    return result;
  };
  std::vector<win32::COLORREF> whole, clipped;
  const win32::RECT part{10, 5, 50, 35}, left{0, 0, 30, 40};
  ASSERT_EQ(draw(part, nullptr, whole), S_OK);
  ASSERT_EQ(draw(part, &left, clipped), S_OK);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      ASSERT_EQ(clipped[size_t(y * 60 + x)], x < 30 ? whole[size_t(y * 60 + x)] : white) << x << "," << y;
  std::vector<win32::COLORREF> huge;
  EXPECT_EQ(draw(win32::RECT{-20000, 10, 30000, 30}, nullptr, huge), S_OK);
  EXPECT_NE(huge[size_t(20 * 60 + 30)], white) << "the piece inside the bitmap is drawn";
  theme.CloseClass();
}
