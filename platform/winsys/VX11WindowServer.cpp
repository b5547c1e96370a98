#include "platform/winsys/VX11WindowServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

namespace {

constexpr const char* kTextMime = "text/plain;charset=utf-8";

// Errors the display reports for requests on windows that went away in the meantime are not
// worth stopping the program for (Xlib's own handler would exit).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Xlib ends the program through exit() once this returns, which runs the static destructors
// beneath live fibers and windows (freed objects used on the way out). The data file stands as a
// crash leaves it (every commit is durable), so the program ends here, at once, saying why.
int DisplayConnectionLost(Display*) {
  std::fflush(nullptr);
  static const char kText[] = "The connection to the X display was lost: the program ends.\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(1);
}

// Waits on the display are bounded in real time: the program's clock may stand still (an event
// script holding a button down) while the display still has to answer.
uLONG8 X11WaitMilliseconds() {
  static const VSteadyClock steady;
  return steady.GetMilliseconds();
}

// The toolbox's code of each key symbol that has one beyond the letters, digits and function
// keys, and the side's own code a held modifier counts as too. Rows held only give key events
// no code: modifiers never come as events, and the others type plain characters or nothing.
struct KeySymCode {
  KeySym sym;
  uLONG code;
  uLONG sided = 0;
  bool heldOnly = false;
};

constexpr KeySymCode kKeySyms[] = {
    {XK_BackSpace, kKeyBackspace}, {XK_Tab, kKeyTab},           {XK_ISO_Left_Tab, kKeyTab},
    {XK_Return, kKeyReturn},       {XK_KP_Enter, kKeyEnter},    {XK_Escape, kKeyEscape},
    {XK_Delete, kKeyDelete},       {XK_KP_Delete, kKeyDelete},  {XK_Insert, kKeyInsert},
    {XK_KP_Insert, kKeyInsert},    {XK_Home, kKeyHome},         {XK_KP_Home, kKeyHome},
    {XK_End, kKeyEnd},             {XK_KP_End, kKeyEnd},        {XK_Left, kKeyLeft},
    {XK_KP_Left, kKeyLeft},        {XK_Up, kKeyUp},             {XK_KP_Up, kKeyUp},
    {XK_Right, kKeyRight},         {XK_KP_Right, kKeyRight},    {XK_Down, kKeyDown},
    {XK_KP_Down, kKeyDown},        {XK_Prior, kKeyPageUp},      {XK_KP_Prior, kKeyPageUp},
    {XK_Next, kKeyPageDown},       {XK_KP_Next, kKeyPageDown},  {XK_Help, kKeyHelp},
    {XK_space, kKeySpace},
    {XK_Shift_L, kKeyShift, 160, true},    {XK_Shift_R, kKeyShift, 161, true},
    {XK_Control_L, kKeyControl, 162, true}, {XK_Control_R, kKeyControl, 163, true},
    {XK_Alt_L, kKeyAlt, 164, true},        {XK_Meta_L, kKeyAlt, 164, true},
    {XK_Alt_R, kKeyAlt, 165, true},        {XK_Meta_R, kKeyAlt, 165, true},
    {XK_ISO_Level3_Shift, kKeyAlt, 165, true},
    {XK_Pause, 19, 0, true},       {XK_Caps_Lock, 20, 0, true},  {XK_Cancel, 3, 0, true},
    {XK_Break, 3, 0, true},        {XK_Clear, 12, 0, true},      {XK_KP_Begin, 12, 0, true},
    {XK_Super_L, 91, 0, true},     {XK_Super_R, 92, 0, true},    {XK_Menu, 93, 0, true},
    {XK_KP_Multiply, 106, 0, true}, {XK_KP_Add, kKeyAdd},        {XK_KP_Separator, 108, 0, true},
    {XK_KP_Subtract, kKeySubtract}, {XK_KP_Decimal, 110, 0, true}, {XK_KP_Divide, 111, 0, true},
    {XK_Num_Lock, 144, 0, true},   {XK_Scroll_Lock, 145, 0, true},
};

// The keypad's digits have codes of their own, after the row's.
constexpr uLONG kKeyKeypad0 = 96, kKeyF24 = kKeyF1 + 23;

const KeySymCode* FindKeySym(KeySym sym) {
  for (const KeySymCode& k : kKeySyms)
    if (k.sym == sym) return &k;
  return nullptr;
}

// The code of a symbol in one of the runs of keys: function keys, letters, digits.
uLONG KeyCodeOfRun(KeySym sym) {
  if (sym >= XK_F1 && sym <= XK_F24) return kKeyF1 + uLONG(sym - XK_F1);
  if (sym >= XK_a && sym <= XK_z) return kKeyA + uLONG(sym - XK_a);
  if (sym >= XK_A && sym <= XK_Z) return kKeyA + uLONG(sym - XK_A);
  if (sym >= XK_0 && sym <= XK_9) return kKey0 + uLONG(sym - XK_0);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return kKeyKeypad0 + uLONG(sym - XK_KP_0);
  return 0;
}

// The code a key event of the symbol carries; 0 for none.
uLONG KeyCodeFromKeySym(KeySym sym) {
  if (const KeySymCode* k = FindKeySym(sym)) return k->heldOnly ? 0 : k->code;
  return KeyCodeOfRun(sym);
}

// The letter or digit code of a physical key in the first keyboard group that gives it one; 0 when
// none does.
uLONG LatinKeyCodeOfKey(Display* display, KeyCode key) {
  const int groups = 4;
  for (int group = 0; group < groups; ++group) {
    const KeySym sym = XkbKeycodeToKeysym(display, key, group, 0);
    if (sym == NoSymbol) continue;
    if (const uLONG code = KeyCodeOfRun(sym); code >= kKeyA && code < kKeyA + 26) return code;
    if (sym >= XK_0 && sym <= XK_9) return KeyCodeOfRun(sym);
  }
  return 0;
}

KeySym KeySymFromKeyCode(uLONG code) {
  for (const KeySymCode& k : kKeySyms)
    if (!k.heldOnly && k.code == code) return k.sym;
  if (code >= kKeyF1 && code <= kKeyF24) return XK_F1 + (code - kKeyF1);
  if (code >= kKeyA && code < kKeyA + 26) return XK_a + (code - kKeyA);
  if (code >= kKey0 && code < kKey0 + 10) return XK_0 + (code - kKey0);
  if (code >= kKeyKeypad0 && code < kKeyKeypad0 + 10) return XK_KP_0 + (code - kKeyKeypad0);
  return NoSymbol;
}

// The character a key symbol types; 0 for none. Latin-1 symbols are their code points, Unicode
// symbols carry theirs in the low 24 bits.
char32_t CodePointFromKeySym(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return char32_t(sym);
  // The keypad's plus and minus type their signs.
  if (sym == XK_KP_Add) return U'+';
  if (sym == XK_KP_Subtract) return U'-';
  if ((sym & 0xFF000000) == 0x01000000) return char32_t(sym & 0x00FFFFFF);
  if (sym == XK_EuroSign) return 0x20AC;
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return char32_t('0' + (sym - XK_KP_0));
  // The older symbol sets (Cyrillic, Greek, Hebrew, Thai, the other Latin ones...) by the table
  // of the keyboard library; the control keys it would give as control characters are not text.
  if (sym < 0x1000000 && (sym >> 8) != 0xFF) {
    const uint32_t c = xkb_keysym_to_utf32(xkb_keysym_t(sym));
    if (c >= 0x20 && c != 0x7F) return char32_t(c);
  }
  return 0;
}

KeySym KeySymFromCodePoint(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return KeySym(c);
  return KeySym(0x01000000 | c);
}

uLONG ModifiersFromState(unsigned int state) {
  uLONG m = 0;
  if (state & ShiftMask) m |= kWSModShift;
  if (state & ControlMask) m |= kWSModControl;
  if (state & Mod1Mask) m |= kWSModAlt;
  if (state & Mod4Mask) m |= kWSModMeta;
  if (state & LockMask) m |= kWSModCapsLock;
  return m;
}

bool IsModifierKeySym(KeySym sym) {
  return (sym >= XK_Shift_L && sym <= XK_Hyper_R) || sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch ||
         sym == XK_Num_Lock;
}

// What an input method composes in one window, and whom to tell.
struct Preedit {
  std::function<void(const std::string&, sLONG)> tell;
  std::u32string text;
  XIMCallback start{}, done{}, draw{}, caret{};
};

std::string UTF8FromCodePoints(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out += UTF8FromCodePoint(c);
  return out;
}

}  // namespace

struct VX11WindowServer::Impl {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  int wakeFD = -1;
  Window clipboardWindow = 0;
  std::map<std::string, Atom> atoms;
  std::map<ECursor, Cursor> cursors;
  // Drawn cursors, by their bytes.
  std::map<std::string, Cursor> imageCursors;
  std::map<WindowID, bool> mapped;
  // Another program's drag over one of the windows (XDND).
  Window dndSource = 0;
  WindowID dndWindow = 0;
  std::vector<Atom> dndTypes;
  bool dndEntered = false;  // the first move was told (with the data)
  sLONG dndX = 0, dndY = 0;  // the last position, global
  Time dndTime = CurrentTime;
  // Our drag out to another program's window (XDND, we the source).
  bool dragOut = false;
  std::vector<WSClipboardItem> dragOutItems;
  Window dragOutTarget = 0;
  long dragOutVersion = 5;
  bool dragOutStatus = false;    // the target answered the last position
  bool dragOutAccepted = false;  // ... and would take the drop
  bool dragOutFinished = false, dragOutTaken = false;
  // The input method (XIM): a context per window; with callbacks it tells what it composes.
  XIM im = nullptr;
  XIMStyle imStyle = 0;
  std::map<WindowID, XIC> ics;
  std::map<WindowID, std::unique_ptr<Preedit>> preedits;
  // The answer to the conversion of a selection being waited for.
  bool selectionAnswered = false;
  Atom selectionProperty = None;
  // Key codes that had no symbol, bound to characters the keyboard has no key for; undone at the end.
  std::vector<KeyCode> spareKeyCodes;
  std::map<KeySym, KeyCode> boundSpares;
  size_t nextSpare = 0;

  Atom GetAtom(const std::string& name) {
    auto it = atoms.find(name);
    if (it != atoms.end()) return it->second;
    Atom a = XInternAtom(display, name.c_str(), False);
    atoms[name] = a;
    return a;
  }
  std::string AtomName(Atom atom) {
    char* name = XGetAtomName(display, atom);
    std::string out = name ? name : "";
    if (name) XFree(name);
    return out;
  }
  bool IsTextTarget(Atom target) {
    return target == GetAtom("UTF8_STRING") || target == XA_STRING || target == GetAtom("TEXT") ||
           target == GetAtom(kTextMime) || target == GetAtom("text/plain");
  }
  // The key code that types a symbol, and whether shift is needed; binds a spare key when the
  // keyboard has none.
  KeyCode KeyCodeFor(KeySym sym, bool& shift) {
    shift = false;
    KeyCode kc = XKeysymToKeycode(display, sym);
    if (kc != 0) {
      if (XkbKeycodeToKeysym(display, kc, 0, 0) == sym) return kc;
      if (XkbKeycodeToKeysym(display, kc, 0, 1) == sym) {
        shift = true;
        return kc;
      }
    }
    auto bound = boundSpares.find(sym);
    if (bound != boundSpares.end()) return bound->second;
    if (spareKeyCodes.empty()) return 0;
    kc = spareKeyCodes[nextSpare++ % spareKeyCodes.size()];
    for (auto it = boundSpares.begin(); it != boundSpares.end(); ++it) {
      if (it->second == kc) {
        boundSpares.erase(it);
        break;
      }
    }
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(display, kc, 2, both, 1);
    XSync(display, False);
    boundSpares[sym] = kc;
    return kc;
  }
  void FindSpareKeyCodes() {
    int minKC = 0, maxKC = 0, perKC = 0;
    XDisplayKeycodes(display, &minKC, &maxKC);
    KeySym* syms = XGetKeyboardMapping(display, KeyCode(minKC), maxKC - minKC + 1, &perKC);
    if (!syms) return;
    for (int kc = maxKC; kc >= minKC && spareKeyCodes.size() < 8; --kc) {
      bool empty = true;
      for (int i = 0; i < perKC; ++i)
        if (syms[(kc - minKC) * perKC + i] != NoSymbol) empty = false;
      if (empty) spareKeyCodes.push_back(KeyCode(kc));
    }
    XFree(syms);
  }
  void UnbindSpareKeyCodes() {
    for (const auto& [sym, kc] : boundSpares) {
      KeySym none[2] = {NoSymbol, NoSymbol};
      XChangeKeyboardMapping(display, kc, 2, none, 1);
    }
    boundSpares.clear();
  }
  // The server queues faked input and hands it out later than the reply to a sync: what it owes is
  // counted, so that a sync can wait for it (a script's next step must see its keys handled).
  int inputOwed = 0;
  void FakeKey(KeyCode kc, bool down) {
    XTestFakeKeyEvent(display, kc, down ? True : False, CurrentTime);
    ++inputOwed;
  }
  void FakeButton(unsigned button, bool down) {
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    ++inputOwed;
  }
  void PressModifiers(uLONG modifiers, bool down) {
    const std::pair<uLONG, KeySym> keys[] = {
        {kWSModShift, XK_Shift_L}, {kWSModControl, XK_Control_L}, {kWSModAlt, XK_Alt_L}, {kWSModMeta, XK_Super_L}};
    for (const auto& [bit, sym] : keys) {
      if (!(modifiers & bit)) continue;
      KeyCode kc = XKeysymToKeycode(display, sym);
      if (kc) FakeKey(kc, down);
    }
  }
};

namespace {

int PreeditStart(XIC, XPointer client, XPointer) {
  reinterpret_cast<Preedit*>(client)->text.clear();
  return -1;  // no limit to its length
}

void PreeditDone(XIC, XPointer client, XPointer) {
  auto* p = reinterpret_cast<Preedit*>(client);
  p->text.clear();
  p->tell(std::string(), 0);
}

void PreeditDraw(XIC, XPointer client, XPointer call) {
  auto* p = reinterpret_cast<Preedit*>(client);
  const auto* d = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
  std::u32string inserted;
  if (d->text) {
    if (d->text->encoding_is_wchar) {
      for (unsigned short i = 0; d->text->string.wide_char && i < d->text->length; ++i)
        inserted += char32_t(d->text->string.wide_char[i]);
    } else if (d->text->string.multi_byte) {
      inserted = CodePointsFromUTF8(d->text->string.multi_byte);
    }
  }
  const size_t first = std::min<size_t>(size_t(std::max(d->chg_first, 0)), p->text.size());
  const size_t length = std::min<size_t>(size_t(std::max(d->chg_length, 0)), p->text.size() - first);
  p->text.replace(first, length, inserted);
  p->tell(UTF8FromCodePoints(p->text), sLONG(d->caret));
}

void PreeditCaret(XIC, XPointer client, XPointer call) {
  auto* p = reinterpret_cast<Preedit*>(client);
  const auto* c = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call);
  p->tell(UTF8FromCodePoints(p->text), sLONG(c->position));
}

}  // namespace

std::unique_ptr<VX11WindowServer> VX11WindowServer::Open(const std::string& displayName, std::string* outProblem) {
  auto fail = [outProblem](const std::string& why) {
    if (outProblem) *outProblem = why;
    return nullptr;
  };
  const char* name = displayName.empty() ? nullptr : displayName.c_str();
  const char* shown = name ? name : std::getenv("DISPLAY");
  Display* display = XOpenDisplay(name);
  if (!display) return fail(std::string("the display \"") + (shown ? shown : "") + "\" cannot be opened");
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  impl->screen = DefaultScreen(display);
  impl->root = RootWindow(display, impl->screen);
  XVisualInfo wanted{};
  wanted.screen = impl->screen;
  wanted.c_class = TrueColor;
  wanted.red_mask = 0xFF0000;
  wanted.green_mask = 0x00FF00;
  wanted.blue_mask = 0x0000FF;
  int count = 0;
  XVisualInfo* found = XGetVisualInfo(display, VisualScreenMask | VisualClassMask | VisualRedMaskMask |
                                                   VisualGreenMaskMask | VisualBlueMaskMask, &wanted, &count);
  for (int i = 0; found && i < count; ++i) {
    if (found[i].visual == DefaultVisual(display, impl->screen) && (found[i].depth == 24 || found[i].depth == 32)) {
      impl->visual = found[i].visual;
      impl->depth = found[i].depth;
    }
  }
  if (found) XFree(found);
  if (!impl->visual) {
    XCloseDisplay(display);
    return fail("the display has no 24-bit TrueColor visual");
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  const bool hasXTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
  XSetErrorHandler(IgnoreXError);
  XSetIOErrorHandler(DisplayConnectionLost);
  impl->gc = XCreateGC(display, impl->root, 0, nullptr);
  impl->wakeFD = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  impl->clipboardWindow = XCreateWindow(display, impl->root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                        CopyFromParent, CWEventMask, &attrs);
  if (hasXTest) impl->FindSpareKeyCodes();
  // An input method when there is one (else the keys' own characters are all there is).
  XSetLocaleModifiers("");
  impl->im = XOpenIM(display, nullptr, nullptr, nullptr);
  XIMStyles* styles = nullptr;
  if (impl->im && !XGetIMValues(impl->im, XNQueryInputStyle, &styles, nullptr) && styles) {
    for (const XIMStyle wanted : {XIMStyle(XIMPreeditCallbacks | XIMStatusNothing), XIMStyle(XIMPreeditNothing | XIMStatusNothing)}) {
      for (unsigned short i = 0; i < styles->count_styles && !impl->imStyle; ++i)
        if (styles->supported_styles[i] == wanted) impl->imStyle = wanted;
    }
  }
  if (styles) XFree(styles);
  if (impl->im && !impl->imStyle) {
    XCloseIM(impl->im);
    impl->im = nullptr;
  }
  return std::unique_ptr<VX11WindowServer>(new VX11WindowServer(std::move(impl)));
}

VX11WindowServer::VX11WindowServer(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}

VX11WindowServer::~VX11WindowServer() {
  Display* d = fImpl->display;
  std::vector<WindowID> ids;
  for (const auto& [id, record] : fWindows) ids.push_back(id);
  for (WindowID id : ids) DestroyWindow(id);
  fImpl->UnbindSpareKeyCodes();
  for (const auto& [kind, cursor] : fImpl->cursors) XFreeCursor(d, cursor);
  for (const auto& [bytes, cursor] : fImpl->imageCursors) XFreeCursor(d, cursor);
  if (fImpl->im) XCloseIM(fImpl->im);
  XDestroyWindow(d, fImpl->clipboardWindow);
  XFreeGC(d, fImpl->gc);
  XCloseDisplay(d);
  if (fImpl->wakeFD >= 0) ::close(fImpl->wakeFD);
}

WindowID VX11WindowServer::CreateWindow(EWindowKind kind, const VRect& bounds, const VString& title, WindowID parent) {
  WindowRecord* record = NewRecord(kind, bounds, title, parent);
  if (!record) return 0;
  Display* d = fImpl->display;
  const bool popup = kind == EWindowKind::Popup || kind == EWindowKind::Tooltip;
  XSetWindowAttributes attrs{};
  attrs.background_pixmap = None;  // our pixels cover it; no flash of a background
  attrs.bit_gravity = NorthWestGravity;
  attrs.border_pixel = 0;
  attrs.colormap = XCreateColormap(d, fImpl->root, fImpl->visual, AllocNone);
  attrs.override_redirect = popup ? True : False;
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                     KeyReleaseMask | StructureNotifyMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask;
  const VRect& r = record->bounds;
  Window w = XCreateWindow(d, fImpl->root, int(r.GetX()), int(r.GetY()), unsigned(record->surface->GetPixelWidth()),
                           unsigned(record->surface->GetPixelHeight()), 0, fImpl->depth, InputOutput, fImpl->visual,
                           CWBackPixmap | CWBitGravity | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask,
                           &attrs);
  XFreeColormap(d, attrs.colormap);
  record->native = w;
  Atom deleteWindow = fImpl->GetAtom("WM_DELETE_WINDOW");
  XSetWMProtocols(d, w, &deleteWindow, 1);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = int(r.GetX());
  hints.y = int(r.GetY());
  hints.width = int(r.GetWidth());
  hints.height = int(r.GetHeight());
  XSetWMNormalHints(d, w, &hints);
  const char* typeName = kind == EWindowKind::Dialog    ? "_NET_WM_WINDOW_TYPE_DIALOG"
                         : kind == EWindowKind::Popup   ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                         : kind == EWindowKind::Tooltip ? "_NET_WM_WINDOW_TYPE_TOOLTIP"
                                                        : "_NET_WM_WINDOW_TYPE_NORMAL";
  Atom type = fImpl->GetAtom(typeName);
  XChangeProperty(d, w, fImpl->GetAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (const WindowRecord* owner = Find(parent)) XSetTransientForHint(d, w, Window(owner->native));
  if (!popup && fImpl->im) {
    XIC ic = nullptr;
    if (fImpl->imStyle & XIMPreeditCallbacks) {
      auto preedit = std::make_unique<Preedit>();
      const WindowID id = record->id;
      preedit->tell = [this, id](const std::string& text, sLONG caret) {
        WSEvent e;
        e.type = EWSEventType::Composition;
        e.window = id;
        e.text = text;
        e.x = caret;
        e.time = VSystem::GetMilliseconds();
        PushEvent(e);
      };
      const XPointer client = reinterpret_cast<XPointer>(preedit.get());
      // Xlib's callback type is one for all; the preedit ones are called with the context.
      const auto proc = [](auto function) { return reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(function)); };
      preedit->start = XIMCallback{client, proc(PreeditStart)};
      preedit->done = XIMCallback{client, proc(PreeditDone)};
      preedit->draw = XIMCallback{client, proc(PreeditDraw)};
      preedit->caret = XIMCallback{client, proc(PreeditCaret)};
      XVaNestedList list = XVaCreateNestedList(0, XNPreeditStartCallback, &preedit->start, XNPreeditDoneCallback,
                                               &preedit->done, XNPreeditDrawCallback, &preedit->draw,
                                               XNPreeditCaretCallback, &preedit->caret, nullptr);
      ic = XCreateIC(fImpl->im, XNInputStyle, fImpl->imStyle, XNClientWindow, w, XNFocusWindow, w,
                     XNPreeditAttributes, list, nullptr);
      XFree(list);
      if (ic) fImpl->preedits[record->id] = std::move(preedit);
    } else {
      ic = XCreateIC(fImpl->im, XNInputStyle, fImpl->imStyle, XNClientWindow, w, XNFocusWindow, w, nullptr);
    }
    if (ic) {
      fImpl->ics[record->id] = ic;
      // The method may want to see more of the window's events than we do.
      long more = 0;
      if (!XGetICValues(ic, XNFilterEvents, &more, nullptr) && (more & ~attrs.event_mask))
        XSelectInput(d, w, attrs.event_mask | more);
    }
  }
  if (!popup) {
    // Other programs may drop on it (XDND version 5).
    Atom version = 5;
    XChangeProperty(d, w, fImpl->GetAtom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
  }
  SetWindowTitle(record->id, title);
  return record->id;
}

void VX11WindowServer::DestroyWindow(WindowID window) {
  WindowRecord* r = Find(window);
  if (!r) return;
  if (fCapture == window) ReleaseMouse();
  if (auto ic = fImpl->ics.find(window); ic != fImpl->ics.end()) {
    XDestroyIC(ic->second);
    fImpl->ics.erase(ic);
  }
  fImpl->preedits.erase(window);
  Display* d = fImpl->display;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  const bool hadFocus = focus == Window(r->native);
  // Windows of other clients inside it (the browser engine's page of a web area) outlive it: put
  // back on the screen, hidden, for their owner to close; destroyed under it, its owner could
  // still be sending requests for them.
  {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, Window(r->native), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i)
        if (!FindByNative(children[i])) {
          XUnmapWindow(d, children[i]);
          XReparentWindow(d, children[i], fImpl->root, 0, 0);
        }
      if (children) XFree(children);
    }
  }
  XDestroyWindow(d, Window(r->native));
  fImpl->mapped.erase(window);
  DeleteRecord(window);
  // Without a window manager the keyboard would go back to the root: it goes to the topmost
  // window of ours that is shown, as it would on a desktop.
  if (hadFocus) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, fImpl->root, &root, &parent, &children, &count)) {
      for (unsigned i = count; i-- > 0;) {
        WindowRecord* other = FindByNative(children[i]);
        if (!other || !fImpl->mapped.count(other->id) || !fImpl->mapped[other->id]) continue;
        if (other->kind != EWindowKind::Document && other->kind != EWindowKind::Dialog) continue;
        XSetInputFocus(d, children[i], RevertToParent, CurrentTime);
        break;
      }
      if (children) XFree(children);
    }
  }
  XFlush(d);
}

void VX11WindowServer::ShowWindow(WindowID window, bool show) {
  WindowRecord* r = Find(window);
  if (!r || r->visible == show) return;
  r->visible = show;
  if (show) {
    MoveToFront(window);
    XMapRaised(fImpl->display, Window(r->native));
  } else {
    XUnmapWindow(fImpl->display, Window(r->native));
    fImpl->mapped[window] = false;
    // The display ends its grab: it is no longer ours to release.
    if (fCapture == window) ReleaseMouse();
  }
  XFlush(fImpl->display);
}

void VX11WindowServer::SetWindowBounds(WindowID window, const VRect& bounds) {
  WindowRecord* r = Find(window);
  if (!r || !ApplyBounds(*r, bounds)) return;
  XMoveResizeWindow(fImpl->display, Window(r->native), int(r->bounds.GetX()), int(r->bounds.GetY()),
                    unsigned(r->surface->GetPixelWidth()), unsigned(r->surface->GetPixelHeight()));
  XFlush(fImpl->display);
}

void VX11WindowServer::SetWindowTitle(WindowID window, const VString& title) {
  WindowRecord* r = Find(window);
  if (!r) return;
  r->title = title;
  const std::string utf8 = title.ToUTF8();
  Display* d = fImpl->display;
  XChangeProperty(d, Window(r->native), fImpl->GetAtom("_NET_WM_NAME"), fImpl->GetAtom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
  XStoreName(d, Window(r->native), utf8.c_str());
  XFlush(d);
}

void VX11WindowServer::RaiseWindow(WindowID window) {
  WindowRecord* r = Find(window);
  if (!r) return;
  MoveToFront(window);
  Display* d = fImpl->display;
  XRaiseWindow(d, Window(r->native));
  // The window in front takes the keyboard, as the front window does headless (and as a window
  // manager gives it to the window a click raised): without this, keys went on reaching the
  // window that had them before, a palette behind.
  XWindowAttributes attributes{};
  if ((r->kind == EWindowKind::Document || r->kind == EWindowKind::Dialog) &&
      XGetWindowAttributes(d, Window(r->native), &attributes) && attributes.map_state == IsViewable)
    XSetInputFocus(d, Window(r->native), RevertToParent, CurrentTime);
  XFlush(d);
}

void VX11WindowServer::PutRects(WindowRecord& record, const std::vector<VRect>& rects) {
  VDrawSurface* surface = record.surface.Get();
  const uBYTE* pixels = surface->GetPixels();
  const sLONG width = surface->GetPixelWidth(), height = surface->GetPixelHeight();
  XImage* image = XCreateImage(fImpl->display, fImpl->visual, unsigned(fImpl->depth), ZPixmap, 0,
                               const_cast<char*>(reinterpret_cast<const char*>(pixels)), unsigned(width),
                               unsigned(height), 32, int(surface->GetStride()));
  if (!image) return;
  // Cairo's pixels are in the machine's byte order; Xlib swaps when the server wants the other.
  image->byte_order = LSBFirst;
  for (VRect rect : rects) {
    rect.Intersect(VRect(0, 0, width, height));
    if (rect.IsEmpty()) continue;
    XPutImage(fImpl->display, Window(record.native), fImpl->gc, image, int(rect.GetX()), int(rect.GetY()),
              int(rect.GetX()), int(rect.GetY()), unsigned(rect.GetWidth()), unsigned(rect.GetHeight()));
  }
  image->data = nullptr;  // the surface's
  XDestroyImage(image);
  XFlush(fImpl->display);
}

sLONG VX11WindowServer::Present(WindowID window) {
  WindowRecord* r = Find(window);
  if (!r) return 0;
  VRegion damage;
  r->surface->TakeDamage(damage);
  if (!r->visible) return 0;
  std::vector<VRect> rects;
  damage.GetRects(rects);
  PutRects(*r, rects);
  return sLONG(rects.size());
}

bool VX11WindowServer::HasPendingEvents() {
  ProcessPendingXEvents();
  return !fQueue.empty();
}

void VX11WindowServer::Bell() {
  XBell(fImpl->display, 0);
  XFlush(fImpl->display);
}

void VX11WindowServer::Sync() {
  XSync(fImpl->display, False);
  ProcessPendingXEvents();
  // Input that went to no window of ours never comes: the wait is bounded.
  const uLONG8 end = X11WaitMilliseconds() + 2000;
  while (fImpl->inputOwed > 0) {
    const uLONG8 now = X11WaitMilliseconds();
    if (now >= end) break;
    pollfd fd = {ConnectionNumber(fImpl->display), POLLIN, 0};
    ::poll(&fd, 1, int(std::min<uLONG8>(end - now, 50)));
    XSync(fImpl->display, False);
    ProcessPendingXEvents();
  }
  fImpl->inputOwed = 0;
}

void VX11WindowServer::ProcessPendingXEvents() {
  Display* d = fImpl->display;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (fImpl->inputOwed > 0 && event.type >= KeyPress && event.type <= ButtonRelease) --fImpl->inputOwed;
    // Keys the input method takes are its own (a composition goes on).
    if (fImpl->im && XFilterEvent(&event, None)) continue;
    HandleXEvent(&event);
  }
}

bool VX11WindowServer::WaitEvent(WSEvent& out, sLONG timeoutMs) {
  ProcessPendingXEvents();
  if (PopEvent(out)) return true;
  if (timeoutMs <= 0) return false;
  pollfd fds[2] = {{ConnectionNumber(fImpl->display), POLLIN, 0}, {fImpl->wakeFD, POLLIN, 0}};
  const uLONG8 end = X11WaitMilliseconds() + uLONG8(timeoutMs);
  for (;;) {
    const uLONG8 now = X11WaitMilliseconds();
    if (now >= end) break;
    const int n = ::poll(fds, 2, int(end - now));
    if (n < 0 && errno == EINTR) continue;
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t got = ::read(fImpl->wakeFD, &count, sizeof count);
      ProcessPendingXEvents();
      return PopEvent(out);
    }
    ProcessPendingXEvents();
    if (PopEvent(out)) return true;
    if (n <= 0) break;
  }
  return false;
}

void VX11WindowServer::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t put = ::write(fImpl->wakeFD, &one, sizeof one);
}

void VX11WindowServer::HandleXEvent(void* raw) {
  XEvent& ev = *static_cast<XEvent*>(raw);
  Display* d = fImpl->display;
  switch (ev.type) {
    case MappingNotify:
      XRefreshKeyboardMapping(&ev.xmapping);
      return;
    case SelectionRequest: {
      XSelectionRequestEvent& req = ev.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.display = d;
      reply.requestor = req.requestor;
      reply.selection = req.selection;
      reply.target = req.target;
      reply.time = req.time;
      reply.property = None;
      const Atom property = req.property != None ? req.property : req.target;
      // The drag's data for the drag's selection, the clipboard's for any other.
      const std::vector<WSClipboardItem>& offered =
          req.selection == fImpl->GetAtom("XdndSelection") ? fImpl->dragOutItems : fClipboard;
      const WSClipboardItem* text = nullptr;
      for (const WSClipboardItem& item : offered)
        if (item.mimeType == kTextMime) text = &item;
      if (req.target == fImpl->GetAtom("TARGETS")) {
        std::vector<Atom> targets = {fImpl->GetAtom("TARGETS")};
        for (const WSClipboardItem& item : offered) {
          if (&item == text) {
            for (const char* t : {"UTF8_STRING", "STRING", "TEXT", kTextMime, "text/plain"})
              targets.push_back(fImpl->GetAtom(t));
          } else {
            targets.push_back(fImpl->GetAtom(item.mimeType));
          }
        }
        XChangeProperty(d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets.data()), int(targets.size()));
        reply.property = property;
      } else {
        const WSClipboardItem* item = nullptr;
        if (fImpl->IsTextTarget(req.target)) {
          item = text;
        } else {
          const std::string mime = fImpl->AtomName(req.target);
          for (const WSClipboardItem& candidate : offered)
            if (candidate.mimeType == mime) item = &candidate;
        }
        // Larger data would need the incremental protocol, which is not offered.
        const size_t maxBytes = size_t(XMaxRequestSize(d)) * 4 - 100;
        if (item && item->data.size() <= maxBytes) {
          const Atom type = req.target == fImpl->GetAtom("TEXT") ? fImpl->GetAtom("UTF8_STRING") : req.target;
          XChangeProperty(d, req.requestor, property, type, 8, PropModeReplace, item->data.data(),
                          int(item->data.size()));
          reply.property = property;
        }
      }
      XSendEvent(d, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
      XFlush(d);
      return;
    }
    case SelectionClear:
      // Only the clipboard's loss empties it (the drag's selection is taken by the next drag).
      if (ev.xselectionclear.window == fImpl->clipboardWindow && ev.xselectionclear.selection == fImpl->GetAtom("CLIPBOARD"))
        fClipboard.clear();
      return;
    case ClientMessage:
      if (ev.xclient.window == fImpl->clipboardWindow) {
        HandleDragOutMessage(&ev.xclient);
        return;
      }
      break;
    case SelectionNotify:
      if (ev.xselection.requestor == fImpl->clipboardWindow) {
        fImpl->selectionAnswered = true;
        fImpl->selectionProperty = ev.xselection.property;
      }
      return;
    default:
      break;
  }
  WindowRecord* r = FindByNative(ev.xany.window);
  if (!r) return;
  WSEvent e;
  e.window = r->id;
  switch (ev.type) {
    case Expose: {
      std::vector<VRect> rect = {VRect(ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height)};
      PutRects(*r, rect);
      return;
    }
    case MapNotify:
      fImpl->mapped[r->id] = true;
      // Without a window manager nobody gives the keyboard to a new window.
      if (r->kind == EWindowKind::Document || r->kind == EWindowKind::Dialog)
        XSetInputFocus(d, Window(r->native), RevertToParent, CurrentTime);
      return;
    case UnmapNotify:
      fImpl->mapped[r->id] = false;
      return;
    case ConfigureNotify: {
      int x = 0, y = 0;
      Window child = 0;
      XTranslateCoordinates(d, Window(r->native), fImpl->root, 0, 0, &x, &y, &child);
      const sLONG w = ev.xconfigure.width, h = ev.xconfigure.height;
      const bool resized = w != r->surface->GetPixelWidth() || h != r->surface->GetPixelHeight();
      if (resized && !ResizeSurface(*r, w, h)) return;
      r->bounds = VRect(x, y, w, h);
      if (!resized) return;
      e.type = EWSEventType::Resized;
      e.width = w;
      e.height = h;
      e.time = VSystem::GetMilliseconds();
      PushEvent(e);
      return;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = ev.xbutton;
      if (ev.type == ButtonPress && (r->kind == EWindowKind::Document || r->kind == EWindowKind::Dialog)) {
        // A click in the window takes the keyboard back from a window not ours that had it (the
        // browser engine's page of a web area, inside the window).
        Window focus = None;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (focus != None && focus != PointerRoot && !FindByNative(focus))
          XSetInputFocus(d, Window(r->native), RevertToParent, CurrentTime);
      }
      e.x = b.x;
      e.y = b.y;
      e.globalX = b.x_root;
      e.globalY = b.y_root;
      e.modifiers = ModifiersFromState(b.state);
      e.time = b.time;
      if (b.button >= 4 && b.button <= 7) {
        if (ev.type == ButtonRelease) return;
        e.type = EWSEventType::Wheel;
        if (b.button <= 5)
          e.wheelY = b.button == 4 ? -1 : 1;
        else
          e.wheelX = b.button == 6 ? -1 : 1;
        PushEvent(e);
        return;
      }
      if (b.button > 3) return;
      e.type = ev.type == ButtonPress ? EWSEventType::MouseDown : EWSEventType::MouseUp;
      e.button = sLONG(b.button);
      PushEvent(e);
      return;
    }
    case MotionNotify:
      e.type = EWSEventType::MouseMove;
      e.x = ev.xmotion.x;
      e.y = ev.xmotion.y;
      e.globalX = ev.xmotion.x_root;
      e.globalY = ev.xmotion.y_root;
      e.modifiers = ModifiersFromState(ev.xmotion.state);
      e.time = ev.xmotion.time;
      PushEvent(e);
      return;
    case EnterNotify:
    case LeaveNotify:
      if (ev.xcrossing.mode != NotifyNormal) return;
      e.type = ev.type == EnterNotify ? EWSEventType::MouseEnter : EWSEventType::MouseLeave;
      e.x = ev.xcrossing.x;
      e.y = ev.xcrossing.y;
      e.globalX = ev.xcrossing.x_root;
      e.globalY = ev.xcrossing.y_root;
      e.time = ev.xcrossing.time;
      PushEvent(e);
      return;
    case FocusIn:
    case FocusOut:
      if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) return;
      if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab) return;
      e.type = ev.type == FocusIn ? EWSEventType::Activated : EWSEventType::Deactivated;
      e.time = VSystem::GetMilliseconds();
      if (auto ic = fImpl->ics.find(r->id); ic != fImpl->ics.end())
        ev.type == FocusIn ? XSetICFocus(ic->second) : XUnsetICFocus(ic->second);
      PushEvent(e);
      return;
    case KeyPress:
    case KeyRelease: {
      XKeyEvent& k = ev.xkey;
      if (ev.type == KeyPress && k.keycode == 0) {
        // What an input method composed, sent as a key of no key.
        auto ic = fImpl->ics.find(r->id);
        if (ic == fImpl->ics.end()) return;
        std::string text(64, '\0');
        Status status = 0;
        KeySym none = NoSymbol;
        int n = Xutf8LookupString(ic->second, &k, text.data(), int(text.size()), &none, &status);
        if (status == XBufferOverflow) {
          text.resize(size_t(n));
          n = Xutf8LookupString(ic->second, &k, text.data(), int(text.size()), &none, &status);
        }
        if (status != XLookupChars && status != XLookupBoth) return;
        e.type = EWSEventType::KeyDown;
        e.text = text.substr(0, size_t(std::max(n, 0)));
        e.time = k.time;
        PushEvent(e);
        e.type = EWSEventType::KeyUp;
        e.text.clear();
        PushEvent(e);
        return;
      }
      char buffer[32];
      KeySym sym = NoSymbol;
      XLookupString(&k, buffer, sizeof buffer, &sym, nullptr);
      if (IsModifierKeySym(sym)) return;
      e.type = ev.type == KeyPress ? EWSEventType::KeyDown : EWSEventType::KeyUp;
      e.modifiers = ModifiersFromState(k.state);
      e.keyCode = KeyCodeFromKeySym(sym);
      // Shortcuts are Latin letters whatever layout types: with a Cyrillic or Greek layout the key's
      // own symbol has no code, so Control+Z takes the letter of the first group that has one.
      if (e.keyCode == 0 && (e.modifiers & (kWSModControl | kWSModAlt | kWSModMeta)))
        e.keyCode = LatinKeyCodeOfKey(fImpl->display, KeyCode(k.keycode));
      e.time = k.time;
      if (ev.type == KeyPress && !(e.modifiers & (kWSModControl | kWSModAlt | kWSModMeta))) {
        if (char32_t c = CodePointFromKeySym(sym)) e.text = UTF8FromCodePoint(c);
      }
      PushEvent(e);
      return;
    }
    case ClientMessage:
      if (fImpl->AtomName(Atom(ev.xclient.message_type)).rfind("Xdnd", 0) == 0) {
        HandleDndMessage(&ev.xclient);
        return;
      }
      if (Atom(ev.xclient.message_type) == fImpl->GetAtom("WM_PROTOCOLS") &&
          Atom(ev.xclient.data.l[0]) == fImpl->GetAtom("WM_DELETE_WINDOW")) {
        e.type = EWSEventType::CloseRequest;
        e.time = VSystem::GetMilliseconds();
        PushEvent(e);
      }
      return;
    default:
      return;
  }
}

void VX11WindowServer::CaptureMouse(WindowID window) {
  WindowRecord* r = Find(window);
  if (!r) return;
  // A grab of a window not yet on screen fails: a pop-up just shown is waited for.
  if (r->visible && !fImpl->mapped[window]) {
    WaitUntilMapped(window, 2000);
    if (!(r = Find(window))) return;
  }
  XGrabPointer(fImpl->display, Window(r->native), False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XFlush(fImpl->display);
  fCapture = window;
}

void VX11WindowServer::ReleaseMouse() {
  XUngrabPointer(fImpl->display, CurrentTime);
  XFlush(fImpl->display);
  fCapture = 0;
}

VPoint VX11WindowServer::GetPointerPosition() const {
  Window rootReturn = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(fImpl->display, fImpl->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
  return VPoint(rx, ry);
}

void VX11WindowServer::SetTextInputSpot(WindowID window, sLONG x, sLONG y) {
  auto ic = fImpl->ics.find(window);
  if (ic == fImpl->ics.end()) return;
  XPoint spot{short(std::clamp<sLONG>(x, -32768, 32767)), short(std::clamp<sLONG>(y, -32768, 32767))};
  // An input method that draws nothing at a spot (the program draws the composition) ignores it.
  XVaNestedList attributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(ic->second, XNPreeditAttributes, attributes, nullptr);
  XFree(attributes);
  XFlush(fImpl->display);
}

void VX11WindowServer::EndComposition(WindowID window, bool keep) {
  auto ic = fImpl->ics.find(window);
  if (ic == fImpl->ics.end()) return;
  // The reset answers what was being composed; kept, it comes as typed text.
  char* composed = Xutf8ResetIC(ic->second);
  if (keep && composed && *composed) {
    WSEvent e;
    e.window = window;
    e.type = EWSEventType::KeyDown;
    e.text = composed;
    e.time = VSystem::GetMilliseconds();
    PushEvent(e);
    e.type = EWSEventType::KeyUp;
    e.text.clear();
    PushEvent(e);
  }
  if (composed) XFree(composed);
}

void VX11WindowServer::SetCursorImage(WindowID window, const WSCursorImage& image) {
  WindowRecord* r = Find(window);
  if (!r) return;
  r->cursor = ECursor::Arrow;
  Display* d = fImpl->display;
  std::string key(reinterpret_cast<const char*>(&image), sizeof image);
  auto it = fImpl->imageCursors.find(key);
  if (it == fImpl->imageCursors.end()) {
    // X bitmaps hold the leftmost pixel in a byte's low bit; a pixel the image sets without the
    // mask (inverted on some systems) shows black.
    char source[32], mask[32];
    auto reversed = [](uint8_t b) {
      uint8_t out = 0;
      for (int i = 0; i < 8; ++i) out = uint8_t(out | (((b >> i) & 1) << (7 - i)));
      return char(out);
    };
    for (int i = 0; i < 32; ++i) {
      source[i] = reversed(image.image[i]);
      mask[i] = reversed(uint8_t(image.mask[i] | image.image[i]));
    }
    Pixmap sourceMap = XCreateBitmapFromData(d, fImpl->root, source, 16, 16);
    Pixmap maskMap = XCreateBitmapFromData(d, fImpl->root, mask, 16, 16);
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    const Cursor made = XCreatePixmapCursor(d, sourceMap, maskMap, &black, &white, unsigned(std::clamp<int>(image.hotX, 0, 15)),
                                            unsigned(std::clamp<int>(image.hotY, 0, 15)));
    XFreePixmap(d, sourceMap);
    XFreePixmap(d, maskMap);
    it = fImpl->imageCursors.emplace(std::move(key), made).first;
  }
  XDefineCursor(d, Window(r->native), it->second);
  XFlush(d);
}

void VX11WindowServer::SetCursor(WindowID window, ECursor cursor) {
  WindowRecord* r = Find(window);
  if (!r) return;
  r->cursor = cursor;
  Display* d = fImpl->display;
  auto it = fImpl->cursors.find(cursor);
  if (it == fImpl->cursors.end()) {
    Cursor made = 0;
    if (cursor == ECursor::Hidden) {
      static const char blank[1] = {0};
      Pixmap pixmap = XCreateBitmapFromData(d, fImpl->root, blank, 1, 1);
      XColor black{};
      made = XCreatePixmapCursor(d, pixmap, pixmap, &black, &black, 0, 0);
      XFreePixmap(d, pixmap);
    } else {
      const unsigned int shape = cursor == ECursor::IBeam            ? XC_xterm
                                 : cursor == ECursor::Cross           ? XC_crosshair
                                 : cursor == ECursor::Hand            ? XC_hand2
                                 : cursor == ECursor::Wait            ? XC_watch
                                 : cursor == ECursor::ResizeLeftRight ? XC_sb_h_double_arrow
                                 : cursor == ECursor::ResizeUpDown    ? XC_sb_v_double_arrow
                                 : cursor == ECursor::Move            ? XC_fleur
                                                                      : XC_left_ptr;
      made = XCreateFontCursor(d, shape);
    }
    it = fImpl->cursors.emplace(cursor, made).first;
  }
  XDefineCursor(d, Window(r->native), it->second);
  XFlush(d);
}

void VX11WindowServer::GetScreenBounds(std::vector<VRect>& out) const {
  out.clear();
  Display* d = fImpl->display;
  // The monitors RandR reports (1.5), the primary one first; else the whole screen.
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(d, fImpl->root, True, &count)) {
      for (int i = 0; i < count; ++i) {
        const VRect bounds(monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height);
        if (monitors[i].primary) out.insert(out.begin(), bounds);
        else out.push_back(bounds);
      }
      XRRFreeMonitors(monitors);
    }
  }
  if (out.empty()) out.assign(1, VRect(0, 0, DisplayWidth(d, fImpl->screen), DisplayHeight(d, fImpl->screen)));
}

sLONG VX11WindowServer::GetScreenDepth(size_t screen) const {
  std::vector<VRect> screens;
  GetScreenBounds(screens);
  return screen < screens.size() ? sLONG(DefaultDepth(fImpl->display, fImpl->screen)) : 0;
}

namespace {

// The toolbox's key codes a held key counts as: its own, and for a modifier both the generic
// and the sided one.
void AppendHeldKeyCodes(KeySym sym, std::vector<uLONG>& out) {
  if (const KeySymCode* k = FindKeySym(sym)) {
    out.push_back(k->code);
    if (k->sided) out.push_back(k->sided);
  } else if (const uLONG code = KeyCodeOfRun(sym)) {
    out.push_back(code);
  }
}

}  // namespace

uLONG VX11WindowServer::TakeButtonsPressed(uLONG buttons) {
  // A press still in the connection's buffer counts too (a poll loop pumps no events).
  ProcessPendingXEvents();
  return VWindowServerBase::TakeButtonsPressed(buttons);
}

bool VX11WindowServer::IsButtonReleaseQueued(uLONG buttons) {
  ProcessPendingXEvents();
  return VWindowServerBase::IsButtonReleaseQueued(buttons);
}

bool VX11WindowServer::GetInputState(WSInputState& out) const {
  out = WSInputState();
  Display* d = fImpl->display;
  Window rootReturn = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, fImpl->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  if (mask & Button1Mask) out.buttons |= 1u << kWSButtonLeft;
  if (mask & Button2Mask) out.buttons |= 1u << kWSButtonMiddle;
  if (mask & Button3Mask) out.buttons |= 1u << kWSButtonRight;
  out.modifiers = ModifiersFromState(mask);
  XkbStateRec state{};
  if (XkbGetState(d, XkbUseCoreKbd, &state) == Success) {
    const unsigned numLock = XkbKeysymToModifiers(d, XK_Num_Lock);
    out.numLock = numLock != 0 && (state.locked_mods & numLock) != 0;
    if (state.locked_mods & LockMask) out.modifiers |= kWSModCapsLock;
    else out.modifiers &= ~uLONG(kWSModCapsLock);
  }
  char keys[32] = {};
  XQueryKeymap(d, keys);
  for (int keycode = 8; keycode < 256; ++keycode) {
    if (!(keys[keycode / 8] & (1 << (keycode % 8)))) continue;
    KeySym sym = XkbKeycodeToKeysym(d, KeyCode(keycode), 0, 0);
    // A keypad key is its digit while Num Lock is on (the second level), else its movement.
    if (out.numLock && IsKeypadKey(sym)) {
      const KeySym second = XkbKeycodeToKeysym(d, KeyCode(keycode), 0, 1);
      if (IsKeypadKey(second)) sym = second;
    }
    AppendHeldKeyCodes(sym, out.keys);
  }
  return true;
}


bool VX11WindowServer::SetClipboard(const std::vector<WSClipboardItem>& items) {
  Display* d = fImpl->display;
  const Atom clipboard = fImpl->GetAtom("CLIPBOARD");
  XSetSelectionOwner(d, clipboard, fImpl->clipboardWindow, CurrentTime);
  if (XGetSelectionOwner(d, clipboard) != fImpl->clipboardWindow) return false;
  fClipboard = items;
  return true;
}

namespace {

// The bytes of a property of a window, deleted as it is read unless it is another program's;
// false when none or when it comes in increments.
bool ReadProperty(Display* d, Window w, Atom property, Atom incr, std::vector<uint8_t>& out, Atom* outType,
                  bool remove = true) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, remove ? True : False, AnyPropertyType, &type, &format, &items, &after,
                         &data) != Success)
    return false;
  bool ok = type != None && type != incr;
  if (ok) {
    const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
    out.assign(data, data + items * unit);
  }
  if (data) XFree(data);
  if (outType) *outType = type;
  return ok;
}

}  // namespace

bool VX11WindowServer::ConvertClipboard(uLONG8 target) {
  Display* d = fImpl->display;
  fImpl->selectionAnswered = false;
  XConvertSelection(d, fImpl->GetAtom("CLIPBOARD"), Atom(target), fImpl->GetAtom("QZ_SELECTION"),
                    fImpl->clipboardWindow, CurrentTime);
  XFlush(d);
  // The owner answers through the display; other events wait in the queue meanwhile.
  PumpUntil([this] { return fImpl->selectionAnswered; }, 2000);
  return fImpl->selectionAnswered && fImpl->selectionProperty != None;
}

bool VX11WindowServer::GetClipboard(const std::string& mimeType, std::vector<uint8_t>& out) {
  out.clear();
  Display* d = fImpl->display;
  const Atom clipboard = fImpl->GetAtom("CLIPBOARD");
  const Window owner = XGetSelectionOwner(d, clipboard);
  if (owner == None) return false;
  if (owner == fImpl->clipboardWindow) {
    for (const WSClipboardItem& item : fClipboard) {
      if (item.mimeType == mimeType) {
        out = item.data;
        return true;
      }
    }
    return false;
  }
  const bool text = mimeType == kTextMime;
  std::vector<Atom> targets;
  if (text)
    targets = {fImpl->GetAtom("UTF8_STRING"), fImpl->GetAtom(kTextMime), XA_STRING};
  else
    targets = {fImpl->GetAtom(mimeType)};
  const Atom property = fImpl->GetAtom("QZ_SELECTION");
  for (Atom target : targets) {
    if (!ConvertClipboard(target)) continue;
    if (!ReadProperty(d, fImpl->clipboardWindow, property, fImpl->GetAtom("INCR"), out, nullptr)) continue;
    if (target == XA_STRING) {
      // Latin-1 to UTF-8.
      std::string utf8;
      for (uint8_t b : out) utf8 += UTF8FromCodePoint(b);
      out.assign(utf8.begin(), utf8.end());
    }
    return true;
  }
  return false;
}

void VX11WindowServer::GetClipboardTypes(std::vector<std::string>& out) {
  out.clear();
  Display* d = fImpl->display;
  const Atom clipboard = fImpl->GetAtom("CLIPBOARD");
  const Window owner = XGetSelectionOwner(d, clipboard);
  if (owner == None) return;
  if (owner == fImpl->clipboardWindow) {
    for (const WSClipboardItem& item : fClipboard) out.push_back(item.mimeType);
    return;
  }
  std::vector<uint8_t> bytes;
  const Atom property = fImpl->GetAtom("QZ_SELECTION");
  if (!ConvertClipboard(fImpl->GetAtom("TARGETS"))) return;
  if (!ReadProperty(d, fImpl->clipboardWindow, property, fImpl->GetAtom("INCR"), bytes, nullptr)) return;
  const size_t count = bytes.size() / sizeof(long);
  bool textAdded = false;
  for (size_t i = 0; i < count; ++i) {
    long atom = 0;
    std::memcpy(&atom, bytes.data() + i * sizeof(long), sizeof(long));
    if (fImpl->IsTextTarget(Atom(atom))) {
      if (!textAdded) out.push_back(kTextMime);
      textAdded = true;
      continue;
    }
    const std::string name = fImpl->AtomName(Atom(atom));
    if (name.find('/') != std::string::npos) out.push_back(name);
  }
}

bool VX11WindowServer::FetchDndData(uLONG8 target, std::vector<uint8_t>& out) {
  Display* d = fImpl->display;
  const Atom property = fImpl->GetAtom("QZ_DND");
  XConvertSelection(d, fImpl->GetAtom("XdndSelection"), Atom(target), property, fImpl->clipboardWindow, fImpl->dndTime);
  XFlush(d);
  // Only the answer is taken here; the other events stay queued for their turn.
  const uLONG8 end = X11WaitMilliseconds() + 2000;
  XEvent answer;
  while (!XCheckTypedWindowEvent(d, fImpl->clipboardWindow, SelectionNotify, &answer)) {
    if (X11WaitMilliseconds() >= end) return false;
    pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, 20);
  }
  if (answer.xselection.property == None) return false;
  return ReadProperty(d, fImpl->clipboardWindow, property, fImpl->GetAtom("INCR"), out, nullptr);
}

void VX11WindowServer::HandleDndMessage(void* raw) {
  const XClientMessageEvent& m = *static_cast<XClientMessageEvent*>(raw);
  Display* d = fImpl->display;
  Impl& s = *fImpl;
  const Atom type = Atom(m.message_type);
  WindowRecord* r = FindByNative(m.window);
  if (!r) return;
  if (type == s.GetAtom("XdndEnter")) {
    s.dndSource = Window(m.data.l[0]);
    s.dndWindow = r->id;
    s.dndEntered = false;
    s.dndTypes.clear();
    if (m.data.l[1] & 1) {
      // More than three kinds: the list is on the source window.
      std::vector<uint8_t> bytes;
      Atom listType = None;
      if (ReadProperty(d, s.dndSource, s.GetAtom("XdndTypeList"), s.GetAtom("INCR"), bytes, &listType, false)) {
        for (size_t i = 0; i + sizeof(long) <= bytes.size(); i += sizeof(long)) {
          long atom = 0;
          std::memcpy(&atom, bytes.data() + i, sizeof(long));
          s.dndTypes.push_back(Atom(atom));
        }
      }
    } else {
      for (int i = 2; i <= 4; ++i)
        if (m.data.l[i]) s.dndTypes.push_back(Atom(m.data.l[i]));
    }
    return;
  }
  if (Window(m.data.l[0]) != s.dndSource || !s.dndSource || s.dndWindow != r->id) return;
  WSEvent e;
  e.window = r->id;
  e.time = VSystem::GetMilliseconds();
  if (type == s.GetAtom("XdndPosition")) {
    s.dndX = sLONG((m.data.l[2] >> 16) & 0xFFFF);
    s.dndY = sLONG(m.data.l[2] & 0xFFFF);
    s.dndTime = Time(m.data.l[3]);
    e.type = s.dndEntered ? EWSEventType::OutsideDragOver : EWSEventType::OutsideDragEnter;
    if (!s.dndEntered) {
      // What is offered, read once: text (as UTF-8) and lists of files.
      const auto offered = [&s](const char* name) {
        return std::find(s.dndTypes.begin(), s.dndTypes.end(), s.GetAtom(name)) != s.dndTypes.end();
      };
      std::vector<uint8_t> data;
      for (const char* text : {kTextMime, "UTF8_STRING"}) {
        if (offered(text) && FetchDndData(s.GetAtom(text), data)) {
          e.dragItems.push_back({kTextMime, data});
          break;
        }
      }
      if (offered("text/uri-list") && FetchDndData(s.GetAtom("text/uri-list"), data)) e.dragItems.push_back({"text/uri-list", data});
      s.dndEntered = true;
    }
  } else if (type == s.GetAtom("XdndLeave")) {
    e.type = EWSEventType::OutsideDragLeave;
    s.dndSource = 0;
    if (!s.dndEntered) return;
  } else if (type == s.GetAtom("XdndDrop")) {
    e.type = EWSEventType::OutsideDrop;
    s.dndTime = Time(m.data.l[2]);
    if (!s.dndEntered) {
      AnswerOutsideDrag(r->id, false, true);
      return;
    }
  } else {
    return;
  }
  e.globalX = s.dndX;
  e.globalY = s.dndY;
  e.x = s.dndX - sLONG(r->bounds.GetX());
  e.y = s.dndY - sLONG(r->bounds.GetY());
  PushEvent(e);
}

void VX11WindowServer::AnswerOutsideDrag(WindowID window, bool accepted, bool dropped) {
  Impl& s = *fImpl;
  WindowRecord* r = Find(window);
  if (!r || !s.dndSource || s.dndWindow != window) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.display = s.display;
  ev.xclient.window = s.dndSource;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(r->native);
  const long copy = long(s.GetAtom("XdndActionCopy"));
  if (dropped) {
    ev.xclient.message_type = s.GetAtom("XdndFinished");
    ev.xclient.data.l[1] = accepted ? 1 : 0;
    ev.xclient.data.l[2] = accepted ? copy : None;
    s.dndSource = 0;
    s.dndEntered = false;
  } else {
    // Bit 1: send every move, the targets change within the window.
    ev.xclient.message_type = s.GetAtom("XdndStatus");
    ev.xclient.data.l[1] = (accepted ? 1 : 0) | 2;
    ev.xclient.data.l[4] = accepted ? copy : None;
  }
  XSendEvent(s.display, Window(ev.xclient.window), False, NoEventMask, &ev);
  XFlush(s.display);
}

bool VX11WindowServer::PumpUntil(const std::function<bool()>& done, sLONG timeoutMs) {
  Display* d = fImpl->display;
  const uLONG8 end = X11WaitMilliseconds() + uLONG8(timeoutMs);
  for (;;) {
    ProcessPendingXEvents();
    if (done()) return true;
    const uLONG8 now = X11WaitMilliseconds();
    if (now >= end) return false;
    pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, int(std::min<uLONG8>(end - now, 50)));
  }
}

void VX11WindowServer::SendDragOutMessage(const char* type, long l1, long l2, long l3, long l4) {
  Impl& s = *fImpl;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.display = s.display;
  ev.xclient.window = s.dragOutTarget;
  ev.xclient.message_type = s.GetAtom(type);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(s.clipboardWindow);
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  XSendEvent(s.display, s.dragOutTarget, False, NoEventMask, &ev);
  XFlush(s.display);
}

bool VX11WindowServer::HandleDragOutMessage(void* raw) {
  const XClientMessageEvent& m = *static_cast<XClientMessageEvent*>(raw);
  Impl& s = *fImpl;
  // Only the answers of the window the drag is over count.
  if (!s.dragOut || !s.dragOutTarget || Window(m.data.l[0]) != s.dragOutTarget) return false;
  if (Atom(m.message_type) == s.GetAtom("XdndStatus")) {
    s.dragOutStatus = true;
    s.dragOutAccepted = (m.data.l[1] & 1) != 0;
    return true;
  }
  if (Atom(m.message_type) == s.GetAtom("XdndFinished")) {
    s.dragOutFinished = true;
    s.dragOutTaken = (m.data.l[1] & 1) != 0;
    return true;
  }
  return false;
}

uLONG8 VX11WindowServer::FindDragOutTarget(sLONG globalX, sLONG globalY, sLONG& outVersion) {
  Display* d = fImpl->display;
  const Atom aware = fImpl->GetAtom("XdndAware");
  // The top window under the point, front first, passing over our pop-ups (the drag image is
  // one, right under the mouse).
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, fImpl->root, &rootReturn, &parent, &children, &count)) return 0;
  Window top = 0;
  for (unsigned int i = count; i-- > 0 && !top;) {
    const WindowRecord* ours = FindByNative(children[i]);
    if (ours && (ours->kind == EWindowKind::Popup || ours->kind == EWindowKind::Tooltip)) continue;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, children[i], &attrs) || attrs.map_state != IsViewable || attrs.c_class == InputOnly) continue;
    if (globalX >= attrs.x && globalY >= attrs.y && globalX < attrs.x + attrs.width && globalY < attrs.y + attrs.height)
      top = children[i];
  }
  if (children) XFree(children);
  // Our own windows take our drags themselves.
  if (!top || FindByNative(top)) return 0;
  // The window that says it takes drops: the top one, or one inside (a window manager's frame
  // holds the program's window).
  for (Window w = top; w;) {
    std::vector<uint8_t> bytes;
    Atom type = None;
    if (ReadProperty(d, w, aware, fImpl->GetAtom("INCR"), bytes, &type, false) && bytes.size() >= sizeof(long)) {
      long version = 0;
      std::memcpy(&version, bytes.data(), sizeof(long));
      outVersion = sLONG(version);
      return w;
    }
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, fImpl->root, w, globalX, globalY, &x, &y, &child)) break;
    w = child;
  }
  return 0;
}

bool VX11WindowServer::BeginDragOut(WindowID, const std::vector<WSClipboardItem>& items) {
  Impl& s = *fImpl;
  Display* d = s.display;
  if (items.empty()) return false;
  XSetSelectionOwner(d, s.GetAtom("XdndSelection"), s.clipboardWindow, CurrentTime);
  if (XGetSelectionOwner(d, s.GetAtom("XdndSelection")) != s.clipboardWindow) return false;
  s.dragOut = true;
  s.dragOutItems = items;
  s.dragOutTarget = 0;
  s.dragOutStatus = s.dragOutAccepted = s.dragOutFinished = s.dragOutTaken = false;
  // Every kind offered, listed on the source window for targets that read more than three.
  std::vector<Atom> types;
  for (const WSClipboardItem& item : items) {
    types.push_back(s.GetAtom(item.mimeType));
    if (item.mimeType == kTextMime) {
      types.push_back(s.GetAtom("UTF8_STRING"));
      types.push_back(s.GetAtom("text/plain"));
    }
  }
  XChangeProperty(d, s.clipboardWindow, s.GetAtom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(types.data()), int(types.size()));
  XFlush(d);
  return true;
}

bool VX11WindowServer::MoveDragOut(sLONG globalX, sLONG globalY) {
  Impl& s = *fImpl;
  if (!s.dragOut) return false;
  sLONG version = 5;
  const Window target = Window(FindDragOutTarget(globalX, globalY, version));
  if (target != s.dragOutTarget) {
    if (s.dragOutTarget) SendDragOutMessage("XdndLeave", 0, 0, 0, 0);
    s.dragOutTarget = target;
    s.dragOutStatus = s.dragOutAccepted = false;
    if (target) {
      s.dragOutVersion = std::min<long>(version, 5);
      std::vector<uint8_t> bytes;
      ReadProperty(s.display, s.clipboardWindow, s.GetAtom("XdndTypeList"), s.GetAtom("INCR"), bytes, nullptr, false);
      const size_t count = bytes.size() / sizeof(long);
      long first[3] = {0, 0, 0};
      for (size_t i = 0; i < count && i < 3; ++i) std::memcpy(&first[i], bytes.data() + i * sizeof(long), sizeof(long));
      SendDragOutMessage("XdndEnter", (s.dragOutVersion << 24) | (count > 3 ? 1 : 0), first[0], first[1], first[2]);
    }
  }
  if (!target) return false;
  s.dragOutStatus = false;
  SendDragOutMessage("XdndPosition", 0, (long(globalX) << 16) | (long(globalY) & 0xFFFF), CurrentTime,
                     long(s.GetAtom("XdndActionCopy")));
  ProcessPendingXEvents();
  return true;
}

bool VX11WindowServer::IsDragOutAccepted() {
  ProcessPendingXEvents();
  return fImpl->dragOut && fImpl->dragOutTarget && fImpl->dragOutAccepted;
}

bool VX11WindowServer::EndDragOut(bool drop) {
  Impl& s = *fImpl;
  if (!s.dragOut) return false;
  bool taken = false;
  if (s.dragOutTarget) {
    // The answer to the last move decides; a slow peer is given a moment.
    if (drop) PumpUntil([&s] { return s.dragOutStatus; }, 1000);
    if (drop && s.dragOutAccepted) {
      s.dragOutFinished = false;
      SendDragOutMessage("XdndDrop", 0, CurrentTime, 0, 0);
      // It reads the data from us meanwhile.
      PumpUntil([&s] { return s.dragOutFinished; }, 3000);
      taken = s.dragOutFinished && (s.dragOutVersion < 5 || s.dragOutTaken);
    } else {
      SendDragOutMessage("XdndLeave", 0, 0, 0, 0);
    }
  }
  s.dragOut = false;
  s.dragOutTarget = 0;
  s.dragOutStatus = s.dragOutAccepted = false;
  return taken;
}

bool VX11WindowServer::SendInputEvents(WindowID window, sLONG x, sLONG y) {
  WindowRecord* r = Find(window);
  if (!r) return false;
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(fImpl->display, Window(r->native), fImpl->root, x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(fImpl->display, fImpl->screen, rx, ry, CurrentTime);
  return true;
}

bool VX11WindowServer::InjectMouseMove(WindowID window, sLONG x, sLONG y) {
  if (!SendInputEvents(window, x, y)) return false;
  XFlush(fImpl->display);
  return true;
}

bool VX11WindowServer::InjectMouseButton(WindowID window, sLONG x, sLONG y, sLONG button, bool down,
                                         uLONG modifiers) {
  if (button < 1 || button > 3 || !SendInputEvents(window, x, y)) return false;
  fImpl->PressModifiers(modifiers, true);
  fImpl->FakeButton(unsigned(button), down);
  fImpl->PressModifiers(modifiers, false);
  XFlush(fImpl->display);
  return true;
}

bool VX11WindowServer::InjectWheel(WindowID window, sLONG x, sLONG y, sLONG stepsY) {
  return InjectWheelButton(window, x, y, stepsY < 0 ? 4 : 5, std::abs(stepsY));
}

bool VX11WindowServer::InjectHorizontalWheel(WindowID window, sLONG x, sLONG y, sLONG stepsX) {
  return InjectWheelButton(window, x, y, stepsX < 0 ? 6 : 7, std::abs(stepsX));
}

bool VX11WindowServer::InjectWheelButton(WindowID window, sLONG x, sLONG y, unsigned button, sLONG count) {
  if (!SendInputEvents(window, x, y)) return false;
  for (sLONG i = 0; i < count; ++i) {
    fImpl->FakeButton(button, true);
    fImpl->FakeButton(button, false);
  }
  XFlush(fImpl->display);
  return true;
}

bool VX11WindowServer::InjectKey(uLONG keyCode, uLONG modifiers) {
  const KeySym sym = KeySymFromKeyCode(keyCode);
  if (sym == NoSymbol) return false;
  bool shift = false;
  const KeyCode kc = fImpl->KeyCodeFor(sym, shift);
  if (kc == 0) return false;
  fImpl->PressModifiers(modifiers, true);
  fImpl->FakeKey(kc, true);
  fImpl->FakeKey(kc, false);
  fImpl->PressModifiers(modifiers, false);
  XFlush(fImpl->display);
  return true;
}

bool VX11WindowServer::PrepareKeyboardFor(WindowID window) {
  Display* d = fImpl->display;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  // A window of ours, or one inside it (a web area's page), has it.
  for (Window w = focus; w != None && w != PointerRoot && w != fImpl->root;) {
    if (FindByNative(w)) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    w = parent;
  }
  WindowRecord* r = Find(window);
  if (!r) return true;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(d, Window(r->native), &attributes) && attributes.map_state == IsViewable) {
    XSetInputFocus(d, Window(r->native), RevertToParent, CurrentTime);
    XSync(d, False);
  }
  return false;
}

bool VX11WindowServer::InjectText(const std::string& utf8) {
  for (char32_t c : CodePointsFromUTF8(utf8)) {
    const KeySym sym = c == '\n' || c == '\r' ? XK_Return : c == '\t' ? XK_Tab : KeySymFromCodePoint(c);
    bool shift = false;
    const KeyCode kc = fImpl->KeyCodeFor(sym, shift);
    if (kc == 0) return false;
    if (shift) fImpl->PressModifiers(kWSModShift, true);
    fImpl->FakeKey(kc, true);
    fImpl->FakeKey(kc, false);
    if (shift) fImpl->PressModifiers(kWSModShift, false);
  }
  XFlush(fImpl->display);
  return true;
}

bool VX11WindowServer::InjectCloseRequest(WindowID window) {
  WindowRecord* r = Find(window);
  if (!r) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = Window(r->native);
  ev.xclient.message_type = fImpl->GetAtom("WM_PROTOCOLS");
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(fImpl->GetAtom("WM_DELETE_WINDOW"));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(fImpl->display, Window(r->native), False, NoEventMask, &ev);
  XFlush(fImpl->display);
  return true;
}

VDrawSurface* VX11WindowServer::CaptureWindowPixels(WindowID window) {
  WindowRecord* r = Find(window);
  if (!r) return nullptr;
  XSync(fImpl->display, False);
  const sLONG w = r->surface->GetPixelWidth(), h = r->surface->GetPixelHeight();
  XImage* image = XGetImage(fImpl->display, Window(r->native), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!image) return nullptr;
  VDrawSurface* out = VDrawSurface::Create(w, h);
  if (out) {
    uBYTE* pixels = out->GetPixelsForWrite();
    const sLONG stride = out->GetStride();
    for (sLONG y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels + y * stride);
      for (sLONG x = 0; x < w; ++x) row[x] = 0xFF000000u | uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    out->MarkDirty();
  }
  XDestroyImage(image);
  return out;
}

uLONG8 VX11WindowServer::GetNativeWindow(WindowID window) const {
  const WindowRecord* r = Find(window);
  return r ? r->native : 0;
}

bool VX11WindowServer::WaitUntilMapped(WindowID window, sLONG timeoutMs) {
  const uLONG8 end = X11WaitMilliseconds() + uLONG8(timeoutMs);
  for (;;) {
    ProcessPendingXEvents();
    if (fImpl->mapped[window]) return true;
    const uLONG8 now = X11WaitMilliseconds();
    if (now >= end) return false;
    pollfd fd = {ConnectionNumber(fImpl->display), POLLIN, 0};
    ::poll(&fd, 1, int(std::min<uLONG8>(end - now, 50)));
  }
}

bool VX11WindowServer::IsWindowMinimised(WindowID window) const {
  const WindowRecord* record = Find(window);
  if (!record || !record->native) return false;
  Display* d = fImpl->display;
  const Window w = Window(record->native);
  // The window manager's WM_STATE (iconic), or the desktop's hidden state.
  std::vector<uint8_t> bytes;
  Atom type = None;
  if (ReadProperty(d, w, fImpl->GetAtom("WM_STATE"), None, bytes, &type, false) && bytes.size() >= sizeof(long)) {
    long state = 0;
    std::memcpy(&state, bytes.data(), sizeof state);
    if (state == IconicState) return true;
  }
  if (ReadProperty(d, w, fImpl->GetAtom("_NET_WM_STATE"), None, bytes, &type, false)) {
    const Atom hidden = fImpl->GetAtom("_NET_WM_STATE_HIDDEN");
    for (size_t at = 0; at + sizeof(long) <= bytes.size(); at += sizeof(long)) {
      long atom = 0;
      std::memcpy(&atom, bytes.data() + at, sizeof atom);
      if (Atom(atom) == hidden) return true;
    }
  }
  return false;
}

}  // namespace nexa
