#pragma once
// The system settings the legacy values read and write their texts with: separators, the date
// order, the clock, the first day of the week and the words for true, false and the two halves
// of the day. The start-up of the toolbox reads them from the user's locale; until then, and
// wherever the locale gives nothing, they hold the English defaults.
#include <string>
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"

namespace nexa {
class VIntlMgr;
class VRect;
}

namespace oldbox {

class VArrayLong;
class VArrayString;
class VDateInMem;
class VFile;
class VHourInMem;

class VSystem {
 public:
  // The process's settings.
  static VSystem& Get();

  UniChar GetDecimalSeparator() const { return fDecimalSeparator; }
  UniChar GetThousandsSeparator() const { return fThousandsSeparator; }
  UniChar GetDateSeparator() const { return fDateSeparator; }
  UniChar GetTimeSeparator() const { return fTimeSeparator; }
  // 0 month, day, year; 1 day, month, year; 2 year, month, day; 3 month, year, day; 4 day,
  // year, month; 5 year, day, month.
  sLONG GetDateOrder() const { return fDateOrder; }
  bool IsTwelveHourClock() const { return fTwelveHourClock; }
  // 1 Sunday, 2 Monday ... 7 Saturday.
  sLONG GetFirstDayOfWeek() const { return fFirstDayOfWeek; }
  // The words for true and false come from the host's string list 9003 (1 false, 2 true) the
  // first time one is asked for, English when the list gives none.
  const VString& GetTrueWord() const;
  const VString& GetFalseWord() const;
  void GetBooleanWord(VString& out, bool value) const { out.AssignValue(value ? GetTrueWord() : GetFalseWord()); }
  const VString& GetBeforeNoonWord() const { return fBeforeNoon; }
  const VString& GetAfterNoonWord() const { return fAfterNoon; }
  void FormatBoolean(bool value, VString& out) const { GetBooleanWord(out, value); }

  void SetSeparators(UniChar decimal, UniChar thousands, UniChar date, UniChar time);
  void SetDateOrder(sLONG order) { fDateOrder = order; }
  void SetWords(const char* trueWord, const char* falseWord, const char* beforeNoon, const char* afterNoon);
  // Back to the English defaults (the words for true and false read again on next use).
  void Reset();
  // The locale reader: separators, day-half words, clock, date order and first day of the week
  // of a POSIX locale ("de_DE.UTF-8"; null: the user's, LC_ALL else LANG; "C" is English), each
  // where the locale gives it. False, with nothing changed, for a locale that is not known.
  bool ReadLocaleSettings(const char* posixLocale = nullptr);
  bool ReadLocaleSettings(const nexa::VIntlMgr& locale);

  // The font families installed, each once, sorted: every family, and the outline ones. Held
  // in the memory manager's handles from the toolbox's start to its stop.
  // Listed where they are first asked for (through here or the font registry).
  void LoadFontLists();
  void FreeFontLists();
  // Null outside the toolbox's life.
  VArrayString* GetFontList(bool all);

  // From low up to, but not including, low + |high - low| (low when they are equal), from the
  // compatibility layer's 16-bit generator.
  static sLONG Random(sLONG low, sLONG high);

  // The Windows version code the looks believe in (QZ_WINDOWS_VERSION): xp 7, vista 8, 7 10,
  // 8 11.
  static sLONG GetSystemVersion();
  // Stands for an older system (codes 3 and 5 draw pattern lines dot by dot); 0 ends it.
  static void SetSystemVersionOverride(sLONG code);
  // Ticks of 1/60 second, wrapping at 32 bits.
  static uLONG GetTicks();
  // Tool tips show after this many ticks of hovering.
  static sLONG GetTipDelay() { return 30; }
  // A click's place in a series: 0 for a mouse up, 1 for a single click, 2 for a double
  // click... A click close in place and time to the last continues its series; the same click
  // asked twice gets the same count.
  struct VClick {
    sLONG x = 0;
    sLONG y = 0;
    uLONG ticks = 0;
    bool down = true;
  };
  sLONG CountClicks(const VClick& click);
  void GetLastClickPoint(sLONG* outX, sLONG* outY) const {
    *outX = fLastClickX;
    *outY = fLastClickY;
  }
  // The distance and interval within which clicks make a series.
  static constexpr sLONG kDoubleClickWidth = 4;
  static constexpr sLONG kDoubleClickHeight = 4;
  static constexpr uLONG kDoubleClickTicks = 30;
  // Mac-set byte classes: 0 printable (tab and return too), 1 word characters, 2 letters and
  // underscore, 3 ASCII word characters, 4 ASCII letters and underscore, 5 digits.
  static bool IsCharOfClass(uBYTE character, sLONG charClass);
  // Seconds since 1 January 1970 of the local time now, from its calendar fields.
  static sLONG GetLocalSeconds();
  // The extension of a file name as a four-character code (upper case, blanks after it): the
  // characters after the first dot among the last five; 0 without one.
  static uLONG ExtensionOfName(const VString& name);
  // Upper case, a leading dot dropped, blank from the first blank or zero on.
  static void NormalizeExtension(uLONG* code);

  // --- the running system ---
  // The program's own file, owned by the caller; null when its path cannot be had.
  static VFile* GetApplicationFile();
  // The user locale's name of day 0 (Sunday) to 6, or of month 1 to 12, full or abbreviated,
  // at most 31 characters; any other number empties the string.
  static void GetDayName(sLONG day, bool abbreviated, VString& out);
  static void GetMonthName(sLONG month, bool abbreviated, VString& out);
  // The main screen's last column and row (its width and height less one); 0 without screens.
  static sLONG GetScreenRight(sLONG screen = 0);
  static sLONG GetScreenBottom(sLONG screen = 0);
  // The screen without a window server: a host that shows the toolbox's windows in a place of
  // its own (a plug-in's area) sets its size, so that pop-ups open within it. 0 x 0 by default.
  static void SetScreenWithoutServer(sLONG width, sLONG height);
  // The pointer's place on the screen; 0, 0 without a window server.
  static void GetMousePosition(sLONG* outX, sLONG* outY);
  // The main screen from its origin (not always (0, 0) on X), with its last column and row
  // (width and height less one) as the extent; true.
  static bool GetMainScreenRect(nexa::VRect& out);
  // The screens the display reports (the main one is 0) and their bounds in global
  // coordinates; false for a number that names none.
  static sLONG CountScreens();
  static bool GetScreenBoundsOf(sLONG screen, nexa::VRect& out);
  // The screen sharing the largest area with the rectangle, the main one when none shares any;
  // the first screen holding the point, -1 when none does.
  static sLONG FindLargestScreen(const nexa::VRect& rect);
  static sLONG FindScreenAt(sLONG x, sLONG y);

  // --- the input devices, read live from the display; up (false, 0) where it cannot tell ---
  // A button counts as down while held or once after a press since it was last asked about
  // (the left or the right one for IsMouseButtonDown).
  static bool IsMouseButtonDown();
  static bool IsLeftButtonDown();
  static bool IsRightButtonDown();
  static bool IsNumLockOn();
  static bool IsCapsLockOn();
  // 0x8001 for down, 0 for up.
  static sWORD IsShiftDown();
  static sWORD IsControlDown();
  static sWORD IsAltDown();
  // Whether a key of the ranges counted is held (toolbox key codes): without the flag 3, 8-9,
  // 12-13, 16-20, 27, 32-57, 65-93, 96-135, 144-145, 160-165; with it the modifier keys, the
  // Windows keys and Num Lock do not count (3, 8-9, 12-13, 19, 27, 32-57, 65-90, 96-135, 145).
  static bool IsAnyKeyDown(bool ignoreModifiers);
  static bool IsAnyOfKeysCounted(const std::vector<uLONG>& keys, bool ignoreModifiers);

  // --- windows ---
  // The front window's top-most parent (a window server id); 0 without windows.
  static uLONG GetFrontWindowHandle();
  // Whether the window, or one up its chain of parents, shows only as an icon.
  static bool IsWindowOrAncestorMinimised(uLONG window);

  // --- legacy fonts ---
  // The compatibility layer's family number of the name (case ignored); 0, the system font,
  // for a name it does not know.
  static sWORD GetLegacyFontNumber(const VString& name);
  // With the flag, numbers 0 and 1 give the system's interface font family; otherwise, or when
  // there is none, the compatibility layer's name of the number (empty for one it lacks).
  static void GetLegacyFontName(sWORD number, VString& out, bool systemFont);
  // The hardware address of the first adapter that is not the loopback, a point-to-point or a
  // serial line, as "00-1a-2b-3c-5e-6f": read once, kept even when empty.
  const VString& GetMACAddress();
  // Whether one of the adapters has exactly this address.
  static bool HasMACAddress(const VString& address);
  // Ports 1 to 99 that open for reading and writing, with their names ("COM3"); both arrays
  // cleared first.
  static bool ListSerialPorts(VArrayLong& numbers, VArrayString& names);

  // --- the file type map: Mac file types and the extensions of file names ---
  // Appends every entry of the 'FMAP' resources of the host's resource file (a 16-bit count,
  // then 14-byte entries: type, alternate code, extension, a byte whose top bit is the text
  // flag, a spare byte), then the terminator.
  void LoadFileTypeMap();
  void ClearFileTypeMap();
  // "????" answers "????"; a type or code not in the map 0.
  uLONG TypeToExtension(uLONG type) const;
  uLONG ExtensionToType(uLONG extension) const;
  uLONG TypeToAlternateCode(uLONG type) const;
  bool IsKnownType(uLONG type) const;
  bool GetTypeTextFlag(uLONG type) const;
  // The type the host's alternate code stands for, the text flag choosing between two entries
  // of one code; a 'TEXT' file is known by its name's extension when it has one.
  uLONG TypeForAlternateCode(uLONG code, bool textFlag, const VString* fileName) const;
  // Nothing when the type is known.
  void AddFileTypeMapping(uLONG type, uLONG extension, uLONG alternateCode);
  // A new type invented for the code or the extension.
  uLONG AddTypeForAlternateCode(uLONG alternateCode);
  uLONG AddTypeForExtension(uLONG extension);
  void RemoveFileTypeMapping(uLONG type);
  sLONG CountFileTypes() const { return sLONG(fTypeMap.size()); }

  // Seconds east of Greenwich now.
  sLONG GetTimeZoneOffset() const;
  // Moves a local date and time by the offset (forward when adding) through the platform's
  // local calendar, without daylight saving; both stay as they were when that fails.
  void AdjustDateTime(VDateInMem& date, VHourInMem& time, const VHourInMem& offset, bool add) const;
  // Without an offset, the system's distance from Greenwich time.
  void LocalToGMT(VDateInMem& date, VHourInMem& time, const VHourInMem* offset = nullptr) const;
  void GMTToLocal(VDateInMem& date, VHourInMem& time, const VHourInMem* offset = nullptr) const;

 private:
  VSystem() { Reset(); }

  struct VFileTypeEntry {
    uLONG type;
    uLONG alternateCode;
    uLONG extension;
    bool text;
  };
  // Positions from 1 of the entry with that field; 0 when absent. The terminator is never found.
  sLONG FindType(uLONG type) const;
  // Inserts before the terminator (and adds one when the map has none yet).
  void AppendFileType(const VFileTypeEntry& entry);
  uLONG InventType() const;

  UniChar fDecimalSeparator = '.';
  UniChar fThousandsSeparator = ',';
  UniChar fDateSeparator = '/';
  UniChar fTimeSeparator = ':';
  sLONG fDateOrder = 0;
  bool fTwelveHourClock = true;
  sLONG fFirstDayOfWeek = 1;
  mutable VStr<31> fTrue;
  mutable VStr<31> fFalse;
  VStr<31> fBeforeNoon;
  VStr<31> fAfterNoon;
  sLONG fLastClickX = -32000;
  sLONG fLastClickY = -32000;
  uLONG fLastClickTicks = 0;
  sLONG fClickCount = 0;
  VArrayString* fAllFonts = nullptr;
  VArrayString* fOutlineFonts = nullptr;
  bool fFontListsPending = false;
  void ListFonts();
  std::vector<VFileTypeEntry> fTypeMap;
  VStr<255> fMACAddress;
  bool fMACAddressRead = false;
};

}  // namespace oldbox
