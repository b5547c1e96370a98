#pragma once
// The rich-edit messages, formats and records the legacy text engine exchanges with its text
// services, with the layouts and numbers the engine's callers rely on.
#include <cstdint>

#include "legacy/toolbox/text/VTextHostUtilities.h"
#include "platform/win32/WindowLayer.h"

namespace win32 {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0, S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u), E_NOINTERFACE = HRESULT(0x80004002u),
                  E_UNEXPECTED = HRESULT(0x8000FFFFu), E_INVALIDARG = HRESULT(0x80070057u),
                  E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr LRESULT S_MSG_KEY_IGNORED = 0x40201;

struct GUID {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
  bool operator==(const GUID&) const = default;
};

// Rich-edit messages.
enum : UINT {
  EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3, EM_LINESCROLL = 0x00B6,
  EM_GETLINECOUNT = 0x00BA, EM_LIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
  EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF, EM_CHARFROMPOS = 0x00D7,
  EM_CANPASTE = WM_USER + 50, EM_EXGETSEL = WM_USER + 52, EM_EXLIMITTEXT = WM_USER + 53,
  EM_EXLINEFROMCHAR = WM_USER + 54, EM_EXSETSEL = WM_USER + 55, EM_FINDTEXT = WM_USER + 56,
  EM_FORMATRANGE = WM_USER + 57, EM_GETCHARFORMAT = WM_USER + 58, EM_GETEVENTMASK = WM_USER + 59,
  EM_GETOLEINTERFACE = WM_USER + 60, EM_GETPARAFORMAT = WM_USER + 61, EM_GETSELTEXT = WM_USER + 62,
  EM_HIDESELECTION = WM_USER + 63, EM_SETBKGNDCOLOR = WM_USER + 67, EM_SETCHARFORMAT = WM_USER + 68,
  EM_SETEVENTMASK = WM_USER + 69, EM_SETPARAFORMAT = WM_USER + 71, EM_STREAMIN = WM_USER + 73,
  EM_STREAMOUT = WM_USER + 74, EM_GETTEXTRANGE = WM_USER + 75, EM_FINDTEXTEX = WM_USER + 79,
  EM_SETOPTIONS = WM_USER + 77, EM_GETOPTIONS = WM_USER + 78, EM_REDO = WM_USER + 84,
  EM_CANREDO = WM_USER + 85, EM_SETLANGOPTIONS = WM_USER + 120, EM_GETLANGOPTIONS = WM_USER + 121,
  EM_FINDTEXTEXW = WM_USER + 124, EM_EMPTYUNDOBUFFER = 0x00CD, EM_POSFROMCHAR = 0x00D6,
  EM_AUTOURLDETECT = WM_USER + 91, EM_SETTEXTEX = WM_USER + 97, EM_GETTEXTEX = WM_USER + 94,
  EM_GETTEXTLENGTHEX = WM_USER + 95, EM_GETSCROLLPOS = WM_USER + 221, EM_SETSCROLLPOS = WM_USER + 222,
  EM_GETZOOM = WM_USER + 224, EM_SETZOOM = WM_USER + 225, EM_SETBIDIOPTIONS = WM_USER + 200,
};

// Character format masks and effects.
constexpr uint32_t CFM_BOLD = 0x1;
constexpr uint32_t CFM_ITALIC = 0x2;
constexpr uint32_t CFM_UNDERLINE = 0x4;
constexpr uint32_t CFM_STRIKEOUT = 0x8;
constexpr uint32_t CFM_PROTECTED = 0x10;
constexpr uint32_t CFM_LINK = 0x20;
constexpr uint32_t CFM_SIZE = 0x80000000u;
constexpr uint32_t CFM_COLOR = 0x40000000;
constexpr uint32_t CFM_FACE = 0x20000000;
constexpr uint32_t CFM_OFFSET = 0x10000000;
constexpr uint32_t CFM_CHARSET = 0x08000000;
constexpr uint32_t CFM_BACKCOLOR = 0x04000000;
constexpr uint32_t CFM_LCID = 0x02000000;
constexpr uint32_t CFM_WEIGHT = 0x00400000;
constexpr uint32_t CFM_ALL = 0xF800003F;

constexpr uint32_t CFE_BOLD = 0x1;
constexpr uint32_t CFE_ITALIC = 0x2;
constexpr uint32_t CFE_UNDERLINE = 0x4;
constexpr uint32_t CFE_STRIKEOUT = 0x8;
constexpr uint32_t CFE_PROTECTED = 0x10;
constexpr uint32_t CFE_LINK = 0x20;
constexpr uint32_t CFE_AUTOCOLOR = 0x40000000;
constexpr uint32_t CFE_AUTOBACKCOLOR = 0x04000000;

enum : WPARAM { SCF_DEFAULT = 0x0, SCF_SELECTION = 0x1, SCF_WORD = 0x2, SCF_ALL = 0x4 };

// Paragraph format masks and alignments.
enum : uint32_t {
  PFM_STARTINDENT = 0x1, PFM_RIGHTINDENT = 0x2, PFM_OFFSET = 0x4, PFM_ALIGNMENT = 0x8, PFM_TABSTOPS = 0x10,
  PFM_NUMBERING = 0x20,
};
enum : uint16_t { PFA_LEFT = 1, PFA_RIGHT = 2, PFA_CENTER = 3, PFA_JUSTIFY = 4 };
enum : uint16_t { PFN_BULLET = 1 };

// The character format of 92 bytes.
struct CHARFORMATW {
  uint32_t cbSize = sizeof(CHARFORMATW);
  uint32_t dwMask = 0;
  uint32_t dwEffects = 0;
  int32_t yHeight = 0;
  int32_t yOffset = 0;
  uint32_t crTextColor = 0;
  uint8_t bCharSet = 0;
  uint8_t bPitchAndFamily = 0;
  uint16_t szFaceName[32] = {};
};
static_assert(sizeof(CHARFORMATW) == 92);
using CHARFORMAT2W = oldbox::VTextCharFormat;
using PARAFORMAT = oldbox::VTextParaFormat;
// The paragraph format of 188 bytes: the first 156 are PARAFORMAT's.
struct PARAFORMAT2 {
  PARAFORMAT base;
  int32_t spaceBefore, spaceAfter, lineSpacing;
  int16_t style;
  uint8_t lineSpacingRule, outlineLevel;
  uint16_t shadingWeight, shadingStyle, numberingStart, numberingStyle, numberingTab, borderSpace, borderWidth,
      borders;
};
static_assert(sizeof(PARAFORMAT2) == 188);

struct CHARRANGE {
  LONG cpMin = 0, cpMax = 0;
};
struct TEXTRANGEW {
  CHARRANGE chrg;
  WCHAR* lpstrText = nullptr;
};
struct FINDTEXTEXW {
  CHARRANGE chrg;
  const WCHAR* lpstrText = nullptr;
  CHARRANGE chrgText;
};
enum : WPARAM { FR_DOWN = 0x1, FR_WHOLEWORD = 0x2, FR_MATCHCASE = 0x4 };

// Streams: the callback gets the cookie, the buffer, its size and the count done; 0 goes on.
using EDITSTREAMCALLBACK = uint32_t (*)(uintptr_t cookie, uint8_t* buffer, LONG size, LONG* done);
struct EDITSTREAM {
  uintptr_t dwCookie = 0;
  uint32_t dwError = 0;
  EDITSTREAMCALLBACK pfnCallback = nullptr;
};
enum : WPARAM { SF_TEXT = 0x1, SF_RTF = 0x2, SF_UNICODE = 0x10, SFF_SELECTION = 0x8000 };

struct SETTEXTEX {
  uint32_t flags = 0;
  UINT codepage = 0;
};
enum : uint32_t { ST_DEFAULT = 0, ST_KEEPUNDO = 1, ST_SELECTION = 2 };
struct GETTEXTEX {
  uint32_t cb = 0;
  uint32_t flags = 0;
  UINT codepage = 0;
  const char* lpDefaultChar = nullptr;
  BOOL* lpUsedDefChar = nullptr;
};
enum : uint32_t { GT_DEFAULT = 0, GT_USECRLF = 1, GT_SELECTION = 2 };
struct GETTEXTLENGTHEX {
  uint32_t flags = 0;
  UINT codepage = 0;
};
enum : uint32_t { GTL_DEFAULT = 0, GTL_USECRLF = 1, GTL_PRECISE = 2, GTL_CLOSE = 4, GTL_NUMCHARS = 8, GTL_NUMBYTES = 16 };
constexpr UINT CP_ACP = 0, CP_UTF16 = 1200;

struct FORMATRANGE {
  HDC hdc = nullptr;
  HDC hdcTarget = nullptr;
  RECT rc;      // twips
  RECT rcPage;  // twips
  CHARRANGE chrg;
};

// Options.
constexpr uint32_t ECO_AUTOWORDSELECTION = 0x1;
constexpr uint32_t ECO_AUTOVSCROLL = 0x40;
constexpr uint32_t ECO_AUTOHSCROLL = 0x80;
constexpr uint32_t ECO_NOHIDESEL = 0x100;
constexpr uint32_t ECO_READONLY = 0x800;
constexpr uint32_t ECO_WANTRETURN = 0x1000;
constexpr uint32_t ECO_SAVESEL = 0x8000;
constexpr uint32_t ECO_SELECTIONBAR = 0x1000000;
constexpr uint32_t ECO_OPTIONBITS = 0x10099C0;

enum : WPARAM { ECOOP_SET = 1, ECOOP_OR = 2, ECOOP_AND = 3, ECOOP_XOR = 4 };
enum : uint32_t { IMF_AUTOFONT = 0x2 };

// Edit styles beyond the window's.
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_CENTER = 0x1;
constexpr DWORD ES_RIGHT = 0x2;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_NOHIDESEL = 0x100;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_DISABLENOSCROLL = 0x2000;
constexpr DWORD ES_SUNKEN = 0x4000;
constexpr DWORD ES_SAVESEL = 0x8000;
constexpr DWORD ES_VERTICAL = 0x400000;
constexpr DWORD ES_SELECTIONBAR = 0x1000000;


// Notifications.
struct NMHDR {
  HWND hwndFrom = nullptr;
  uintptr_t idFrom = 0;
  UINT code = 0;
};
enum : UINT {
  EN_REQUESTRESIZE = 0x0701, EN_DROPFILES = 0x0703, EN_LINK = 0x070B, EN_DRAGDROPDONE = 0x070C,
};
enum : uint32_t { ENM_CHANGE = 0x1, ENM_DROPFILES = 0x100000, ENM_LINK = 0x4000000, ENM_DRAGDROPDONE = 0x10 };
struct ENLINK {
  NMHDR nmhdr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  CHARRANGE chrg;
};

// Dialog codes.
enum : LRESULT {
  DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_HASSETSEL = 0x8, DLGC_WANTCHARS = 0x80,
};
enum : UINT { WM_NEXTDLGCTL = 0x0028, DM_GETDEFID = WM_USER + 0 };

// Property bits the host reports and the text services are told of.
constexpr uint32_t TXTBIT_RICHTEXT = 0x1;
constexpr uint32_t TXTBIT_MULTILINE = 0x2;
constexpr uint32_t TXTBIT_READONLY = 0x4;
constexpr uint32_t TXTBIT_SHOWACCELERATOR = 0x8;
constexpr uint32_t TXTBIT_USEPASSWORD = 0x10;
constexpr uint32_t TXTBIT_HIDESELECTION = 0x20;
constexpr uint32_t TXTBIT_SAVESELECTION = 0x40;
constexpr uint32_t TXTBIT_AUTOWORDSEL = 0x80;
constexpr uint32_t TXTBIT_VERTICAL = 0x100;
constexpr uint32_t TXTBIT_SELBARCHANGE = 0x200;
constexpr uint32_t TXTBIT_WORDWRAP = 0x400;
constexpr uint32_t TXTBIT_ALLOWBEEP = 0x800;
constexpr uint32_t TXTBIT_DISABLEDRAG = 0x1000;
constexpr uint32_t TXTBIT_VIEWINSETCHANGE = 0x2000;
constexpr uint32_t TXTBIT_BACKSTYLECHANGE = 0x4000;
constexpr uint32_t TXTBIT_MAXLENGTHCHANGE = 0x8000;
constexpr uint32_t TXTBIT_SCROLLBARCHANGE = 0x10000;
constexpr uint32_t TXTBIT_CHARFORMATCHANGE = 0x20000;
constexpr uint32_t TXTBIT_PARAFORMATCHANGE = 0x40000;
constexpr uint32_t TXTBIT_EXTENTCHANGE = 0x80000;
constexpr uint32_t TXTBIT_CLIENTRECTCHANGE = 0x100000;

enum : int { TXTBACK_TRANSPARENT = 0, TXTBACK_OPAQUE = 1 };
enum : LONG { TXTVIEW_ACTIVE = 0, TXTVIEW_INACTIVE = -1 };
enum : DWORD { TXTNS_FITTOCONTENT = 1, TXTNS_ROUNDTOLINE = 2 };
enum : DWORD { DVASPECT_CONTENT = 1 };

// System colours the host asks for.
enum : int { COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_WINDOWTEXT = 8, COLOR_HIGHLIGHT = 13,
             COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20 };
COLORREF GetSysColor(int index);

}  // namespace win32
