// The looks' colours, fonts and metrics, and the handler table the graphics' start makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VXPTheme.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/winlook/XWinSystem.h"

using namespace oldbox;
using win32::RGB;

namespace {

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override { InitGraphics(); }
  void TearDown() override { ShutdownGraphics(); }
};

std::string Text(const VString& s) {
  std::string out;
  for (sLONG i = 1; i <= s.GetLength(); ++i) out += char(s.GetCharAt(i));
  return out;
}

}  // namespace

TEST_F(LookTest, TheFixedPaletteIsTheSameInEveryLook) {
  for (sLONG kind = 1; kind <= 7; ++kind) {
    VLookHandler* h = GetLookHandlerEntry(kind);
    ASSERT_NE(h, nullptr) << kind;
    EXPECT_EQ(h->GetColor(15), RGB(255, 15, 255)) << kind;
    EXPECT_EQ(h->GetColor(0), RGB(255, 255, 255)) << kind;
    EXPECT_EQ(h->GetColor(10), RGB(0, 0, 0)) << kind;
    EXPECT_EQ(h->GetColor(6), RGB(104, 104, 104)) << kind;
  }
  EXPECT_EQ(GetLookHandlerEntry(0), nullptr);
}

TEST_F(LookTest, UnlistedColoursGiveEachLooksFallback) {
  EXPECT_EQ(GetLookHandlerEntry(1)->GetColor(90), 0xFFFFFFFFu);  // Macintosh
  EXPECT_EQ(GetLookHandlerEntry(2)->GetColor(90), 0xFFFFFFFFu);  // classic Windows
  EXPECT_EQ(GetLookHandlerEntry(7)->GetColor(90), 0u);           // printing
  EXPECT_EQ(GetLookHandlerEntry(4)->GetColor(90), RGB(255, 15, 255));
  EXPECT_EQ(GetLookHandlerEntry(4)->GetColor(46), 0xFFFFFFFFu);
  EXPECT_EQ(GetLookHandlerEntry(4)->GetColor(54), RGB(0, 0, 136));
  EXPECT_EQ(GetLookHandlerEntry(1)->GetColor(30), RGB(153, 204, 255));
  EXPECT_EQ(GetLookHandlerEntry(7)->GetColor(30), RGB(170, 170, 170));
  EXPECT_EQ(GetLookHandlerEntry(1)->GetColor(25), 0u);
  // The Windows looks read the system's colours.
  const nexa::VColor face = nexa::XWinSystem::GetSysColor(nexa::COLOR_BTNFACE);
  EXPECT_EQ(GetLookHandlerEntry(6)->GetColor(17), RGB(face.GetRed(), face.GetGreen(), face.GetBlue()));
}

TEST_F(LookTest, FixedTableLooksGiveTheirFonts) {
  struct {
    uLONG kind;
    const char* name;
    sWORD size;
    uBYTE bold;
  } cases[] = {{0, "Arial", 10, 1}, {2, "Arial", 10, 1}, {1, "MS Sans Serif", 8, 0}, {5, "MS Sans Serif", 8, 0},
               {6, "Times New Roman", 10, 0}, {7, "Arial", 10, 0}};
  for (sLONG look : {1, 4, 7}) {
    for (auto k : cases) {
      VStr<80> name;
      sWORD size = 0;
      uBYTE bold = 9, italic = 9;
      ASSERT_TRUE(GetLookHandlerEntry(look)->GetSystemFont(nullptr, k.kind, name, size, bold, italic)) << k.kind;
      EXPECT_EQ(Text(name), k.name) << look << " " << k.kind;
      EXPECT_EQ(size, k.size);
      EXPECT_EQ(bold, k.bold);
      EXPECT_EQ(italic, 0);
    }
    VStr<80> name;
    sWORD size = 77;
    uBYTE bold = 0, italic = 0;
    EXPECT_FALSE(GetLookHandlerEntry(look)->GetSystemFont(nullptr, 3, name, size, bold, italic));
    EXPECT_EQ(size, 77);
  }
}

TEST_F(LookTest, WindowsLooksFontsFollowTheUsersLanguage) {
  // The three settings come back as they were, whatever the test finds.
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  } saved[] = {{"LC_ALL", false, ""}, {"LC_MESSAGES", false, ""}, {"LANG", false, ""}};
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s.had = true, s.value = v;
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  VLookHandler* win = GetLookHandlerEntry(2);
  VStr<80> name;
  sWORD size = 0;
  uBYTE bold = 0, italic = 0;
  setenv("LANG", "en_GB.UTF-8", 1);
  ASSERT_TRUE(win->GetSystemFont(nullptr, 6, name, size, bold, italic));
  EXPECT_EQ(Text(name), "Times New Roman");
  EXPECT_EQ(size, 10);
  setenv("LANG", "es_ES.UTF-8", 1);
  ASSERT_TRUE(win->GetSystemFont(nullptr, 6, name, size, bold, italic));
  EXPECT_EQ(Text(name), "Segoe UI");  // the message font
  EXPECT_EQ(size, 9);
  // Kind 3 is the menu font in the Windows looks.
  EXPECT_TRUE(win->GetSystemFont(nullptr, 3, name, size, bold, italic));
  EXPECT_FALSE(win->GetSystemFont(nullptr, 8, name, size, bold, italic));
  for (const Saved& s : saved) {
    if (s.had) setenv(s.name, s.value.c_str(), 1);
    else unsetenv(s.name);
  }
}

TEST_F(LookTest, MetricsAndTheThemedHandler) {
  EXPECT_EQ(GetLookHandlerEntry(1)->GetMetric(2), 16);
  EXPECT_EQ(GetLookHandlerEntry(4)->GetMetric(7), 24);
  EXPECT_EQ(GetLookHandlerEntry(4)->GetMetric(8), 22);
  EXPECT_EQ(GetLookHandlerEntry(2)->GetMetric(0), 1);
  EXPECT_EQ(GetLookHandlerEntry(2)->GetMetric(8), GetLookHandlerEntry(2)->GetMetric(2));
  EXPECT_EQ(GetLookHandlerEntry(2)->GetMetric(12), 17);
  {
    nexa::StWinLookProfile themed(true, nexa::kWindows8);
    InitGraphics();
    ASSERT_NE(dynamic_cast<VXPLookHandler*>(GetLookHandlerEntry(6)), nullptr);
    EXPECT_EQ(GetLookHandlerEntry(6)->GetMetric(6), 1);
    EXPECT_EQ(GetLookHandlerEntry(6)->GetMetric(12), 20);
    nexa::XWinSystem::SetAppThemed(false);
    EXPECT_EQ(GetLookHandlerEntry(6)->GetMetric(12), 17);
  }
  // Views ask by kind: 1 to 7 their own entry, any other kind the current Windows look.
  EXPECT_EQ(GetLookHandlerForKind(1), GetLookHandlerEntry(1));
  EXPECT_EQ(GetLookHandlerForKind(-5), GetLookHandlerEntry(6));
  EXPECT_EQ(GetLookHandlerForKind(9), GetLookHandlerEntry(6));
  ShutdownGraphics();
  EXPECT_EQ(GetLookHandlerEntry(6), nullptr);
}

TEST_F(LookTest, TheThemedGlyphIsMeasuredOnceThroughTheTheme) {
  nexa::StWinLookProfile themed(true, nexa::kWindows8);
  InitGraphics();
  VLookHandler* xp = GetLookHandlerEntry(6);
  ASSERT_NE(dynamic_cast<VXPLookHandler*>(xp), nullptr);
  EXPECT_EQ(xp->GetMetric(14), 9);
  EXPECT_EQ(xp->GetMetric(13), 9);
  // A theme change closes the handles; the size stays measured.
  CXPTheme::CloseAllThemes();
  EXPECT_EQ(xp->GetMetric(14), 9);
  // Without the theme library nothing is measured: the glyph has no size.
  setenv("QZ_TEST_NO_UXTHEME", "1", 1);
  CXPTheme::UnloadThemeLibrary();
  InitGraphics();
  EXPECT_EQ(GetLookHandlerEntry(6)->GetMetric(14), 0);
  unsetenv("QZ_TEST_NO_UXTHEME");
  CXPTheme::UnloadThemeLibrary();
}

TEST_F(LookTest, OlderSystemsGetTheClassicLookAndCopHighlightTextFollowsItsRule) {
  VSystem::SetSystemVersionOverride(9);
  InitGraphics();
  EXPECT_EQ(dynamic_cast<VXPLookHandler*>(GetLookHandlerEntry(6)), nullptr);
  EXPECT_NE(dynamic_cast<VWinLookHandler*>(GetLookHandlerEntry(6)), nullptr);
  VSystem::SetSystemVersionOverride(10);
  InitGraphics();
  EXPECT_NE(dynamic_cast<VXPLookHandler*>(GetLookHandlerEntry(6)), nullptr);
  VSystem::SetSystemVersionOverride(0);
  // The system's highlight is neither black nor white: its text is black in the Cop look.
  EXPECT_EQ(GetLookHandlerEntry(4)->GetColor(28), 0u);
  EXPECT_EQ(GetLookHandlerEntry(4)->GetColor(61), 0u);
}
