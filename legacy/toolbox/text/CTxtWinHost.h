#pragma once
// The host of the windowless rich-edit text services for one native text engine: it answers the
// services' questions (device contexts, scroll bars, caret, timers, focus, default formats,
// property bits) for the engine's "ControlWindow", or for no window at all, and is the entry
// through which the engine sends every message (ITextEditControl::HandleMessage).
#include "legacy/toolbox/text/TextServices.h"

class IMyDropTarget;

class ITextEditControl : public IUnknown {
 public:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~ITextEditControl() = default;
};

class CTxtWinHost;
using TextHostNotifyProc = int (*)(DWORD code, void* notification, HWND window, CTxtWinHost* host);

class CTxtWinHost final : public ITextHost, public ITextEditControl {
 public:
  // Null when starting fails. The host holds one reference, the caller's.
  static CTxtWinHost* Create(HWND window, const win32::CREATESTRUCTW& record, TextHostNotifyProc notify, int a, int b);

  // IUnknown (both bases share one count).
  HRESULT QueryInterface(const GUID& iid, void** out) override;
  uint32_t AddRef() override { return uint32_t(++refCount); }
  uint32_t Release() override;

  // ITextHost.
  HDC TxGetDC() override;
  int TxReleaseDC(HDC dc) override;
  BOOL TxShowScrollBar(int bar, BOOL show) override;
  BOOL TxEnableScrollBar(int bars, int arrows) override;
  BOOL TxSetScrollRange(int bar, LONG min, int max, BOOL redraw) override;
  BOOL TxSetScrollPos(int bar, int pos, BOOL redraw) override;
  void TxInvalidateRect(const RECT* rect, BOOL erase) override;
  void TxViewChange(BOOL update) override;
  BOOL TxCreateCaret(win32::HBITMAP bitmap, int width, int height) override;
  BOOL TxShowCaret(BOOL show) override;
  BOOL TxSetCaretPos(int x, int y) override;
  BOOL TxSetTimer(UINT id, UINT elapse) override;
  void TxKillTimer(UINT id) override;
  void TxScrollWindowEx(int dx, int dy, const RECT* scroll, const RECT* clip, UINT flags) override;
  void TxSetCapture(BOOL capture) override;
  void TxSetFocus() override;
  void TxSetCursor(win32::HCURSOR cursor, BOOL text) override;
  BOOL TxScreenToClient(POINT* point) override;
  BOOL TxClientToScreen(POINT* point) override;
  HRESULT TxActivate(LONG* oldState) override;
  HRESULT TxDeactivate(LONG newState) override;
  HRESULT TxGetClientRect(RECT* out) override;
  HRESULT TxGetViewInset(RECT* out) override;
  HRESULT TxGetCharFormat(const win32::CHARFORMAT2W** out) override;
  HRESULT TxGetParaFormat(const win32::PARAFORMAT** out) override;
  COLORREF TxGetSysColor(int index) override;
  HRESULT TxGetBackStyle(int* out) override;
  HRESULT TxGetMaxLength(DWORD* out) override;
  HRESULT TxGetScrollBars(DWORD* out) override;
  HRESULT TxGetPasswordChar(char16_t* out) override;
  HRESULT TxGetAcceleratorPos(LONG* out) override;
  HRESULT TxGetExtent(SIZE* out) override;
  HRESULT OnTxCharFormatChange(const win32::CHARFORMAT2W* format) override;
  HRESULT OnTxParaFormatChange(const win32::PARAFORMAT* format) override;
  HRESULT TxGetPropertyBits(DWORD mask, DWORD* out) override;
  HRESULT TxNotify(DWORD code, void* notification) override;
  void* TxImmGetContext() override;
  void TxImmReleaseContext(void* context) override;
  HRESULT TxGetSelectionBarWidth(LONG* out) override;

  // ITextEditControl.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // What the engine uses besides.
  void SetClientRect(const RECT& rect, bool updateExtent);
  void SetExtent(const SIZE& size, bool notify);
  SIZE PixelsToExtent(const RECT& rect) const;
  void SetMultiLine(bool on);
  void SetPassword(bool on);
  void SetReadOnly(bool on);
  void SetWordWrap(bool on);
  void SetRichText(bool on);
  void SetTransparent(bool on);
  void SetDragAllowed(bool on);
  void SetAcceptsDrops(bool on);
  void SetVerticalScrollBar(bool on);
  void SetHorizontalScrollBar(bool on);
  void SetEnabled(bool on);
  void SetLeftScrollBar(bool on);
  void SetSunken(bool on);
  void SetRightToLeft(bool on);
  bool IsSunken() const { return style & win32::ES_SUNKEN; }
  bool IsRichText() const { return state & kRichText; }
  bool IsWordWrap() const { return state & kWordWrap; }
  bool IsDragAllowed() const { return state & kDragAllowed; }
  bool AcceptsDrops() const { return state & kAcceptsDrops; }
  bool HitTest(const RECT* rect, POINT point);
  void RefreshCaret();
  bool DrawInto(HDC dc, const RECT& bounds, const RECT* update);
  // Drawn as the view that has the keys (its caret and selection), windowless as it may be.
  void SetDrawnActive(bool flag) { drawnActive = flag; }
  void DrawSunkenBorder(HWND window, HDC dc);
  IMyDropTarget* GetDropTarget() const { return dropTarget; }
  ITextServices* GetServices() const { return services; }
  HWND GetWindow() const { return window; }
  DWORD GetStyle() const { return style; }
  DWORD GetState() const { return state; }
  static int ScreenResolutionX();
  static int ScreenResolutionY();

  // State bits.
  enum : DWORD {
    kBorder = 0x1, kDialogControl = 0x8, kAutoWordSelection = 0x10, kMinimized = 0x40, kFixedBackground = 0x100,
    kDropRegistered = 0x400, kShown = 0x800, kResizePending = 0x1000, kWordWrap = 0x2000, kRichText = 0x8000,
    kInPlaceActive = 0x20000, kTransparent = 0x40000, kTimer = 0x80000, kDragAllowed = 0x100000,
    kAcceptsDrops = 0x200000,
  };

 private:
  CTxtWinHost();
  ~CTxtWinHost();
  bool Start(HWND window, const win32::CREATESTRUCTW& record, TextHostNotifyProc notify);
  LRESULT Forward(UINT message, WPARAM wParam, LPARAM lParam);
  void Notify(DWORD bits);
  void RegisterDrop();
  void RevokeDrop();
  void SetStyleBit(DWORD bit, bool on, bool toWindow);
  void MergeDefaultCharFormat(const win32::CHARFORMAT2W& format);
  bool DialogKey(WPARAM key);

  TextHostNotifyProc notify = nullptr;
  int refCount = 0;
  HWND window = nullptr;
  bool drawnActive = false;
  HWND dialogWindow = nullptr;
  ITextServices* services = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD state = 0;
  LONG selectionBarWidth = 0;
  COLORREF backgroundColor = 0;
  LONG maxLength = 32767;
  DWORD eventMask = 0;
  RECT clientRect;
  RECT viewInset;
  SIZE extent;
  win32::CHARFORMAT2W charFormat{};
  win32::PARAFORMAT paraFormat{};
  LONG acceleratorPos = -1;
  char16_t passwordChar = 0;
  IMyDropTarget* dropTarget = nullptr;
  uint8_t caretCreated = 0;
  int caretX = 0, caretY = 0;
  uint8_t rtlSystem = 0;
};
