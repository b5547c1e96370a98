// The system services the legacy toolbox asks: clicks in series, character classes, file name
// extensions, the Windows version of the looks, the local clock, the font registry, and the
// standard colours and looks.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <stdlib.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/engine/VLooks.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VFontRegistry.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "platform/fenestra/VApplication.h"
#include "platform/winlook/XWinSystem.h"
#include "platform/winsys/VHeadlessWindowServer.h"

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

std::string TextOf(const VString& text) {
  char buffer[300];
  text.ToCString(buffer, sizeof buffer, kCharSetAnsi);
  return buffer;
}

TEST_F(SystemServicesTest, TheProgramsOwnFile) {
  std::unique_ptr<VFile> file(VSystem::GetApplicationFile());
  ASSERT_NE(file, nullptr);
  VText path;
  file->GetPathWithExtension(path);
  EXPECT_EQ(PathTextToUtf8(path), std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST_F(SystemServicesTest, DayAndMonthNamesOfTheUsersLocale) {
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("fr_FR"), status);
  VStr<255> name;
  const struct {
    bool day;
    sLONG number;
    bool abbreviated;
    const char* expected;
  } cases[] = {
      {true, 0, false, "dimanche"}, {true, 1, false, "lundi"},     {true, 6, true, "sam."}, {true, 7, false, ""},
      {true, -1, false, ""},        {false, 1, false, "janvier"}, {false, 12, true, "d\xe9" "c."},
      {false, 0, false, ""},        {false, 13, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.day ? "day " : "month ") + std::to_string(c.number));
    name.SetAnsiCString("old");
    if (c.day)
      VSystem::GetDayName(c.number, c.abbreviated, name);
    else
      VSystem::GetMonthName(c.number, c.abbreviated, name);
    EXPECT_EQ(TextOf(name), c.expected);
  }
  status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  VSystem::GetDayName(0, false, name);
  EXPECT_EQ(TextOf(name), "Sunday");
  VSystem::GetMonthName(2, true, name);
  EXPECT_EQ(TextOf(name), "Feb");
  status = U_ZERO_ERROR;
  icu::Locale::setDefault(before, status);
}

TEST_F(SystemServicesTest, TheScreenAndThePointerComeFromTheWindowServer) {
  StWindowServer none(nullptr);
  EXPECT_EQ(VSystem::GetScreenRight(), 0);
  EXPECT_EQ(VSystem::GetScreenBottom(), 0);
  sLONG x = -1, y = -1;
  VSystem::GetMousePosition(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  {
    nexa::VHeadlessWindowServer server(800, 600);
    StWindowServer installed(&server);
    EXPECT_EQ(VSystem::GetScreenRight(), 799);
    EXPECT_EQ(VSystem::GetScreenBottom(), 599);
    VSystem::GetMousePosition(&x, &y);
    EXPECT_EQ(x, sLONG(server.GetPointerPosition().GetX()));
    EXPECT_EQ(y, sLONG(server.GetPointerPosition().GetY()));
  }
}

// Without a window server, a host showing the toolbox's windows in a place of its own gives the
// screen its size; a window server's screens still come first.
TEST_F(SystemServicesTest, AScreenSetWithoutAServerIsTheToolboxsUntilAServerIsThere) {
  StWindowServer none(nullptr);
  VSystem::SetScreenWithoutServer(400, 260);
  EXPECT_EQ(VSystem::GetScreenRight(), 399);
  EXPECT_EQ(VSystem::GetScreenBottom(), 259);
  {
    nexa::VHeadlessWindowServer server(800, 600);
    StWindowServer installed(&server);
    EXPECT_EQ(VSystem::GetScreenRight(), 799);
  }
  VSystem::SetScreenWithoutServer(-5, 0);
  EXPECT_EQ(VSystem::GetScreenRight(), 0);
  EXPECT_EQ(VSystem::GetScreenBottom(), 0);
}

// A display of two screens side by side, with input held and a minimised window, as a window
// server reports them.
class TwoScreenServer : public nexa::VHeadlessWindowServer {
 public:
  TwoScreenServer() : VHeadlessWindowServer(1280, 1024) {}
  void GetScreenBounds(std::vector<nexa::VRect>& out) const override { out = fScreens; }
  bool GetInputState(nexa::WSInputState& out) const override {
    out = fInput;
    return true;
  }
  bool IsWindowMinimised(nexa::WindowID window) const override { return window == fMinimised; }
  // The main screen first, as the server orders them.
  std::vector<nexa::VRect> fScreens = {nexa::VRect(0, 0, 1280, 1024), nexa::VRect(1280, 0, 800, 600)};
  nexa::WSInputState fInput;
  nexa::WindowID fMinimised = 0;
};

TEST_F(SystemServicesTest, ScreensOfADisplayOfTwo) {
  TwoScreenServer server;
  StWindowServer installed(&server);
  EXPECT_EQ(VSystem::CountScreens(), 2);
  struct Case {
    nexa::VRect rect;
    sLONG screen;
  };
  for (const Case& c : {Case{nexa::VRect(100, 100, 50, 50), 0}, Case{nexa::VRect(1300, 10, 50, 50), 1},
                        Case{nexa::VRect(1200, 0, 200, 10), 1}, Case{nexa::VRect(1200, 0, 100, 10), 0},
                        Case{nexa::VRect(5000, 5000, 10, 10), 0}}) {
    EXPECT_EQ(VSystem::FindLargestScreen(c.rect), c.screen) << c.rect.GetX() << "," << c.rect.GetWidth();
  }
  EXPECT_EQ(VSystem::FindScreenAt(1279, 1023), 0);
  EXPECT_EQ(VSystem::FindScreenAt(1280, 599), 1);
  EXPECT_EQ(VSystem::FindScreenAt(1280, 600), -1) << "below the second screen";
  nexa::VRect bounds;
  ASSERT_TRUE(VSystem::GetScreenBoundsOf(1, bounds));
  EXPECT_EQ(bounds, nexa::VRect(1280, 0, 800, 600));
  EXPECT_FALSE(VSystem::GetScreenBoundsOf(2, bounds));
  ASSERT_TRUE(VSystem::GetMainScreenRect(bounds));
  EXPECT_EQ(bounds, nexa::VRect(0, 0, 1279, 1023)) << "one pixel less each way";
}

TEST_F(SystemServicesTest, AMainScreenAwayFromTheOriginKeepsItsOrigin) {
  // The primary monitor on the right of one that holds (0, 0), and one below the origin.
  TwoScreenServer server;
  StWindowServer installed(&server);
  server.fScreens = {nexa::VRect(1280, 0, 800, 600), nexa::VRect(0, 0, 1280, 1024)};
  nexa::VRect bounds;
  ASSERT_TRUE(VSystem::GetMainScreenRect(bounds));
  EXPECT_EQ(bounds, nexa::VRect(1280, 0, 799, 599));
  EXPECT_EQ(VSystem::GetScreenRight(), 799);
  EXPECT_EQ(VSystem::GetScreenBottom(), 599);
  server.fScreens = {nexa::VRect(-200, 1024, 640, 480), nexa::VRect(0, 0, 1280, 1024)};
  ASSERT_TRUE(VSystem::GetMainScreenRect(bounds));
  EXPECT_EQ(bounds, nexa::VRect(-200, 1024, 639, 479));
  server.fScreens.clear();
  ASSERT_TRUE(VSystem::GetMainScreenRect(bounds));
  EXPECT_EQ(bounds, nexa::VRect(0, 0, 0, 0)) << "no screen";
}

TEST_F(SystemServicesTest, TheInputDevicesAsTheDisplayHoldsThem) {
  {
    nexa::VHeadlessWindowServer headless(800, 600);
    StWindowServer installed(&headless);
    EXPECT_FALSE(VSystem::IsMouseButtonDown());
    EXPECT_FALSE(VSystem::IsAnyKeyDown(false));
    EXPECT_EQ(VSystem::IsShiftDown(), 0);
  }
  TwoScreenServer server;
  StWindowServer installed(&server);
  server.fInput.buttons = 1u << nexa::kWSButtonRight;
  server.fInput.modifiers = nexa::kWSModShift | nexa::kWSModCapsLock;
  server.fInput.numLock = true;
  server.fInput.keys = {16, 160};
  EXPECT_TRUE(VSystem::IsMouseButtonDown());
  EXPECT_TRUE(VSystem::IsRightButtonDown());
  EXPECT_FALSE(VSystem::IsLeftButtonDown());
  EXPECT_EQ(VSystem::IsShiftDown(), sWORD(0x8001));
  EXPECT_EQ(VSystem::IsControlDown(), 0);
  EXPECT_TRUE(VSystem::IsCapsLockOn());
  EXPECT_TRUE(VSystem::IsNumLockOn());
  EXPECT_TRUE(VSystem::IsAnyKeyDown(false));
  EXPECT_FALSE(VSystem::IsAnyKeyDown(true)) << "a shift key alone";
  server.fInput.buttons = 1u << nexa::kWSButtonMiddle;
  EXPECT_FALSE(VSystem::IsMouseButtonDown()) << "the middle button does not count";
}

TEST_F(SystemServicesTest, AClickBetweenTwoPollsCountsOnce) {
  nexa::VHeadlessWindowServer server(800, 600);
  StWindowServer installed(&server);
  const nexa::WindowID window = server.CreateWindow(nexa::EWindowKind::Document, nexa::VRect(0, 0, 200, 100), nexa::VString("w"), 0);
  server.ShowWindow(window, true);
  EXPECT_FALSE(VSystem::IsLeftButtonDown());
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonLeft, true, 0));
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonLeft, false, 0));
  EXPECT_FALSE(VSystem::IsRightButtonDown()) << "asking about the right button leaves the left one's press";
  EXPECT_TRUE(VSystem::IsLeftButtonDown()) << "released before the poll, pressed since the last";
  EXPECT_FALSE(VSystem::IsLeftButtonDown()) << "the press counted once";
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonRight, true, 0));
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonRight, false, 0));
  EXPECT_TRUE(VSystem::IsMouseButtonDown());
  EXPECT_FALSE(VSystem::IsRightButtonDown()) << "taken by the question about either button";
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonMiddle, true, 0));
  EXPECT_FALSE(VSystem::IsMouseButtonDown()) << "the middle button does not count";
}

// The tracking loops' "still down": a press handled while its release waits in the queue is a
// click at once, though the display's own state (a press since last asked) says down; a press
// alone stays down the time asked, however long a release takes once it was handled.
TEST_F(SystemServicesTest, APressStaysDownOnlyWhileNoReleaseOfItIsQueued) {
  nexa::VHeadlessWindowServer server(800, 600);
  StWindowServer installed(&server);
  const nexa::WindowID window = server.CreateWindow(nexa::EWindowKind::Document, nexa::VRect(0, 0, 200, 100), nexa::VString("w"), 0);
  server.ShowWindow(window, true);
  VMouseTracker& tracker = VMouseTracker::Get();
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonLeft, true, 0));
  nexa::VApplication::ProcessWindowEvents(0);
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonLeft, false, 0));
  const uLONG before = tracker.GetTicks();
  EXPECT_TRUE(VSystem::IsLeftButtonDown()) << "pressed since last asked";
  EXPECT_FALSE(tracker.StillDown());
  EXPECT_FALSE(tracker.StaysDownFor(20));
  EXPECT_LT(tracker.GetTicks() - before, 20u) << "a click does not wait";
  while (nexa::VApplication::ProcessWindowEvents(0)) {
  }
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonLeft, true, 0));
  nexa::VApplication::ProcessWindowEvents(0);
  EXPECT_TRUE(tracker.StillDown());
  const uLONG start = tracker.GetTicks();
  EXPECT_TRUE(tracker.StaysDownFor(6));
  EXPECT_GE(tracker.GetTicks() - start, 6u);
  ASSERT_TRUE(server.InjectMouseButton(window, 10, 10, nexa::kWSButtonLeft, false, 0));
  EXPECT_FALSE(tracker.StaysDownFor(6));
  EXPECT_FALSE(tracker.StillDown()) << "the release handled by the wait";
  server.DestroyWindow(window);
}

TEST_F(SystemServicesTest, KeysCountedWithAndWithoutModifiers) {
  struct Case {
    uLONG key;
    bool counted, withoutModifiers;
  };
  for (const Case& c : {Case{3, true, true}, Case{16, true, false}, Case{19, true, true}, Case{20, true, false},
                        Case{65, true, true}, Case{91, true, false}, Case{93, true, false}, Case{94, false, false},
                        Case{112, true, true}, Case{135, true, true}, Case{136, false, false},
                        Case{144, true, false}, Case{145, true, true}, Case{162, true, false}, Case{166, false, false},
                        Case{186, false, false}, Case{0, false, false}}) {
    EXPECT_EQ(VSystem::IsAnyOfKeysCounted({c.key}, false), c.counted) << c.key;
    EXPECT_EQ(VSystem::IsAnyOfKeysCounted({c.key}, true), c.withoutModifiers) << c.key;
  }
  EXPECT_FALSE(VSystem::IsAnyOfKeysCounted({}, false));
}

TEST_F(SystemServicesTest, TheFrontWindowAndMinimisedAncestors) {
  TwoScreenServer server;
  StWindowServer installed(&server);
  EXPECT_EQ(VSystem::GetFrontWindowHandle(), 0u);
  const nexa::WindowID main = server.CreateWindow(nexa::EWindowKind::Document, nexa::VRect(0, 0, 200, 100), nexa::VString("main"), 0);
  const nexa::WindowID child = server.CreateWindow(nexa::EWindowKind::Dialog, nexa::VRect(0, 0, 50, 50), nexa::VString("child"), main);
  server.ShowWindow(main, true);
  server.ShowWindow(child, true);
  EXPECT_EQ(VSystem::GetFrontWindowHandle(), main) << "the front window's top-most parent";
  EXPECT_FALSE(VSystem::IsWindowOrAncestorMinimised(child));
  server.fMinimised = main;
  EXPECT_TRUE(VSystem::IsWindowOrAncestorMinimised(child));
  EXPECT_TRUE(VSystem::IsWindowOrAncestorMinimised(main));
  server.fMinimised = child;
  EXPECT_FALSE(VSystem::IsWindowOrAncestorMinimised(main));
  nexa::VHeadlessWindowServer headless(800, 600);
  StWindowServer headlessInstalled(&headless);
  EXPECT_FALSE(VSystem::IsWindowOrAncestorMinimised(1)) << "headless: never";
}

TEST_F(SystemServicesTest, LegacyFontNumbersAndNames) {
  VStr<255> name;
  name.SetAnsiCString("times");
  EXPECT_EQ(VSystem::GetLegacyFontNumber(name), 20);
  name.SetAnsiCString("No Such Face");
  EXPECT_EQ(VSystem::GetLegacyFontNumber(name), 0);
  VSystem::GetLegacyFontName(22, name, true);
  char text[256];
  name.ToCString(text, sizeof text, kCharSetAnsi);
  EXPECT_STREQ(text, "Courier");
  // The system font is a family the system has (fontconfig lists fonts of exactly that
  // family), not the layer's own name of font 0.
  auto ToolboxUtf8 = [](const VString& text) {
    char buffer[1024];
    const sLONG length = text.ToBlock(buffer, 0, sizeof buffer, kCharSetUTF8);
    return std::string(buffer, size_t(length > 0 ? length : 0));
  };
  VSystem::GetLegacyFontName(0, name, true);
  const std::string family = ToolboxUtf8(name);
  ASSERT_FALSE(family.empty());
  int fonts = 0;
  if (FcPattern* pattern = FcPatternCreate()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
      fonts = set->nfont;
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  EXPECT_GT(fonts, 0) << family << " is no family of the system";
  VStr<255> layers;
  VSystem::GetLegacyFontName(0, layers, false);
  char layerText[256];
  layers.ToCString(layerText, sizeof layerText, kCharSetAnsi);
  EXPECT_STRNE(layerText, "") << "the layer's own name of 0";
  EXPECT_NE(family, layerText) << "the system font is not the layer's name";
  VSystem::GetLegacyFontName(999, name, false);
  EXPECT_EQ(name.GetLength(), 0);
}

// The adapters' addresses as the system lists them, loopback left out.
std::set<std::string> AdapterAddressesOfTheSystem() {
  std::set<std::string> out;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error)) {
    std::string type, address;
    std::ifstream(entry.path() / "type") >> type;
    std::ifstream(entry.path() / "address") >> address;
    if (type == "772" || address.empty()) continue;  // the loopback
    for (char& c : address)
      if (c == ':') c = '-';
    out.insert(address);
  }
  return out;
}

TEST_F(SystemServicesTest, TheAdapterAddressIsReadOnceAndRecognised) {
  VSystem& system = VSystem::Get();
  const std::string address = TextOf(system.GetMACAddress());
  EXPECT_EQ(&system.GetMACAddress(), &system.GetMACAddress());
  const std::set<std::string> known = AdapterAddressesOfTheSystem();
  if (address.empty()) {
    EXPECT_TRUE(known.empty() || known == std::set<std::string>{"00-00-00-00-00-00"}) << *known.begin();
  } else {
    EXPECT_EQ(known.count(address), 1u) << address;
    EXPECT_EQ(address.size(), 17u);
    EXPECT_TRUE(VSystem::HasMACAddress(system.GetMACAddress()));
  }
  VStr<255> other;
  other.SetAnsiCString("zz-00-00-00-00-00");
  EXPECT_FALSE(VSystem::HasMACAddress(other));
}

TEST_F(SystemServicesTest, SerialPortsThatOpenAreListed) {
  // Every port number names a device file of the test's own: two terminals, the rest missing.
  int terminals[2];
  std::string names[2];
  for (int i = 0; i < 2; ++i) {
    terminals[i] = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminals[i], 0);
    ASSERT_EQ(grantpt(terminals[i]), 0);
    ASSERT_EQ(unlockpt(terminals[i]), 0);
    names[i] = ptsname(terminals[i]);
  }
  for (int n = 1; n <= 99; ++n) {
    const std::string variable = "QZ_COM" + std::to_string(n);
    const std::string device = n == 4 ? names[0] : n == 37 ? names[1] : "/nonexistent/tty" + std::to_string(n);
    setenv(variable.c_str(), device.c_str(), 1);
  }
  VArrayLong numbers(3);
  VArrayString portNames(2);
  EXPECT_TRUE(VSystem::ListSerialPorts(numbers, portNames));
  ASSERT_EQ(numbers.GetCount(), 2);
  EXPECT_EQ(numbers.ElementAt(1), 4);
  EXPECT_EQ(numbers.ElementAt(2), 37);
  ASSERT_EQ(portNames.GetCount(), 2);
  EXPECT_EQ(TextOf(*portNames.GetStringPtr(1)), "COM4");
  EXPECT_EQ(TextOf(*portNames.GetStringPtr(2)), "COM37");
  for (int n = 1; n <= 99; ++n) unsetenv(("QZ_COM" + std::to_string(n)).c_str());
  for (int terminal : terminals) close(terminal);
}

// An 'FMAP' list as the resource file hands it over: the count and codes in host order.
std::vector<uBYTE> FileTypeList(const std::vector<std::vector<uLONG>>& entries) {
  std::vector<uBYTE> out(2);
  const sWORD count = sWORD(entries.size());
  std::memcpy(out.data(), &count, 2);
  for (const auto& e : entries) {
    for (int i = 0; i < 3; ++i) {
      uBYTE bytes[4];
      std::memcpy(bytes, &e[size_t(i)], 4);
      out.insert(out.end(), bytes, bytes + 4);
    }
    out.push_back(e[3] ? 0x80 : 0);
    out.push_back(0);
  }
  return out;
}

constexpr uLONG kTEXT = MakeFourCharCode('T', 'E', 'X', 'T');
constexpr uLONG kHTML = MakeFourCharCode('H', 'T', 'M', 'L');
constexpr uLONG kUnknown = MakeFourCharCode('?', '?', '?', '?');

class FileTypeMapTest : public SystemServicesTest {
 protected:
  void SetUp() override {
    SystemServicesTest::SetUp();
    fFile = std::make_unique<FakeResourceFile>();
    fBefore = GetHostResourceFile();
    const uLONG htm = MakeFourCharCode('h', 't', 'm', ' ');
    fFile->Put(MakeFourCharCode('F', 'M', 'A', 'P'), 200,
              FileTypeList({{kHTML, kTEXT, MakeFourCharCode('X', 'H', 'T', 0), 1}}));
    fFile->Put(MakeFourCharCode('F', 'M', 'A', 'P'), 128,
              FileTypeList({{kTEXT, kTEXT, MakeFourCharCode('T', 'X', 'T', 0), 1},
                            {kHTML, kTEXT, htm, 1},
                            {MakeFourCharCode('P', 'D', 'F', ' '), MakeFourCharCode('P', 'D', 'F', ' '),
                             MakeFourCharCode('P', 'D', 'F', 0), 0},
                            {MakeFourCharCode('B', 'I', 'N', 'A'), kTEXT, MakeFourCharCode('D', 'A', 'T', 0), 0}}));
    SetHostResourceFile(fFile.get());
    VSystem::Get().ClearFileTypeMap();
    VSystem::Get().LoadFileTypeMap();
  }
  void TearDown() override {
    VSystem::Get().ClearFileTypeMap();
    SetHostResourceFile(fBefore);
    fFile.reset();  // its block goes before the check for blocks left alive
    SystemServicesTest::TearDown();
  }
  std::unique_ptr<FakeResourceFile> fFile;
  VResourceFile* fBefore = nullptr;
};

TEST_F(FileTypeMapTest, EntriesOfEveryListInIdOrderThenTheTerminator) {
  VSystem& system = VSystem::Get();
  EXPECT_EQ(system.CountFileTypes(), 6);
  EXPECT_EQ(system.TypeToExtension(kHTML), MakeFourCharCode('H', 'T', 'M', 0)) << "normalised, the first entry";
  EXPECT_EQ(system.ExtensionToType(MakeFourCharCode('X', 'H', 'T', 0)), kHTML);
  EXPECT_EQ(system.ExtensionToType(MakeFourCharCode('P', 'D', 'F', 0)), MakeFourCharCode('P', 'D', 'F', ' '));
  EXPECT_EQ(system.TypeToAlternateCode(MakeFourCharCode('P', 'D', 'F', ' ')), MakeFourCharCode('P', 'D', 'F', ' '));
  EXPECT_TRUE(system.GetTypeTextFlag(kTEXT));
  EXPECT_FALSE(system.GetTypeTextFlag(MakeFourCharCode('P', 'D', 'F', ' ')));
  for (uLONG absent : {MakeFourCharCode('Z', 'Z', 'Z', 'Z'), 0u}) {
    EXPECT_EQ(system.TypeToExtension(absent), 0u);
    EXPECT_EQ(system.ExtensionToType(absent), 0u);
    EXPECT_EQ(system.TypeToAlternateCode(absent), 0u);
    EXPECT_FALSE(system.IsKnownType(absent));
  }
  EXPECT_EQ(system.TypeToExtension(kUnknown), kUnknown);
  EXPECT_EQ(system.ExtensionToType(kUnknown), kUnknown);
  EXPECT_EQ(system.TypeToAlternateCode(kUnknown), kUnknown);
  EXPECT_FALSE(system.IsKnownType(kUnknown)) << "the terminator is no type";
  EXPECT_FALSE(system.GetTypeTextFlag(kUnknown));
}

TEST_F(FileTypeMapTest, AlternateCodesWithTheTextFlagAndTheFileName) {
  VSystem& system = VSystem::Get();
  VStr<255> name;
  EXPECT_EQ(system.TypeForAlternateCode(kUnknown, true, nullptr), kUnknown);
  EXPECT_EQ(system.TypeForAlternateCode(kTEXT, true, nullptr), kTEXT);
  EXPECT_EQ(system.TypeForAlternateCode(kTEXT, false, nullptr), kHTML) << "the next entry of that code";
  EXPECT_EQ(system.TypeForAlternateCode(MakeFourCharCode('P', 'D', 'F', ' '), true, nullptr), 0u);
  EXPECT_EQ(system.TypeForAlternateCode(MakeFourCharCode('N', 'O', 'N', 'E'), true, nullptr), 0u);
  name.SetAnsiCString("page.htm");
  EXPECT_EQ(system.TypeForAlternateCode(kTEXT, true, &name), kHTML);
  EXPECT_EQ(system.TypeForAlternateCode(kTEXT, false, &name), kTEXT) << "the flag differs";
  name.SetAnsiCString("notes");
  EXPECT_EQ(system.TypeForAlternateCode(kTEXT, true, &name), kTEXT);
}

TEST_F(FileTypeMapTest, AddedInventedAndRemovedTypes) {
  VSystem& system = VSystem::Get();
  system.AddFileTypeMapping(kTEXT, MakeFourCharCode('N', 'E', 'W', 0), 0);
  EXPECT_EQ(system.TypeToExtension(kTEXT), MakeFourCharCode('T', 'X', 'T', 0)) << "a known type stays";
  EXPECT_EQ(system.CountFileTypes(), 6);
  const uLONG mine = MakeFourCharCode('M', 'I', 'N', 'E');
  system.AddFileTypeMapping(mine, MakeFourCharCode('.', 'm', 'n', ' '), mine);
  EXPECT_EQ(system.TypeToExtension(mine), MakeFourCharCode('M', 'N', 0, 0));
  const uLONG invented = system.AddTypeForExtension(MakeFourCharCode('x', 'y', 'z', ' '));
  EXPECT_EQ(invented, MakeFourCharCode(8, '7', ' ', ' ')) << "8 then the number of entries and one";
  EXPECT_EQ(system.ExtensionToType(MakeFourCharCode('X', 'Y', 'Z', 0)), invented);
  EXPECT_EQ(system.TypeToAlternateCode(invented), invented);
  const uLONG forCode = system.AddTypeForAlternateCode(MakeFourCharCode('A', 'L', 'T', '1'));
  EXPECT_EQ(forCode, MakeFourCharCode(8, '8', ' ', ' '));
  EXPECT_EQ(system.TypeForAlternateCode(MakeFourCharCode('A', 'L', 'T', '1'), false, nullptr), forCode);
  system.RemoveFileTypeMapping(mine);
  EXPECT_FALSE(system.IsKnownType(mine));
  // With one entry fewer the next number is taken already: the one after it is used.
  const uLONG next = system.AddTypeForExtension(MakeFourCharCode('A', 'B', 'C', 0));
  EXPECT_EQ(next, MakeFourCharCode(8, '9', ' ', ' '));
  EXPECT_EQ(system.ExtensionToType(MakeFourCharCode('A', 'B', 'C', 0)), next);
  EXPECT_EQ(system.TypeForAlternateCode(MakeFourCharCode('A', 'L', 'T', '1'), false, nullptr), forCode);
  system.RemoveFileTypeMapping(kUnknown);
  EXPECT_EQ(system.TypeToExtension(kUnknown), kUnknown);
  EXPECT_EQ(system.CountFileTypes(), 9);
}

}  // namespace
