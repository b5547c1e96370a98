#pragma once
// The small window layer the legacy text engine calls: windows of registered classes with their
// window procedures, messages sent and posted, the keyboard focus, the mouse capture, one caret,
// timers and the keyboard state.
//
// A window is a rectangle of its parent (or, without a parent, the stand-in of a toolbox
// window's native window) with a window procedure; none has a window of the window server, so
// painting happens into the device contexts their owners supply or into the surface given to a
// top-level window. Posted messages wait in the layer's queue unless the program installs a post
// hook (the toolbox routes them through its event queue). Handles that are not live windows are
// refused (0, null or false and ERROR_INVALID_WINDOW_HANDLE), never followed. One thread.
#include <cstdint>

#include "platform/win32/gdi/Gdi.h"

namespace win32 {

using HWND = void*;
using HINSTANCE = void*;
using HCURSOR = void*;
using HMENU_ = void*;
using ATOM = uint16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using DWORD = uint32_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;

// Window messages.
enum : UINT {
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
  WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
  WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020,
  WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E,
  WM_STYLECHANGING = 0x007C, WM_STYLECHANGED = 0x007D, WM_DISPLAYCHANGE = 0x007E,
  WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
  WM_NCCALCSIZE = 0x0083, WM_NCPAINT = 0x0085, WM_GETDLGCODE = 0x0087,
  WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103,
  WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_IME_STARTCOMPOSITION = 0x010D,
  WM_IME_ENDCOMPOSITION = 0x010E, WM_IME_COMPOSITION = 0x010F, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
  WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206, WM_MOUSEWHEEL = 0x020A, WM_IME_REQUEST = 0x0288, WM_CUT = 0x0300,
  WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304, WM_PRINT = 0x0317,
  WM_PRINTCLIENT = 0x0318, WM_USER = 0x0400,
};

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x0;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_MINIMIZE = 0x20000000;

constexpr DWORD WS_EX_RIGHT = 0x1000;
constexpr DWORD WS_EX_RTLREADING = 0x2000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x4000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x400000;

enum : UINT { CS_DBLCLKS = 0x8 };

// Window memory.
enum : int { GWL_STYLE = -16, GWL_EXSTYLE = -20, GWLP_USERDATA = -21, GWL_USERDATA = -21, GWLP_WNDPROC = -4 };

// ShowWindow and SetWindowPos.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_SHOWNA = 8 };
enum : UINT {
  SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8, SWP_NOACTIVATE = 0x10,
  SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80, SWP_NOSENDCHANGING = 0x400,
};

// Scroll bars.
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : UINT {
  SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
  SIF_ALL = 0x17,
};
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0, nMax = 0;
  UINT nPage = 0;
  int nPos = 0, nTrackPos = 0;
};

// Mouse key states of the mouse messages' wParam.
// MK_ALT only in the key state of drags.
enum : WPARAM { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_ALT = 0x20 };

// Virtual keys.
enum : int {
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
  VK_ESCAPE = 0x1B, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
  VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
  VK_F1 = 0x70, VK_F5 = 0x74, VK_F24 = 0x87, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
};

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

struct WNDCLASSW {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  void* hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  const WCHAR* lpszMenuName = nullptr;
  const WCHAR* lpszClassName = nullptr;
};

struct CREATESTRUCTW {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU_ hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  LONG style = 0;
  const WCHAR* lpszName = nullptr;
  const WCHAR* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;
  RECT rcPaint;
};

inline LPARAM MAKELPARAM(int low, int high) { return LPARAM(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16); }
inline int GET_X_LPARAM(LPARAM l) { return int16_t(uint16_t(l)); }
inline int GET_Y_LPARAM(LPARAM l) { return int16_t(uint16_t(l >> 16)); }
inline int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return int16_t(uint16_t(w >> 16)); }

// The module handle of the program (a fixed, non-null value).
HINSTANCE GetModuleHandleA(const char* name);

// Classes: registering a name twice fails with ERROR_CLASS_ALREADY_EXISTS.
ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(const WCHAR* className, HINSTANCE instance);

// A window of a registered class: WM_NCCREATE and WM_CREATE go to its procedure (a false or -1
// answer destroys it and gives null). The rectangle is in the parent's client coordinates.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU_ menu, HINSTANCE instance, void* param);
// Children first; each gets WM_DESTROY then WM_NCDESTROY. Focus, capture and timers of the
// window go with it; its posted messages are dropped.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
BOOL IsChild(HWND parent, HWND window);

// Window memory: GWL_STYLE, GWL_EXSTYLE, GWLP_USERDATA, GWLP_WNDPROC, or a byte offset into the
// class's extra bytes (32 bits read at it; pointer-sized for the Ptr forms).
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
intptr_t GetWindowLongPtrA(HWND window, int index);
intptr_t SetWindowLongPtrA(HWND window, int index, intptr_t value);

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default answers: WM_SETCURSOR and the rest 0, WM_NCCREATE true, WM_PAINT validates.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Posting: the hook, when installed, takes every posted message (answering false refuses it);
// otherwise the message waits in the layer's queue. A null window posts to the thread.
using PostHook = bool (*)(const MSG& message, void* data);
void SetPostHook(PostHook hook, void* data);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The first queued message of the window (null: any) in [first, last] (0, 0: all).
BOOL PeekMessageW(MSG* out, HWND window, UINT first, UINT last, bool remove);
LRESULT DispatchMessageW(const MSG* message);
// Dispatches what is queued (and what the dispatching posts); answers how many.
int PumpPostedMessages();
// The time and screen position of the message being handled (set by DispatchMessageW and by
// SetMessageContext for messages that come from the window server).
DWORD GetMessageTime();
DWORD GetMessagePos();
void SetMessageContext(DWORD time, POINT screenPoint);

// Geometry and visibility.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL GetWindowRect(HWND window, RECT* out);  // screen coordinates
BOOL GetClientRect(HWND window, RECT* out);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
// A top-level window's place on the screen (where its client area's origin is).
void SetWindowScreenOrigin(HWND window, POINT origin);

BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

// Painting: a top-level window may be given the surface it shows; the DCs of its children draw
// into it at their place. Without one, GetDC answers a DC on a one-pixel surface of its own.
void SetWindowSurface(HWND window, nexa::VDrawSurface* surface);
HDC GetDC(HWND window);  // null window: the screen
int ReleaseDC(HWND window, HDC dc);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* out, BOOL erase);
BOOL UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// The window's region as a rectangle; false without one (and for an empty region, an empty rectangle and true).
BOOL GetWindowRgnBox(HWND window, RECT* out);

// Focus and activation: SetFocus sends WM_KILLFOCUS to the old and WM_SETFOCUS to the new window;
// it answers the previous focus.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();

// The mouse capture.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// The caret: one for the thread, drawn by its owner (this layer only keeps its state).
BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* out);
struct CaretState {
  HWND window = nullptr;
  int width = 0, height = 0;
  POINT pos;
  int hideCount = 1;  // shown at 0
};
CaretState GetCaretState();

// Timers on the program's clock: a due timer posts WM_TIMER(id) to its window when
// FireDueTimers runs (the toolbox's idle does).
uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapseMs, void* proc);
BOOL KillTimer(HWND window, uintptr_t id);
// Posts WM_TIMER for the timers due at the clock's time; answers how many.
int FireDueTimers();

// The keyboard state: bit 0x80 of a key is down, bit 0x1 toggled. The layer keeps a state of its
// own (SetModifierKeys, SetKeyboardState: tests, and the text engine for the time of a replayed
// key); GetKeyState also counts a key down when the installed source (the window server's
// modifiers and keys) has it down: GetKeyState asks the source once per dispatched message,
// GetAsyncKeyState each time. GetKeyboardState reads the layer's own state only, so that
// what is saved and set back never takes in the source's.
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);
BOOL GetKeyboardState(BYTE out[256]);
BOOL SetKeyboardState(const BYTE in[256]);
// Shift, Ctrl and Alt (left or, for AltGr, right Alt with left Ctrl) as the window server reports them.
void SetModifierKeys(bool shift, bool control, bool alt, bool altGr = false);
// The same into keys (bit 0x80, the toggle bit kept): each modifier's generic key from its flag,
// its left and right keys from the held virtual-key codes where they name either side, else as
// SetModifierKeys has them.
void HoldModifierKeys(BYTE keys[256], bool shift, bool control, bool alt, bool altGr, const uint32_t* held = nullptr,
                      size_t heldCount = 0);
// Marks with 0x80 the keys held now (keys starts all 0); null removes the source.
using KeyStateSource = void (*)(BYTE keys[256]);
void SetKeyStateSource(KeyStateSource source);

// Scroll bars of a window (its style decides whether they show).
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);

// The cursor the windows asked for last (null: the arrow).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
enum : uintptr_t { IDC_ARROW = 32512, IDC_IBEAM = 32513 };
HCURSOR LoadCursorW(HINSTANCE instance, uintptr_t id);

// Wheel lines (SPI_GETWHEELSCROLLLINES: 3).
enum : UINT { SPI_GETWHEELSCROLLLINES = 0x68 };
BOOL SystemParametersInfoA(UINT action, UINT param, void* out, UINT winIni);

// A window's number, for records that keep 32 bits (never 0, never used twice); 0 and null for none.
uint32_t GetWindowId(HWND window);
HWND FindWindowById(uint32_t id);

// Living windows, for tests of leaks.
int CountWindows();

}  // namespace win32
