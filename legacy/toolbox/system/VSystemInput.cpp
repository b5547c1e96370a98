// The display as legacy code asks about it: the screens, the input devices held now, the
// windows, and the compatibility layer's font numbers.
#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

#include "legacy/toolbox/system/VSystem.h"
#include "platform/pictor/VRect.h"
#include "platform/vuzorere/quickdraw/QuickDraw.h"
#include "platform/winsys/WindowServer.h"

namespace oldbox {

namespace {

std::vector<nexa::VRect> Screens() {
  std::vector<nexa::VRect> screens;
  if (nexa::IWindowServer* server = nexa::GetWindowServer()) server->GetScreenBounds(screens);
  return screens;
}

nexa::WSInputState InputState() {
  nexa::WSInputState state;
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server || !server->GetInputState(state)) state = nexa::WSInputState();
  return state;
}

// Down now, or pressed since these buttons were last asked about: a click between two polls
// counts once.
bool ButtonsDownOrPressed(uLONG buttons) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  const uLONG pressed = server ? server->TakeButtonsPressed(buttons) : 0;
  return ((InputState().buttons | pressed) & buttons) != 0;
}

constexpr uLONG kLeftBit = 1u << nexa::kWSButtonLeft, kRightBit = 1u << nexa::kWSButtonRight;

sWORD KeyWord(bool down) { return down ? sWORD(0x8001) : sWORD(0); }

// The family fontconfig gives for the generic interface face.
std::string SystemInterfaceFamily() {
  std::string family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!pattern) return family;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      family = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

}  // namespace

bool VSystem::GetMainScreenRect(nexa::VRect& out) {
  // The main screen need not sit at (0, 0) on X: code centring on it keeps its origin.
  const std::vector<nexa::VRect> screens = Screens();
  const nexa::VRect main = screens.empty() ? nexa::VRect() : screens.front();
  out = nexa::VRect(main.GetX(), main.GetY(), GetScreenRight(), GetScreenBottom());
  return true;
}

sLONG VSystem::CountScreens() { return sLONG(Screens().size()); }

bool VSystem::GetScreenBoundsOf(sLONG screen, nexa::VRect& out) {
  const std::vector<nexa::VRect> screens = Screens();
  if (screen < 0 || size_t(screen) >= screens.size()) return false;
  out = screens[size_t(screen)];
  return true;
}

sLONG VSystem::FindLargestScreen(const nexa::VRect& rect) {
  const std::vector<nexa::VRect> screens = Screens();
  sLONG best = 0;
  double bestArea = 0;
  for (size_t i = 0; i < screens.size(); ++i) {
    nexa::VRect common = screens[i];
    if (!common.Intersect(rect)) continue;
    const double area = double(common.GetWidth()) * double(common.GetHeight());
    if (area > bestArea) {
      bestArea = area;
      best = sLONG(i);
    }
  }
  return best;
}

sLONG VSystem::FindScreenAt(sLONG x, sLONG y) {
  const std::vector<nexa::VRect> screens = Screens();
  for (size_t i = 0; i < screens.size(); ++i)
    if (screens[i].HitTest(nexa::VPoint(x, y))) return sLONG(i);
  return -1;
}

bool VSystem::IsMouseButtonDown() { return ButtonsDownOrPressed(kLeftBit | kRightBit); }
bool VSystem::IsLeftButtonDown() { return ButtonsDownOrPressed(kLeftBit); }
bool VSystem::IsRightButtonDown() { return ButtonsDownOrPressed(kRightBit); }
bool VSystem::IsNumLockOn() { return InputState().numLock; }
bool VSystem::IsCapsLockOn() { return (InputState().modifiers & nexa::kWSModCapsLock) != 0; }
sWORD VSystem::IsShiftDown() { return KeyWord(InputState().modifiers & nexa::kWSModShift); }
sWORD VSystem::IsControlDown() { return KeyWord(InputState().modifiers & nexa::kWSModControl); }
sWORD VSystem::IsAltDown() { return KeyWord(InputState().modifiers & nexa::kWSModAlt); }

bool VSystem::IsAnyOfKeysCounted(const std::vector<uLONG>& keys, bool ignoreModifiers) {
  struct Range {
    uLONG first, last;
  };
  static constexpr Range kAll[] = {{3, 3},   {8, 9},    {12, 13},   {16, 20},   {27, 27},   {32, 57},
                                   {65, 93}, {96, 135}, {144, 145}, {160, 165}};
  static constexpr Range kWithoutModifiers[] = {{3, 3},   {8, 9},   {12, 13},  {19, 19},  {27, 27},
                                                {32, 57}, {65, 90}, {96, 135}, {145, 145}};
  for (uLONG key : keys) {
    if (ignoreModifiers) {
      for (const Range& range : kWithoutModifiers)
        if (key >= range.first && key <= range.last) return true;
    } else {
      for (const Range& range : kAll)
        if (key >= range.first && key <= range.last) return true;
    }
  }
  return false;
}

bool VSystem::IsAnyKeyDown(bool ignoreModifiers) { return IsAnyOfKeysCounted(InputState().keys, ignoreModifiers); }

// The front window's top-most parent. The program's main window, which should answer first
// while it is shown, comes with the start step that makes it; until then the window server's
// order is all there is.
uLONG VSystem::GetFrontWindowHandle() {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server) return 0;
  std::vector<nexa::WindowID> windows;
  server->GetWindowsFrontToBack(windows);
  if (windows.empty()) return 0;
  nexa::WindowID window = windows.front();
  for (nexa::WindowID parent = server->GetParentWindow(window); parent; parent = server->GetParentWindow(window))
    window = parent;
  return window;
}

bool VSystem::IsWindowOrAncestorMinimised(uLONG window) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  for (nexa::WindowID at = window; server && at; at = server->GetParentWindow(at))
    if (server->IsWindowMinimised(at)) return true;
  return false;
}

sWORD VSystem::GetLegacyFontNumber(const VString& name) {
  char text[256];
  name.ToCString(text, sizeof text, kCharSetMac);
  const int16_t number = vuzorere::QDFontNumberOfName(text);
  return number < 0 ? sWORD(0) : sWORD(number);
}

void VSystem::GetLegacyFontName(sWORD number, VString& out, bool systemFont) {
  std::string name;
  if (systemFont && (number == 0 || number == 1)) name = SystemInterfaceFamily();
  if (name.empty()) name = vuzorere::QDFontName(number);
  out.FromBlockInCharSet(name.data(), 0, sLONG(name.size()), kCharSetUTF8, nullptr);
}

}  // namespace oldbox
