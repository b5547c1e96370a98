// The system services the legacy toolbox asks: clicks in series, character classes, file name
// extensions, the Windows version of the looks, the local clock, the font registry, and the
// standard colours and looks.
#include <ctime>
#include <string>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/engine/VLooks.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VFontRegistry.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/winlook/XWinSystem.h"

using namespace oldbox;

namespace {

class SystemServicesTest : public ToolboxTest {};

uLONG ExtensionOf(const char* name) {
  VStr<255> text;
  text.SetAnsiCString(name);
  return VSystem::ExtensionOfName(text);
}

TEST_F(SystemServicesTest, ClicksCloseInPlaceAndTimeMakeASeries) {
  VSystem& system = VSystem::Get();
  const uLONG t = 100000;
  EXPECT_EQ(system.CountClicks({500, 500, t, true}), 1);
  EXPECT_EQ(system.CountClicks({502, 500, t + 10, true}), 2);
  EXPECT_EQ(system.CountClicks({502, 500, t + 10, true}), 2) << "the same click asked again: the same count";
  EXPECT_EQ(system.CountClicks({502, 500, t + 10, false}), 0) << "a mouse up";
  EXPECT_EQ(system.CountClicks({502 + VSystem::kDoubleClickWidth, 500, t + 12, true}), 1) << "too far";
  EXPECT_EQ(system.CountClicks({506, 500, t + 12 + VSystem::kDoubleClickTicks, true}), 1) << "too late";
  sLONG x = 0, y = 0;
  system.GetLastClickPoint(&x, &y);
  EXPECT_EQ(x, 506);
  EXPECT_EQ(y, 500);
}

TEST_F(SystemServicesTest, CharacterClasses) {
  EXPECT_TRUE(VSystem::IsCharOfClass(128, 1));
  EXPECT_FALSE(VSystem::IsCharOfClass(128, 3));
  for (sLONG c = 1; c <= 4; ++c) EXPECT_TRUE(VSystem::IsCharOfClass('_', c)) << c;
  for (sLONG c = 0; c <= 6; ++c) EXPECT_FALSE(VSystem::IsCharOfClass(127, c)) << c;
  EXPECT_TRUE(VSystem::IsCharOfClass(9, 0));
  EXPECT_FALSE(VSystem::IsCharOfClass(10, 0));
  EXPECT_TRUE(VSystem::IsCharOfClass('7', 5));
  EXPECT_FALSE(VSystem::IsCharOfClass('a', 5));
  EXPECT_FALSE(VSystem::IsCharOfClass('7', 2));
}

TEST_F(SystemServicesTest, ExtensionsOfFileNames) {
  EXPECT_EQ(ExtensionOf("report.final.html"), MakeFourCharCode('H', 'T', 'M', 'L'));
  EXPECT_EQ(ExtensionOf("archive.tar"), MakeFourCharCode('T', 'A', 'R', 0));
  EXPECT_EQ(ExtensionOf("README"), 0u);
  EXPECT_EQ(ExtensionOf("photo.Jpg"), MakeFourCharCode('J', 'P', 'G', 0));
  uLONG code = MakeFourCharCode('.', 'j', 'p', ' ');
  VSystem::NormalizeExtension(&code);
  EXPECT_EQ(code, MakeFourCharCode('J', 'P', 0, 0));
  code = MakeFourCharCode('h', 't', 'm', ' ');
  VSystem::NormalizeExtension(&code);
  EXPECT_EQ(code, MakeFourCharCode('H', 'T', 'M', 0));
}

TEST_F(SystemServicesTest, TheVersionCodeFollowsTheLooksProfile) {
  const nexa::sLONG before = nexa::XWinSystem::GetVersion();
  const std::pair<nexa::sLONG, sLONG> cases[] = {
      {nexa::kWindowsXP, 7}, {nexa::kWindowsVista, 8}, {nexa::kWindows7, 10}, {nexa::kWindows8, 11}};
  for (auto [version, code] : cases) {
    nexa::XWinSystem::SetVersion(version);
    EXPECT_EQ(VSystem::GetSystemVersion(), code) << version;
  }
  nexa::XWinSystem::SetVersion(before);
}

TEST_F(SystemServicesTest, LocalSecondsAndTicks) {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  const long expected = long(timegm(&local));
  const long got = VSystem::GetLocalSeconds();
  EXPECT_LE(got - expected, 2);
  EXPECT_GE(got - expected, -2);
  const uLONG first = VSystem::GetTicks();
  EXPECT_LE(VSystem::GetTicks() - first, 60u);
  EXPECT_EQ(VSystem::GetTipDelay(), 30);
}

TEST_F(SystemServicesTest, TheFontRegistryIgnoresCaseAndCutsLongNames) {
  const sLONG before = CountRegisteredFonts();
  VStr<255> name;
  name.SetAnsiCString("Qz Test Face");
  VFontRecord* made = RegisterFont(name, 3);
  ASSERT_NE(made, nullptr);
  name.SetAnsiCString("qz TEST face");
  EXPECT_EQ(FindFont(name, false), made);
  name.SetAnsiCString("Qz Unknown Face");
  EXPECT_EQ(FindFont(name, false), nullptr);
  VFontRecord* created = FindFont(name, true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->outPrecision, 0);
  EXPECT_EQ(FindFont(name, false), created);
  std::string longName(62, 'x');
  name.SetAnsiCString(longName.c_str());
  VFontRecord* cut = FindFont(name, true);
  sLONG length = 0;
  while (cut->faceName[length]) ++length;
  EXPECT_EQ(length, 31);
  EXPECT_EQ(CountRegisteredFonts(), before + 3);
}

class FixedLook : public VLook {
 public:
  sLONG GetStandardColor(sLONG index) override { return index * 2; }
  bool GetFont(void*, sLONG kind, VString& outName, sLONG* outPoints, bool*, bool*) override {
    outName.SetAnsiCString("Segoe UI");
    *outPoints = kind + 4;
    return true;
  }
};

TEST_F(SystemServicesTest, StandardColoursAndTheCurrentLook) {
  EXPECT_EQ(GetStandardColor(15), 255 | 15 << 8 | 255 << 16);
  EXPECT_EQ(GetStandardColor(17), -1);
  EXPECT_EQ(GetStandardColor(-1), -1);
  uBYTE r = 0, g = 0, b = 0;
  GetStandardColorRGB(11, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  ColorRefToRGB(0x302010, &r, &g, &b);
  EXPECT_EQ(r, 0x10);
  EXPECT_EQ(g, 0x20);
  EXPECT_EQ(b, 0x30);
  VStr<63> font;
  sLONG points = 0;
  EXPECT_FALSE(GetLookFont(nullptr, 5, font, &points, nullptr, nullptr));
  FixedLook look;
  RegisterLook(6, &look);
  EXPECT_EQ(GetLook(0), &look);
  EXPECT_EQ(GetLook(8), &look);
  EXPECT_EQ(GetCurrentLook(), &look);
  EXPECT_EQ(GetStandardColor(15), 30) << "the look's colour";
  EXPECT_TRUE(GetLookFont(nullptr, 5, font, &points, nullptr, nullptr));
  EXPECT_EQ(points, 9);
  RegisterLook(6, nullptr);
  EXPECT_EQ(GetCurrentLook(), nullptr);
}

}  // namespace
