#pragma once
// Our windowless rich-edit text services and the host interface they call back: the text, its
// character runs and paragraph formats and the undo history live in the toolkit's text model,
// the layout is the toolkit's (Pango); the services answer the window and rich-edit messages
// their host forwards and draw into the GDI layer's device contexts.
#include "legacy/toolbox/text/RichEdit.h"

using win32::BOOL;
using win32::COLORREF;
using win32::DWORD;
using win32::GUID;
using win32::HDC;
using win32::HRESULT;
using win32::HWND;
using win32::LONG;
using win32::LPARAM;
using win32::LRESULT;
using win32::POINT;
using win32::RECT;
using win32::SIZE;
using win32::UINT;
using win32::WPARAM;

class IDropTarget;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

extern const GUID IID_IUnknown;
extern const GUID IID_ITextHost;
extern const GUID IID_ITextServices;
extern const GUID IID_ITextEditControl;
extern const GUID IID_IDropTarget;

// QueryInterface of an object that is one interface besides IUnknown: the object, with one more
// reference; E_NOINTERFACE for any other.
template <class I>
HRESULT QueryOneInterface(I* self, const GUID& own, const GUID& iid, void** out) {
  if (!out) return win32::E_INVALIDARG;
  if (iid == IID_IUnknown || iid == own) {
    *out = self;
    self->AddRef();
    return win32::S_OK;
  }
  *out = nullptr;
  return win32::E_NOINTERFACE;
}

class ITextHost : public IUnknown {
 public:
  virtual HDC TxGetDC() = 0;
  virtual int TxReleaseDC(HDC dc) = 0;
  virtual BOOL TxShowScrollBar(int bar, BOOL show) = 0;
  virtual BOOL TxEnableScrollBar(int bars, int arrows) = 0;
  virtual BOOL TxSetScrollRange(int bar, LONG min, int max, BOOL redraw) = 0;
  virtual BOOL TxSetScrollPos(int bar, int pos, BOOL redraw) = 0;
  virtual void TxInvalidateRect(const RECT* rect, BOOL erase) = 0;
  virtual void TxViewChange(BOOL update) = 0;
  virtual BOOL TxCreateCaret(win32::HBITMAP bitmap, int width, int height) = 0;
  virtual BOOL TxShowCaret(BOOL show) = 0;
  virtual BOOL TxSetCaretPos(int x, int y) = 0;
  virtual BOOL TxSetTimer(UINT id, UINT elapse) = 0;
  virtual void TxKillTimer(UINT id) = 0;
  virtual void TxScrollWindowEx(int dx, int dy, const RECT* scroll, const RECT* clip, UINT flags) = 0;
  virtual void TxSetCapture(BOOL capture) = 0;
  virtual void TxSetFocus() = 0;
  virtual void TxSetCursor(win32::HCURSOR cursor, BOOL text) = 0;
  virtual BOOL TxScreenToClient(POINT* point) = 0;
  virtual BOOL TxClientToScreen(POINT* point) = 0;
  virtual HRESULT TxActivate(LONG* oldState) = 0;
  virtual HRESULT TxDeactivate(LONG newState) = 0;
  virtual HRESULT TxGetClientRect(RECT* out) = 0;
  virtual HRESULT TxGetViewInset(RECT* out) = 0;
  virtual HRESULT TxGetCharFormat(const win32::CHARFORMAT2W** out) = 0;
  virtual HRESULT TxGetParaFormat(const win32::PARAFORMAT** out) = 0;
  virtual COLORREF TxGetSysColor(int index) = 0;
  virtual HRESULT TxGetBackStyle(int* out) = 0;
  virtual HRESULT TxGetMaxLength(DWORD* out) = 0;
  virtual HRESULT TxGetScrollBars(DWORD* out) = 0;
  virtual HRESULT TxGetPasswordChar(char16_t* out) = 0;
  virtual HRESULT TxGetAcceleratorPos(LONG* out) = 0;
  virtual HRESULT TxGetExtent(SIZE* out) = 0;
  virtual HRESULT OnTxCharFormatChange(const win32::CHARFORMAT2W* format) = 0;
  virtual HRESULT OnTxParaFormatChange(const win32::PARAFORMAT* format) = 0;
  virtual HRESULT TxGetPropertyBits(DWORD mask, DWORD* out) = 0;
  virtual HRESULT TxNotify(DWORD code, void* notification) = 0;
  virtual void* TxImmGetContext() = 0;
  virtual void TxImmReleaseContext(void* context) = 0;
  virtual HRESULT TxGetSelectionBarWidth(LONG* out) = 0;

 protected:
  ~ITextHost() = default;
};

class ITextServices : public IUnknown {
 public:
  // S_FALSE when the services do not handle the message (the host's default answer applies).
  virtual HRESULT TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  // The text in bounds (null: the client rectangle the host gives); update limits what is drawn.
  virtual HRESULT TxDraw(DWORD aspect, HDC dc, const RECT* bounds, const RECT* update, LONG viewId) = 0;
  virtual HRESULT TxGetHScroll(LONG* min, LONG* max, LONG* pos, LONG* page, BOOL* enabled) = 0;
  virtual HRESULT TxGetVScroll(LONG* min, LONG* max, LONG* pos, LONG* page, BOOL* enabled) = 0;
  // Chooses the cursor for a point of the client rectangle (null: the host's).
  virtual HRESULT OnTxSetCursor(DWORD aspect, HDC dc, const RECT* client, int x, int y) = 0;
  virtual HRESULT OnTxInPlaceActivate(const RECT* client) = 0;
  virtual HRESULT OnTxInPlaceDeactivate() = 0;
  virtual HRESULT TxGetText(char16_t** out) = 0;  // freed with delete[]
  virtual HRESULT TxSetText(const char16_t* text) = 0;
  // The size the text takes at the width given (mode TXTNS_FITTOCONTENT) or the height rounded
  // to whole lines (TXTNS_ROUNDTOLINE), in the device's pixels.
  virtual HRESULT TxGetNaturalSize(DWORD aspect, HDC dc, HDC target, DWORD mode, const SIZE* extent, LONG* width,
                                   LONG* height) = 0;
  virtual HRESULT TxGetDropTarget(IDropTarget** out) = 0;
  virtual HRESULT OnTxPropertyBitsChange(DWORD mask, DWORD bits) = 0;

 protected:
  ~ITextServices() = default;
};

// Creates the text services for a host; the object answers IID_ITextServices.
HRESULT CreateTextServices(IUnknown* outer, ITextHost* host, IUnknown** out);
