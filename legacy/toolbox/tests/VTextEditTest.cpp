// The legacy text engine: its rich-edit host, operations on text and formats, input routed
// through the toolbox, drops offered to the owner, the styled text frame and spell checking.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/toolbox/dragdrop/VDragDropProperties.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "runtime/QzOpenURL.h"
#include "legacy/toolbox/text/IMyDropTarget.h"
#include "legacy/toolbox/text/NativeTextEdit.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"
#include "legacy/toolbox/text/VSpellChecking.h"
#include "legacy/toolbox/text/VStyledTextBox.h"
#include "legacy/toolbox/text/VTSMTEDoc.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/win32/ShellExecute.h"
#include "platform/winsys/VHeadlessWindowServer.h"

namespace text_engine_tests {

using namespace oldbox;
using namespace win32;
using win32::S_OK;

namespace {

// The whole text, however long.
std::u16string TextOf(const VText& text) {
  const auto* units = static_cast<const char16_t*>(text.LockData());
  std::u16string out = units ? std::u16string(units, size_t(text.GetLength())) : std::u16string();
  text.UnlockData();
  return out;
}

// The host's side of the native events: what the control window posts, handed back as the
// current event when the toolbox replays it.
class EventHost final : public IEngineDelegate {
 public:
  EventHost() : fBefore(VEngine::GetEngineDelegate()) { VEngine::SetEngineDelegate(this); }
  ~EventHost() override { VEngine::SetEngineDelegate(fBefore); }
  VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  sLONG GetCurrentProcess() override { return 3; }
  void PostNativeEvent(const VNativeMessage& first, const VNativeMessage& second, uBYTE, sLONG process) override {
    fPosted.push_back({first, second});
    fProcess = process;
  }
  void GetCurrentNativeEvent(void** outEvent, VNativeMessage* outFirst, VNativeMessage* outSecond, uBYTE* outFlag) override {
    if (!fCurrent) {
      *outEvent = nullptr;
      return;
    }
    *outEvent = this;
    *outFirst = fCurrent->first;
    *outSecond = fCurrent->second;
    if (outFlag) *outFlag = 0;
    ++fTaken;
  }
  void ReleaseNativeEvent(void*) override { ++fReleased; }

  struct Event {
    VNativeMessage first, second;
  };
  std::vector<Event> fPosted;
  const Event* fCurrent = nullptr;
  sLONG fProcess = 0;
  int fTaken = 0, fReleased = 0;

 private:
  IEngineDelegate* fBefore;
};

std::vector<std::pair<UINT, LPARAM>>& ParentLog() {
  static std::vector<std::pair<UINT, LPARAM>> log;
  return log;
}

LRESULT ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_RBUTTONDOWN || m == WM_RBUTTONUP || m == WM_MOUSEWHEEL) ParentLog().emplace_back(m, lp);
  return DefWindowProcW(w, m, wp, lp);
}

HWND MakeParent() {
  WNDCLASSW wc;
  wc.lpfnWndProc = ParentProc;
  wc.cbWndExtra = 40;
  wc.lpszClassName = u"TextTestParent";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"TextTestParent", u"", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(w);
  return w;
}

std::u16string TextOf(NativeTextEdit& e) {
  NativeTextBlock block;
  block.bytes.resize(size_t(e.GetLength(2) + 2));
  e.GetText(block, 0, -1);
  return std::u16string(reinterpret_cast<const char16_t*>(block.bytes.data()), size_t(block.count / 2));
}

void SetText(NativeTextEdit& e, const std::u16string& text) { e.SetText(reinterpret_cast<const UniChar*>(text.c_str()), false); }

std::string RTFOf(NativeTextEdit& e) {
  NativeTextBlock block;
  block.bytes.resize(size_t(e.GetLength(1)));
  e.StreamOutStyledText(block);
  return std::string(block.bytes.begin(), block.bytes.begin() + block.count);
}

constexpr uLONG kRich = 0x200000 | 0x40000;
constexpr uLONG kMultiLine = 0x2 | 0x80000;

class TextEngineTest : public ToolboxTest {};

}  // namespace

TEST_F(TextEngineTest, NulsThatComeInAreDroppedSoTheTextStillGoesOutWhole) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string bytes;
    bool rtf;
    std::u16string text;
  };
  const Case cases[] = {
      {"plain text", "Ada\0Love\0lace\r\nnext"s, false, u"AdaLovelace\rnext"},
      {"RTF", "{\\rtf1{\\fonttbl{\\f0 Ari\0al;}}\\f0 A\0da}"s, true, u"Ada"},
  };
  for (const Case& c : cases) {
    NativeTextEdit e(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    if (c.rtf)
      e.StreamInStyledText(sLONG(c.bytes.size()), bytes);
    else
      e.StreamInText(bytes, sLONG(c.bytes.size()));
    EXPECT_EQ(TextOf(e), c.text) << c.what;
    const std::string rtf = RTFOf(e);
    EXPECT_EQ(rtf.find('\0'), std::string::npos) << c.what;
    NativeTextEdit again(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
    again.StreamInStyledText(sLONG(rtf.size()), rtf.data());
    EXPECT_EQ(TextOf(again), c.text) << c.what << ": the RTF written reads back";
  }
}

TEST_F(TextEngineTest, LengthsCountRTFBytesUTF16BytesAndCharacters) {
  NativeTextEdit e(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  SetText(e, u"Ada \u00E9\u20AC");
  const std::string rtf = RTFOf(e);
  EXPECT_EQ(rtf.compare(0, 5, "{\\rtf"), 0);
  EXPECT_EQ(e.GetLength(1), sLONG(rtf.size()));
  EXPECT_EQ(e.GetLength(2), 12);
  EXPECT_EQ(e.GetLength(3), 6);
  EXPECT_EQ(e.GetLength(4), 6);
  EXPECT_EQ(e.GetLength(9), 0);
  // The writer never goes past its block and answers what the whole stream needs.
  NativeTextBlock small;
  small.bytes.assign(8, 0xEE);
  e.StreamOutStyledText(small);
  EXPECT_EQ(small.count, sLONG(rtf.size()));
  EXPECT_EQ(std::string(small.bytes.begin(), small.bytes.end()), rtf.substr(0, 8));
  NativeTextBlock plain;
  plain.bytes.assign(64, 0);
  e.StreamOutText(plain);
  EXPECT_EQ(plain.count, 6);
  EXPECT_EQ(std::string(plain.bytes.begin(), plain.bytes.begin() + 6), "Ada \xE9\x80");
}

TEST_F(TextEngineTest, StylesOverAllTheTextAndTheSelection) {
  NativeTextEdit e(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  SetText(e, u"one two three");
  e.SetSelection(4, 7);
  e.SetAllBold(true);
  EXPECT_EQ(e.GetAllBold(), 1);
  sLONG s = 0, end = 0;
  e.GetSelection(s, end);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(end, 7);
  e.SetAllBold(false);
  e.SetSelectionBold(true);
  EXPECT_EQ(e.GetSelectionBold(), 1);
  e.SetSelection(2, 6);  // partly bold
  EXPECT_EQ(e.GetSelectionBold(), 2);
  EXPECT_EQ(e.GetAllBold(), 2);
  EXPECT_EQ(e.GetSelectionItalic(), 0);
  e.SetSelectionColor(RGB(255, 0, 0));
  COLORREF c = 0;
  EXPECT_EQ(e.GetSelectionColor(c), 0);
  EXPECT_EQ(c, RGB(255, 0, 0));
  e.SetSelection(0, 13);
  EXPECT_EQ(e.GetSelectionColor(c), 1);  // mixed
  e.SetSelectionAutoColor();
  EXPECT_EQ(e.GetSelectionColor(c), 0);
  EXPECT_EQ(c, GetSysColor(COLOR_WINDOWTEXT));
  e.SetAllFont("Liberation Serif", 14, -1);
  std::string name;
  double size = 0;
  EXPECT_EQ(e.GetAllFont(&name, &size, nullptr), 0);
  EXPECT_EQ(name, "Liberation Serif");
  EXPECT_EQ(size, 14);
  // A face name past the 31 units of the format is cut, whole characters only.
  e.SetAllFont("An Extremely Long Font Face Name That Goes On", -1, -1);
  EXPECT_EQ(e.GetAllFont(&name, nullptr, nullptr), 0);
  EXPECT_EQ(name, "An Extremely Long Font Face Nam");
}

TEST_F(TextEngineTest, AlignmentOfParagraphs) {
  NativeTextEdit e(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  SetText(e, u"left\rcentre");
  e.SetSelection(6, 6);
  e.SetAlignment(3, true);
  EXPECT_EQ(e.GetAlignment(), 3);
  e.SetSelection(0, 0);
  EXPECT_EQ(e.GetAlignment(), 1);
  e.SetSelection(1, 8);
  EXPECT_EQ(e.GetAlignment(), 4);
  e.SetAlignment(4, false);  // not a kind: alignment 0
  EXPECT_EQ(e.GetAlignment(), 0);
  sLONG s = 0, end = 0;
  e.GetSelection(s, end);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(end, 8);
  e.SetAlignment(2, false);
  EXPECT_EQ(e.GetAlignment(), 2);
}

TEST_F(TextEngineTest, FindScrollAndClear) {
  NativeTextEdit e(RECT{0, 0, 100, 60}, nullptr, nullptr, kRich | 0x2 | 0x20, 0, 0);
  SetText(e, u"Word words word wordy WORD");
  const struct {
    sLONG options;
    const char16_t* what;
    sLONG start;
  } cases[] = {{0, u"word", 0}, {1, u"word", 5}, {2, u"word", 0}, {3, u"word", 11}, {3, u"WORD", 22}, {3, u"Words", -1}};
  for (const auto& c : cases) {
    sLONG s = -7, end = -7;
    VText what;
    what.SetUniCString(reinterpret_cast<const UniChar*>(c.what));
    const bool found = e.FindText(what, s, end, c.options);
    EXPECT_EQ(found, c.start >= 0) << c.options;
    EXPECT_EQ(s, c.start >= 0 ? c.start : -7) << c.options;
  }
  // A long unwrapped line scrolls sideways: 16 pixels a unit.
  SetText(e, std::u16string(200, u'x'));
  POINT at{100, 0};
  e.Send(EM_SETSCROLLPOS, 0, LPARAM(&at));
  e.Scroll(2, 0);
  POINT now;
  e.Send(EM_GETSCROLLPOS, 0, LPARAM(&now));
  EXPECT_EQ(now.x, 68);
  EXPECT_EQ(now.y, 0);
  e.Scroll(2, 2);
  e.Send(EM_GETSCROLLPOS, 0, LPARAM(&now));
  EXPECT_EQ(now.x, 68);
  e.SetSelection(3, 5);
  e.Clear();
  EXPECT_EQ(e.GetLength(3), 0);
}

TEST_F(TextEngineTest, TextRangesUndoAndTheTextLimit) {
  NativeTextEdit e(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  SetText(e, u"hello world");
  NativeTextBlock part;
  e.GetText(part, 6, 11);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(part.bytes.data()), size_t(part.count / 2)), u"world");
  NativeTextBlock none;
  e.GetText(none, 3, 3);
  EXPECT_EQ(none.count, 0);
  e.SetSelection(0, 5);
  e.SetText(reinterpret_cast<const UniChar*>(u"HELLO"), true);
  EXPECT_EQ(TextOf(e), u"HELLO world");
  EXPECT_TRUE(e.CanUndo());
  e.Undo();
  EXPECT_EQ(TextOf(e), u"hello world");
  e.Redo();
  EXPECT_EQ(TextOf(e), u"HELLO world");
  e.SetMaxLength(12);
  e.SetSelection(11, 11);
  e.SetText(reinterpret_cast<const UniChar*>(u"!!!"), true);
  EXPECT_EQ(TextOf(e), u"HELLO world!");
  EXPECT_FALSE(e.IsRedrawLocked());
}

TEST_F(TextEngineTest, GettingTextNeverWritesPastTheGivenBytes) {
  NativeTextEdit e(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  SetText(e, u"hello world");
  struct Case {
    uint32_t cb;
    LRESULT count;
    size_t written;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{2, 0, 2}, Case{3, 0, 2}, Case{6, 2, 6}}) {
    SCOPED_TRACE(c.cb);
    std::vector<uint8_t> buffer(64, 0xAB);
    GETTEXTEX how{};
    how.cb = c.cb;
    how.flags = GT_DEFAULT;
    how.codepage = CP_UTF16;
    EXPECT_EQ(e.Send(EM_GETTEXTEX, WPARAM(&how), LPARAM(buffer.data())), c.count);
    for (size_t i = c.written; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xAB) << "byte " << i;
    }
    if (c.written >= 2) {
      EXPECT_EQ(buffer[c.written - 2] | buffer[c.written - 1], 0);  // terminated
    }
  }
}

TEST_F(TextEngineTest, HostLimitsAndTheWindowlessAnswers) {
  NativeTextEdit e(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich, 0, 0);
  CTxtWinHost* host = e.GetHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->TxGetDC(), nullptr);
  EXPECT_EQ(host->TxReleaseDC(nullptr), 1);
  EXPECT_EQ(host->TxSetScrollRange(SB_VERT, 0, 10, 0), 0);
  e.Send(EM_EXLIMITTEXT, 0, 0);
  DWORD max = 0;
  host->TxGetMaxLength(&max);
  EXPECT_EQ(max, 65536u);
  const std::string longer(70000, 'a');
  e.Send(WM_SETTEXT, 0, LPARAM(longer.c_str()));
  host->TxGetMaxLength(&max);
  EXPECT_EQ(max, 70000u);
  EXPECT_EQ(e.GetLength(3), 70000);
  // The default character format stays in the host.
  CHARFORMATW f;
  f.dwMask = CFM_BOLD;
  f.dwEffects = CFE_BOLD;
  e.Send(EM_SETCHARFORMAT, SCF_DEFAULT, LPARAM(&f));
  const CHARFORMAT2W* now = nullptr;
  host->TxGetCharFormat(&now);
  EXPECT_TRUE(now->effects & CFE_BOLD);
  EXPECT_EQ(e.GetAllBold(), 1);  // the text without formats of its own follows the default
  // Malformed formats are refused.
  CHARFORMATW bad;
  bad.cbSize = 60;
  EXPECT_EQ(e.Send(EM_SETCHARFORMAT, SCF_ALL, LPARAM(&bad)), 0);
  // Windowless, the bounds are the host's client rectangle.
  e.SetBounds(RECT{5, 6, 55, 66});
  RECT client;
  host->TxGetClientRect(&client);
  EXPECT_EQ(client.left, 5);
  EXPECT_EQ(client.bottom, 66);
  EXPECT_EQ(e.SetOption(14, 1), 1);
  EXPECT_EQ(e.GetOption(14), 1);
  EXPECT_EQ(e.SetOption(2, 1), 4);  // single-line
  EXPECT_EQ(e.GetOption(2), 0);
}

TEST_F(TextEngineTest, RTFGoesOutAndBackWithTheSameBytes) {
  NativeTextEdit e(RECT{0, 0, 300, 200}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  const std::string source =
      "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "{\\b Bold} {\\i italic} {\\cf1 red}\\par\\qc centred {\\cf2\\cb1 blue}\\par "
      "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt{a link}}}}";
  e.SetStyledText(reinterpret_cast<const uint8_t*>(source.data()), sLONG(source.size()), false);
  EXPECT_EQ(TextOf(e), u"Bold italic red\rcentred blue\ra link");
  e.SetSelection(0, 4);
  EXPECT_EQ(e.GetSelectionBold(), 1);
  e.SetSelection(5, 11);
  EXPECT_EQ(e.GetSelectionItalic(), 1);
  EXPECT_EQ(e.GetSelectionBold(), 0);
  e.SetSelection(17, 17);
  EXPECT_EQ(e.GetAlignment(), 3);
  const std::string once = RTFOf(e);
  NativeTextEdit again(RECT{0, 0, 300, 200}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  again.SetStyledText(reinterpret_cast<const uint8_t*>(once.data()), sLONG(once.size()), false);
  EXPECT_EQ(TextOf(again), TextOf(e));
  EXPECT_EQ(RTFOf(again), once);
  EXPECT_NE(once.find("HYPERLINK \"https://example.org\""), std::string::npos);
  EXPECT_NE(once.find("\\qc"), std::string::npos);
  // RTF that does not read is taken as its text: nothing is lost.
  const std::string broken = "{\\rtf1 unclosed {\\b group";
  again.SetStyledText(reinterpret_cast<const uint8_t*>(broken.data()), sLONG(broken.size()), false);
  EXPECT_EQ(TextOf(again), u"{\\rtf1 unclosed {\\b group");
}

TEST_F(TextEngineTest, CtrlCIsPostedAsCharacterThreeAndReplayedToTheText) {
  EventHost events;
  nexa::VRefPtr<nexa::VScrap> scrap = nexa::VRefPtr<nexa::VScrap>::Adopt(new nexa::VScrap);
  nexa::VScrap::SetPublicScrap(scrap.Get());
  HWND parent = MakeParent();
  {
    NativeTextEdit e(RECT{10, 10, 210, 110}, parent, nullptr, kRich | kMultiLine, 0, 0);
    HWND control = e.GetControlWindow();
    ASSERT_NE(control, nullptr);
    SetText(e, u"copy me");
    e.SetSelection(0, 4);
    SetModifierKeys(false, true, false);
    PumpPostedMessages();
    // The letter's key down is swallowed; its character goes to the toolbox.
    SendMessageW(control, WM_KEYDOWN, 'C', 0);
    EXPECT_TRUE(events.fPosted.empty());
    SendMessageW(control, WM_CHAR, 3, 0);
    ASSERT_EQ(events.fPosted.size(), 1u);
    EXPECT_EQ(events.fPosted[0].second.fMessage, sLONG(WM_CHAR));
    EXPECT_EQ(events.fPosted[0].second.fFirst, 3);
    EXPECT_EQ(events.fPosted[0].first.fMessage, sLONG(WM_KEYDOWN));  // the key down that made it
    EXPECT_EQ(events.fProcess, 3);
    MSG wake;
    EXPECT_TRUE(PeekMessageW(&wake, control, kControlWindowWakeUp, kControlWindowWakeUp, true));
    // The toolbox hands the event to the frame; the engine replays the character.
    events.fCurrent = &events.fPosted[0];
    VKeyEventRecord key{};
    key.fWhat = 3;
    key.fMessage = 3;
    key.fModifiers = 0x100;
    e.HandleKey(key);
    EXPECT_EQ(events.fReleased, 1);
    nexa::VString copied;
    ASSERT_TRUE(scrap->GetText(copied));
    EXPECT_EQ(copied.ToUTF8(), "copy");
    SetModifierKeys(false, false, false);
    // Routed always: the arrows and the function keys; with Ctrl: the digits.
    EXPECT_TRUE(NativeTextEdit::IsRoutedKey(VK_F5));
    EXPECT_FALSE(NativeTextEdit::IsRoutedKey('5'));
    SetModifierKeys(false, true, false);
    EXPECT_TRUE(NativeTextEdit::IsRoutedKey('5'));
    EXPECT_TRUE(NativeTextEdit::IsRoutedKey(VK_F5));
    SetModifierKeys(false, false, false, true);  // AltGr
    EXPECT_FALSE(NativeTextEdit::IsRoutedKey('5'));
    EXPECT_FALSE(NativeTextEdit::IsRoutedKey(0xBA));
    SetModifierKeys(false, false, false);
    events.fPosted.clear();
    SendMessageW(control, WM_DEADCHAR, '^', 0);
    EXPECT_TRUE(events.fPosted.empty());
    PumpPostedMessages();
  }
  DestroyWindow(parent);
  nexa::VScrap::SetPublicScrap(nullptr);
}

TEST_F(TextEngineTest, PastedRTFKeepsItsStylesAndRTFThatDoesNotReadPastesAsItsText) {
  nexa::VRefPtr<nexa::VScrap> scrap = nexa::VRefPtr<nexa::VScrap>::Adopt(new nexa::VScrap);
  nexa::VScrap::SetPublicScrap(scrap.Get());
  const nexa::ScrapKind rtfKind = nexa::VScrapKindManager::Get()->GetCode(nexa::VString("text/rtf"));
  struct Case {
    const char* what;
    const char* rtf;  // null: none on the clipboard
    uLONG flags;
    std::u16string text;
    sLONG boldAt;  // -1: nothing bold
  };
  const Case cases[] = {
      {"rich text takes the RTF", "{\\rtf1\\ansi Pasted {\\b bold} words}", kRich | kMultiLine, u"[Pasted bold words]", 8},
      {"RTF that does not read", "{\\rtf1 unclosed {\\b group", kRich | kMultiLine, u"[{\\rtf1 unclosed {\\b group]", -1},
      {"plain text takes the text", "{\\rtf1\\ansi Pasted {\\b bold} words}", 0x40000 | kMultiLine, u"[the text]", -1},
      {"no RTF: the text", nullptr, kRich | kMultiLine, u"[the text]", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scrap->Clear();
    scrap->PutText(nexa::VString("the text"));
    if (c.rtf) scrap->PutData(rtfKind, c.rtf, std::strlen(c.rtf));
    NativeTextEdit e(RECT{0, 0, 300, 100}, nullptr, nullptr, c.flags, 0, 0);
    SetText(e, u"[]");
    e.SetSelection(1, 1);
    e.Paste();
    EXPECT_EQ(TextOf(e), c.text);
    sLONG s = 0, end = 0;
    e.GetSelection(s, end);
    EXPECT_EQ(s, sLONG(c.text.size()) - 1);  // after what was pasted
    EXPECT_EQ(end, s);
    if (c.boldAt >= 0) {
      e.SetSelection(c.boldAt, c.boldAt + 4);
      EXPECT_EQ(e.GetSelectionBold(), 1);
      e.SetSelection(1, 7);
      EXPECT_EQ(e.GetSelectionBold(), 0);
    } else {
      EXPECT_EQ(e.GetAllBold(), 0);
    }
  }
  nexa::VScrap::SetPublicScrap(nullptr);
}

TEST_F(TextEngineTest, TheKeyStateFollowsTheWindowServer) {
  class HeldKeys final : public nexa::VHeadlessWindowServer {
   public:
    HeldKeys() : VHeadlessWindowServer(800, 600) {}
    bool GetInputState(nexa::WSInputState& out) const override {
      out = fInput;
      return true;
    }
    nexa::WSInputState fInput;
  };
  HeldKeys server;
  StWindowServer installed(&server);
  auto engine = std::make_unique<NativeTextEdit>(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich, 0, 0);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_FALSE(NativeTextEdit::IsRoutedKey('5'));
  server.fInput.modifiers = nexa::kWSModShift | nexa::kWSModControl;
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_TRUE(GetKeyState(VK_LCONTROL) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_MENU) & 0x8000);
  EXPECT_TRUE(NativeTextEdit::IsRoutedKey('5'));  // Ctrl held at the window server
  BYTE own[256];
  GetKeyboardState(own);
  EXPECT_FALSE(own[VK_SHIFT] & 0x80);  // what is saved and set back is the layer's own
  // AltGr, as Ctrl and Alt with the right Alt held: its digits are characters, not routed keys.
  server.fInput.modifiers = nexa::kWSModControl | nexa::kWSModAlt;
  server.fInput.keys = {VK_RMENU};
  EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
  EXPECT_FALSE(NativeTextEdit::IsRoutedKey('5'));
  // Each side as the server's held keys name it: the right Ctrl with the right Alt is no AltGr,
  // the right Shift alone leaves the left one up.
  server.fInput.keys = {VK_RCONTROL, VK_RMENU};
  EXPECT_FALSE(GetKeyState(VK_LCONTROL) & 0x8000);
  EXPECT_TRUE(GetKeyState(VK_RCONTROL) & 0x8000);
  EXPECT_TRUE(NativeTextEdit::IsRoutedKey('5'));
  server.fInput.modifiers = nexa::kWSModShift;
  server.fInput.keys = {VK_RSHIFT};
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_LSHIFT) & 0x8000);
  EXPECT_TRUE(GetKeyState(VK_RSHIFT) & 0x8000);
  server.fInput.modifiers = 0;
  server.fInput.keys.clear();
  EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
  // The engines share the server's keys while any of them lives, and leave them when the last goes.
  server.fInput.modifiers = nexa::kWSModShift;
  NativeTextEdit{RECT{0, 0, 20, 10}, nullptr, nullptr, kRich, 0, 0};
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  engine.reset();
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

namespace {

int sourceQueries = 0;
bool shiftAtTheSource = false;

void CountingSource(BYTE keys[256]) {
  ++sourceQueries;
  if (shiftAtTheSource) keys[VK_SHIFT] |= 0x80;
}

int shiftSeen = 0;

LRESULT AskingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_USER + 2) return DefWindowProcW(w, m, wp, lp);
  for (int i = 0; i < 3; ++i) shiftSeen += (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  shiftAtTheSource = !shiftAtTheSource;  // the message's state holds for all of it
  shiftSeen += (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  return 0;
}

}  // namespace

TEST_F(TextEngineTest, TheKeySourceIsAskedOncePerDispatchedMessage) {
  WNDCLASSW wc;
  wc.lpfnWndProc = AskingProc;
  wc.lpszClassName = u"LayerAsking";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"LayerAsking", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  sourceQueries = shiftSeen = 0;
  shiftAtTheSource = true;
  SetKeyStateSource(&CountingSource);
  MSG m{};
  m.hwnd = w;
  m.message = WM_USER + 2;
  DispatchMessageW(&m);
  EXPECT_EQ(sourceQueries, 1);
  EXPECT_EQ(shiftSeen, 4);
  DispatchMessageW(&m);  // the next message reads the source anew: Shift is up now
  EXPECT_EQ(sourceQueries, 2);
  EXPECT_EQ(shiftSeen, 4);
  // Outside a message, and asked asynchronously, the source is read every time.
  shiftAtTheSource = true;
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  shiftAtTheSource = false;
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_EQ(sourceQueries, 5);
  SetKeyStateSource(nullptr);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_EQ(sourceQueries, 5);
  DestroyWindow(w);
}

TEST_F(TextEngineTest, KeysReplayedWithoutANativeEvent) {
  NativeTextEdit e(RECT{0, 0, 200, 100}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  SetText(e, u"abc");
  e.SetSelection(3, 3);
  VKeyEventRecord key{};
  key.fWhat = 3;
  key.fMessage = 13;
  e.HandleKey(key);  // Return with option 8 off: nothing
  EXPECT_EQ(TextOf(e), u"abc");
  e.SetOption(8, 1);
  e.HandleKey(key);
  EXPECT_EQ(TextOf(e), u"abc\r");
  key.fMessage = 8;  // Backspace: only the key down, one character goes
  e.HandleKey(key);
  EXPECT_EQ(TextOf(e), u"abc");
  key.fMessage = 'z';
  e.HandleKey(key);
  EXPECT_EQ(TextOf(e), u"abcz");
  key.fMessage = 28;  // Left with Shift: a selection backwards
  key.fModifiers = 0x200;
  e.HandleKey(key);
  sLONG s = 0, end = 0;
  e.GetSelection(s, end);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(end, 4);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);  // the state is back
  EXPECT_EQ(e.SetKeyFilter(4, 0x8, nullptr), 1);
  sLONG mode = 0, mask = 0;
  e.GetKeyFilter(mode, mask, nullptr);
  EXPECT_EQ(mode, 6);
  EXPECT_EQ(mask, 0x3F);
}

TEST_F(TextEngineTest, ClicksGoThroughTheToolboxAndRightClicksToTheParent) {
  EventHost events;
  HWND parent = MakeParent();
  {
    NativeTextEdit e(RECT{20, 30, 220, 130}, parent, nullptr, kRich | kMultiLine, 0, 0);
    HWND control = e.GetControlWindow();
    SetText(e, u"some text");
    e.SetSelection(2, 4);
    ParentLog().clear();
    SendMessageW(control, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 6));
    ASSERT_EQ(ParentLog().size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(ParentLog()[0].second), 25);
    EXPECT_EQ(GET_Y_LPARAM(ParentLog()[0].second), 36);
    sLONG s = 0, end = 0;
    e.GetSelection(s, end);
    EXPECT_EQ(s, 2);  // the text never saw it
    EXPECT_EQ(end, 4);
    // A left click is posted; without a native event the engine makes down and up at the point.
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    ASSERT_EQ(events.fPosted.size(), 1u);
    EXPECT_EQ(events.fPosted[0].first.fMessage, sLONG(WM_LBUTTONDOWN));
    VKeyEventRecord click{};
    click.fWhat = 1;
    click.fWhereH = 21;
    click.fWhereV = 31;
    e.HandleMouse(click);
    e.GetSelection(s, end);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(end, 0);
    click.fWhat = 7;
    EXPECT_EQ(e.HandleMouse(click), 7);
    PumpPostedMessages();
  }
  DestroyWindow(parent);
}

TEST_F(TextEngineTest, AnUnfocusedWindowOffersADropToItsOwnerAsText) {
  HWND parent = MakeParent();
  {
    NativeTextEdit e(RECT{0, 0, 200, 100}, parent, nullptr, kRich | kMultiLine | 0x1000000, 0, 0);
    IDropTarget* target = GetRegisteredDropTarget(e.GetControlWindow());
    ASSERT_NE(target, nullptr);
    static std::u16string dropped;
    static sLONG droppedKind = 0;
    static bool take = true;
    dropped.clear();
    e.SetDropCallback([](NativeTextEdit*, const void* bytes, sLONG length, sLONG kind, const VPoint&, void*) -> sLONG {
      VFrameTextEditDropInfo info;
      info.SetData(bytes, length, kind);
      VText text;
      info.GetText(text);
      dropped = TextOf(text);
      droppedKind = kind;
      return take ? 1 : 0;
    }, nullptr);
    auto* data = new VTextDataObject;
    data->SetRTF("{\\rtf1 Hello {\\b bold}}");
    data->SetUnicodeText(u"Hello bold");
    DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    SetFocus(parent);
    EXPECT_EQ(target->DragEnter(data, 0, POINT{5, 5}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));  // only copies onto a window without the focus
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target->Drop(data, 0, POINT{5, 5}, &effect), S_OK);
    EXPECT_EQ(dropped, u"Hello bold");
    EXPECT_EQ(droppedKind, 1);
    EXPECT_EQ(e.GetLength(3), 0);  // the owner took it
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));  // nothing changed here, nothing for a move to delete
    take = false;
    target->Drop(data, 0, POINT{5, 5}, &effect);
    EXPECT_EQ(TextOf(e), u"Hello bold");  // the owner let it through
    take = true;
    data->Release();
  }
  DestroyWindow(parent);
}

TEST_F(TextEngineTest, ALinkOpensWithItsTextAsOneArgument) {
  static std::vector<std::string> opened;
  opened.clear();
  SetShellOpener([](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  HWND parent = MakeParent();
  {
    NativeTextEdit e(RECT{0, 0, 300, 100}, parent, nullptr, kRich | kMultiLine | 0x10000, 0, 0);
    SetText(e, u"see https://example.org/a?b=1 now");
    e.SetLinksNeedControl(true);
    ENLINK link;
    link.msg = WM_LBUTTONDOWN;
    link.chrg.cpMin = 4;
    link.chrg.cpMax = 29;
    NativeTextEdit::OnHostNotify(EN_LINK, &link, e.GetControlWindow(), e.GetHost());
    EXPECT_TRUE(opened.empty());  // Ctrl is needed
    link.wParam = MK_CONTROL;
    NativeTextEdit::OnHostNotify(EN_LINK, &link, e.GetControlWindow(), e.GetHost());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/a?b=1");
    // A link longer than the buffer is cut to its 1001 units.
    SetText(e, u"http://" + std::u16string(1500, u'x'));
    link.chrg.cpMin = 0;
    link.chrg.cpMax = 1507;
    NativeTextEdit::OnHostNotify(EN_LINK, &link, e.GetControlWindow(), e.GetHost());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].size(), 1001u);
  }
  DestroyWindow(parent);
  SetShellOpener(nullptr);
  EXPECT_EQ(ShellExecuteW(nullptr, nullptr, u"--help", nullptr, nullptr, SW_SHOWNORMAL), 87);
}

TEST_F(TextEngineTest, ALinkClickGoesThroughTheProgramsOpener) {
  // As the application installs it at start-up.
  SetShellOpener([](const std::string& target) { return OpenURL(target); });
  static std::vector<std::string> opened;
  opened.clear();
  const URLOpener before = SetURLOpener([](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  HWND parent = MakeParent();
  {
    NativeTextEdit e(RECT{0, 0, 300, 100}, parent, nullptr, kRich | kMultiLine | 0x10000, 0, 0);
    SetText(e, u"see https://example.org/a now");
    ENLINK link;
    link.msg = WM_LBUTTONDOWN;
    link.chrg.cpMin = 4;
    link.chrg.cpMax = 25;
    NativeTextEdit::OnHostNotify(EN_LINK, &link, e.GetControlWindow(), e.GetHost());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/a");
    EXPECT_EQ(ShellExecuteW(nullptr, nullptr, u"-x", nullptr, nullptr, SW_SHOWNORMAL), 87);
    EXPECT_EQ(opened.size(), 1u);  // an option-like target never reaches the opener
  }
  DestroyWindow(parent);
  SetURLOpener(before);
  SetShellOpener(nullptr);
}

TEST_F(TextEngineTest, FramePropertiesFontsAndTheModifiedFlag) {
  VFrameTextEdit frame(nullptr, 0x200000 | 0x1 | 0x2 | 0x4 | 0x8 | 0x20000, 0, 0, 200, 100);
  EXPECT_TRUE(frame.GetProperty(0x2));
  EXPECT_TRUE(frame.GetProperty(0x8));
  EXPECT_TRUE(frame.GetProperty(0x4));
  EXPECT_TRUE(frame.GetProperty(0x2000));  // no such option: reads as set
  frame.SetProperty(0x1, false);
  EXPECT_FALSE(frame.GetProperty(0x2));
  EXPECT_FALSE(frame.GetProperty(0x8));
  EXPECT_FALSE(frame.GetProperty(0x4));
  frame.SetProperty(0x1, true);
  const uLONG before = frame.GetProperties();
  frame.SetProperties(before);
  EXPECT_EQ(frame.GetProperties(), before);

  frame.SetFont(102, 0);
  EXPECT_TRUE(frame.GetProperty(0x200));
  frame.SetFont(3, 0);
  EXPECT_FALSE(frame.GetProperty(0x200));
  frame.SetFontSize(0.0, 0);
  double size = 0;
  EXPECT_EQ(frame.GetFontSize(size, 0), 0);
  EXPECT_EQ(size, 12);

  frame.SetText(u"typed");
  frame.SetModified(false);
  for (UniChar arrow : {kKeyLeft, kKeyRight, kKeyHome, kKeyEnd, kKeyPageUp, kKeyPageDown}) {
    VKeySwitch key(0, sWORD(arrow), false, false, false);
    frame.KeyDown(key);
  }
  EXPECT_FALSE(frame.IsModified());
  VKeySwitch letter('x', 0, false, false, false);
  frame.KeyDown(letter);
  EXPECT_TRUE(frame.IsModified());
  std::u16string text;
  frame.GetText(text);
  EXPECT_EQ(text.size(), 6u);

  // Ctrl+B (the command key with the letter) bolds the selection.
  frame.SetSelection(0, 3);
  VKeySwitch bold('b', 0, true, false, false);
  frame.KeyDown(bold);
  sWORD isBold = 0;
  EXPECT_EQ(frame.GetBold(isBold, 1), 0);
  EXPECT_EQ(isBold, 1);
  // A plug-in area's key brings Ctrl in the modifiers of its event's tracker alone: the same.
  {
    struct CtrlHeld final : VMouseTracker {
      bool IsButtonDown() override { return false; }
      void GetMouse(sLONG& x, sLONG& y) override { x = y = 0; }
      bool IsControlDown() override { return true; }
      uLONG GetTicks() override { return 0; }
      void Pass() override {}
    } held;
    VMouseTracker::Install(&held);
    VKeySwitch areaKey('b', 0, false, false, false);
    frame.KeyDown(areaKey);
    VMouseTracker::Install(nullptr);
  }
  EXPECT_EQ(frame.GetBold(isBold, 1), 0);
  EXPECT_EQ(isBold, 0);
  frame.GetText(text);
  EXPECT_EQ(text.size(), 6u);
  frame.SetSelection(0, 0);

  // Justification for the whole text runs once for the same kind.
  frame.SetJustification(3, false);
  frame.SetSelection(0, 0);
  EXPECT_EQ(frame.GetJustification(), 3);
  EXPECT_EQ(frame.SetDropHandler(nullptr, nullptr), nullptr);

  // No bridge: a check changes nothing.
  frame.SetModified(false);
  const uLONG props = frame.GetProperties();
  frame.CheckSpelling();
  EXPECT_FALSE(frame.IsModified());
  EXPECT_EQ(frame.GetProperties(), props);
  std::vector<std::u16string>* guesses = new std::vector<std::u16string>;
  EXPECT_FALSE(GetSpellingGuesses(u"speling", false, guesses));
  EXPECT_EQ(guesses, nullptr);

  // The guards put things back.
  {
    VNoDrawFrameTextEdit frozen(&frame);
    EXPECT_TRUE(frame.GetProperty(0x800000));
  }
  EXPECT_FALSE(frame.GetProperty(0x800000));
  VNoDrawFrameTextEdit none(nullptr);
}

TEST_F(TextEngineTest, ADroppedSelectionMovesBeforeItsOldPlace) {
  VFrameTextEdit frame(nullptr, 0x200000 | 0x1, 0, 0, 200, 100);
  frame.SetText(u"abcdefgh");
  frame.SetSelection(1, 3);  // "bc"
  frame.InsertDroppedText(u"bc", false, 6, true, false);
  std::u16string text;
  frame.GetText(text);
  EXPECT_EQ(text, u"adefbcgh");
  sLONG s = 0, e = 0;
  frame.GetSelection(s, e);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 6);
  // Styled text through the frame's RTF, whole and in part.
  std::string rtf;
  frame.GetStyledText(rtf, 0, -1);
  EXPECT_EQ(rtf.compare(0, 5, "{\\rtf"), 0);
  EXPECT_NE(rtf.back(), '\0');
  frame.GetSelection(s, e);
  EXPECT_EQ(s, 4);
  std::string part;
  frame.GetStyledText(part, 0, 2);
  EXPECT_NE(part.find("ad"), std::string::npos);
  EXPECT_EQ(part.find("gh"), std::string::npos);
}

TEST_F(TextEngineTest, TextIsDrawnIntoADeviceContext) {
  NativeTextEdit e(RECT{0, 0, 200, 60}, nullptr, nullptr, kRich | kMultiLine, 0, 0);
  SetText(e, u"MMMM");
  nexa::VRefPtr<nexa::VDrawSurface> surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(200, 60));
  HDC dc = CreateSurfaceDC(surface.Get());
  RECT all{0, 0, 200, 60};
  FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  e.Draw(dc, all, nullptr);
  int ink = 0;
  const uBYTE* pixels = surface->GetPixels();
  const sLONG stride = surface->GetStride();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      if (pixels[y * stride + x * 4 + 1] < 128) ++ink;  // green of a BGRA pixel
  EXPECT_GT(ink, 20);
  // A shown engine of a window draws its window's place through a memory context.
  HWND parent = MakeParent();
  {
    NativeTextEdit shown(RECT{100, 10, 200, 50}, parent, nullptr, kRich | kMultiLine, 0, 0);
    SetText(shown, u"MMMM");
    shown.SetVisible(true, false);
    FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
    shown.DrawInto(dc);
    pixels = surface->GetPixels();
    int white = 0, dark = 0;
    for (int y = 10; y < 50; ++y)
      for (int x = 100; x < 200; ++x) {
        if (pixels[y * stride + x * 4 + 1] > 200) ++white;
        else ++dark;
      }
    EXPECT_GT(white, 100);
    EXPECT_GT(dark, 20);
    EXPECT_LT(pixels[5 * stride + 50 * 4 + 1], 10);  // outside its place: as it was
  }
  DestroyWindow(parent);
  DeleteDC(dc);
}

TEST_F(TextEngineTest, StyledTextBoxesFitTheirRectangle) {
  sLONG w = -5, h = -5;
  MeasureStyledTextBox(nullptr, u"before start-up", 0, 0, 0, 100, 20, true, w, h, false, false, false, false);
  EXPECT_EQ(w, -5);  // no shared frame: nothing happens
  CreateSharedTextFrame();
  VFrameTextEdit* shared = GetSharedTextFrame();
  ASSERT_NE(shared, nullptr);
  const std::u16string words = u"several words that need more than one line here";
  MeasureStyledTextBox(nullptr, words, 0, 0, 0, 80, 20, false, w, h, false, false, false, false);
  EXPECT_FALSE(shared->GetProperty(0x1));  // under one and a half lines: one line
  EXPECT_FALSE(shared->GetProperty(0x80000));
  const sLONG oneLine = h;
  MeasureStyledTextBox(nullptr, words, 0, 0, 0, 80, 200, false, w, h, false, false, false, false);
  EXPECT_TRUE(shared->GetProperty(0x1));
  EXPECT_GT(h, 2 * oneLine);  // wrapped
  MeasureStyledTextBox(nullptr, words, 0, 0, 0, 80, 20, true, w, h, false, false, false, false);
  std::u16string shown;
  shared->GetText(shown);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_LE(w, 80);
  MeasureStyledTextBox(nullptr, u"fits", 0, 0, 0, 200, 20, true, w, h, false, false, false, false);
  shared->GetText(shown);
  EXPECT_EQ(shown, u"fits");
  MeasureStyledTextBox(nullptr, words, 0, 0, 0, 3, 20, true, w, h, false, false, false, false);
  shared->GetText(shown);
  EXPECT_EQ(shown, u"s...");  // nothing fits: one character and the dots
  DeleteSharedTextFrame();
  EXPECT_EQ(GetSharedTextFrame(), nullptr);
}

TEST_F(TextEngineTest, TheSharedFrameLooksUpNoFontUntilATextBoxNeedsIt) {
  nexa::VHeadlessWindowServer headless(800, 600);
  StWindowServer installed(&headless);
  nexa::PictorShutdown();
  CreateSharedTextFrame();
  EXPECT_FALSE(nexa::IsPictorSetUp());
  ASSERT_EQ(nexa::PictorSetup(nexa::VString(QZ_SOURCE_DIR "/platform/pictor/fonts/fonts.conf")), nexa::VE_OK);
  sLONG w = -5, h = -5;
  MeasureStyledTextBox(nullptr, u"fits", 0, 0, 0, 200, 20, true, w, h, false, false, false, false);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  DeleteSharedTextFrame();
}

TEST_F(TextEngineTest, AFrameInAWindowHandsADroppedRTFsPlainTextToItsHook) {
  auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
  window->SetSize(300, 200, 0);
  {
    VFrameTextEdit frame(window, 0x200000 | 0x1 | 0x20000 | 0x40000 | 0x1000000, 10, 10, 200, 100);
    HWND engineWindow = frame.GetEngineWindow();
    ASSERT_NE(engineWindow, nullptr);
    IDropTarget* target = GetRegisteredDropTarget(engineWindow);
    ASSERT_NE(target, nullptr);
    static std::u16string handed;
    handed.clear();
    EXPECT_EQ(frame.SetDropHandler([](VFrameTextEdit*, VFrameTextEdit*, VFrameTextEditDropInfo* info, void* user) -> sLONG {
      VText text;
      info->GetText(text);
      handed = TextOf(text);
      return user != nullptr;
    }, &handed), nullptr);
    auto* data = new VTextDataObject;
    data->SetRTF("{\\rtf1\\ansi {\\i dropped} words}");
    DWORD effect = DROPEFFECT_COPY;
    target->Drop(data, 0, POINT{15, 15}, &effect);
    data->Release();
    EXPECT_EQ(handed, u"dropped words");
    std::u16string text;
    frame.GetText(text);
    EXPECT_TRUE(text.empty());  // the hook took it
  }
  delete window;
}

namespace {

// Where a drag of the toolbox starts: a frame that offers text.
class TextSource final : public VFrame {
 public:
  explicit TextSource(VView* parent) : VFrame(parent, 250, 10, 40, 20) {
    VStr<8> type;
    type.SetCString("TEXT", kCharSetMac);
    fProperties.SetKinds(1);
    fProperties.AddType(true, false, type);
  }
  VDragDropProperties* GetDragDropProperties() override { return &fProperties; }

 private:
  VDragDropProperties fProperties;
};

}  // namespace

TEST_F(TextEngineTest, ALegacyDragOfTextDropsThroughTheEnginesDropTarget) {
  auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
  window->SetSize(300, 200, 0);
  {
    VFrameTextEdit frame(window, 0x200000 | 0x1 | 0x20000 | 0x40000 | 0x1000000, 10, 10, 200, 80);
    VFrameTextEdit readOnly(window, 0x200000 | 0x1 | 0x40000 | 0x1000000 | 0x400, 10, 100, 200, 40);
    VFrameTextEdit noDrops(window, 0x200000 | 0x1 | 0x40000, 10, 150, 200, 40);
    TextSource source(window);
    VClic click(5, 5);
    VDragDropDragger dragger(&source, click, 1);
    VText words;
    const std::u16string plain = u"dragged words";
    words.FromUniBlock(reinterpret_cast<const UniChar*>(plain.data()), 0, sLONG(plain.size()));
    dragger.GetScrap()->PutText(words);
    const std::string rtf = "{\\rtf1\\ansi {\\b dragged} words}";
    VStr<8> rtfType;
    rtfType.SetCString("RTF ", kCharSetMac);
    dragger.GetScrap()->PutDataNamed(rtfType, rtf.data(), sLONG(rtf.size()));

    // Only a frame whose engine takes drops, and is not read-only, is a target.
    EXPECT_EQ(frame.FindDropTarget(dragger, 20, 20), &frame);
    EXPECT_EQ(readOnly.FindDropTarget(dragger, 20, 20), nullptr);
    EXPECT_EQ(noDrops.FindDropTarget(dragger, 20, 20), nullptr);

    // Enter, move, leave and drop, as the dragger tells them: the RTF goes in with its bold.
    frame.SetText(u"[]");
    frame.SetModified(false);
    DragDropInfo keys(0, false);
    frame.DragTrack(dragger, 20, 20, 0, &keys);
    frame.DragTrack(dragger, 25, 20, 2, &keys);
    frame.DragTrack(dragger, 25, 20, 1, &keys);
    sLONG x = 0, y = 0;
    frame.GetEngine()->PointFromChar(1, x, y);
    frame.Drop(dragger, x, y + 2, &keys);
    std::u16string text;
    frame.GetText(text);
    EXPECT_EQ(text, u"[dragged words]");
    EXPECT_TRUE(frame.IsModified());
    frame.SetSelection(1, 8);
    sWORD bold = 0;
    EXPECT_EQ(frame.GetBold(bold, 1), 0);
    EXPECT_EQ(bold, 1);

    // The owner's hook sees the drop first and may take it: its plain text whole, nothing
    // inserted and the frame left unmodified.
    static std::u16string handed;
    handed.clear();
    frame.SetDropHandler([](VFrameTextEdit*, VFrameTextEdit*, VFrameTextEditDropInfo* info, void*) -> sLONG {
      VText dropped;
      info->GetText(dropped);
      handed = TextOf(dropped);
      return 1;
    }, nullptr);
    VDragDropDragger longDrag(&source, click, 1);
    const std::u16string many(300, u'w');
    VText manyWords;
    manyWords.FromUniBlock(reinterpret_cast<const UniChar*>(many.data()), 0, sLONG(many.size()));
    longDrag.GetScrap()->PutText(manyWords);
    frame.SetModified(false);
    frame.DragTrack(longDrag, 20, 20, 0, &keys);
    frame.Drop(longDrag, 20, 20, &keys);
    EXPECT_EQ(handed, many);
    frame.GetText(text);
    EXPECT_EQ(text, u"[dragged words]");
    EXPECT_FALSE(frame.IsModified());

    // A drop that no enter on this frame came before inserts its own drag's text, never what
    // an earlier drag left behind.
    frame.SetDropHandler(nullptr, nullptr);
    VDragDropDragger other(&source, click, 1);
    VText otherWords;
    const std::u16string otherText = u"!";
    otherWords.FromUniBlock(reinterpret_cast<const UniChar*>(otherText.data()), 0, sLONG(otherText.size()));
    other.GetScrap()->PutText(otherWords);
    frame.DragTrack(dragger, 20, 20, 0, &keys);
    frame.DragTrack(dragger, 20, 20, 1, &keys);
    frame.SetSelection(0, 0);
    frame.GetEngine()->PointFromChar(0, x, y);
    frame.Drop(other, x, y + 2, &keys);
    frame.GetText(text);
    EXPECT_EQ(text, u"![dragged words]");
    frame.DragTrack(dragger, 20, 20, 0, &keys);
    frame.Drop(other, x, y + 2, &keys);
    frame.GetText(text);
    EXPECT_EQ(text, u"!![dragged words]");

    // A drag without text gives the engine nothing, even after another drag left this frame.
    VDragDropDragger empty(&source, click, 1);
    frame.DragTrack(dragger, 20, 20, 0, &keys);
    frame.DragTrack(dragger, 20, 20, 1, &keys);
    frame.Drop(empty, 20, 20, &keys);
    frame.DragTrack(empty, 20, 20, 0, &keys);
    frame.Drop(empty, 20, 20, &keys);
    frame.GetText(text);
    EXPECT_EQ(text, u"!![dragged words]");
  }
  delete window;
}

TEST_F(TextEngineTest, TheTextServicesDocumentDoesNothing) {
  VTSMTEDoc document(7);
  document.Activate();
  document.Deactivate();
  document.SetInputArea(1, 2);
  EXPECT_FALSE(document.IsActive());
  EXPECT_FALSE(document.HasInput());
  FixTSMDocument();  // none set
  currentTSMDocument = &document;
  FixTSMDocument();
  EXPECT_FALSE(document.IsActive());
  currentTSMDocument = nullptr;
}

}  // namespace text_engine_tests
