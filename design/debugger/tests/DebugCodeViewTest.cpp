// The debug window's code view on its own: where its lines and characters lie, what a press and a
// release do in the gutter and on the text, the tip of a resting pointer, and what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/debugger/VDebugCodeView.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"

using nexa::sLONG;
using nexa::VString;

namespace {

std::vector<VString> Lines(std::initializer_list<const char*> texts) {
  std::vector<VString> lines;
  for (const char* text : texts) lines.emplace_back(text);
  return lines;
}

class DebugCodeView : public ::testing::Test {
 protected:
  void SetUp() override {
    fMemoryBefore = oldbox::VMemoryMgr::Install(&fMemory);
    oldbox::CreateLookHandlers();
    fText = std::make_shared<DebugCodeText>();
    fText->SetLines(Lines({"// a comment", "$a:=1", "$a:=$a+1", "ALERT(String($a))", "$b:=2"}));
    fText->breakPoints = [this](std::vector<sLONG>& lines, std::vector<bool>& off) {
      lines = fBreaks;
      off.assign(lines.size(), false);
      if (!off.empty()) off.back() = fLastOff;
    };
    fText->toggleBreakPoint = [this](sLONG line) { fToggled.push_back(line); };
    fText->markerMoved = [this](sLONG line) {
      fMovedTo.push_back(line);
      return fMayMove;
    };
    fText->tipAt = [this](sLONG line, sLONG position, VString& out) {
      fAsked.emplace_back(line, position);
      if (line != 3) return false;
      out = VString("$a = 1");
      return true;
    };
    oldbox::VStr<40> name;
    fView = new VDebugCodeView(fText, name, nullptr);
    fView->SetSize(300, 90, 0);
  }
  void TearDown() override {
    delete fView;
    fText.reset();
    oldbox::DeleteLookHandlers();
    oldbox::VMemoryMgr::Install(fMemoryBefore);
  }
  // The y in the middle of a 1-based line of the view.
  sLONG Middle(sLONG line) const { return (line - fText->topLine - 1) * fText->lineHeight + fText->lineHeight / 2; }

  oldbox::VMemoryMgr_Mac fMemory;
  oldbox::VMemoryMgr* fMemoryBefore = nullptr;
  std::shared_ptr<DebugCodeText> fText;
  VDebugCodeView* fView = nullptr;
  std::vector<sLONG> fBreaks, fToggled, fMovedTo;
  bool fLastOff = false, fMayMove = true;
  std::vector<std::pair<sLONG, sLONG>> fAsked;
};

}  // namespace

TEST(DebugCodeText, LinesAndCharactersUnderAPointFollowTheScroll) {
  DebugCodeText text;
  std::vector<VString> lines;
  for (int i = 1; i <= 30; ++i) lines.emplace_back(i == 2 ? "$abc:=12" : "x");
  text.SetLines(lines);
  EXPECT_EQ(text.styles[1].size(), 8u);
  EXPECT_NE(text.styles[1][0], 0) << "a variable has its style";
  // (first line shown, y) -> the 1-based line; past the last the line count + 1.
  const struct {
    sLONG top, y, line;
  } cases[] = {{0, 0, 1}, {0, 17, 1}, {0, 18, 2}, {0, 89, 5}, {5, 0, 6}, {5, 20, 7}, {25, 72, 30}, {25, 90, 31},
               {0, -4, 1}};
  for (const auto& c : cases) {
    text.topLine = c.top;
    EXPECT_EQ(text.LineAt(c.y), c.line) << c.top << ":" << c.y;
  }
  // Characters of 7 pixels from the text's left; clamped to the line.
  EXPECT_EQ(text.PositionAt(2, DebugCodeText::kTextLeft), 0);
  EXPECT_EQ(text.PositionAt(2, DebugCodeText::kTextLeft + 7 * 3 + 2), 3);
  EXPECT_EQ(text.PositionAt(2, 5000), 7);
  EXPECT_EQ(text.PositionAt(2, 0), 0);
  EXPECT_EQ(text.PositionAt(99, 60), 0);
  // Scrolled just enough to show a line: 5 lines in 90 pixels.
  text.topLine = 0;
  text.ScrollTo(12, 90);
  EXPECT_EQ(text.topLine, 7);
  text.ScrollTo(9, 90);
  EXPECT_EQ(text.topLine, 7);
  text.ScrollTo(3, 90);
  EXPECT_EQ(text.topLine, 2);
  text.ScrollTo(500, 90);
  EXPECT_EQ(text.topLine, 25);
}

TEST_F(DebugCodeView, TheGutterTogglesBreakPointsAndTheTextSelectsLines) {
  fView->Press(5, Middle(2), false);
  EXPECT_EQ(fToggled, (std::vector<sLONG>{2}));
  fView->Press(5, Middle(9), false);  // past the last line: nothing
  EXPECT_EQ(fToggled.size(), 1u);
  EXPECT_EQ(fText->selectionStart, 0);

  fView->Press(120, Middle(2), false);
  fView->Release(120, Middle(2));
  fView->Press(120, Middle(4), true);
  EXPECT_EQ(fText->selectionStart, 2);
  EXPECT_EQ(fText->selectionEnd, 4);
  EXPECT_EQ(fText->GetSelectedText().ToUTF8(), "$a:=1\r$a:=$a+1\rALERT(String($a))");
  fView->Press(120, Middle(3), false);
  EXPECT_EQ(fText->GetSelectedText().ToUTF8(), "$a:=$a+1");
  EXPECT_TRUE(fMovedTo.empty());
}

TEST_F(DebugCodeView, TheMarkerDraggedToAnotherLineMovesWhenTheWindowLetsIt) {
  fText->marked = 3;
  fView->Press(25, Middle(2), false);  // the gutter off the marker: no drag
  EXPECT_FALSE(fView->IsDraggingMarker());
  fView->Press(25, Middle(3), false);
  EXPECT_TRUE(fView->IsDraggingMarker());
  fView->Release(200, Middle(5));
  EXPECT_FALSE(fView->IsDraggingMarker());
  EXPECT_EQ(fMovedTo, (std::vector<sLONG>{5}));
  EXPECT_EQ(fText->marked, 5);
  // Released where it was: nothing asked.
  fView->Press(25, Middle(5), false);
  fView->Release(25, Middle(5));
  EXPECT_EQ(fMovedTo.size(), 1u);
  // Refused (a caller's level): it stays.
  fMayMove = false;
  fView->Press(25, Middle(5), false);
  fView->Release(25, Middle(1));
  EXPECT_EQ(fMovedTo, (std::vector<sLONG>{5, 1}));
  EXPECT_EQ(fText->marked, 5);
  EXPECT_TRUE(fToggled.empty());
}

TEST_F(DebugCodeView, ARestingPointerTipsTheWordUnderIt) {
  const sLONG x = DebugCodeText::kTextLeft + 7 * 5 + 3;  // the second $a of "$a:=$a+1"
  EXPECT_TRUE(fView->RestAt(x, Middle(3)));
  EXPECT_EQ(fAsked.back(), (std::pair<sLONG, sLONG>{3, 5}));
  EXPECT_EQ(fText->tip.ToUTF8(), "$a = 1");
  EXPECT_EQ(fText->tipLine, 3);
  // Elsewhere the tip goes; the gutter asks nothing.
  EXPECT_FALSE(fView->RestAt(x, Middle(2)));
  EXPECT_TRUE(fText->tip.IsEmpty());
  const size_t asked = fAsked.size();
  EXPECT_FALSE(fView->RestAt(10, Middle(3)));
  EXPECT_EQ(fAsked.size(), asked);
  // A press takes a tip away.
  fView->RestAt(x, Middle(3));
  fView->Press(x, Middle(1), false);
  EXPECT_TRUE(fText->tip.IsEmpty());
}

TEST_F(DebugCodeView, DrawsTheBreakPointsTheMarkerTheSelectionAndTheTip) {
  fBreaks = {2, 4};
  fLastOff = true;
  fText->marked = 3;
  fText->Select(5, 5);
  oldbox::VOffscreenPainter painter(300, 90, 32);
  auto at = [&](int x, int y) { return win32::GetPixel(painter.GetDC(), x, y); };
  fView->Draw(painter);
  const win32::COLORREF red = win32::RGB(210, 30, 30), green = win32::RGB(40, 160, 60);
  EXPECT_EQ(at(8, Middle(2)), red) << "a break point";
  EXPECT_NE(at(8, Middle(4)), red) << "one that is off is hollow";
  EXPECT_EQ(at(3, Middle(4)), red);
  EXPECT_EQ(at(DebugCodeText::kBreakZone + 3, Middle(3)), green) << "the marker of the running level";
  EXPECT_EQ(at(280, Middle(3)), win32::RGB(255, 244, 170)) << "its line";
  EXPECT_EQ(at(280, Middle(5)), win32::RGB(190, 215, 255)) << "the selection";
  EXPECT_EQ(at(280, Middle(1)), win32::RGB(255, 255, 255));
  EXPECT_EQ(at(20, Middle(1)), win32::RGB(236, 236, 236)) << "the gutter";
  // A caller's marker is grey; a tip shows in a box under its line.
  fText->topLevel = false;
  fText->tip = VString("$a = 1");
  fText->tipLine = 1;
  fText->tipX = 200;
  fView->Draw(painter);
  EXPECT_EQ(at(DebugCodeText::kBreakZone + 3, Middle(3)), win32::RGB(150, 150, 150));
  EXPECT_EQ(at(200, Middle(2)), win32::RGB(0, 0, 0)) << "the tip's frame";
  EXPECT_EQ(at(202, Middle(2) - 6), win32::RGB(255, 255, 225)) << "inside the tip";
}

// The stored lines carry no indentation: each is drawn at its nesting level, as the method editor
// draws it (two characters a level), and the characters under a point follow the indentation.
TEST_F(DebugCodeView, LinesAreDrawnIndentedByTheirBlocks) {
  fText->SetLines(Lines({"If ($a=1)", "$b:=2", "Else", "Case of", ": ($b=1)", "$c:=3", "Else", "$c:=4", "End case",
                         "End if", "$d:=5"}));
  EXPECT_EQ(fText->levels, (std::vector<sLONG>{0, 1, 0, 1, 2, 3, 2, 3, 1, 0, 0}));
  const sLONG step = 2 * fText->charWidth;
  EXPECT_EQ(fText->TextLeft(2), DebugCodeText::kTextLeft + step);
  EXPECT_EQ(fText->TextLeft(6), DebugCodeText::kTextLeft + 3 * step);
  EXPECT_EQ(fText->PositionAt(2, DebugCodeText::kTextLeft + step + fText->charWidth * 2 + 1), 2);
  EXPECT_EQ(fText->PositionAt(2, DebugCodeText::kTextLeft), 0) << "left of the text: its first character";
  // Drawn: the second line's ink lies a level right of where it lies unindented; the first line's
  // stays.
  oldbox::VOffscreenPainter painter(300, 90, 32);
  auto firstInk = [&](sLONG line) {
    fView->Draw(painter);
    for (int x = DebugCodeText::kTextLeft - 1; x < 300; ++x)
      for (int y = Middle(line) - 6; y <= Middle(line) + 6; ++y)
        if (win32::GetPixel(painter.GetDC(), x, y) != win32::RGB(255, 255, 255)) return x;
    return 300;
  };
  const int first = firstInk(1), second = firstInk(2);
  const sLONG drawnStep = 2 * fText->charWidth;  // as the font drawn measures
  fText->levels.assign(fText->levels.size(), 0);
  EXPECT_EQ(firstInk(1), first);
  EXPECT_EQ(firstInk(2), second - drawnStep);
  EXPECT_LT(second, 300);
}
