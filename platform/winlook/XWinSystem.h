#pragma once
// The system side of the Windows looks: the system colours and metrics of a default desktop as
// fixed tables, and the two settings that stand for the machine: whether the application is
// themed (visual styles on) and which Windows the program believes it runs on. Both start from
// QZ_WINDOWS_THEMED ("0" or "1", default 1) and QZ_WINDOWS_VERSION ("xp", "vista", "7", "8",
// default "8") and can be changed while the program runs; the next drawing follows.
#include "platform/fundus/Kernel.h"
#include "platform/pictor/VColor.h"

namespace nexa {

// System colour indexes.
enum : sLONG {
  COLOR_SCROLLBAR = 0,
  COLOR_ACTIVECAPTION = 2,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_GRADIENTACTIVECAPTION = 27,
};

// System metrics.
enum : sLONG {
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10,
  SM_CXHSCROLL = 21,
};

// Windows versions the looks tell apart.
enum : sLONG {
  kWindowsXP = 1,
  kWindowsVista = 2,
  kWindows7 = 3,
  kWindows8 = 4,
};

class XWinSystem {
 public:
  static VColor GetSysColor(sLONG index);
  static sLONG GetSystemMetrics(sLONG index);

  static bool IsAppThemed();
  static void SetAppThemed(bool themed);
  static sLONG GetVersion();
  static void SetVersion(sLONG version);
  // Each true from its version on.
  static bool IsXP() { return GetVersion() >= kWindowsXP; }
  static bool IsVista() { return GetVersion() >= kWindowsVista; }
  static bool IsSeven() { return GetVersion() >= kWindows7; }
  static bool IsEight() { return GetVersion() >= kWindows8; }
  // "xp", "vista", "7" or "8"; 0 for another text.
  static sLONG ParseVersion(const char* text);
};

// Sets the two settings for the life of a scope (tests, a look switched for one drawing).
class StWinLookProfile {
 public:
  StWinLookProfile(bool themed, sLONG version);
  ~StWinLookProfile();
  StWinLookProfile(const StWinLookProfile&) = delete;
  StWinLookProfile& operator=(const StWinLookProfile&) = delete;

 private:
  bool fThemed;
  sLONG fVersion;
};

}  // namespace nexa
