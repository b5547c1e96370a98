// Runs on a private X server (scripts/with-xvfb sets QZ_X11_TESTS); skipped elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "WinsysTestSupport.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/VX11WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

class X11Test : public X11ServerTest {
 protected:
  // The same window on both servers, shown and mapped.
  void OpenBoth(const VRect& bounds) {
    fXWindow = fX11->CreateWindow(EWindowKind::Document, bounds, VString("Scene"), 0);
    fHWindow = fHeadless.CreateWindow(EWindowKind::Document, bounds, VString("Scene"), 0);
    fX11->ShowWindow(fXWindow, true);
    fHeadless.ShowWindow(fHWindow, true);
    ASSERT_TRUE(fX11->WaitUntilMapped(fXWindow, 5000));
    // Focus and crossing events settle first.
    CollectEvents(*fX11, 100, 200, {});
    CollectEvents(fHeadless, 100, 0, {});
  }
  std::vector<std::string> Describe(const std::vector<WSEvent>& events) {
    std::vector<std::string> out;
    for (const WSEvent& e : events) out.push_back(DescribeEvent(e));
    return out;
  }
  // Runs a shell command while this process answers the display (an outside client may be
  // waiting on our clipboard); its standard output.
  std::string RunWhilePumping(const std::string& command) {
    std::atomic<bool> done{false};
    std::string output;
    std::thread runner([&] {
      if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
        ::pclose(p);
      }
      done = true;
        });
    // Queues what arrives meanwhile without taking it.
    while (!done) {
      fX11->ProcessPendingXEvents();
      ::usleep(5000);
    }
    runner.join();
    return output;
  }

  VHeadlessWindowServer fHeadless;
  WindowID fXWindow = 0, fHWindow = 0;
};

TEST_F(X11Test, BothBackendsShowTheSamePixels) {
  OpenBoth(VRect(40, 40, 200, 100));
  DrawTestScene(fX11->GetBackSurface(fXWindow));
  DrawTestScene(fHeadless.GetBackSurface(fHWindow));
  EXPECT_GT(fX11->Present(fXWindow), 0);
  EXPECT_GT(fHeadless.Present(fHWindow), 0);
  const VDrawSurface& xSurface = *fX11->GetBackSurface(fXWindow);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(xSurface, *fHeadless.GetBackSurface(fHWindow), 0), 0);
  // What the display shows is what the surface holds.
  VRefPtr<VDrawSurface> shown = VRefPtr<VDrawSurface>::Adopt(fX11->CaptureWindowPixels(fXWindow));
  ASSERT_TRUE(shown);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(*shown, xSurface, 0), 0);
  EXPECT_PIXEL(*shown, 20, 20, VColor(220, 30, 30));
  EXPECT_PIXEL(*shown, 105, 35, VColor(20, 40, 200));
}

TEST_F(X11Test, APartOfTheSurfaceIsPresentedAlone) {
  OpenBoth(VRect(40, 40, 120, 80));
  VDrawSurface* surface = fX11->GetBackSurface(fXWindow);
  surface->Clear(VColor(0, 200, 0));
  surface->TakeDamage(*std::make_unique<VRegion>());
  EXPECT_EQ(fX11->Present(fXWindow), 0);
  surface->AddDamage(VRect(0, 0, 10, 10));
  EXPECT_EQ(fX11->Present(fXWindow), 1);
  VRefPtr<VDrawSurface> shown = VRefPtr<VDrawSurface>::Adopt(fX11->CaptureWindowPixels(fXWindow));
  ASSERT_TRUE(shown);
  EXPECT_PIXEL(*shown, 5, 5, VColor(0, 200, 0));
  EXPECT_PIXEL(*shown, 50, 50, VColor(255, 255, 255));  // not presented yet
}

TEST_F(X11Test, AnInjectedClickArrivesAsTheHeadlessOne) {
  OpenBoth(VRect(40, 40, 200, 100));
  const std::vector<EWSEventType> kinds = {EWSEventType::MouseDown, EWSEventType::MouseUp};
  for (IWindowServer* server : {static_cast<IWindowServer*>(fX11.get()), static_cast<IWindowServer*>(&fHeadless)}) {
    const WindowID w = server == fX11.get() ? fXWindow : fHWindow;
    server->InjectClick(w, 30, 40, kWSButtonLeft, 2, kWSModShift);
    server->InjectClick(w, 60, 45, kWSButtonRight, 1, 0);
  }
  const auto x = Describe(CollectEvents(*fX11, 6, 5000, kinds));
  const auto h = Describe(CollectEvents(fHeadless, 6, 0, kinds));
  ASSERT_EQ(h.size(), 6u);
  EXPECT_EQ(h[2], "MouseDown at 30,40 button 1 clicks 2 mods 1 key 0 text '' wheel 0");
  EXPECT_EQ(x, h);
}

TEST_F(X11Test, AClickOfAnOutsideToolArrivesAsTheHeadlessOne) {
  OpenBoth(VRect(40, 40, 200, 100));
  const std::vector<EWSEventType> kinds = {EWSEventType::MouseDown, EWSEventType::MouseUp};
  RunWhilePumping("xdotool mousemove --window " + std::to_string(fX11->GetNativeWindow(fXWindow)) +
                  " 25 35 click 1");
  fHeadless.InjectClick(fHWindow, 25, 35);
  const auto x = Describe(CollectEvents(*fX11, 2, 5000, kinds));
  EXPECT_EQ(x, Describe(CollectEvents(fHeadless, 2, 0, kinds)));
  EXPECT_EQ(x.size(), 2u);
}

TEST_F(X11Test, AnUnmappedWindowKeepsNoCapture) {
  OpenBoth(VRect(100, 100, 200, 150));
  fX11->CaptureMouse(fXWindow);
  ASSERT_EQ(fX11->GetMouseCapture(), fXWindow);
  fX11->ShowWindow(fXWindow, false);
  EXPECT_EQ(fX11->GetMouseCapture(), 0u);
}

TEST_F(X11Test, TypedCharactersArriveAsTheHeadlessOnes) {
  OpenBoth(VRect(40, 40, 200, 100));
  const std::vector<EWSEventType> kinds = {EWSEventType::KeyDown};
  const std::string text = "Qz é€ 7";
  // xdotool binds a spare key to a character the keyboard lacks and unbinds it a moment later;
  // the delay gives this process the time to read the key while it is bound.
  RunWhilePumping("xdotool type --delay 250 '" + text + "'");
  fX11->InjectText(text);
  fHeadless.InjectText(text);
  fHeadless.InjectText(text);
  auto typed = [](const std::vector<WSEvent>& events) {
    std::vector<std::string> out;
    for (const WSEvent& e : events) out.push_back(std::to_string(e.keyCode) + " '" + e.text + "'");
    return out;
  };
  const auto x = typed(CollectEvents(*fX11, 14, 5000, kinds));
  const auto h = typed(CollectEvents(fHeadless, 14, 0, kinds));
  ASSERT_EQ(h.size(), 14u);
  EXPECT_EQ(h[3], "0 'é'");
  EXPECT_EQ(h[4], "0 '€'");
  EXPECT_EQ(x, h);
}

TEST_F(X11Test, NamedKeysAndWheelArriveAsHeadless) {
  OpenBoth(VRect(40, 40, 200, 100));
  const std::vector<EWSEventType> kinds = {EWSEventType::KeyDown, EWSEventType::Wheel};
  for (IWindowServer* server : {static_cast<IWindowServer*>(fX11.get()), static_cast<IWindowServer*>(&fHeadless)}) {
    const WindowID w = server == fX11.get() ? fXWindow : fHWindow;
    server->InjectKey(kKeyTab, kWSModShift);
    server->InjectKey(kKeyF1, 0);
    server->InjectKey(kKeyA + 2, kWSModControl);
    server->InjectWheel(w, 10, 10, 2);
    server->InjectHorizontalWheel(w, 10, 10, -1);
    server->InjectHorizontalWheel(w, 10, 10, 1);
  }
  const auto x = Describe(CollectEvents(*fX11, 7, 5000, kinds));
  const auto h = Describe(CollectEvents(fHeadless, 7, 0, kinds));
  ASSERT_EQ(h.size(), 7u);
  EXPECT_EQ(x, h);
}

TEST_F(X11Test, ControlShortcutsKeepTheirLetterUnderACyrillicLayout) {
  if (std::system("command -v setxkbmap >/dev/null 2>&1") != 0) GTEST_SKIP() << "setxkbmap is not installed";
  OpenBoth(VRect(40, 40, 200, 100));
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const KeyCode z = XKeysymToKeycode(d, XK_z), control = XKeysymToKeycode(d, XK_Control_L);
  if (std::system("setxkbmap -layout ru,us 2>/dev/null") != 0) {
    XCloseDisplay(d);
    GTEST_SKIP() << "no Russian layout here";
  }
  // The layout change reaches our connection before the keys do.
  CollectEvents(*fX11, 100, 300, {});
  auto press = [&](bool withControl) {
    if (withControl) XTestFakeKeyEvent(d, control, True, 0);
    XTestFakeKeyEvent(d, z, True, 0);
    XTestFakeKeyEvent(d, z, False, 0);
    if (withControl) XTestFakeKeyEvent(d, control, False, 0);
    XFlush(d);
  };
  press(true);
  press(false);
  const auto keys = CollectEvents(*fX11, 2, 5000, {EWSEventType::KeyDown});
  std::system("setxkbmap -layout us 2>/dev/null");
  XCloseDisplay(d);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].keyCode, kKeyA + 25) << "Control+Z undoes whatever the layout";
  EXPECT_TRUE(keys[0].modifiers & kWSModControl);
  EXPECT_EQ(keys[1].text, "я") << "without Control the key types the layout's letter";
}

TEST_F(X11Test, CloseRequestAndResize) {
  OpenBoth(VRect(40, 40, 200, 100));
  fX11->InjectCloseRequest(fXWindow);
  EXPECT_EQ(CollectEvents(*fX11, 1, 5000, {EWSEventType::CloseRequest}).size(), 1u);
  fX11->SetWindowBounds(fXWindow, VRect(40, 40, 250, 120));
  EXPECT_EQ(fX11->GetBackSurface(fXWindow)->GetPixelWidth(), 250);
  auto resized = CollectEvents(*fX11, 2, 300, {EWSEventType::Resized});
  ASSERT_EQ(resized.size(), 1u);  // once, though the display confirms the size too
  EXPECT_EQ(resized[0].height, 120);
}

TEST_F(X11Test, ClipboardTextReachesAnotherClientAndBack) {
  ASSERT_TRUE(fX11->SetClipboard({{"text/plain;charset=utf-8", {'c', 'a', 'f', 0xC3, 0xA9}}}));
  EXPECT_EQ(RunWhilePumping("xclip -o -selection clipboard"), "café");
  EXPECT_NE(RunWhilePumping("xclip -o -selection clipboard -t TARGETS").find("UTF8_STRING"), std::string::npos);

  RunWhilePumping("printf 'from xclip €' | xclip -i -selection clipboard -quiet -loops 3 >/dev/null 2>&1 &");
  // xclip takes the selection in the background; ours is gone once it has.
  std::vector<uint8_t> out;
  for (int i = 0; i < 100 && !(fX11->GetClipboard("text/plain;charset=utf-8", out) &&
                               std::string(out.begin(), out.end()) == "from xclip €");
       ++i) {
    WSEvent e;
    fX11->WaitEvent(e, 20);
  }
  EXPECT_EQ(std::string(out.begin(), out.end()), "from xclip €");
  std::vector<std::string> types;
  fX11->GetClipboardTypes(types);
  EXPECT_NE(std::find(types.begin(), types.end(), "text/plain;charset=utf-8"), types.end());
}

// Another X program that drags a text and a file list onto a window (XDND version 5): it owns the
// drag's selection and answers its conversions, enters, moves to a point, and drops when the
// window accepts. What the window answered is written down.
class DndPeer {
 public:
  // manyTypes: more than three kinds offered, listed on the peer's window.
  DndPeer(unsigned long target, int rootX, int rootY, bool manyTypes = false)
      : fTarget(target), fX(rootX), fY(rootY), fMany(manyTypes) {}
  std::vector<std::string> answers;
  std::atomic<bool> done{false};

  void Run() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
      done = true;
      return;
    }
    auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XSetSelectionOwner(d, atom("XdndSelection"), w, CurrentTime);
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = fTarget;
      ev.xclient.message_type = atom(type);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = long(w);
      ev.xclient.data.l[1] = l1;
      ev.xclient.data.l[2] = l2;
      ev.xclient.data.l[3] = l3;
      ev.xclient.data.l[4] = l4;
      XSendEvent(d, fTarget, False, NoEventMask, &ev);
      XFlush(d);
    };
    if (fMany) {
      Atom types[] = {atom("image/png"), atom("text/html"), atom("text/uri-list"), atom("text/plain;charset=utf-8")};
      XChangeProperty(d, w, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(types), 4);
      send("XdndEnter", (5L << 24) | 1, long(types[0]), long(types[1]), long(types[2]));
    } else {
      send("XdndEnter", 5L << 24, long(atom("text/plain;charset=utf-8")), long(atom("text/uri-list")), 0);
    }
    send("XdndPosition", 0, (long(fX) << 16) | fY, CurrentTime, long(atom("XdndActionCopy")));
    const std::string text = "dropped é€", files = "file:///tmp/one%20file.txt\r\n";
    for (int waited = 0; waited < 5000 && !done; waited += 5) {
      while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == SelectionRequest) {
          XSelectionRequestEvent& req = ev.xselectionrequest;
          const std::string& data = req.target == atom("text/uri-list") ? files : text;
          XChangeProperty(d, req.requestor, req.property, req.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
          XEvent reply{};
          reply.xselection.type = SelectionNotify;
          reply.xselection.requestor = req.requestor;
          reply.xselection.selection = req.selection;
          reply.xselection.target = req.target;
          reply.xselection.property = req.property;
          reply.xselection.time = req.time;
          XSendEvent(d, req.requestor, False, NoEventMask, &reply);
          XFlush(d);
        } else if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndStatus")) {
          const bool accepted = ev.xclient.data.l[1] & 1;
          answers.push_back(accepted ? "status accept" : "status refuse");
          if (accepted) send("XdndDrop", 0, CurrentTime, 0, 0);
        } else if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndFinished")) {
          answers.push_back(ev.xclient.data.l[1] & 1 ? "finished accepted" : "finished refused");
          done = true;
        }
      }
      ::usleep(5000);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    done = true;
  }

 private:
  unsigned long fTarget;
  int fX, fY;
  bool fMany;
};

TEST_F(X11Test, AnotherProgramsDragArrivesWithItsDataAndHearsTheAnswers) {
  OpenBoth(VRect(100, 100, 200, 150));
  for (bool many : {false, true}) {
    DndPeer peer(fX11->GetNativeWindow(fXWindow), 130, 140, many);
    std::thread thread([&peer] { peer.Run(); });
    std::vector<std::string> seen;
    while (!peer.done) {
      WSEvent e;
      if (!fX11->WaitEvent(e, 20)) continue;
      if (e.type == EWSEventType::OutsideDragEnter) {
        std::string what = "enter at " + std::to_string(e.x) + "," + std::to_string(e.y);
        for (const WSClipboardItem& item : e.dragItems) what += " " + item.mimeType + "=" + std::string(item.data.begin(), item.data.end());
        seen.push_back(what);
        fX11->AnswerOutsideDrag(e.window, true, false);
      } else if (e.type == EWSEventType::OutsideDrop) {
        seen.push_back("drop at " + std::to_string(e.x) + "," + std::to_string(e.y));
        fX11->AnswerOutsideDrag(e.window, true, true);
      }
    }
    thread.join();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "enter at 30,40 text/plain;charset=utf-8=dropped é€ text/uri-list=file:///tmp/one%20file.txt\r\n",
                        "drop at 30,40"}));
    EXPECT_EQ(peer.answers, (std::vector<std::string>{"status accept", "finished accepted"}));
  }
}


// Another X program's window that takes drops (XDND version 5): it says what it was offered,
// accepts every position, reads the text at the drop and says it took it.
class DndTargetPeer {
 public:
  // It has heard enough after `expected` messages.
  DndTargetPeer(int x, int y, size_t expected) : fX(x), fY(y), fExpected(expected) {}
  std::vector<std::string> heard;  // read once the peer has ended
  std::atomic<bool> ready{false}, enough{false}, stop{false};

  void Run() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
      ready = true;
      return;
    }
    auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
    auto name = [d](long a) {
      char* n = XGetAtomName(d, Atom(a));
      std::string out = n ? n : "";
      if (n) XFree(n);
      return out;
    };
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    const Window w = XCreateWindow(d, DefaultRootWindow(d), fX, fY, 100, 80, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect, &attrs);
    Atom version = 5;
    XChangeProperty(d, w, atom("XdndAware"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
    XSelectInput(d, w, StructureNotifyMask);
    XMapRaised(d, w);
    for (XEvent ev;;) {
      XNextEvent(d, &ev);
      if (ev.type == MapNotify) break;
    }
    ready = true;
    Window source = 0;
    auto answer = [&](const char* type, long l1, long l2, long l4) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = source;
      ev.xclient.message_type = atom(type);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = long(w);
      ev.xclient.data.l[1] = l1;
      ev.xclient.data.l[2] = l2;
      ev.xclient.data.l[4] = l4;
      XSendEvent(d, source, False, NoEventMask, &ev);
      XFlush(d);
    };
    while (!stop) {
      while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == ClientMessage) {
          const std::string type = name(long(ev.xclient.message_type));
          const long* l = ev.xclient.data.l;
          source = Window(l[0]);
          if (type == "XdndEnter") {
            std::string what = "enter v" + std::to_string(l[1] >> 24);
            for (int i = 2; i <= 4; ++i)
              if (l[i]) what += " " + name(l[i]);
            heard.push_back(what);
          } else if (type == "XdndPosition") {
            heard.push_back("position " + std::to_string(l[2] >> 16) + "," + std::to_string(l[2] & 0xFFFF));
            answer("XdndStatus", 1, 0, long(atom("XdndActionCopy")));
          } else if (type == "XdndLeave") {
            heard.push_back("leave");
          } else if (type == "XdndDrop") {
            heard.push_back("drop");
            XConvertSelection(d, atom("XdndSelection"), atom("UTF8_STRING"), atom("PEER_DROP"), w, Time(l[2]));
            XFlush(d);
          }
        } else if (ev.type == SelectionNotify) {
          unsigned char* data = nullptr;
          Atom type = None;
          int format = 0;
          unsigned long items = 0, after = 0;
          std::string text;
          if (ev.xselection.property != None &&
              XGetWindowProperty(d, w, atom("PEER_DROP"), 0, 1024, True, AnyPropertyType, &type, &format, &items, &after,
                                 &data) == Success && data) {
            text.assign(reinterpret_cast<char*>(data), items);
          }
          if (data) XFree(data);
          heard.push_back("data " + text);
          answer("XdndFinished", text.empty() ? 0 : 1, long(atom("XdndActionCopy")), 0);
        }
        if (heard.size() >= fExpected) enough = true;
      }
      ::usleep(2000);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  }

 private:
  int fX, fY;
  size_t fExpected;
};

TEST_F(X11Test, OurDragReachesAnotherProgramsWindowWhichReadsItsData) {
  OpenBoth(VRect(100, 100, 200, 150));
  struct Case {
    bool backBeforeDrop;  // the mouse goes back over our window before the button is released
    bool taken;
    std::vector<std::string> heard;
  } cases[] = {
      {false, true,
       {"enter v5 text/plain;charset=utf-8 UTF8_STRING text/plain", "position 420,130", "position 430,140", "drop",
        "data dragged é"}},
      {true, false, {"enter v5 text/plain;charset=utf-8 UTF8_STRING text/plain", "position 420,130", "leave"}},
  };
  for (const Case& c : cases) {
    DndTargetPeer peer(400, 100, c.heard.size());
    std::thread thread([&peer] { peer.Run(); });
    while (!peer.ready) ::usleep(2000);
    const std::string text = "dragged é", files = "file:///tmp/a\r\n";
    ASSERT_TRUE(fX11->BeginDragOut(fXWindow, {{"text/plain;charset=utf-8", {text.begin(), text.end()}},
                                              {"text/uri-list", {files.begin(), files.end()}}}));
    EXPECT_FALSE(fX11->MoveDragOut(150, 150));  // over our own window: ours to handle
    EXPECT_TRUE(fX11->MoveDragOut(420, 130));
    for (int i = 0; i < 400 && !fX11->IsDragOutAccepted(); ++i) ::usleep(5000);
    EXPECT_TRUE(fX11->IsDragOutAccepted());
    if (c.backBeforeDrop)
      EXPECT_FALSE(fX11->MoveDragOut(150, 150));
    else
      EXPECT_TRUE(fX11->MoveDragOut(430, 140));
    EXPECT_EQ(fX11->EndDragOut(true), c.taken);
    // The peer hears the last message before it stops.
    for (int i = 0; i < 400 && !peer.enough; ++i) ::usleep(5000);
    peer.stop = true;
    thread.join();
    EXPECT_EQ(peer.heard, c.heard);
  }
  // Headless, no other program is there to take it.
  EXPECT_FALSE(fHeadless.MoveDragOut(420, 130));
  EXPECT_FALSE(fHeadless.EndDragOut(true));
}

}  // namespace
}  // namespace nexa
