// The code editor component: found by its type as an area component, its areas typing into and
// over their text with undo by groups, refusing edits while read-only, telling their host about
// gutter clicks and the marker dragged, and drawing styled text with the gutter's marks.
#include "platform/components/VCodeEditorComponent.h"

#include <gtest/gtest.h>

#include "platform/components/CodeEditorDocument.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VUUID.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

class CodeEditorComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCodeEditorComponent();
    CComponent* component = VComponentManager::RetainComponent(kCodeEditorComponentType);
    auto* areas = dynamic_cast<CAreaComponent*>(component);
    ASSERT_NE(areas, nullptr);
    ASSERT_EQ(areas->CountAreaKinds(), 2);
    VString kind;
    areas->GetAreaKindName(1, kind);
    EXPECT_EQ(kind.ToUTF8(), "code");
    area = VRefPtr<ICodeEditorArea>::Adopt(dynamic_cast<ICodeEditorArea*>(areas->NewArea(kind, VUUID(true), VUUID(), 0)));
    component->Release();
    ASSERT_TRUE(area);
    ASSERT_NE(area->GetView(), nullptr);
    area->GetView()->SetBoundsQuietly(VRect(0, 0, 300, 120));
    area->GetSignals().textChanged.Connect(this, nullptr, [this](sLONG line, sLONG delta) {
      changes.push_back(std::to_string(line) + ":" + std::to_string(delta));
    });
  }
  void TearDown() override { RegisterCodeEditorComponent(false); }

  CodeEditorDocument& Document() { return area->GetDocument(); }
  std::string Text() {
    VString text;
    Document().GetText(text);
    return text.ToUTF8();
  }
  void Type(const char* text, uLONG key = 0, uLONG modifiers = 0) {
    auto event = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, key, VString(text), modifiers));
    area->GetView()->DoKeyDown(event.Get());
  }
  void Click(GReal x, GReal y, bool release = true) {
    auto down = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, VPoint(x, y), 1, 0, 1));
    area->GetView()->MouseDown(VPoint(x, y), down.Get());
    if (release) area->GetView()->DoMouseUp(VPoint(x, y), down.Get());
  }
  GReal Row(sLONG row) {
    // The middle of a row: the area's rows are as high as its font's lines.
    return row * RowHeight() + RowHeight() / 2;
  }
  GReal RowHeight() {
    CodeEditorMetrics metrics;
    metrics.SetFont(VString("Courier New"), 12);
    return metrics.lineHeight;
  }

  VRefPtr<ICodeEditorArea> area;
  std::vector<std::string> changes;
};

}  // namespace

TEST_F(CodeEditorComponent, TypingInsertsOrTypesOverAndUndoTakesAGroupBack) {
  Document().SetText(VString("abc\rdef"));
  Document().SelectRange(1, 1, 0, 0, false);
  Type("X");
  EXPECT_EQ(Text(), "aXbc\rdef");
  area->SetInsertMode(1);
  Type("Y");
  EXPECT_EQ(Text(), "aXYc\rdef");
  // Over the line's end, typing over adds.
  Type("", kKeyRight);
  Type("Z");
  EXPECT_EQ(Text(), "aXYcZ\rdef");
  area->SetInsertMode(0);
  area->SetInsertMode(7);
  EXPECT_EQ(area->GetInsertMode(), 0) << "a mode other than 0 and 1 is refused";
  Type("", kKeyReturn);
  EXPECT_EQ(Text(), "aXYcZ\r\rdef");
  EXPECT_EQ(changes.back(), "0:1");

  // Three keys in a group are one step back; the step after it is its own.
  area->BeginUndoGroup();
  Type("1");
  Type("2");
  Type("3");
  area->EndUndoGroup();
  EXPECT_EQ(Text(), "aXYcZ\r123\rdef");
  area->Undo();
  EXPECT_EQ(Text(), "aXYcZ\r\rdef");
  area->Undo();
  EXPECT_EQ(Text(), "aXYcZ\rdef");
  area->Redo();
  area->Redo();
  EXPECT_EQ(Text(), "aXYcZ\r123\rdef");

  // Backspace at a line's start joins it to the line before.
  Document().SelectRange(0, 0, 2, 2, false);
  Type("", kKeyBackspace);
  EXPECT_EQ(Text(), "aXYcZ\r123def");
  EXPECT_EQ(changes.back(), "1:-1");
}

TEST_F(CodeEditorComponent, AReadOnlyAreaRefusesEveryEditButCopies) {
  Document().SetText(VString("If (True)\rEnd if"));
  Document().SetReadOnly(true);
  Document().SelectRange(0, 2, 0, 0, false);
  auto scrap = VRefPtr<VScrap>::Adopt(new VScrap());
  scrap->PutText(VString("pasted"));
  Type("X");
  Type("", kKeyBackspace);
  Type("", kKeyReturn);
  area->Paste(scrap.Get());
  area->Cut(scrap.Get());
  EXPECT_EQ(Text(), "If (True)\rEnd if");
  EXPECT_TRUE(changes.empty());
  bool cut, copy, paste, selectAll, clear, undo, redo;
  area->GetEditState(cut, copy, paste, selectAll, clear, undo, redo);
  EXPECT_TRUE(copy && selectAll);
  EXPECT_FALSE(cut || paste || clear || undo || redo);
  area->Copy(scrap.Get());
  VString copied;
  scrap->GetText(copied);
  EXPECT_EQ(copied.ToUTF8(), "If");
}

TEST_F(CodeEditorComponent, TheGutterTellsTheHostAndTheMarkerIsDraggedToAnotherLine) {
  Document().SetText(VString("a\rb\rc\rd"));
  std::vector<sLONG> clicked;
  std::vector<std::pair<sLONG, sLONG>> dragged;
  area->GetSignals().breakPointClicked.Connect(this, nullptr, [&](sLONG line) { clicked.push_back(line); });
  area->GetSignals().markerDragged.Connect(this, nullptr, [&](sLONG from, sLONG to) { dragged.emplace_back(from, to); });
  Click(5, Row(2));
  EXPECT_EQ(clicked, std::vector<sLONG>{2});
  // The marker is taken on its line only, and let go on another.
  area->SetMarkedLine(1, true);
  Click(20, Row(0));
  EXPECT_TRUE(dragged.empty());
  Click(20, Row(1), false);
  area->GetView()->DoMouseUp(VPoint(20, Row(3)), nullptr);
  EXPECT_EQ(dragged, (std::vector<std::pair<sLONG, sLONG>>{{1, 3}}));
  // Let go on its own line, it stays.
  Click(20, Row(1));
  EXPECT_EQ(dragged.size(), 1u);
  // A click in the text moves the caret there.
  Click(CodeEditorMetrics::kGutterWidth + CodeEditorMetrics::kTextInset + 1, Row(3));
  sLONG startPosition, endPosition, startLine, endLine;
  Document().GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(endLine, 3);
  EXPECT_EQ(endPosition, 0);

  // The fold box folds the block under it; the lines it hides take no clicks.
  Document().SetLineFoldMarker(0, true, false, false);
  Document().SetFoldRange(0, 2);
  Click(CodeEditorMetrics::kFoldLeft + 5, Row(0));
  EXPECT_TRUE(Document().IsLineFolded(0));
  Click(5, Row(1));
  EXPECT_EQ(clicked.back(), 3) << "the second row shows the line after the fold";
  area->DoCommand(kCodeAreaGoToLine, 1, 0);
  EXPECT_FALSE(Document().IsLineFolded(0)) << "going to a hidden line opens its fold";
}

TEST_F(CodeEditorComponent, TheTextDrawsInItsStylesBesideTheGuttersMarks) {
  Document().SetText(VString("Alert(\"x\")\rb"));
  Document().SetStyle(5, false, false, false, 200, 0, 0);
  Document().SetRunStyle(0, 0, 5, 5);
  Document().SetBreakMark(1, 7);
  area->SetMarkedLine(0, true);
  CodeEditorColors colors;
  colors.caretLine = VColor(255, 255, 255);
  area->SetColors(colors);
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(300, 120));
  auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  area->GetView()->Draw(gc.Get(), VRegion(VRect(0, 0, 300, 120)));
  gc->EndUsingContext();
  // Some ink of the style's red in the command's five characters, none past them.
  const GReal left = CodeEditorMetrics::kGutterWidth + CodeEditorMetrics::kTextInset;
  CodeEditorMetrics metrics;
  metrics.SetFont(VString("Courier New"), 12);
  sLONG red = 0, redPast = 0;
  for (sLONG y = 0; y < sLONG(metrics.lineHeight); ++y)
    for (sLONG x = sLONG(left); x < sLONG(left + metrics.charWidth * 10); ++x) {
      const VColor c = surface->GetPixelColor(x, y);
      const bool isRed = c.GetRed() > 150 && c.GetGreen() < 90 && c.GetBlue() < 90;
      (x < left + metrics.charWidth * 5 ? red : redPast) += isRed ? 1 : 0;
    }
  EXPECT_GT(red, 10);
  EXPECT_EQ(redPast, 0);
  // The marker's arrow on line 1, the break point's dot on line 2.
  EXPECT_EQ(surface->GetPixelColor(CodeEditorMetrics::kBreakZone + 8, sLONG(Row(0))), VColor(0, 150, 0));
  EXPECT_EQ(surface->GetPixelColor(8, sLONG(Row(1))), VColor(210, 30, 30));
  EXPECT_NE(surface->GetPixelColor(8, sLONG(Row(0))), VColor(210, 30, 30));
}

TEST_F(CodeEditorComponent, APointerRestingOnAWordShowsItsTipUntilItMoves) {
  VVirtualClock clock;
  StClockInstaller installed(&clock);
  Document().SetText(VString("$a:=1\r$b:=$a+1"));
  std::vector<std::pair<sLONG, sLONG>> asked;
  area->SetTipProvider([&](sLONG line, sLONG position, VString& out) {
    asked.emplace_back(line, position);
    if (position > 1) return false;
    out = VString("$a = 1");
    return true;
  });
  CodeEditorMetrics metrics;
  metrics.SetFont(VString("Courier New"), 12);
  const GReal left = CodeEditorMetrics::kGutterWidth + CodeEditorMetrics::kTextInset;
  // On the second character of line 2: the character under the pointer, not the caret's place.
  const VPoint over(left + metrics.charWidth * 1.6, Row(1));
  auto move = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseMoved, over, 0, 0, 0));
  area->GetView()->DoMouseMoved(over, move.Get());
  area->GetView()->DoIdle();
  EXPECT_TRUE(asked.empty()) << "not before the pointer rested";
  clock.AdvanceMilliseconds(1000 * ICodeEditorArea::kTipDelay / 60 + 20);
  area->GetView()->DoIdle();
  ASSERT_EQ(asked, (std::vector<std::pair<sLONG, sLONG>>{{1, 1}}));
  EXPECT_EQ(area->GetShownTip().ToUTF8(), "$a = 1");
  area->GetView()->DoIdle();
  EXPECT_EQ(asked.size(), 1u) << "asked once per rest";
  // Moved, the tip goes; over a word without one, none comes.
  const VPoint elsewhere(left + metrics.charWidth * 4.5, Row(1));
  area->GetView()->DoMouseMoved(elsewhere, move.Get());
  EXPECT_TRUE(area->GetShownTip().IsEmpty());
  clock.AdvanceMilliseconds(1000);
  area->GetView()->DoIdle();
  EXPECT_TRUE(area->GetShownTip().IsEmpty());
  EXPECT_EQ(asked.back(), (std::pair<sLONG, sLONG>{1, 4}));
}

TEST_F(CodeEditorComponent, AHostsDocumentIsShownAndItsFiltersTakeTheKeysAndPressesTheyWant) {
  Document().SetText(VString("own"));
  CodeEditorDocument hosts;
  hosts.SetText(VString("host's\rsecond"));
  area->SetDocument(&hosts);
  EXPECT_EQ(&area->GetDocument(), &hosts);
  std::vector<std::string> heard;
  area->SetInputFilters(
      [&heard](VKeyEvent* event) {
        heard.push_back("key " + event->GetText().ToUTF8());
        return event->GetText() == VString("x");
      },
      [&heard](const VPoint& where, VMouseEvent*) {
        heard.push_back("press " + std::to_string(int(where.GetY())));
        return where.GetY() > 50;
      });
  hosts.SelectRange(0, 0, 0, 0, true);
  Type("x");
  Type("y");
  EXPECT_EQ(Text(), "yhost's\rsecond") << "the key taken by the host is not typed";
  Click(100, 80);
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  hosts.GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(endLine, 0) << "a press the host takes moves no caret";
  Click(100, Row(1));
  hosts.GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(endLine, 1);
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0], "key x");
  EXPECT_EQ(heard[2], "press 80");

  // The host scrolls and marks; its own document again once the host lets go.
  area->SetTopRow(1);
  EXPECT_EQ(area->GetTopRow(), 1);
  area->SetInputFilters(nullptr, nullptr);
  area->SetDocument(nullptr);
  EXPECT_EQ(Text(), "own");
  EXPECT_EQ(area->GetTopRow(), 0);
}

// A host that lets the area scroll itself shows a scroll bar along its right edge: a press in the
// track below the thumb shows the next page of rows, above it the page before, and a drag of the
// thumb follows the pointer; the press moves no caret. Without the bar the same place is text.
TEST_F(CodeEditorComponent, ItsScrollBarPagesAndDragsTheRowsShown) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += (i ? "\r" : "") + std::string("line ") + std::to_string(i);
  Document().SetText(VString(text.c_str()));
  Document().SelectRange(0, 0, 0, 0, false);
  const sLONG shown = sLONG(120 / RowHeight());
  ASSERT_GT(shown, 2);
  EXPECT_FALSE(area->IsScrollBarShown());
  area->ShowScrollBar(true);
  EXPECT_TRUE(area->IsScrollBarShown());
  const GReal bar = 300 - VScrollBar::kThickness / 2;
  Click(bar, 115);
  EXPECT_EQ(area->GetTopRow(), shown) << "a page further";
  Click(bar, 115);
  EXPECT_EQ(area->GetTopRow(), 2 * shown);
  Click(bar, 1);
  EXPECT_EQ(area->GetTopRow(), shown) << "a page back";
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  Document().GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(endLine, 0) << "the bar's presses move no caret";
  // The thumb taken at the top and let go at the bottom: the last page.
  area->SetTopRow(0);
  auto down = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, VPoint(bar, 2), 1, 0, 1));
  area->GetView()->MouseDown(VPoint(bar, 2), down.Get());
  area->GetView()->DoMouseMoved(VPoint(bar, 119), down.Get());
  area->GetView()->DoMouseUp(VPoint(bar, 119), down.Get());
  EXPECT_EQ(area->GetTopRow(), 50 - shown);
  // Without it, that place is the text's.
  area->ShowScrollBar(false);
  area->SetTopRow(0);
  Click(bar, Row(2));
  Document().GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(endLine, 2);
  EXPECT_EQ(area->GetTopRow(), 0);
}

// A double click on the text selects the word under it, a variable's prefix with it; on a space
// it leaves the caret there.
TEST_F(CodeEditorComponent, ADoubleClickSelectsTheWordUnderIt) {
  Document().SetText(VString("vA:=$count_2+1"));
  CodeEditorMetrics metrics;
  metrics.SetFont(VString("Courier New"), 12);
  auto doubleClick = [&](sLONG character) {
    const GReal x = GetCodeTextLeft(Document(), metrics, 0) + (GReal(character) + 0.5) * metrics.charWidth;
    auto down = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, VPoint(x, Row(0)), 1, 0, 2));
    area->GetView()->MouseDown(VPoint(x, Row(0)), down.Get());
    area->GetView()->DoMouseUp(VPoint(x, Row(0)), down.Get());
    VString selected;
    Document().GetSelectedText(selected, true);
    return selected.ToUTF8();
  };
  EXPECT_EQ(doubleClick(7), "$count_2");
  EXPECT_EQ(doubleClick(4), "$count_2") << "on its prefix";
  EXPECT_EQ(doubleClick(0), "vA");
  EXPECT_EQ(doubleClick(3), "") << "on the assignment: a caret";
}
