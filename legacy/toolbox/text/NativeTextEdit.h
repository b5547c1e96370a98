#pragma once
// The legacy toolbox's native text editor: a "ControlWindow" child window (none when
// windowless) whose text, formats, undo and clipboard live in the rich-edit text services that
// CTxtWinHost hosts. The engine turns its creation flags into the host's styles, keeps a few
// options, sends every editing operation as a message to the host, and routes keys and clicks
// through the toolbox's event loop before they reach the text.
#include <string>
#include <vector>

#include "legacy/toolbox/core/VObject.h"
#include "legacy/toolbox/intl/VKeyboardManager.h"
#include "legacy/toolbox/text/CTxtWinHost.h"

namespace oldbox {

class IEngineDelegate;
class VFrameTextEdit;
class VPoint;
class VString;
struct VNativeMessage;

struct NativeTextEditSettings {
  uLONG style = 0;
  uLONG exStyle = 0;
  sLONG transparent = 0;
  COLORREF backgroundColor = 0xFFFFFF;
  COLORREF textColor = 0;
  sLONG maxLength = 2147483647;
  sLONG zoomNumerator = 1, zoomDenominator = 1;
  sLONG alignment = 1;
  win32::LOGFONTW logFont;
  sLONG option13 = 0, autoUrl = 0, option17 = 0, richText = 0;
};

struct NativeKeyEntry {
  uWORD character = 0;
  uWORD virtualKey = 0;
  sLONG modifiers = 0;  // 0x100 Ctrl, 0x200 Shift, 0x800 Alt; 0 or -1 match any
};

// A run of character attributes for a styled import: each field set applies to its range.
class NativeTextStyleRun {
 public:
  const std::u16string& GetFontName() const { return fFontName; }
  void SetFontName(const std::u16string& name) { fFontName = name; }
  double GetSize() const { return fSize; }
  void SetSize(double size) { fSize = size; }
  sLONG GetBold() const { return fBold; }
  void SetBold(sLONG v) { fBold = v; }
  sLONG GetItalic() const { return fItalic; }
  void SetItalic(sLONG v) { fItalic = v; }
  sLONG GetUnderline() const { return fUnderline; }
  void SetUnderline(sLONG v) { fUnderline = v; }
  sLONG GetStrikeout() const { return fStrikeout; }
  void SetStrikeout(sLONG v) { fStrikeout = v; }
  sLONG GetTextColor() const { return fTextColor; }
  void SetTextColor(sLONG v) { fTextColor = v; }
  sLONG GetBackColor() const { return fBackColor; }
  void SetBackColor(sLONG v) { fBackColor = v; }
  void GetRange(sLONG& start, sLONG& end) const {
    start = fStart;
    end = fEnd;
  }
  void SetRange(sLONG start, sLONG end) {
    fStart = start;
    fEnd = end;
  }

 private:
  std::u16string fFontName;
  double fSize = -1.0;
  sLONG fBold = -2, fItalic = -2, fUnderline = -2, fStrikeout = -2;
  sLONG fTextColor = -1, fBackColor = -1;
  [[maybe_unused]] sLONG fFurther = 0;
  sLONG fStart = 0, fEnd = 0;
};

// A byte count and the bytes (the caller's block).
struct NativeTextBlock {
  sLONG count = 0;
  std::vector<uint8_t> bytes;
};

// The drop filter: (engine, bytes, byte count, kind 1 RTF / 2 UTF-16 / 3 8-bit, drop point, data)
// → true when the owner took the drop.
using NativeDropCallback = sLONG (*)(class NativeTextEdit* engine, const void* bytes, sLONG length, sLONG kind,
                                     const VPoint& point, void* data);

class NativeTextEdit : public VObject {
 public:
  // rect: left, top, right, bottom in the parent's client coordinates.
  NativeTextEdit(const win32::RECT& rect, HWND parentWindow, VFrameTextEdit* owner, uLONG flags, sLONG a, sLONG b);
  ~NativeTextEdit() override;
  NativeTextEdit(const NativeTextEdit&) = delete;
  NativeTextEdit& operator=(const NativeTextEdit&) = delete;

  void SetBounds(const win32::RECT& rect);
  void SetVisible(bool flag, bool activate);
  bool IsVisible() const { return settings.style & win32::WS_VISIBLE; }
  void SetFocused(bool flag);
  void SetActive(bool flag);
  void Idle();
  void Refresh() {}
  sLONG SetOption(sLONG code, sLONG value);
  sLONG GetOption(sLONG code) const;
  NativeDropCallback SetDropCallback(NativeDropCallback callback, void* data);
  IMyDropTarget* GetDropTarget() const;
  void SetLinksNeedControl(bool flag) { linksNeedControl = flag; }
  bool GetLinksNeedControl() const { return linksNeedControl; }
  void DrawInto(HDC dc);
  void SetUpdateClip(const win32::RECT* rect);
  static int OnHostNotify(DWORD code, void* notification, HWND window, CTxtWinHost* host);

  // Text and RTF.
  void SetStyledText(const uint8_t* bytes, sLONG count, bool intoSelection);
  void GetStyledText(VString& target, sLONG from, sLONG to);
  void SetText(const UniChar* characters, bool intoSelection);
  void SetTextBlock(sLONG count, const void* bytes, bool intoSelection);
  void GetText(NativeTextBlock& block, sLONG from, sLONG to);
  void GetText8(char* buffer);
  void StreamInText(const uint8_t* bytes, sLONG count);
  void Clear() { StreamInText(nullptr, 0); }
  // Write into the block's bytes, never past them; the count becomes what the whole stream needs.
  void StreamOutText(NativeTextBlock& block);
  void StreamOutStyledText(NativeTextBlock& block, bool selectionOnly = false);
  void StreamInStyledText(sLONG count, const void* bytes);
  sLONG GetLength(sLONG kind);
  bool FindText(const VString& string, sLONG& start, sLONG& end, sLONG options);

  // Selection and positions.
  void GetSelection(sLONG& start, sLONG& end, sLONG* startActive = nullptr);
  void SetSelection(sLONG start, sLONG end);
  void SelectAll();
  void ScrollToSelection(bool end);
  sLONG CharFromPoint(sLONG x, sLONG y);
  void PointFromChar(sLONG index, sLONG& x, sLONG& y);
  sLONG GetFirstVisibleChar();
  sLONG GetLineCount();

  // Character formats.
  void SetSelectionBold(bool flag) { SetEffect(win32::CFM_BOLD, flag, true); }
  void SetAllBold(bool flag) { SetEffect(win32::CFM_BOLD, flag, false); }
  void SetSelectionItalic(bool flag) { SetEffect(win32::CFM_ITALIC, flag, true); }
  void SetAllItalic(bool flag) { SetEffect(win32::CFM_ITALIC, flag, false); }
  void SetSelectionUnderline(bool flag) { SetEffect(win32::CFM_UNDERLINE, flag, true); }
  void SetAllUnderline(bool flag) { SetEffect(win32::CFM_UNDERLINE, flag, false); }
  void SetSelectionStrikeout(bool flag) { SetEffect(win32::CFM_STRIKEOUT, flag, true); }
  void SetAllStrikeout(bool flag) { SetEffect(win32::CFM_STRIKEOUT, flag, false); }
  sLONG GetSelectionBold() { return GetEffect(win32::CFM_BOLD, true); }
  sLONG GetAllBold() { return GetEffect(win32::CFM_BOLD, false); }
  sLONG GetSelectionItalic() { return GetEffect(win32::CFM_ITALIC, true); }
  sLONG GetAllItalic() { return GetEffect(win32::CFM_ITALIC, false); }
  sLONG GetSelectionUnderline() { return GetEffect(win32::CFM_UNDERLINE, true); }
  sLONG GetAllUnderline() { return GetEffect(win32::CFM_UNDERLINE, false); }
  sLONG GetSelectionStrikeout() { return GetEffect(win32::CFM_STRIKEOUT, true); }
  sLONG GetAllStrikeout() { return GetEffect(win32::CFM_STRIKEOUT, false); }
  // The two further style attributes: setting does nothing, reading answers off.
  void SetSelectionOutline(bool) {}
  void SetAllOutline(bool) {}
  void SetSelectionShadow(bool) {}
  void SetAllShadow(bool) {}
  sLONG GetSelectionOutline() { return 0; }
  sLONG GetAllOutline() { return 0; }
  sLONG GetSelectionShadow() { return 0; }
  sLONG GetAllShadow() { return 0; }
  void SetSelectionColor(COLORREF colour);
  void SetAllColor(COLORREF colour);
  void SetSelectionAutoColor();
  void SetAllAutoColor();
  void SetSelectionBackColor(COLORREF colour) { SetBack(colour, true); }
  void SetAllBackColor(COLORREF colour) { SetBack(colour, false); }
  sLONG GetSelectionColor(COLORREF& colour) { return GetColor(colour, false, true); }
  sLONG GetAllColor(COLORREF& colour) { return GetColor(colour, false, false); }
  sLONG GetSelectionBackColor(COLORREF& colour) { return GetColor(colour, true, true); }
  sLONG GetAllBackColor(COLORREF& colour) { return GetColor(colour, true, false); }
  // name: 8-bit (ANSI) or null; size -1 and charset -1 leave them.
  void SetSelectionFont(const char* name, double size, sLONG charset);
  void SetAllFont(const char* name, double size, sLONG charset);
  sLONG GetSelectionFont(std::string* name, double* size, sLONG* charset) { return GetFont(name, size, charset, true); }
  sLONG GetAllFont(std::string* name, double* size, sLONG* charset) { return GetFont(name, size, charset, false); }
  sLONG GetAttributes(std::string* name, double* size, sLONG* bold, sLONG* italic, sLONG* underline, sLONG* strikeout,
                      COLORREF* textColor, COLORREF* backColor, sLONG* alignment, sLONG which);
  void SetAttributes(const char* name, double size, sLONG bold, sLONG italic, sLONG underline, sLONG strikeout,
                     COLORREF textColor, COLORREF backColor, sLONG alignment, sLONG which);

  // Paragraphs.
  void SetAlignment(sLONG kind, bool selectionOnly);
  sLONG GetAlignment();
  void SetBullets(bool on, sLONG offset);

  // Commands, view and limits.
  void Cut() { Send(win32::WM_CUT, 0, 0); }
  void Copy() { Send(win32::WM_COPY, 0, 0); }
  void Paste() { Send(win32::WM_PASTE, 0, 0); }
  void Undo() { Send(win32::EM_UNDO, 0, 0); }
  bool CanUndo() { return Send(win32::EM_CANUNDO, 0, 0) != 0; }
  void Redo() { Send(win32::EM_REDO, 0, 0); }
  bool CanRedo() { return Send(win32::EM_CANREDO, 0, 0) != 0; }
  void EmptyUndo() { Send(win32::EM_EMPTYUNDOBUFFER, 0, 0); }
  void SetBackgroundColor(COLORREF colour);
  COLORREF GetBackgroundColor() const { return settings.backgroundColor; }
  void SetMaxLength(sLONG count);
  sLONG GetMaxLength() const { return settings.maxLength; }
  void SetZoom(sLONG numerator, sLONG denominator);
  void GetZoom(sLONG* numerator, sLONG* denominator);
  void InsetFormatRect(sLONG left, sLONG top, sLONG right, sLONG bottom);
  void ScrollLines(sLONG delta);
  void Scroll(sLONG delta, sLONG unit);
  void Draw(HDC dc, const win32::RECT& rect, const win32::RECT* update);
  void Print(HDC dc, const win32::RECT& rect, const win32::RECT* update);
  void GetNaturalSize(sLONG& width, sLONG& height, HDC dc, bool fitLines);
  void MeasureOnDevice(sLONG& width, sLONG& height, HDC dc);

  // Input.
  static LRESULT ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  sLONG HandleKey(const VKeyEventRecord& event);
  sLONG HandleMouse(const VKeyEventRecord& event);
  sLONG SetKeyFilter(sLONG mode, sLONG mask, const std::vector<NativeKeyEntry>* entries);
  void GetKeyFilter(sLONG& mode, sLONG& mask, std::vector<NativeKeyEntry>* entries) const;
  uBYTE CompleteComposition(bool quiet);
  void EnableInputMethod(bool flag);

  static bool IsRoutedKey(sLONG virtualKey);
  static bool IsNavigationChar(uBYTE code);
  static bool IsControlChar(uBYTE code);
  static sLONG ControlCharToVirtualKey(uBYTE code);  // 0: none

  // The fields the owner and the tests read.
  HWND GetControlWindow() const { return controlWindow; }
  CTxtWinHost* GetHost() const { return host; }
  const NativeTextEditSettings& GetSettings() const { return settings; }
  sLONG GetFontSize() const { return fontSize; }
  bool IsRedrawLocked() const { return redrawLocked; }
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);

  uBYTE modifiedCopy = 0;
  uBYTE imeDisabled = 0;
  // What the frame replays besides the toolbox's record: the key's own character (0: the
  // record's, converted) and the click count of a mouse down.
  UniChar replayCharacter = 0;
  uBYTE replayClickCount = 1;

 private:
  // The native event being handled, when our control window posted it (to be released by the
  // caller through the delegate); null otherwise.
  void* OwnNativeEvent(IEngineDelegate* delegate, VNativeMessage& first, VNativeMessage& second) const;
  void CreateControlWindow(const win32::RECT& rect, sLONG a, sLONG b);
  void UpdateWindowRegion(bool force);
  bool PostToHost(const win32::MSG& message);
  void SetEffect(uint32_t mask, bool flag, bool selection);
  sLONG GetEffect(uint32_t mask, bool selection);
  void SetBack(COLORREF colour, bool selection);
  sLONG GetColor(COLORREF& colour, bool back, bool selection);
  sLONG GetFont(std::string* name, double* size, sLONG* charset, bool selection);
  void SetFont(const char* name, double size, sLONG charset, bool all);
  double SizeFactor() const;
  void ReadCharFormat(win32::CHARFORMAT2W& format, bool selection);
  void FitLines(sLONG& width, sLONG& height, HDC dc);
  static void StreamOut(NativeTextEdit& engine, NativeTextBlock& block, WPARAM format);
  static std::vector<NativeTextEdit*>& windowlessEngines();

  HWND parentWindow = nullptr;
  void* instance = nullptr;
  sLONG fontSize = 0;
  NativeTextEditSettings settings;
  sLONG option20 = 0;
  NativeDropCallback dropCallback = nullptr;
  void* dropCallbackData = nullptr;
  uBYTE redrawLocked = 0;
  uBYTE scrolled = 0;
  uBYTE linksNeedControl = 0;
  uBYTE rightToLeftDevice = 0;
  VFrameTextEdit* owner = nullptr;
  sLONG keyFilterMode = 0, keyFilterMask = 0;
  std::vector<NativeKeyEntry> keyFilterEntries;
  win32::MSG lastKeyDown;
  CTxtWinHost* host = nullptr;
  win32::HFONT font = nullptr;
  HWND controlWindow = nullptr;
  sWORD creatorProcess = 0;
  win32::RECT* updateClip = nullptr;
  sLONG regionChanges = 0;
  uBYTE reportEndComposition = 1;

  friend class VFrameTextEdit;
};

// The message the control window posts to itself after each routed input.
constexpr UINT kControlWindowWakeUp = 0x8320;

}  // namespace oldbox
