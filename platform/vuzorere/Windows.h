#pragma once
// The layer's toolbox windows: a window record with its port, its content bounds on the
// screen, its definition code, its flags and the reference value its owner keeps there, in a
// front-to-back list. Each record has a native window, the client area the legacy views draw
// in, with its text, visibility, resizable style and the update area the views invalidate.
#include <cstdint>
#include <string>

#include "platform/vuzorere/Ports.h"
#include "platform/win32/gdi/Gdi.h"

namespace vuzorere {

struct WindowRecord;
// Draws the window's content into a device context over its pixels, the area given (client
// coordinates) to be drawn.
using WindowPaintProc = void (*)(WindowRecord* window, win32::HDC dc, const QDRect& area);
// Answers the window server's request to close the window (its close box, the window manager):
// true when the window's owner took it; false leaves the window server to close the window.
using WindowCloseProc = bool (*)(WindowRecord* window);

struct NativeWindow {
  int32_t x = 0, y = 0;  // client origin on the screen
  int32_t width = 0, height = 0;
  std::u16string text;
  bool visible = false;
  bool resizableStyle = false;
  bool rightToLeft = false;
  // The update area as one rectangle in client coordinates (empty: nothing to draw).
  QDRect update;
  // The tool tip asked for last, at a point of the client area (empty: none).
  std::u16string tip;
  int32_t tipX = 0, tipY = 0;
};

struct WindowRecord {
  GrafPort port;
  int16_t procID = 0;
  bool visible = false;
  bool hilited = false;
  bool goAwayFlag = false;
  bool zoomFlag = false;
  void* refCon = nullptr;
  WindowPaintProc paint = nullptr;
  WindowCloseProc closeRequest = nullptr;
  NativeWindow native;
  // The window server's window that shows it (0: none, without a window server).
  uint32_t hostWindow = 0;
  WindowRecord* nextWindow = nullptr;  // the one behind
};
using WindowPtr = WindowRecord*;

// Window parts of FindWindow.
enum : int16_t { inDesk = 0, inMenuBar = 1, inContent = 3, inDrag = 4, inGrow = 5, inGoAway = 6, inZoomIn = 7 };

// 381: a window with its content at bounds (global), in front of all when behind is -1. With
// a window server it is shown by a window of the toolkit: definition codes 0, 4, 8, 12 and 720
// are documents, 5 a dialog, the others pop-ups; the server's window manager moves and zooms
// it, and its events are posted to the layer's queue.
WindowPtr NewWindow(void* storage, const QDRect& bounds, const uint8_t* title, bool visible, int16_t procID,
                    WindowPtr behind, bool goAwayFlag, void* refCon);
// 629.
void DisposeWindow(WindowPtr window);
// The window keeps its port and its state but no window of the window server: one that stands
// for another's (a form's area drawn into the form) never shows on the screen itself.
void ForgoHostWindow(WindowPtr window);
// 492, 678.
void ShowWindow(WindowPtr window);
void HideWindow(WindowPtr window);
// 495.
void SizeWindow(WindowPtr window, int16_t width, int16_t height, bool update);
void MoveWindow(WindowPtr window, int16_t h, int16_t v, bool front);
// 7.
NativeWindow* GetNativeWindow(WindowPtr window);
// 286.
WindowPtr FrontWindow();
// 271: the part of the window under a global point.
int16_t FindWindow(int16_t h, int16_t v, WindowPtr* outWindow);
// 321, 361 on the current port's window.
void GlobalToLocal(int16_t& h, int16_t& v);
void LocalToGlobal(int16_t& h, int16_t& v);
void HiliteWindow(WindowPtr window, bool on);
// The native update area joins the rectangle (client coordinates) or loses it; a null rectangle
// stands for the whole client area.
void InvalidateNative(NativeWindow* window, const QDRect* rect);
void ValidateNative(NativeWindow* window, const QDRect* rect);
// Begin and end of an update: the area drawn is what the window server asks for joined with the
// update area; the end empties the update area, which the drawing covered.
QDRect BeginUpdate(WindowPtr window, const QDRect& asked);
void EndUpdate(WindowPtr window);
// The record whose native window it is, null for none.
WindowPtr WindowOfNative(const NativeWindow* native);
void SetNativeWindowText(NativeWindow* window, const std::u16string& text);
// The tip of an area of the window (client coordinates) at a point of it: the toolkit's tool
// tip when the window is shown by one; kept in the record in any case.
void ShowNativeWindowTip(NativeWindow* window, const std::u16string& text, const QDRect& area, int32_t x, int32_t y);
// The input method's spot for the window (client coordinates), and the end of a composition
// there, kept or thrown away: through the window server's window that shows it, if any.
void SetNativeCompositionSpot(NativeWindow* window, int32_t x, int32_t y);
void EndNativeComposition(NativeWindow* window, bool keep);
// Lets the window server's events in, waiting at most the time given for one; the events of
// the toolbox windows join the layer's queue (Events.h). False when nothing came.
bool PumpWindowEvents(int32_t timeoutMs);
// Draws what is invalid in the window now and presents it (nothing while the window paints, or
// without a window server's window): the immediate redraws of the views.
void UpdateNativeWindow(NativeWindow* window);

}  // namespace vuzorere
