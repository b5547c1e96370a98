#pragma once
// The window server: windows, their pixels and raw input, behind one interface with two
// backends. Headless keeps windows in the process with an event queue and the program's clock;
// X11 shows them on a display. Neither draws: each window has a back surface (an image surface
// the server owns, the size of the window's content) that the toolkit paints; Present copies
// its damaged rectangles to the screen. So both backends show exactly the same pixels.
//
// All calls but Wake are made on the thread that opened the server.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VRect.h"

namespace nexa {

enum class EWindowServerKind { Auto, Headless, X11 };
enum class EWindowKind { Document, Dialog, Popup, Tooltip };

// 0 is no window.
using WindowID = uLONG;

// Modifier keys held during an event.
enum : uLONG { kWSModShift = 1, kWSModControl = 2, kWSModAlt = 4, kWSModMeta = 8, kWSModCapsLock = 16 };

// Mouse buttons.
enum : sLONG { kWSButtonLeft = 1, kWSButtonMiddle = 2, kWSButtonRight = 3 };

enum class EWSEventType {
  MouseDown, MouseUp, MouseMove, MouseEnter, MouseLeave, Wheel,
  KeyDown, KeyUp,
  CloseRequest,  // the user asked to close the window (its close box, the window manager)
  Resized,       // the content changed size; the back surface was replaced and needs painting
  Activated, Deactivated,
  // Another program drags over the window: it enters (with what it drags), moves, leaves, or
  // drops. The program answers each enter, move and drop with AnswerOutsideDrag.
  OutsideDragEnter, OutsideDragOver, OutsideDragLeave, OutsideDrop,
  // An input method composes: `text` is what it shows so far (UTF-8), `x` the caret in it (in
  // characters); an empty text ends the composition. What it composed then comes as a KeyDown.
  Composition
};

struct WSClipboardItem {
  std::string mimeType;  // "text/plain;charset=utf-8", "image/png", or a kind of the program
  std::vector<uint8_t> data;
};

struct WSEvent {
  EWSEventType type = EWSEventType::MouseMove;
  WindowID window = 0;
  sLONG x = 0, y = 0;            // in the window's content
  sLONG globalX = 0, globalY = 0;
  sLONG button = 0;              // kWSButton...
  sLONG clickCount = 0;          // 1 single, 2 double, 3 triple (mouse down and up)
  uLONG modifiers = 0;           // kWSMod...
  uLONG keyCode = 0;             // the toolbox key code (WindowServerKeys.h); 0 for a plain character
  std::string text;              // UTF-8: the characters a key down types (none for control keys)
  sLONG wheelX = 0, wheelY = 0;  // wheel steps, positive to the right and down
  sLONG width = 0, height = 0;   // Resized
  uLONG8 time = 0;               // milliseconds
  // OutsideDragEnter: what is dragged ("text/plain;charset=utf-8", "text/uri-list").
  std::vector<WSClipboardItem> dragItems;
};

// What IWindowServer::GetInputState reads: the buttons held (bit kWSButtonLeft...), the
// modifiers held (kWSMod...), the Num Lock toggle, and the keys held by their toolbox key codes
// (the Windows virtual-key codes; modifier keys as their left and right codes too).
struct WSInputState {
  uLONG buttons = 0;
  uLONG modifiers = 0;
  bool numLock = false;
  std::vector<uLONG> keys;
};

enum class ECursor { Arrow, IBeam, Cross, Hand, Wait, ResizeLeftRight, ResizeUpDown, Move, Hidden };

// A cursor of the program's own drawing: 16 rows of 16 one-bit pixels, two bytes a row, the high
// bit of the first byte leftmost. Black where the image and the mask are set, white where only
// the mask is, clear elsewhere; the hot spot is the pixel that points.
struct WSCursorImage {
  uint8_t image[32] = {};
  uint8_t mask[32] = {};
  int16_t hotX = 0, hotY = 0;
  bool operator==(const WSCursorImage&) const = default;
};

class IWindowServer {
 public:
  virtual ~IWindowServer() = default;
  virtual EWindowServerKind GetKind() const = 0;

  // Windows. Bounds are the content's, in global coordinates. A new window is hidden, its back
  // surface cleared to white. A dialog, pop-up or tooltip may name the window it belongs to.
  virtual WindowID CreateWindow(EWindowKind kind, const VRect& bounds, const VString& title, WindowID parent = 0) = 0;
  virtual void DestroyWindow(WindowID window) = 0;
  virtual bool IsWindow(WindowID window) const = 0;
  virtual void ShowWindow(WindowID window, bool show) = 0;
  virtual bool IsWindowVisible(WindowID window) const = 0;
  virtual void SetWindowBounds(WindowID window, const VRect& bounds) = 0;
  virtual VRect GetWindowBounds(WindowID window) const = 0;
  virtual void SetWindowTitle(WindowID window, const VString& title) = 0;
  virtual VString GetWindowTitle(WindowID window) const = 0;
  virtual EWindowKind GetWindowKind(WindowID window) const = 0;
  virtual void RaiseWindow(WindowID window) = 0;
  // Visible windows, front first.
  virtual void GetWindowsFrontToBack(std::vector<WindowID>& out) const = 0;

  // The back surface; null for no such window. Replaced when the window changes size.
  virtual VDrawSurface* GetBackSurface(WindowID window) const = 0;
  // Shows the parts of the back surface damaged since the last call (and clears the damage).
  // Answers the rectangles presented.
  virtual sLONG Present(WindowID window) = 0;

  // The next event; false when none came within timeoutMs or Wake was called. A wait with
  // timeoutMs 0 only looks.
  virtual bool WaitEvent(WSEvent& out, sLONG timeoutMs) = 0;
  // Ends a wait early; from any thread.
  virtual void Wake() = 0;
  virtual bool HasPendingEvents() = 0;
  // Waits until the server has handled every request sent so far, so that the events they cause
  // are queued (under X11 a round trip; headless nothing to wait for).
  virtual void Sync() {}
  // The display's bell; nothing where there is none.
  virtual void Bell() {}

  // Every mouse event goes to the window until released.
  virtual void CaptureMouse(WindowID window) = 0;
  virtual void ReleaseMouse() = 0;
  virtual WindowID GetMouseCapture() const = 0;
  virtual VPoint GetPointerPosition() const = 0;  // global
  virtual void SetCursor(WindowID window, ECursor cursor) = 0;
  // A server that draws no cursor of its own shows the arrow.
  virtual void SetCursorImage(WindowID window, const WSCursorImage& image) {
    (void)image;
    SetCursor(window, ECursor::Arrow);
  }
  // Where the input method shows what it composes for the window (window coordinates), and the
  // end of a composition there: what was composed typed, or thrown away. Nothing happens without
  // an input method.
  virtual void SetTextInputSpot(WindowID /*window*/, sLONG /*x*/, sLONG /*y*/) {}
  virtual void EndComposition(WindowID /*window*/, bool /*keep*/) {}
  // The screens in global coordinates, the main one first.
  virtual void GetScreenBounds(std::vector<VRect>& out) const = 0;
  // The colour depth in bits of a screen of that list; 0 when it cannot be read.
  virtual sLONG GetScreenDepth(size_t /*screen*/) const { return 0; }
  // Gives a screen that depth; false when the screen cannot take it.
  virtual bool SetScreenDepth(size_t screen, sLONG depth) { return depth > 0 && GetScreenDepth(screen) == depth; }
  // The input devices as the display sees them now; false where it cannot tell (headless).
  virtual bool GetInputState(WSInputState& /*out*/) const { return false; }
  // Which of the buttons (bits kWSButton...) were pressed since they were last asked about, so
  // that a click between two polls is not missed; their marks are cleared. 0 where it cannot tell.
  virtual uLONG TakeButtonsPressed(uLONG /*buttons*/) { return 0; }
  // Whether a release of one of the buttons (bits kWSButton...) waits in the queue, not taken yet.
  virtual bool IsButtonReleaseQueued(uLONG /*buttons*/) { return false; }
  // Whether the desktop shows the window only as an icon; false where it cannot tell.
  virtual bool IsWindowMinimised(WindowID /*window*/) const { return false; }
  // The window it was made in; 0 for a top-level window or an unknown one.
  virtual WindowID GetParentWindow(WindowID /*window*/) const { return 0; }

  // The system clipboard: the data is kept by the program until another owner takes it.
  virtual bool SetClipboard(const std::vector<WSClipboardItem>& items) = 0;
  virtual bool GetClipboard(const std::string& mimeType, std::vector<uint8_t>& out) = 0;
  virtual void GetClipboardTypes(std::vector<std::string>& out) = 0;

  // The answer to another program's drag over a window (enter and move: whether a drop there
  // would be taken; drop: whether it was).
  virtual void AnswerOutsideDrag(WindowID /*window*/, bool /*accepted*/, bool /*dropped*/) {}

  // A drag of the program's that leaves its windows, offered to other programs (XDND under
  // X11; headless there are none). BeginDragOut offers what is dragged; MoveDragOut follows the
  // mouse (global) and answers whether another program's window that takes drops is under it;
  // IsDragOutAccepted whether that window said it would take this one; EndDragOut drops there
  // (drop) or withdraws, and answers whether the other program took the data.
  virtual bool BeginDragOut(WindowID /*from*/, const std::vector<WSClipboardItem>& /*items*/) { return false; }
  virtual bool MoveDragOut(sLONG /*globalX*/, sLONG /*globalY*/) { return false; }
  virtual bool IsDragOutAccepted() { return false; }
  virtual bool EndDragOut(bool /*drop*/) { return false; }

  // Input as a user gives it: headless it is queued, under X11 it goes through the XTEST
  // extension, so that both arrive as the same events. Coordinates are the window's.
  virtual bool InjectMouseMove(WindowID window, sLONG x, sLONG y) = 0;
  virtual bool InjectMouseButton(WindowID window, sLONG x, sLONG y, sLONG button, bool down, uLONG modifiers) = 0;
  virtual bool InjectWheel(WindowID window, sLONG x, sLONG y, sLONG stepsY) = 0;
  // A sideways wheel (or tilt): positive steps to the right.
  virtual bool InjectHorizontalWheel(WindowID window, sLONG x, sLONG y, sLONG stepsX) = 0;
  // A key by toolbox key code, pressed and released.
  virtual bool InjectKey(uLONG keyCode, uLONG modifiers) = 0;
  // Characters typed one by one (UTF-8).
  virtual bool InjectText(const std::string& utf8) = 0;
  virtual bool InjectCloseRequest(WindowID window) = 0;
  // Whether keys given now reach the program; where none of its windows has the keyboard (a new
  // window not yet shown, one closed a moment ago), it is given to `window` and false answered:
  // the caller asks again later.
  virtual bool PrepareKeyboardFor(WindowID /*window*/) { return true; }
  // What an input method composing shows (to the focused window); false where none can be sent.
  virtual bool InjectComposition(const std::string& /*utf8*/, sLONG /*caret*/) { return false; }

  // A click of one button (clickCount 2: two clicks within the double-click time).
  bool InjectClick(WindowID window, sLONG x, sLONG y, sLONG button = kWSButtonLeft, sLONG clickCount = 1,
                   uLONG modifiers = 0);
};

// Auto opens the X display when DISPLAY names one that opens, else is headless (one line on
// standard error when DISPLAY was set but did not open). X11 fails (null, with the reason) when
// the display does not open.
std::unique_ptr<IWindowServer> OpenWindowServer(EWindowServerKind kind, std::string* outProblem = nullptr);

// The server the program runs with; null until one is installed. Not owned.
IWindowServer* GetWindowServer();
void SetWindowServer(IWindowServer* server);

const char* WindowServerKindName(EWindowServerKind kind);

}  // namespace nexa
