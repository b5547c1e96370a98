#include "platform/winlook/XWinSystem.h"

#include <cstdlib>
#include <cstring>

namespace nexa {

namespace {

struct Profile {
  bool read = false;
  bool themed = true;
  sLONG version = kWindows8;
};

Profile& GetProfile() {
  static Profile profile;
  if (!profile.read) {
    profile.read = true;
    if (const char* themed = std::getenv("QZ_WINDOWS_THEMED")) profile.themed = std::strcmp(themed, "0") != 0;
    if (const char* version = std::getenv("QZ_WINDOWS_VERSION"))
      if (sLONG v = XWinSystem::ParseVersion(version)) profile.version = v;
  }
  return profile;
}

}  // namespace

VColor XWinSystem::GetSysColor(sLONG index) {
  // The default colours of a Windows desktop without a custom scheme.
  switch (index) {
    case COLOR_SCROLLBAR: return VColor(200, 200, 200);
    case COLOR_ACTIVECAPTION: return VColor(153, 180, 209);
    case COLOR_WINDOW: return VColor(255, 255, 255);
    case COLOR_WINDOWFRAME: return VColor(100, 100, 100);
    case COLOR_WINDOWTEXT: return VColor(0, 0, 0);
    case COLOR_CAPTIONTEXT: return VColor(0, 0, 0);
    case COLOR_HIGHLIGHT: return VColor(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return VColor(255, 255, 255);
    case COLOR_BTNFACE: return VColor(240, 240, 240);
    case COLOR_BTNSHADOW: return VColor(160, 160, 160);
    case COLOR_GRAYTEXT: return VColor(109, 109, 109);
    case COLOR_BTNTEXT: return VColor(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return VColor(255, 255, 255);
    case COLOR_3DDKSHADOW: return VColor(105, 105, 105);
    case COLOR_3DLIGHT: return VColor(227, 227, 227);
    case COLOR_MENU: return VColor(240, 240, 240);
    case COLOR_MENUTEXT: return VColor(0, 0, 0);
    case COLOR_INFOTEXT: return VColor(0, 0, 0);
    case COLOR_INFOBK: return VColor(255, 255, 225);
    case COLOR_GRADIENTACTIVECAPTION: return VColor(185, 209, 234);
    default: return VColor(0, 0, 0);
  }
}

sLONG XWinSystem::GetSystemMetrics(sLONG index) {
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CXHSCROLL: return 17;
    default: return 0;
  }
}

bool XWinSystem::IsAppThemed() { return GetProfile().themed; }

void XWinSystem::SetAppThemed(bool themed) { GetProfile().themed = themed; }

sLONG XWinSystem::GetVersion() { return GetProfile().version; }

void XWinSystem::SetVersion(sLONG version) { GetProfile().version = version; }

sLONG XWinSystem::ParseVersion(const char* text) {
  if (!text) return 0;
  if (std::strcmp(text, "xp") == 0) return kWindowsXP;
  if (std::strcmp(text, "vista") == 0) return kWindowsVista;
  if (std::strcmp(text, "7") == 0) return kWindows7;
  if (std::strcmp(text, "8") == 0) return kWindows8;
  return 0;
}

StWinLookProfile::StWinLookProfile(bool themed, sLONG version)
    : fThemed(XWinSystem::IsAppThemed()), fVersion(XWinSystem::GetVersion()) {
  XWinSystem::SetAppThemed(themed);
  XWinSystem::SetVersion(version);
}

StWinLookProfile::~StWinLookProfile() {
  XWinSystem::SetAppThemed(fThemed);
  XWinSystem::SetVersion(fVersion);
}

}  // namespace nexa
