// The tools following the mouse through the host's tracking passes, on a clock of the passes:
// each pass is one tick.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <deque>

#include "plugins/chart/document/ChartColours.h"
#include "plugins/chart/area/ObjectDrawing.h"
#include "plugins/chart/area/ObjectFields.h"
#include "plugins/chart/area/ObjectGeometry.h"
#include "plugins/chart/area/TextObjects.h"
#include "plugins/chart/commands/ChartAreaChrome.h"
#include "plugins/chart/commands/ChartAreaEvents.h"
#include "plugins/chart/commands/ChartAreaView.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/ChartMenus.h"
#include "plugins/chart/commands/ChartTracking.h"
#include "plugins/chart/commands/tests/ChartCommandsFixture.h"
#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartTips.h"

namespace {

// The host's mouse: one step a pass; past the last step the button is up where it was.
struct ScriptedMouse {
  struct Step {
    int16_t v, h;
    bool down;
    uint16_t modifiers = 0;
    uint16_t what = QZ_TRACK_NONE;
    int32_t message = 0;
  };
  std::deque<Step> steps;
  Step last{0, 0, false};
  uint32_t ticks = 1000;
  int passes = 0, shown = 0, cursors = 0;
  std::vector<uint32_t> firstShown, lastShown;  // the pixels the first and the last pass showed

  void Answer(int16_t selector, QzHostCallBlock* b) {
    if (selector == QZ_HOST_SET_CURSOR) {
      ++cursors;
      return;
    }
    if (selector != QZ_HOST_TRACK_PASS) {
      b->error = selector == 249 ? 0 : -1;  // alerts are seen, nothing else is offered
      return;
    }
    auto* p = static_cast<QzTrackPass*>(b->handle);
    if (p->waitTicks < 0) {
      // Where things stand, without a turn.
      const Step& now = steps.empty() ? last : steps.front();
      p->whereV = now.v;
      p->whereH = now.h;
      p->buttonDown = now.down;
      p->ticks = ticks;
      p->doubleClickTicks = 30;
      p->eventWhat = QZ_TRACK_NONE;
      return;
    }
    ++passes;
    if (p->pixels) {
      ++shown;
      const QzAreaOffscreen& o = *p->pixels;
      lastShown.assign(o.pixels, o.pixels + size_t(o.rowPixels) * size_t(o.height));
      if (firstShown.empty()) firstShown = lastShown;
    }
    if (!steps.empty()) {
      last = steps.front();
      steps.pop_front();
    } else {
      last.down = false;
      last.what = QZ_TRACK_NONE;
    }
    p->whereV = last.v;
    p->whereH = last.h;
    p->buttonDown = last.down;
    p->modifiers = last.modifiers;
    p->ticks = ticks++;
    p->doubleClickTicks = 30;
    p->eventWhat = (p->eventMask & (1 << last.what)) ? last.what : uint16_t(QZ_TRACK_NONE);
    p->eventMessage = last.message;
    p->eventModifiers = last.modifiers;
    p->eventV = last.v;
    p->eventH = last.h;
    p->ended = 0;
  }
  void Press(int16_t v, int16_t h, uint16_t modifiers = 0) { steps.push_back({v, h, true, modifiers}); }
  void MoveTo(int16_t v, int16_t h, uint16_t modifiers = 0) { steps.push_back({v, h, true, modifiers}); }
  void Release(int16_t v, int16_t h, uint16_t modifiers = 0) {
    steps.push_back({v, h, false, modifiers, QZ_TRACK_MOUSE_UP});
  }
  void Key(int16_t v, int16_t h, int32_t character, bool down = true, uint16_t modifiers = 0) {
    steps.push_back({v, h, down, modifiers, QZ_TRACK_KEY_DOWN, character});
  }
  void Click(int16_t v, int16_t h) { steps.push_back({v, h, false, 0, QZ_TRACK_MOUSE_DOWN}); }
  // A press, moves in a few steps and the release at the end.
  void Drag(int16_t v0, int16_t h0, int16_t v1, int16_t h1, uint16_t modifiers = 0) {
    Press(v0, h0, modifiers);
    for (int i = 1; i <= 4; ++i)
      MoveTo(int16_t(v0 + (v1 - v0) * i / 4), int16_t(h0 + (h1 - h0) * i / 4), modifiers);
    Release(v1, h1, modifiers);
  }
};

class ChartTracking : public ChartCommands {
 public:
  void SetUp() override {
    ChartCommands::SetUp();
    fHost.services = [this](int16_t s, QzHostCallBlock* b) { fMouse.Answer(s, b); };
    Send(QZ_AREA_CREATE);
    fArea = FindArea(fForm.Reference());
    ASSERT_NE(fArea, nullptr);
  }
  void TearDown() override {
    Send(QZ_AREA_CLOSE);
    ChartCommands::TearDown();
  }
  // A click on the title of the area's Draw menu (menu 6): its pop-up shows through the host.
  void ClickDrawMenu() {
    const AreaLayout l = LayOutArea(*fArea);
    const int16_t h = H(l.titleStart[4] + 3);
    fMouse.Press(V(5), h);
    fMouse.Release(V(5), h);
    Press();
  }
  QzAreaEvent Send(uint16_t what, int16_t v = 0, int16_t h = 0, uint16_t modifiers = 0, int64_t message = 0) {
    return fForm.Send(what, v, h, modifiers, message);
  }
  // The first step is the press the event carries; as the window server counts them, a press
  // close to the last one in place and time comes as a second click.
  void Press() {
    ASSERT_FALSE(fMouse.steps.empty());
    const auto& first = fMouse.steps.front();
    const bool again = std::abs(first.v - fLastPressV) <= 4 && std::abs(first.h - fLastPressH) <= 4 &&
                       fMouse.ticks - fLastPressTicks <= 30;
    fLastPressV = first.v;
    fLastPressH = first.h;
    fLastPressTicks = fMouse.ticks;
    Send(QZ_AREA_MOUSE_DOWN, first.v, first.h, uint16_t(first.modifiers | (again ? QZ_AREA_MOD_DOUBLE_CLICK : 0)));
  }
  // A press of the window outside the area, as the host's click count sees it.
  void PressElsewhere() {
    fLastPressV = fLastPressH = -1000;
    fLastPressTicks = fMouse.ticks;
  }
  int16_t fLastPressV = -1000, fLastPressH = -1000;
  uint32_t fLastPressTicks = 0;
  // A click of the text tool at an area pixel.
  void TextToolClick(int v, int h) {
    SetCurrentTool(*fArea, kToolText);
    fMouse.Press(V(v), H(h));
    fMouse.Release(V(v), H(h));
    Press();
  }
  // Window pixels of an area pixel and the world point under an area pixel.
  int16_t V(int v) const { return int16_t(fForm.rect[0] + v); }
  int16_t H(int h) const { return int16_t(fForm.rect[1] + h); }
  DocPoint World(int v, int h) const {
    return DocumentView(*fArea->document).PixelToDocPoint({int16_t(v), int16_t(h)});
  }
  std::vector<ChartObject*> Objects() const {
    std::vector<ChartObject*> all;
    for (auto& o : fArea->document->objects) all.push_back(o.get());
    return all;
  }
  ChartObject& AddRect(int top, int left, int bottom, int right) {
    const DocPoint tl = World(top, left), br = World(bottom, right);
    auto o = NewChartObject(kRectangle);
    o->SetBounds({tl[0], tl[1], br[0], br[1]});
    ApplyDefaults(*fArea->document, *o);
    const int32_t id = AddObject(*fArea, std::move(o));
    return *fArea->document->FindObject(id, false);
  }
  void SelectOnly(ChartObject& o) {
    DeselectAll(*fArea->document);
    SetSelected(o, true);
    RebuildSelection(*fArea);
  }

  FormArea fForm{*this};
  ChartArea* fArea = nullptr;
  ScriptedMouse fMouse;
};

TEST_F(ChartTracking, ABoxToolDragsOutItsShapeAndGivesUpTheTool) {
  SetCurrentTool(*fArea, kToolRect);
  fMouse.Drag(V(20), H(20), V(70), H(120));
  Press();
  const auto objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->Kind(), kRectangle);
  const DocPoint a = World(20, 20), b = World(70, 120);
  EXPECT_EQ(objects[0]->Bounds(), (DocRect{a[0], a[1], b[0], b[1]}));
  EXPECT_EQ(fArea->selection.size(), 1u);
  EXPECT_EQ(fArea->lastAction, kActionObjectsAdded);
  EXPECT_EQ(fArea->currentTool, kToolArrow);
  EXPECT_GT(fMouse.shown, 0);  // the feedback was shown
  // Undo takes the new shape away.
  EXPECT_TRUE(Undo(fArea->edit, *fArea->document));
  EXPECT_TRUE(Objects().empty());
  // An oval from its own tool.
  SetCurrentTool(*fArea, kToolOval);
  fMouse.Drag(V(20), H(20), V(60), H(60));
  Press();
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]->Kind(), kOval);
}

// Inside the one selected graph (a pie): a click selects the slice under it; with the command
// key (the control key here) a drag from another slice selects that one and the graph stays, a
// drag from the selected slice pulls it out; without the key a drag from a slice not selected
// moves the graph.
TEST_F(ChartTracking, APressInASelectedPieSelectsAndPullsItsSlices) {
  const int32_t id = ColumnChart(fForm.Reference(), 6);
  ChartObject* o = fArea->document->FindObject(id, false);
  ASSERT_TRUE(o && o->graph);
  SelectOnly(*o);
  GraphRecord& g = *o->graph;
  LayoutGraph(g);
  const vuzorere::QDRect r = ObjectPixelRect(*fArea->document, *o), frame = FrameOf(g);
  const PieShape pie = PieShapeOf(g, PlotRectOf(g));
  ASSERT_GE(pie.slices.size(), 2u);
  auto direction = [&](size_t slice) {
    const double a = (pie.first + pie.slices[slice].start + pie.slices[slice].arc / 2.0) * M_PI / 180;
    return std::pair<double, double>{std::sin(a), -std::cos(a)};
  };
  // From halfway out on a slice, along its middle direction (outwards positive).
  auto drag = [&](size_t slice, double outwards, uint16_t modifiers) {
    const auto [dh, dv] = direction(slice);
    const double d = pie.radius / 2.0;
    const int v = r.top + int(std::lround(pie.centres[slice].v - frame.top + dv * d));
    const int h = r.left + int(std::lround(pie.centres[slice].h - frame.left + dh * d));
    fMouse.ticks += 100;  // never a double click
    fMouse.Drag(V(v), H(h), V(v + int(std::lround(dv * outwards))), H(h + int(std::lround(dh * outwards))), modifiers);
    Press();
  };
  auto explosion = [&](size_t slice) {
    return g.slices.size() >= 2 + 8 * (slice + 1) ? GetAt<int32_t>(g.slices.data(), 2 + 8 * slice) : 0;
  };
  auto selected = [&] { return GetAt<int32_t>(g.rec.data(), graph::kSelection); };
  const DocRect bounds = o->Bounds();
  drag(0, 0, 0);
  EXPECT_EQ(selected(), GraphElement(kSeriesPart, 1));
  drag(1, 30, QZ_AREA_MOD_CONTROL);
  EXPECT_EQ(selected(), GraphElement(kSeriesPart, 2));
  EXPECT_EQ(o->Bounds(), bounds);
  EXPECT_EQ(explosion(1), 0);
  fMouse.firstShown.clear();
  drag(1, 30, QZ_AREA_MOD_CONTROL);
  EXPECT_GT(explosion(1), 0);
  // The slice's outline followed the mouse: the last pass showed it elsewhere than the first.
  ASSERT_FALSE(fMouse.lastShown.empty());
  EXPECT_NE(fMouse.firstShown, fMouse.lastShown);
  EXPECT_EQ(explosion(0), 0);
  EXPECT_EQ(o->Bounds(), bounds);
  EXPECT_TRUE(fArea->modified);
  drag(0, 30, 0);
  EXPECT_NE(o->Bounds(), bounds);
}

TEST_F(ChartTracking, AClickWithoutADragMakesNothing) {
  for (int tool : {kToolRect, kToolRoundRect, kToolOval, kToolLine}) {
    SetCurrentTool(*fArea, tool);
    fMouse.Press(V(30), H(30));
    fMouse.Release(V(30), H(30));
    Press();
    EXPECT_TRUE(Objects().empty()) << tool;
  }
}

TEST_F(ChartTracking, VLocksABoxsHeightAndAgainReleasesIt) {
  SetCurrentTool(*fArea, kToolRect);
  fMouse.Press(V(20), H(20));
  fMouse.MoveTo(V(40), H(60));
  fMouse.Key(V(40), H(60), 'v');
  fMouse.MoveTo(V(90), H(100));
  fMouse.Release(V(90), H(100));
  Press();
  ASSERT_EQ(Objects().size(), 1u);
  const DocRect r = Objects()[0]->Bounds();
  EXPECT_EQ(r[0] - r[2], 20 * 1024);   // the height when 'v' came
  EXPECT_EQ(r[3] - r[1], 80 * 1024);   // the width followed
  SetCurrentTool(*fArea, kToolRect);
  fMouse.Press(V(120), H(20));
  fMouse.MoveTo(V(140), H(60));
  fMouse.Key(V(140), H(60), 'V');
  fMouse.MoveTo(V(150), H(60));
  fMouse.Key(V(150), H(60), 'V');
  fMouse.MoveTo(V(190), H(100));
  fMouse.Release(V(190), H(100));
  Press();
  ASSERT_EQ(Objects().size(), 2u);
  const DocRect s = Objects()[1]->Bounds();
  EXPECT_EQ(s[0] - s[2], 70 * 1024);
}

TEST_F(ChartTracking, ShiftSnapsALineAt30DegreesToTheDiagonal) {
  SetCurrentTool(*fArea, kToolLine);
  // 100 right and 58 down: 30 degrees.
  fMouse.Drag(V(100), H(100), V(158), H(200), QZ_AREA_MOD_SHIFT);
  Press();
  ASSERT_EQ(Objects().size(), 1u);
  const DocPoint a = PointAt(*Objects()[0], field::kStartPoint), b = PointAt(*Objects()[0], field::kEndPoint);
  EXPECT_EQ(b[1] - a[1], 100 * 1024);
  EXPECT_EQ(a[0] - b[0], 100 * 1024);
  // At 20 degrees: along the horizontal.
  SetCurrentTool(*fArea, kToolLine);
  fMouse.Drag(V(300), H(100), V(336), H(200), QZ_AREA_MOD_SHIFT);
  Press();
  ASSERT_EQ(Objects().size(), 2u);
  const DocPoint c = PointAt(*Objects()[1], field::kStartPoint), d = PointAt(*Objects()[1], field::kEndPoint);
  EXPECT_EQ(c[0], d[0]);
}

TEST_F(ChartTracking, APolygonClosesOnAClickNearItsFirstVertex) {
  SetCurrentTool(*fArea, kToolPolygon);
  fMouse.Press(V(50), H(50));
  fMouse.Release(V(50), H(50));
  fMouse.Click(V(50), H(150));
  fMouse.Click(V(150), H(150));
  fMouse.Click(V(52), H(48));  // within 3 pixels of the first
  Press();
  ASSERT_EQ(Objects().size(), 1u);
  const ChartObject& p = *Objects()[0];
  EXPECT_EQ(p.Kind(), kPolygon);
  EXPECT_EQ(p.points.size(), 3u);
  EXPECT_TRUE(GetAt<uint16_t>(p.rec.data(), 2) & kFlagClosed);
  // Backspace with one vertex ends it; fewer than three make nothing.
  SetCurrentTool(*fArea, kToolPolygon);
  fMouse.Press(V(200), H(50));
  fMouse.Release(V(200), H(50));
  fMouse.Key(V(200), H(50), 8, false);
  Press();
  EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(ChartTracking, ARubberBandNeverDraggedDeselectsAll) {
  ChartObject& a = AddRect(20, 20, 50, 80);
  SelectOnly(a);
  fMouse.Press(V(200), H(300));
  fMouse.Release(V(200), H(300));
  Press();
  EXPECT_TRUE(fArea->selection.empty());
}

TEST_F(ChartTracking, TheRubberBandSelectsWhatItEnclosesAndStepsItsPatternEveryFiveTicks) {
  const ChartObject& a = AddRect(20, 20, 50, 80);
  AddRect(20, 200, 50, 280);
  fMouse.Press(V(10), H(10));
  fMouse.MoveTo(V(60), H(100));
  for (int i = 0; i < 20; ++i) fMouse.MoveTo(V(60), H(100));  // held still 20 ticks
  fMouse.Release(V(60), H(100));
  Press();
  EXPECT_EQ(fArea->selection, std::vector<int32_t>{a.Id()});
  EXPECT_EQ(fArea->marqueeSteps, 4);
  EXPECT_EQ(fArea->marqueePattern, 4);
}

TEST_F(ChartTracking, ASnappedMoveOfOneAndAHalfStepsMovesOneStep) {
  ChartObject& a = AddRect(20, 20, 50, 80);
  SelectOnly(a);
  const DocRect before = a.Bounds();
  fArea->snapToGrid = true;
  fArea->gridSpacing = 10 * 1024;
  fMouse.Drag(V(30), H(40), V(30), H(54));  // 14 pixels: 1.4 steps
  Press();
  EXPECT_EQ(a.Bounds()[1] - before[1], 10 * 1024);
  EXPECT_EQ(a.Bounds()[0], before[0]);
  EXPECT_EQ(fArea->lastAction, kActionMoved);
  // A release where the press was moves nothing.
  fMouse.Press(V(30), H(50));
  fMouse.Release(V(30), H(50));
  const DocRect still = a.Bounds();
  Press();
  EXPECT_EQ(a.Bounds(), still);
}

TEST_F(ChartTracking, ALeftHandleDraggedPastTheRightEdgeFlips) {
  ChartObject& a = AddRect(100, 100, 200, 200);
  SelectOnly(a);
  const DocRect before = a.Bounds();
  // The left edge's middle handle, dragged 150 pixels right.
  fMouse.Drag(V(150), H(100), V(150), H(250));
  Press();
  const DocRect r = a.Bounds();
  EXPECT_EQ(r[1], before[3]);
  EXPECT_EQ(r[3], before[3] + 50 * 1024);
  EXPECT_EQ(fArea->lastAction, kActionResized);
}

TEST_F(ChartTracking, AnArrowKeyOffThePageMovesNothingAndReports23) {
  const DocRect page = fArea->document->Extent();
  auto o = NewChartObject(kRectangle);
  o->SetBounds({page[0], page[1], page[0] - 10240, page[1] + 1024});
  const int32_t id = AddObject(*fArea, std::move(o));
  ChartObject& a = *fArea->document->FindObject(id, false);
  SelectOnly(a);
  const int asked = fHost.asked[-249];
  Send(QZ_AREA_KEY, 0, 0, 0, 29);  // right: stays on the page
  EXPECT_EQ(a.Bounds()[1], page[1] + 1024);
  Send(QZ_AREA_KEY, 0, 0, 0, 28);
  Send(QZ_AREA_KEY, 0, 0, 0, 28);  // touching the page's edge still meets it
  EXPECT_EQ(a.Bounds()[3], page[1]);
  Send(QZ_AREA_KEY, 0, 0, 0, 28);  // the next would leave it
  EXPECT_EQ(a.Bounds()[3], page[1]);
  EXPECT_EQ(fHost.asked[-249], asked + 1);
  EXPECT_EQ(NudgeSelection(*fArea, false, 28), 23);
  // Other keys stay the form's.
  EXPECT_EQ(Send(QZ_AREA_KEY, 0, 0, 0, 'a').message, QZ_AREA_NOT_HANDLED);
}

// A character past the first 256 is itself, never the control key its low byte would be: U+0108
// does not clear the selection, U+011C moves nothing, U+0141 with command-shift runs no menu key.
TEST_F(ChartTracking, ALettersLowByteIsNoControlKey) {
  ChartObject& a = AddRect(100, 100, 200, 200);
  SelectOnly(a);
  const DocRect before = a.Bounds();
  const size_t count = fArea->document->objects.size();
  // The last four have the function-key character in their low byte and F3, F4, F2, F1's codes
  // above it.
  for (int32_t letter : {0x0108, 0x011C, 0x011D, 0x0103, 0x0141, 0x6310, 0x7610, 0x7810, 0x7A10}) {
    SCOPED_TRACE(letter);
    EXPECT_EQ(Send(QZ_AREA_KEY, 0, 0, 0, letter).message, QZ_AREA_NOT_HANDLED);
    EXPECT_EQ(Send(QZ_AREA_KEY, 0, 0, QZ_AREA_MOD_COMMAND | QZ_AREA_MOD_SHIFT, letter).message, QZ_AREA_NOT_HANDLED);
  }
  EXPECT_EQ(fArea->document->objects.size(), count);
  EXPECT_EQ(a.Bounds(), before);
  // The plain keys still act.
  Send(QZ_AREA_KEY, 0, 0, 0, 29);
  EXPECT_NE(a.Bounds(), before);
}

TEST_F(ChartTracking, WithoutPassesThePressIsTheFormsToFollow) {
  fHost.services = nullptr;
  ChartObject& a = AddRect(20, 20, 50, 80);
  Send(QZ_AREA_MOUSE_DOWN, V(30), H(30));
  EXPECT_EQ(fArea->selection, std::vector<int32_t>{a.Id()});
  EXPECT_TRUE(fArea->dragging);
}

TEST_F(ChartTracking, ADoubleClickOnAGraphOpensItsOptions) {
  const int32_t id = ColumnChart(fArea->reference);
  ChartObject& g = *fArea->document->FindObject(id, false);
  const vuzorere::QDRect r = DocumentView(*fArea->document).DocRectToPixelRect(g.Bounds());
  const int16_t v = V((r.top + r.bottom) / 2), h = H((r.left + r.right) / 2);
  fMouse.Press(v, h);
  fMouse.Release(v, h);
  Press();
  EXPECT_EQ(fArea->selection, std::vector<int32_t>{id});
  const int dialogs = fHost.asked[-201];
  fMouse.Press(v, h);
  fMouse.Release(v, h);
  Press();
  EXPECT_EQ(fArea->lastAction, 12);
  EXPECT_GT(fHost.asked[-200] + fHost.asked[-201], dialogs);  // its options dialog was asked for
}

}  // namespace

namespace {

TEST_F(ChartTracking, PrintingBySlicesMeasuresOnceAndNeverGoesBelowZero) {
  EXPECT_EQ(Send(28).message, 0);  // nothing to print
  AddRect(0, 0, 250, 100);
  fForm.rect = {0, 0, 100, 300};  // slices of 100 pixels
  Send(27);
  const int64_t height = Send(28).message;
  EXPECT_EQ(height, 250);
  EXPECT_EQ(Send(28).message, height);  // the same again
  std::vector<uint32_t> pixels(300 * 100, 0x00FFFFFF);
  QzAreaOffscreen into{pixels.data(), 300, 300, 100};
  QzAreaEvent slice{};
  slice.what = 29;
  slice.picture = &into;
  QzAreaEventBlock block{&slice, fForm.rect.data(), fForm.name.data(), &fForm.slot};
  ChartEntry(1, &block, &fData, &fResult);
  // The rectangle's frame (black) and its inside (white) in the first slice.
  EXPECT_EQ(pixels[50 * 300 + 0] & 0xFFFFFF, 0u);
  EXPECT_EQ(pixels[50 * 300 + 50] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Send(28).message, 150);
  Send(29);
  Send(29);
  EXPECT_EQ(fArea->printRemaining, 0);
  Send(29);
  EXPECT_EQ(fArea->printRemaining, 0);
  EXPECT_EQ(Send(28).message, 250);  // measured again after the end
}

}  // namespace

namespace {

// The host's method calls: the number asked by name (117) and the arguments of the call (118).
struct MethodCalls {
  std::vector<std::vector<int32_t>> calls;
  bool Answer(int16_t s, QzHostCallBlock* b) {
    if (s == 117) {
      b->long1 = 42;
      return true;
    }
    if (s != 118) return false;
    std::vector<int32_t> args;
    for (int i = 0; i < b->itemCount; ++i) {
      int32_t v = 0;
      std::memcpy(&v, b->variableArea + 5 * i + 1, 4);
      args.push_back(v);
    }
    calls.push_back(args);
    return true;
  }
};

TEST_F(ChartTracking, AMenuMethodTakesFileSaveAsCommand1003) {
  MethodCalls methods;
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (!methods.Answer(s, b)) fMouse.Answer(s, b);
  };
  fArea->menuMethodName = "OnChartMenu";
  Globals()->callContext = 3;
  fArea->lastModifiers = QZ_AREA_MOD_SHIFT;
  EXPECT_EQ(DispatchMenuCommand(*fArea, 2, 4), 0);
  ASSERT_EQ(methods.calls.size(), 1u);
  EXPECT_EQ(methods.calls[0], (std::vector<int32_t>{fArea->reference, 1003, 2}));
  EXPECT_TRUE(fArea->path.empty());  // nothing was saved
  EXPECT_EQ(fHost.asked[-1951], 0);  // nor asked where to
  // A language command of the plug-in bypasses the method.
  Globals()->callContext = 2;
  EXPECT_EQ(MenuCommandNumber(*fArea, 25, 6), 24006);  // as ChartDoCommand reads it back
  EXPECT_EQ(MenuCommandNumber(*fArea, 1, 1), 50001);
  EXPECT_EQ(DispatchMenuCommand(*fArea, 26, 1), 3);
}

TEST_F(ChartTracking, Menu13Item2MakesTheSelectedGraphAColumnChart) {
  const int32_t id = ColumnChart(fArea->reference, 6);  // a pie
  SelectOnly(*fArea->document->FindObject(id, false));
  Globals()->callContext = 3;
  EXPECT_EQ(DispatchMenuCommand(*fArea, 13, 2), 0);
  EXPECT_EQ(Graph(fArea->reference, fArea->document->objects.front()->Id())->Type(), 2);
}

TEST_F(ChartTracking, TheSelectionEnablesTheItemsItCanTake) {
  ChartObject& r = AddRect(20, 20, 50, 80);
  SelectOnly(r);
  UpdateAreaMenus(*fArea);
  EXPECT_TRUE(IsMenuItemEnabled(*fArea, 6, 10));  // round corners
  EXPECT_TRUE(IsMenuItemEnabled(*fArea, 6, 1));   // fill
  EXPECT_TRUE(IsMenuItemEnabled(*fArea, 6, 4));   // pen
  EXPECT_FALSE(IsMenuItemEnabled(*fArea, 6, 8));  // arrows
  EXPECT_FALSE(IsMenuItemEnabled(*fArea, 24, 0));
  auto line = NewChartObject(kLine);
  SetPointAt(*line, field::kStartPoint, World(100, 100));
  SetPointAt(*line, field::kEndPoint, World(150, 200));
  RecomputeBounds(*line);
  const int32_t lineId = AddObject(*fArea, std::move(line));
  SelectOnly(*fArea->document->FindObject(lineId, false));
  UpdateAreaMenus(*fArea);
  EXPECT_TRUE(IsMenuItemEnabled(*fArea, 6, 8));
  EXPECT_FALSE(IsMenuItemEnabled(*fArea, 6, 1));
  // Nothing selected: everything for the defaults, no cut or copy.
  DeselectAll(*fArea->document);
  RebuildSelection(*fArea);
  UpdateAreaMenus(*fArea);
  EXPECT_TRUE(IsMenuItemEnabled(*fArea, 6, 8));
  EXPECT_FALSE(IsMenuItemEnabled(*fArea, 3, 4));
}

// The attribute menus check what the selection shares, and the defaults without one.
TEST_F(ChartTracking, TheAttributeMenusCheckTheSelectionsValuesOrTheDefaults) {
  ChartObject& a = AddRect(20, 20, 50, 80);
  ChartObject& b = AddRect(60, 20, 90, 80);
  Globals()->callContext = 3;
  auto marked = [&](int menu) {
    UpdateAreaMenus(*fArea);
    std::vector<int> items;
    for (int item = 1; item <= 36; ++item)
      if (IsMenuItemMarked(*fArea, menu, item)) items.push_back(item);
    return items;
  };
  SelectOnly(a);
  ASSERT_EQ(DispatchMenuCommand(*fArea, 19, 3), 0);  // black
  ASSERT_EQ(DispatchMenuCommand(*fArea, 23, 3), 0);  // 2 points
  EXPECT_EQ(marked(19), std::vector<int>{3});
  EXPECT_EQ(marked(23), std::vector<int>{3});
  EXPECT_TRUE(marked(24).empty());  // a rectangle takes no arrows
  // With b, whose fill differs: the fill menu checks nothing.
  SetSelected(b, true);
  RebuildSelection(*fArea);
  EXPECT_TRUE(marked(19).empty());
  // Without a selection, the defaults: a new document's plain text style and left justification.
  DeselectAll(*fArea->document);
  RebuildSelection(*fArea);
  ASSERT_EQ(DispatchMenuCommand(*fArea, 10, 2), 0);  // bold becomes the default face
  EXPECT_EQ(marked(10), std::vector<int>{2});
  ASSERT_EQ(DispatchMenuCommand(*fArea, 10, 1), 0);  // plain
  EXPECT_EQ(marked(10), std::vector<int>{1});
  ASSERT_EQ(DispatchMenuCommand(*fArea, 12, 3), 0);  // right
  EXPECT_EQ(marked(12), std::vector<int>{3});
  ASSERT_EQ(DispatchMenuCommand(*fArea, 23, 5), 0);
  EXPECT_EQ(marked(23), std::vector<int>{5});
  // A line without arrows, then with one at its end.
  auto line = NewChartObject(kLine);
  SetPointAt(*line, field::kStartPoint, World(100, 100));
  SetPointAt(*line, field::kEndPoint, World(150, 200));
  RecomputeBounds(*line);
  ChartObject& l = *fArea->document->FindObject(AddObject(*fArea, std::move(line)), false);
  SelectOnly(l);
  EXPECT_EQ(marked(24), std::vector<int>{1});
  ASSERT_EQ(DispatchMenuCommand(*fArea, 24, 3), 0);  // at the end
  EXPECT_EQ(marked(24), std::vector<int>{3});
}

// Edit's first item names what Undo takes back, then what a second Undo brings back; the
// language reads the same text.
TEST_F(ChartTracking, TheUndoItemNamesTheEditItTakesBack) {
  auto undoText = [&] {
    Call state;
    state.L(fArea->reference).L(2001).I(0).I(0).S("");
    Run(20, state);
    EXPECT_EQ(state.Str(4), MenuItemText(*fArea, 3, 1));
    return state.Str(4);
  };
  EXPECT_EQ(undoText(), "Undo");
  SelectOnly(AddRect(20, 20, 50, 80));
  Globals()->callContext = 3;
  ASSERT_EQ(DispatchMenuCommand(*fArea, 3, 6), 0);  // clear
  EXPECT_EQ(undoText(), "Undo Clear");
  ASSERT_EQ(DispatchMenuCommand(*fArea, 3, 1), 0);
  EXPECT_EQ(undoText(), "Redo Clear");
  fMouse.Drag(V(30), H(30), V(30), H(60));  // moved by the arrow tool
  Press();
  EXPECT_EQ(undoText(), "Undo Move");
  // The Page menu's values item says what it would show.
  EXPECT_EQ(MenuItemText(*fArea, 7, 6), "Show Values");
  ASSERT_EQ(DispatchMenuCommand(*fArea, 7, 6), 0);
  EXPECT_EQ(MenuItemText(*fArea, 7, 6), "Show Field Names");
}

TEST_F(ChartTracking, CommandKeysInAFormNeedShift) {
  MethodCalls methods;
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (!methods.Answer(s, b)) fMouse.Answer(s, b);
  };
  fArea->menuMethodName = "OnChartMenu";
  // Command-S stays the host's; command-shift-S is the chart's save.
  EXPECT_EQ(Send(QZ_AREA_KEY, 0, 0, QZ_AREA_MOD_COMMAND, 's').message, QZ_AREA_NOT_HANDLED);
  EXPECT_TRUE(methods.calls.empty());
  EXPECT_NE(Send(QZ_AREA_KEY, 0, 0, QZ_AREA_MOD_COMMAND | QZ_AREA_MOD_SHIFT, 's').message, QZ_AREA_NOT_HANDLED);
  ASSERT_EQ(methods.calls.size(), 1u);
  EXPECT_EQ(methods.calls[0][1], 1003);
  // A key whose item is disabled is swallowed without a command.
  SetItemEnabled(*fArea, 2, 4, false);
  EXPECT_NE(Send(QZ_AREA_KEY, 0, 0, QZ_AREA_MOD_COMMAND | QZ_AREA_MOD_SHIFT, 's').message, QZ_AREA_NOT_HANDLED);
  EXPECT_EQ(methods.calls.size(), 1u);
}

TEST_F(ChartTracking, CommandArrowsResizeAndRefuseAZeroWidth) {
  ChartObject& a = AddRect(20, 20, 50, 22);  // 2 points wide
  SelectOnly(a);
  const DocRect before = a.Bounds();
  Send(QZ_AREA_KEY, 0, 0, QZ_AREA_MOD_COMMAND, 28);
  EXPECT_EQ(a.Bounds()[3], before[3] - 1024);
  Send(QZ_AREA_KEY, 0, 0, QZ_AREA_MOD_COMMAND, 28);  // would leave no width
  EXPECT_EQ(a.Bounds()[3], before[3] - 1024);
  Send(QZ_AREA_KEY, 0, 0, QZ_AREA_MOD_COMMAND, 31);
  EXPECT_EQ(a.Bounds()[2], before[2] - 1024);
  EXPECT_EQ(fArea->lastAction, kActionResized);
}

TEST_F(ChartTracking, SetCurrentToolTakesOnlyTheSevenTools) {
  SetCurrentTool(*fArea, kToolOval);
  fArea->toolSticky = true;
  SetCurrentTool(*fArea, 7);
  EXPECT_EQ(fArea->currentTool, kToolOval);
  EXPECT_TRUE(fArea->toolSticky);
  SetCurrentTool(*fArea, -1);
  EXPECT_EQ(fArea->currentTool, kToolOval);
  SetCurrentTool(*fArea, kToolLine);
  EXPECT_FALSE(fArea->toolSticky);
}

}  // namespace

namespace {

TEST_F(ChartTracking, AClickOnTheFirstMenuTitleOpensTheFileMenu) {
  fArea->document->rec[doc::kShowMenuBar] = 1;
  const AreaLayout l = LayOutArea(*fArea);
  EXPECT_EQ(MenuAt(l, 0), 0);  // left of the first title
  EXPECT_EQ(MenuAt(l, l.titleStart[0]), 2);
  EXPECT_EQ(MenuAt(l, l.titleStart[5]), 7);
  EXPECT_EQ(MenuAt(l, l.titleEnd[5]), 0);
  std::vector<int32_t> shown;
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (s == QZ_HOST_POPUP_MENU || s == QZ_HOST_DRAWN_POPUP_MENU) {
      const auto* p = static_cast<const QzPopupMenu*>(b->handle);
      shown.push_back(p->itemCounts[0]);
      b->longValue = 0;
      return;
    }
    fMouse.Answer(s, b);
  };
  fMouse.Press(V(5), H(l.titleStart[0] + 3));
  fMouse.Release(V(5), H(l.titleStart[0] + 3));
  Press();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], int32_t(MenuItems(2).size()));
  EXPECT_EQ(fArea->menuShown, 2);
  fMouse.steps.clear();  // the pop-up followed the press itself
  fMouse.Press(V(5), H(0));
  fMouse.Release(V(5), H(0));
  Press();
  EXPECT_EQ(shown.size(), 1u);  // nothing left of it
  // The content starts below the bar: an object at the origin corner is under it.
  EXPECT_EQ(ContentOrigin(*fArea)[0], fForm.rect[0] + l.bar.bottom);
}

TEST_F(ChartTracking, AToolButtonsTipWaits20Ticks) {
  fArea->document->rec[doc::kShowToolButtons] = 1;
  const AreaLayout l = LayOutArea(*fArea);
  const vuzorere::QDRect r = l.toolRects[kToolRect];
  fForm.ticks = 100;
  Send(QZ_AREA_MOUSE_OVER, V(r.top + 5), H(r.left + 5));
  fForm.ticks = 119;
  Send(QZ_AREA_IDLE, V(r.top + 5), H(r.left + 5));
  EXPECT_EQ(fHost.asked[-305], 0);
  fForm.ticks = 120;
  Send(QZ_AREA_IDLE, V(r.top + 5), H(r.left + 5));
  EXPECT_EQ(fHost.asked[-305], 1);
  // A disabled tool has no tip.
  fArea->toolEnabled[kToolOval] = 0;
  const vuzorere::QDRect oval = l.toolRects[kToolOval];
  Send(QZ_AREA_MOUSE_OVER, V(oval.top + 5), H(oval.left + 5));
  EXPECT_TRUE(fArea->tipPending.empty());
}

TEST_F(ChartTracking, TheToolBarChoosesToolsAndADoubleClickOnTheArrowDeselects) {
  fArea->document->rec[doc::kShowToolButtons] = 1;
  const AreaLayout l = LayOutArea(*fArea);
  const vuzorere::QDRect oval = l.toolRects[kToolOval], arrow = l.toolRects[kToolArrow];
  fMouse.Press(V(oval.top + 5), H(oval.left + 5));
  fMouse.Release(V(oval.top + 5), H(oval.left + 5));
  Press();
  EXPECT_EQ(fArea->currentTool, kToolOval);
  EXPECT_FALSE(fArea->toolSticky);
  // Pressed on the oval, released outside every button after crossing the line's: the line.
  const vuzorere::QDRect line = l.toolRects[kToolLine];
  fMouse.Press(V(oval.top + 5), H(oval.left + 5));
  fMouse.MoveTo(V(line.top + 5), H(line.left + 5));
  fMouse.Release(V(line.top + 5), H(300));
  fMouse.ticks += 100;
  Press();
  EXPECT_EQ(fArea->currentTool, kToolLine);
  // A selection, then two clicks on the arrow: the second is a double click.
  ChartObject& a = AddRect(40, 20, 60, 80);
  SelectOnly(a);
  fMouse.ticks += 100;
  for (int i = 0; i < 2; ++i) {
    fMouse.Press(V(arrow.top + 5), H(arrow.left + 5));
    fMouse.Release(V(arrow.top + 5), H(arrow.left + 5));
    Press();
  }
  EXPECT_EQ(fArea->currentTool, kToolArrow);
  EXPECT_TRUE(fArea->selection.empty());
}

TEST_F(ChartTracking, TheChromeIsDrawnAboveTheContent) {
  fArea->document->rec[doc::kShowToolButtons] = 1;
  fArea->document->rec[doc::kShowHRuler] = 1;
  fArea->document->rec[doc::kShowVRuler] = 1;
  const AreaLayout l = LayOutArea(*fArea);
  EXPECT_EQ(l.content.top, 27 + kHRulerHeight);
  EXPECT_EQ(l.content.left, kVRulerWidth);
  AddRect(0, 0, 50, 100);
  const int32_t w = 600, h = 400;
  std::vector<uint32_t> pixels(size_t(w) * h, 0x00FFFFFF);
  DrawAreaInto(*fArea, [&] {
    static QzAreaOffscreen o;
    o = {pixels.data(), w, w, h};
    return &o;
  }());
  auto at = [&](int v, int x) { return pixels[size_t(v) * w + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(1, 300), 0xDDDDDDu);  // the tool bar
  // The horizontal ruler from the page's left at the content's left: a tick every 50 points, a
  // middle one 8 pixels high, four of 2 pixels in each half, 5 pixels apart.
  const int bottom = l.hRulerRect.bottom;
  struct Tick {
    int h, height;
  } ticks[] = {{25, 8}, {5, 2}, {20, 2}, {30, 2}, {45, 2}, {75, 8}};
  for (const Tick& t : ticks) {
    const int x = l.content.left + t.h;
    EXPECT_EQ(at(bottom - t.height, x), 0u) << t.h;
    EXPECT_EQ(at(bottom - t.height - 1, x), 0xF4F4F4u) << t.h;
  }
  EXPECT_EQ(at(bottom - 2, l.content.left + 3), 0xF4F4F4u);
  // The rectangle's frame starts at the content's top-left.
  EXPECT_EQ(at(l.content.top + 20, l.content.left), 0u);
  EXPECT_EQ(at(l.content.top + 20, l.content.left + 50), 0xFFFFFFu);
  // A click there hits it.
  Send(QZ_AREA_MOUSE_DOWN, V(l.content.top + 20), H(l.content.left + 1));
  EXPECT_EQ(fArea->selection.size(), 1u);
}

// The area's pixels as the form shows them.
std::vector<uint32_t> AreaPixels(ChartArea& area) {
  std::vector<uint32_t> pixels(600 * 400, 0x00FFFFFF);
  QzAreaOffscreen o{pixels.data(), 600, 600, 400};
  DrawAreaInto(area, &o);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// A 600 x 400 area shows 588 x 388 pixels of the 612 x 792 page beside its 13-pixel bars.
TEST_F(ChartTracking, TheScrollBarsScrollTheViewByArrowTrackThumbAndKeys) {
  fArea->document->rec[doc::kShowHScrollBar] = fArea->document->rec[doc::kShowVScrollBar] = 1;
  const AreaLayout l = LayOutArea(*fArea);
  EXPECT_EQ(l.content, (vuzorere::QDRect{0, 0, 388, 588}));
  EXPECT_EQ(l.vBarRect, (vuzorere::QDRect{0, 587, 388, 600}));
  EXPECT_EQ(l.hBarRect, (vuzorere::QDRect{387, 0, 400, 588}));
  EXPECT_FALSE(l.zoomBoxShown);
  // The zoom box when the document asks for it, the bar beside it.
  fArea->document->rec[doc::kShowZoomBox] = 1;
  EXPECT_EQ(LayOutArea(*fArea).hBarRect, (vuzorere::QDRect{387, 31, 400, 588}));
  EXPECT_EQ(LayOutArea(*fArea).zoomBox, (vuzorere::QDRect{387, 0, 400, 32}));
  const AreaScrollBar v = ScrollBarOf(*fArea, l, false);
  EXPECT_EQ(v.maximum, 51);  // 404 pixels in units of 8, the last one short
  // Drawn by the plug-in: the arrow's box, the thumb at the top, the zoom box saying 100.
  std::vector<uint32_t> px = AreaPixels(*fArea);
  EXPECT_EQ(px[size_t(20) * 600 + 593], 0xDDDDDDu);   // the thumb
  EXPECT_EQ(px[size_t(200) * 600 + 593], 0xEEEEEEu);  // the track
  EXPECT_EQ(px[size_t(399) * 600 + 10], 0u);          // the zoom box's frame
  EXPECT_EQ(px[size_t(393) * 600 + 33], 0xDDDDDDu);   // the left arrow's box beside it
  // The down arrow: 32 pixels; the track below the thumb: a content's height, stopped at the
  // page's end; the up arrow back 32.
  struct Case {
    int v, h, expectV;
  } cases[] = {{380, 593, 32}, {200, 593, 404}, {5, 593, 372}};
  for (const Case& c : cases) {
    fMouse.Press(V(c.v), H(c.h));
    fMouse.Release(V(c.v), H(c.h));
    Press();
    EXPECT_EQ(fArea->scrollPixelsV, c.expectV) << c.v;
  }
  // Home and End take the bar to its ends, Page Up a content's height in whole units.
  Send(QZ_AREA_KEY, 0, 0, 0, 1);
  EXPECT_EQ(fArea->scrollPixelsV, 0);
  Send(QZ_AREA_KEY, 0, 0, 0, 4);
  EXPECT_EQ(fArea->scrollPixelsV, 404);
  Send(QZ_AREA_KEY, 0, 0, 0, 11);
  EXPECT_EQ(fArea->scrollPixelsV, 404 - 384);
  Send(QZ_AREA_KEY, 0, 0, 0, 1);
  // The thumb dragged 100 pixels down its 349 of travel: 15 of the 51 units.
  fMouse.Drag(V(19), H(593), V(119), H(593));
  Press();
  EXPECT_EQ(fArea->scrollPixelsV, 120);
  // The view moved: a filled rectangle at the page's top shows 120 pixels higher.
  EXPECT_GT(fMouse.shown, 0);
  // The page is 24 pixels wider than the content: the horizontal bar has 3 units.
  const AreaScrollBar h = ScrollBarOf(*fArea, l, true);
  EXPECT_EQ(h.maximum, 3);
  fMouse.Press(V(393), H(580));
  fMouse.Release(V(393), H(580));
  Press();
  EXPECT_EQ(fArea->scrollPixelsH, 24);
  // An area taller than the page at this zoom has an inactive bar that takes a press and does
  // nothing.
  ZoomArea(*fArea, kFixedOne / 4);
  EXPECT_EQ(ScrollBarOf(*fArea, LayOutArea(*fArea), false).maximum, 0);
  EXPECT_EQ(fArea->scrollPixelsV, 0);
  fMouse.Press(V(380), H(593));
  fMouse.Release(V(380), H(593));
  Press();
  EXPECT_EQ(fArea->scrollPixelsV, 0);
  EXPECT_TRUE(Objects().empty());
}

TEST_F(ChartTracking, ZoomDrawsAndTracksAtItsScaleAndRemembersWhereItWas) {
  ChartObject& a = AddRect(20, 20, 60, 100);
  SelectOnly(a);
  Globals()->callContext = 3;
  ASSERT_EQ(DispatchMenuCommand(*fArea, 19, 3), 0);  // filled black
  DeselectAll(*fArea->document);
  RebuildSelection(*fArea);
  UpdateAreaMenus(*fArea);
  EXPECT_FALSE(IsMenuItemEnabled(*fArea, 7, 9));  // already at actual size
  // Zoom In doubles about the content's centre (300, 200 of the content).
  ASSERT_EQ(DispatchMenuCommand(*fArea, 7, 1), 0);
  EXPECT_EQ(fArea->zoom, 2 * kFixedOne);
  EXPECT_EQ(fArea->scrollPixelsH, 300);
  EXPECT_EQ(fArea->scrollPixelsV, 200);
  EXPECT_EQ(fArea->toolEnabled[kToolText], 0);  // text is edited at 100 % only
  // Back at 100 % the view is where it was, and at 200 % again where it was then.
  ASSERT_EQ(DispatchMenuCommand(*fArea, 7, 5), 0);
  EXPECT_EQ(fArea->zoom, kFixedOne);
  EXPECT_EQ(fArea->scrollPixelsH, 0);
  EXPECT_EQ(fArea->toolEnabled[kToolText], 1);
  ASSERT_EQ(DispatchMenuCommand(*fArea, 7, 1), 0);
  EXPECT_EQ(fArea->scrollPixelsH, 300);
  // A scroll forgets the remembered places: the way back keeps the centre instead.
  EXPECT_NE(Send(QZ_AREA_WHEEL, V(10), H(10), 0, -1).message, QZ_AREA_NOT_HANDLED);
  ASSERT_EQ(DispatchMenuCommand(*fArea, 7, 9), 0);
  EXPECT_EQ(fArea->zoom, kFixedOne);
  EXPECT_EQ(fArea->scrollPixelsV, 16);
  // At 200 % from the page's corner the rectangle covers twice the pixels.
  ZoomArea(*fArea, 2 * kFixedOne);
  fArea->scrollPixelsV = fArea->scrollPixelsH = 0;
  std::vector<uint32_t> px = AreaPixels(*fArea);
  EXPECT_EQ(px[size_t(100) * 600 + 150], 0u);
  EXPECT_EQ(px[size_t(130) * 600 + 150], 0xFFFFFFu);
  // A click there finds it; a box dragged over 40 x 100 pixels is 20 x 50 points.
  fMouse.Press(V(100), H(150));
  fMouse.Release(V(100), H(150));
  Press();
  EXPECT_TRUE(HasFlag(a, kFlagSelected));
  SetCurrentTool(*fArea, kToolRect);
  fMouse.Drag(V(200), H(300), V(240), H(400));
  Press();
  ASSERT_EQ(Objects().size(), 2u);
  const DocRect b = Objects().back()->Bounds();
  EXPECT_EQ(b[3] - b[1], 50 * 1024);
  EXPECT_EQ(b[0] - b[2], 20 * 1024);
  // The zoom stays between 12.5 % and 800 %, and the box writes it without needless decimals.
  ZoomArea(*fArea, 64 * kFixedOne);
  EXPECT_EQ(fArea->zoom, kMostZoom);
  ZoomArea(*fArea, 1);
  EXPECT_EQ(fArea->zoom, kLeastZoom);
  EXPECT_EQ(ZoomText(kFixedOne), "100");
  EXPECT_EQ(ZoomText(kFixedOne * 3 / 8), "37.5");
  EXPECT_EQ(ZoomText(kLeastZoom), "12.5");
}

// While a box is dragged out the rulers' dotted markers follow the mouse: every other pixel of
// the ruler across, in exclusive-or.
TEST_F(ChartTracking, TheRulersMarkersFollowTheMouseWhileTracking) {
  fArea->document->rec[doc::kShowHRuler] = fArea->document->rec[doc::kShowVRuler] = 1;
  const AreaLayout l = LayOutArea(*fArea);
  SetCurrentTool(*fArea, kToolRect);
  fMouse.Drag(V(40), H(60), V(83), H(122));
  Press();
  ASSERT_EQ(Objects().size(), 1u);
  auto shown = [&](int v, int h) { return fMouse.lastShown[size_t(v) * 600 + size_t(h)] & 0xFFFFFF; };
  constexpr uint32_t kRuler = 0xF4F4F4, kMarked = 0x0B0B0B;
  EXPECT_EQ(shown(l.hRulerRect.top + 2, 122), kMarked);
  EXPECT_EQ(shown(l.hRulerRect.top + 3, 122), kRuler);
  EXPECT_EQ(shown(l.hRulerRect.top + 2, 121), kRuler);
  EXPECT_EQ(shown(83, l.vRulerRect.left + 2), kMarked);
  EXPECT_EQ(shown(83, l.vRulerRect.left + 3), kRuler);
  // Where it was before is clear again.
  EXPECT_EQ(shown(l.hRulerRect.top + 2, 106), kRuler);
}

// The view frame (command 12): the page, or the part the area shows, in points from the origin
// corner, y down.
TEST_F(ChartTracking, TheViewFrameIsThePageOrThePartShown) {
  auto frame = [&](int16_t which) {
    Call c;
    c.L(fArea->reference).I(which).R(0).R(0).R(0).R(0);
    Run(12, c);
    return std::array<double, 4>{c.Real(2), c.Real(3), c.Real(4), c.Real(5)};
  };
  EXPECT_EQ(frame(0), (std::array<double, 4>{0, 0, 612, 792}));
  EXPECT_EQ(frame(1), (std::array<double, 4>{0, 0, 600, 400}));
  Send(QZ_AREA_WHEEL, V(10), H(10), 0, -3);
  ZoomArea(*fArea, 2 * kFixedOne);
  const std::array<double, 4> shown = frame(1);
  EXPECT_EQ(shown[2] - shown[0], 300);
  EXPECT_EQ(shown[3] - shown[1], 200);
  EXPECT_EQ(frame(0), (std::array<double, 4>{0, 0, 612, 792}));
}

// A page of 8,000 points is 64,000 pixels at 800 %: End and the thumb reach its far end, and
// the view frame is the part shown there.
TEST_F(ChartTracking, AFarPageAtTheMostZoomScrollsToItsEndAndFramesThePartShown) {
  fArea->document->rec[doc::kShowVScrollBar] = 1;
  SetAt<int32_t>(fArea->document->rec.data(), doc::kExtent, 4000 * 1024);
  SetAt<int32_t>(fArea->document->rec.data(), doc::kExtent + 8, -4000 * 1024);
  ZoomArea(*fArea, kMostZoom);
  const int32_t height = LayOutArea(*fArea).content.Height();
  const auto [low, high] = AreaScrollRange(*fArea, false);
  ASSERT_EQ(high - low, 64000 - height);
  auto top = [&, low = low] { return fArea->scrollPixelsV - low; };
  Send(QZ_AREA_KEY, 0, 0, 0, 4);
  EXPECT_EQ(top(), 64000 - height);
  Call c;
  c.L(fArea->reference).I(1).R(0).R(0).R(0).R(0);
  Run(12, c);
  EXPECT_DOUBLE_EQ(c.Real(3), 8000 - height / 8.0);
  EXPECT_DOUBLE_EQ(c.Real(5), 8000);
  Send(QZ_AREA_KEY, 0, 0, 0, 1);
  EXPECT_EQ(top(), 0);
  const AreaScrollBar bar = ScrollBarOf(*fArea, LayOutArea(*fArea), false);
  EXPECT_TRUE(ScrollToBarValue(*fArea, bar, bar.maximum));
  EXPECT_EQ(top(), 64000 - height);
  // Control-A, D, K and L are the form's keys; so are these codes with no bar to scroll.
  for (const int ch : {1, 4, 11, 12}) {
    EXPECT_EQ(Send(QZ_AREA_KEY, 0, 0, QZ_AREA_MOD_CONTROL, ch).message, QZ_AREA_NOT_HANDLED) << ch;
    EXPECT_EQ(top(), 64000 - height) << ch;
  }
  fArea->document->rec[doc::kShowVScrollBar] = 0;
  EXPECT_EQ(Send(QZ_AREA_KEY, 0, 0, 0, 1).message, QZ_AREA_NOT_HANDLED);
  EXPECT_EQ(top(), 64000 - height);
}

// The page and the extent framed under the objects when the document asks; the page of a
// 612 x 792 point extent is the extent itself. The page's frame is solid, the extent's grey.
TEST_F(ChartTracking, ThePageAndTheExtentAreFramedWhenTheDocumentAsks) {
  EXPECT_EQ(AreaPixels(*fArea)[size_t(100) * 600], 0xFFFFFFu);
  fArea->document->rec[doc::kShowPage] = 1;
  std::vector<uint32_t> px = AreaPixels(*fArea);
  auto at = [&](int v, int h) { return px[size_t(v) * 600 + size_t(h)]; };
  EXPECT_EQ(at(100, 0), 0u);
  EXPECT_EQ(at(0, 100), 0u);
  EXPECT_EQ(at(0, 101), 0u);
  EXPECT_EQ(at(100, 1), 0xFFFFFFu);
  fArea->document->rec[doc::kShowPage] = 0;
  fArea->document->rec[doc::kShowExtentFrame] = 1;
  px = AreaPixels(*fArea);
  EXPECT_EQ(at(0, 100), 0u);
  EXPECT_EQ(at(0, 101), 0xFFFFFFu);
}

// A text chosen for editing by the language is edited at 100 %, scrolled into view.
TEST_F(ChartTracking, ATextSelectedForEditingComesIntoViewAtActualSize) {
  const DocPoint tl = World(700, 20), br = World(720, 100);
  auto text = NewChartObject(kText);
  text->SetBounds({tl[0], tl[1], br[0], br[1]});
  const int32_t id = AddObject(*fArea, std::move(text));
  ZoomArea(*fArea, 2 * kFixedOne);
  Call c;
  c.L(fArea->reference).L(id).I(0).I(0);
  Run(101, c);
  EXPECT_EQ(fArea->editingText, id);
  EXPECT_EQ(fArea->zoom, kFixedOne);
  EXPECT_EQ(fArea->scrollPixelsV, 320);  // its bottom at the content's bottom
  EXPECT_EQ(fArea->scrollPixelsH, 0);
}

// Held below the content while dragging out a box, the view scrolls 32 pixels a pass; the box
// reaches where the mouse is in the document; a drag that stays inside scrolls nothing.
TEST_F(ChartTracking, ADragHeldPastTheContentsEdgeScrollsTheView) {
  SetCurrentTool(*fArea, kToolRect);
  fMouse.Press(V(300), H(300));
  for (int i = 0; i < 3; ++i) fMouse.MoveTo(V(450), H(320));
  fMouse.Release(V(450), H(320));
  Press();
  EXPECT_EQ(fArea->scrollPixelsV, 96);
  EXPECT_EQ(fArea->scrollPixelsH, 0);
  ASSERT_EQ(Objects().size(), 1u);
  const DocPoint a = World(300, 300), b = World(450 + 96, 320);
  EXPECT_EQ(Objects()[0]->Bounds(), (DocRect{a[0], a[1], b[0], b[1]}));
  // Above the top it comes back, never before the page's top.
  SetCurrentTool(*fArea, kToolRect);
  fMouse.Press(V(100), H(100));
  for (int i = 0; i < 5; ++i) fMouse.MoveTo(V(-20), H(120));
  fMouse.Release(V(-20), H(120));
  Press();
  EXPECT_EQ(fArea->scrollPixelsV, 0);
  // The tool bar's presses never scroll.
  fArea->document->rec[doc::kShowToolButtons] = 1;
  fArea->scrollPixelsV = 40;
  const AreaLayout l = LayOutArea(*fArea);
  const vuzorere::QDRect arrow = l.toolRects[kToolArrow];
  fMouse.Press(V(arrow.top + 5), H(arrow.left + 5));
  fMouse.MoveTo(V(arrow.top + 5), H(arrow.left + 5));
  fMouse.Release(V(arrow.top + 5), H(arrow.left + 5));
  Press();
  EXPECT_EQ(fArea->scrollPixelsV, 40);
}

// The View menu (Draw's last item) toggles the chrome and checks what is shown.
TEST_F(ChartTracking, TheViewMenuTogglesTheChromeAndChecksWhatIsShown) {
  Globals()->callContext = 3;
  struct Case {
    int item;
    size_t flag;
  } cases[] = {{1, doc::kShowMenuBar}, {2, doc::kShowToolButtons}, {3, doc::kShowPaletteButton},
               {4, doc::kShowVScrollBar}, {5, doc::kShowHRuler}};
  for (const Case& c : cases) {
    UpdateAreaMenus(*fArea);
    EXPECT_FALSE(IsMenuItemMarked(*fArea, 18, c.item)) << c.item;
    ASSERT_EQ(DispatchMenuCommand(*fArea, 18, c.item), 0);
    EXPECT_TRUE(fArea->document->rec[c.flag]) << c.item;
    UpdateAreaMenus(*fArea);
    EXPECT_TRUE(IsMenuItemMarked(*fArea, 18, c.item)) << c.item;
  }
  // Both scroll bars and both rulers go together; the content makes room for all of it.
  EXPECT_TRUE(fArea->document->rec[doc::kShowHScrollBar] && fArea->document->rec[doc::kShowVRuler]);
  EXPECT_EQ(LayOutArea(*fArea).content, (vuzorere::QDRect{int16_t(19 + 27 + kHRulerHeight), kVRulerWidth, 388, 588}));
  ASSERT_EQ(DispatchMenuCommand(*fArea, 18, 4), 0);
  UpdateAreaMenus(*fArea);
  EXPECT_FALSE(IsMenuItemMarked(*fArea, 18, 4));
  EXPECT_TRUE(IsMenuItemMarked(*fArea, 18, 5));
  EXPECT_FALSE(fArea->document->rec[doc::kShowHScrollBar] || fArea->document->rec[doc::kShowVScrollBar]);
  // A window of its own does not open another from its File menu.
  EXPECT_TRUE(IsMenuItemEnabled(*fArea, 2, 14));
  fArea->standalone = true;
  UpdateAreaMenus(*fArea);
  EXPECT_FALSE(IsMenuItemEnabled(*fArea, 2, 14));
  fArea->standalone = false;
}

TEST_F(ChartTracking, FunctionKeysOneToFourUndoCutCopyAndPaste) {
  ChartObject& a = AddRect(20, 20, 60, 100);
  SelectOnly(a);
  const auto F = [](int32_t code) { return QZ_AREA_FUNCTION_KEY_MESSAGE(code); };
  Send(QZ_AREA_KEY, 0, 0, 0, F(99));  // F3 copies
  Send(QZ_AREA_KEY, 0, 0, 0, F(120));  // F2 cuts
  EXPECT_TRUE(Objects().empty());
  Send(QZ_AREA_KEY, 0, 0, 0, F(118));  // F4 pastes
  EXPECT_EQ(Objects().size(), 1u);
  Send(QZ_AREA_KEY, 0, 0, 0, F(122));  // F1 undoes the paste
  EXPECT_TRUE(Objects().empty());
  // F5 is taken and does nothing; a key code outside the function keys is not the chart's.
  EXPECT_NE(Send(QZ_AREA_KEY, 0, 0, 0, F(96)).message, QZ_AREA_NOT_HANDLED);
  EXPECT_EQ(Send(QZ_AREA_KEY, 0, 0, 0, F(50)).message, QZ_AREA_NOT_HANDLED);
  // Only the function key's character carries a key code: another character is never read as
  // one (F2's code over an 'x' cuts nothing).
  Send(QZ_AREA_KEY, 0, 0, 0, F(118));  // paste
  SelectOnly(*Objects().front());
  EXPECT_EQ(Send(QZ_AREA_KEY, 0, 0, 0, (120 << 8) | 'x').message, QZ_AREA_NOT_HANDLED);
  EXPECT_EQ(Objects().size(), 1u);
}

}  // namespace

namespace {

// A form of table 2 whose second field, "vChart_", is a picture field holding `value`.
struct BoundTable {
  Bytes value;
  int stores = 0;
  QzBlock lent{};
  bool Answer(int16_t s, QzHostCallBlock* b) {
    static const char* const kNames[] = {"title", "vChart_", "other"};
    switch (s) {
      case 10: b->long1 = b->param1 == 2 ? 3 : 0; return true;
      case 12: {
        if (b->param1 != 2 || b->param2 < 1 || b->param2 > 3) {
          b->error = -1;
          return true;
        }
        const std::string name = kNames[b->param2 - 1];
        b->name[0] = uint8_t(name.size());
        std::memcpy(b->name + 1, name.data(), name.size());
        b->long1 = b->param2 == 2 ? kPictureField : 0;
        return true;
      }
      case 17:
        lent = {value.empty() ? nullptr : value.data(), int64_t(value.size())};
        b->textHandle = &lent;
        return true;
      case 18: {
        const auto* block = static_cast<const QzBlock*>(b->textHandle);
        EXPECT_EQ(b->param1, 2);
        EXPECT_EQ(b->param2, 2);
        if (block && block->data)
          value.assign(static_cast<const uint8_t*>(block->data), static_cast<const uint8_t*>(block->data) + block->size);
        ++stores;
        return true;
      }
      default: return false;
    }
  }
};

TEST_F(ChartTracking, AFormsAreaKeepsItsDrawingInTheFieldNamedAfterIt) {
  BoundTable table;
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (!table.Answer(s, b)) fMouse.Answer(s, b);
  };
  FormArea form{*this};
  auto create = [&](FormArea& f) {
    QzAreaEvent e{};
    e.what = QZ_AREA_CREATE;
    e.when = 2;  // the form's table
    QzAreaEventBlock block{&e, f.rect.data(), f.name.data(), &f.slot};
    ChartEntry(1, &block, &fData, &fResult);
    return FindArea(f.Reference());
  };
  ChartArea* area = create(form);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->boundTable, 2);
  EXPECT_EQ(area->boundField, 2);
  EXPECT_TRUE(area->document->objects.empty());
  // A rectangle dragged out; the form going keeps it in the field.
  SetCurrentTool(*area, kToolRect);
  fMouse.Drag(V(20), H(20), V(70), H(120));
  const auto& first = fMouse.steps.front();
  form.Send(QZ_AREA_MOUSE_DOWN, first.v, first.h);
  ASSERT_EQ(area->document->objects.size(), 1u);
  const DocRect drawn = area->document->objects.front()->Bounds();
  form.Send(70);
  EXPECT_EQ(table.stores, 1);
  EXPECT_FALSE(table.value.empty());
  form.Send(70);  // nothing changed since
  EXPECT_EQ(table.stores, 1);
  form.Send(QZ_AREA_CLOSE);
  // The record shown again: the same drawing.
  FormArea again{*this};
  ChartArea* reopened = create(again);
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(reopened->document->objects.size(), 1u);
  EXPECT_EQ(reopened->document->objects.front()->Kind(), kRectangle);
  EXPECT_EQ(reopened->document->objects.front()->Bounds(), drawn);
  EXPECT_TRUE(reopened->document->rec[doc::kMouseEnabled]);
  again.Send(QZ_AREA_CLOSE);
  // An area whose name matches no picture field is bound to nothing.
  FormArea other{*this};
  other.name = {5, 'o', 't', 'h', 'e', 'r'};
  ChartArea* unbound = create(other);
  ASSERT_NE(unbound, nullptr);
  EXPECT_EQ(unbound->boundField, -1);
  other.Send(QZ_AREA_CLOSE);
}

}  // namespace

namespace {

TEST_F(ChartTracking, TheTextToolMakesATextThatTakesTheKeysTyped) {
  TextToolClick(100, 100);
  ASSERT_EQ(Objects().size(), 1u);
  ChartObject& text = *Objects()[0];
  EXPECT_EQ(text.Kind(), kText);
  EXPECT_EQ(fArea->editingText, text.Id());
  const DocRect box = text.Bounds();
  EXPECT_EQ(box[3] - box[1], 204800);  // the default 200-point box, without a drag
  for (char c : std::string("Hi")) Send(QZ_AREA_KEY, 0, 0, 0, c);
  Send(QZ_AREA_KEY, 0, 0, 0, 8);
  Send(QZ_AREA_KEY, 0, 0, 0, 'o');
  EXPECT_EQ(std::string(text.text.chars.bytes.begin(), text.text.chars.bytes.end()), "Ho");
  // A character that shares F1's bytes is typed, not taken for undo.
  Send(QZ_AREA_KEY, 0, 0, 0, 0x7A10);
  EXPECT_EQ(text.text.chars.bytes.size(), 3u);
  Send(QZ_AREA_KEY, 0, 0, 0, 8);
  // Enter ends the editing; an empty text made and left goes.
  Send(QZ_AREA_KEY, 0, 0, 0, 3);
  EXPECT_EQ(fArea->editingText, 0);
  EXPECT_EQ(Objects().size(), 1u);
  TextToolClick(300, 100);
  EXPECT_EQ(Objects().size(), 2u);
  SetCurrentTool(*fArea, kToolArrow);
  EXPECT_EQ(Objects().size(), 1u);
}

}  // namespace

namespace {

TEST_F(ChartTracking, TypingAndStylingInTheEditedTextAreUndoneAsTextEdits) {
  TextToolClick(100, 100);
  ASSERT_EQ(Objects().size(), 1u);
  const int32_t id = Objects()[0]->Id();
  auto chars = [&] {
    const ChartObject& t = *fArea->document->FindObject(id, true);
    return std::string(t.text.chars.bytes.begin(), t.text.chars.bytes.end());
  };
  for (char c : std::string("Hello")) Send(QZ_AREA_KEY, 0, 0, 0, c);
  // One typing run is one edit: undone, redone.
  ASSERT_EQ(RunEditItem(*fArea, 1), 0);
  EXPECT_EQ(chars(), "");
  EXPECT_EQ(fArea->textStart, 0);
  ASSERT_EQ(RunEditItem(*fArea, 1), 0);
  EXPECT_EQ(chars(), "Hello");
  EXPECT_EQ(fArea->textEnd, 5);
  // A caret move closes the run: what follows is undone on its own, backspaces included.
  Send(QZ_AREA_KEY, 0, 0, 0, 28);
  Send(QZ_AREA_KEY, 0, 0, 0, 8);
  Send(QZ_AREA_KEY, 0, 0, 0, 'p');
  EXPECT_EQ(chars(), "Helpo");
  ASSERT_EQ(RunEditItem(*fArea, 1), 0);
  EXPECT_EQ(chars(), "Hello");
  EXPECT_EQ(fArea->textStart, 4);
  // Bold on the selected characters only, undone with the selection it had.
  ASSERT_EQ(RunEditItem(*fArea, 1), 0);  // redo: "Helpo" again
  fArea->textStart = 0;
  fArea->textEnd = 3;
  ASSERT_EQ(RunMenuHandler(*fArea, 10, 2), 0);
  EXPECT_EQ(fArea->edit.undoKind, kUndoTextStyle);
  auto faceAt = [&](int32_t at) {
    EditedText t(*fArea->document->FindObject(id, true));
    return t.record.StyleAt(at).face;
  };
  EXPECT_EQ(faceAt(0), 1);
  EXPECT_EQ(faceAt(4), 0);
  fArea->textStart = fArea->textEnd = 5;
  ASSERT_EQ(RunEditItem(*fArea, 1), 0);
  EXPECT_EQ(faceAt(0), 0);
  EXPECT_EQ(fArea->textEnd, 3);
  EXPECT_EQ(chars(), "Helpo");
}

TEST_F(ChartTracking, CutCopyAndPasteInTheEditedTextMoveCharactersUndoably) {
  TextToolClick(100, 100);
  const int32_t id = Objects()[0]->Id();
  auto chars = [&] {
    const ChartObject& t = *fArea->document->FindObject(id, true);
    return std::string(t.text.chars.bytes.begin(), t.text.chars.bytes.end());
  };
  for (char c : std::string("Hello world")) Send(QZ_AREA_KEY, 0, 0, 0, c);
  fArea->textStart = 0;
  fArea->textEnd = 6;
  ASSERT_EQ(RunEditItem(*fArea, 3), 0);  // cut "Hello "
  EXPECT_EQ(chars(), "world");
  EXPECT_EQ(Objects().size(), 1u);  // the text object stays
  fArea->textStart = fArea->textEnd = 5;
  ASSERT_EQ(RunEditItem(*fArea, 5), 0);  // paste at the end
  EXPECT_EQ(chars(), "worldHello ");
  EXPECT_EQ(fArea->textEnd, 11);
  ASSERT_EQ(RunEditItem(*fArea, 1), 0);  // the paste undone, the caret back
  EXPECT_EQ(chars(), "world");
  EXPECT_EQ(fArea->textStart, 5);
  // Copy changes nothing and keeps the undo; clear removes the selection, undoably.
  fArea->textStart = 0;
  fArea->textEnd = 2;
  ASSERT_EQ(RunEditItem(*fArea, 4), 0);
  EXPECT_EQ(chars(), "world");
  ASSERT_EQ(RunEditItem(*fArea, 6), 0);
  EXPECT_EQ(chars(), "rld");
  ASSERT_EQ(RunEditItem(*fArea, 1), 0);
  EXPECT_EQ(chars(), "world");
  EXPECT_EQ(fArea->textEnd, 2);  // the selection back with the characters
  fArea->textStart = 2;
  ASSERT_EQ(RunEditItem(*fArea, 5), 0);  // what the copy took
  EXPECT_EQ(chars(), "woworld");
}

// Pasting into the edited text takes only text: never a text copied before objects were, nor a
// program's image that answers as every kind; the plug-in's own text only without a host clipboard.
TEST_F(ChartTracking, PastingIntoTheEditedTextTakesOnlyTheClipboardsText) {
  TextToolClick(100, 100);
  const int32_t id = Objects()[0]->Id();
  auto chars = [&] {
    const ChartObject& t = *fArea->document->FindObject(id, true);
    return std::string(t.text.chars.bytes.begin(), t.text.chars.bytes.end());
  };
  for (char c : std::string("Hello")) Send(QZ_AREA_KEY, 0, 0, 0, c);
  auto pasteAtEnd = [&] {
    fArea->editingText = id;
    fArea->textStart = fArea->textEnd = int16_t(chars().size());
    ASSERT_EQ(RunEditItem(*fArea, 5), 0);
  };
  fArea->textStart = 0;
  fArea->textEnd = 2;
  ASSERT_EQ(RunEditItem(*fArea, 4), 0);  // "He", with no host clipboard
  pasteAtEnd();
  EXPECT_EQ(chars(), "HelloHe");
  // The text object itself copied: its old characters are no longer on the clipboard.
  Send(QZ_AREA_KEY, 0, 0, 0, 3);
  ASSERT_EQ(fArea->editingText, 0);
  ASSERT_EQ(RunEditItem(*fArea, 9), 0);
  ASSERT_EQ(RunEditItem(*fArea, 4), 0);
  pasteAtEnd();
  EXPECT_EQ(chars(), "HelloHe");
  // A host clipboard: what it holds, or nothing when it holds no text or an image as text.
  std::map<int32_t, Bytes> clipboard;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) {
    if (selector != QZ_HOST_CLIPBOARD) return void(b->error = -1);
    auto* block = static_cast<QzBlock*>(b->handle);
    auto it = clipboard.find(b->long1);
    if (b->param1 == QZ_CLIPBOARD_CLEAR) clipboard.clear();
    else if (b->param1 != QZ_CLIPBOARD_GET) b->error = -1;
    else if (it == clipboard.end()) b->error = 1;
    else {
      block->data = std::malloc(it->second.size());
      std::memcpy(block->data, it->second.data(), it->second.size());
      block->size = int64_t(it->second.size());
    }
  };
  Globals()->scrapText = "old";
  pasteAtEnd();
  EXPECT_EQ(chars(), "HelloHe");
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  clipboard[kClipText] = png;
  pasteAtEnd();
  EXPECT_EQ(chars(), "HelloHe");
  clipboard[kClipText] = Bytes{'!'};
  pasteAtEnd();
  EXPECT_EQ(chars(), "HelloHe!");
  fHost.services = nullptr;
}

// A face on the edited text's characters marks the chart changed and keeps the selection as the
// text has it.
TEST_F(ChartTracking, AFaceInTheEditedTextMarksTheChartChanged) {
  TextToolClick(100, 100);
  for (char c : std::string("Hello")) Send(QZ_AREA_KEY, 0, 0, 0, c);
  fArea->modified = false;
  fArea->textStart = 1;
  fArea->textEnd = 99;
  ASSERT_EQ(RunMenuHandler(*fArea, 10, 2), 0);
  EXPECT_TRUE(fArea->modified);
  EXPECT_EQ(fArea->textEnd, 5);
  EditedText t(*Objects()[0]);
  EXPECT_EQ(t.record.StyleAt(4).face, 1);
}

TEST_F(ChartTracking, TheDrawMenusArrangeItemGroupsTheSelection) {
  fArea->document->rec[doc::kShowMenuBar] = 1;
  ChartObject& a = AddRect(60, 20, 90, 80);
  ChartObject& b = AddRect(60, 120, 90, 180);
  SetSelected(a, true);
  SetSelected(b, true);
  RebuildSelection(*fArea);
  fHost.services = [&](int16_t s, QzHostCallBlock* block) {
    if (s != QZ_HOST_POPUP_MENU && s != QZ_HOST_DRAWN_POPUP_MENU) return fMouse.Answer(s, block);
    // The user opens Arrange and chooses Group.
    const auto* p = static_cast<const QzPopupMenu*>(block->handle);
    for (int32_t i = 0; i < p->itemCounts[0]; ++i)
      if (std::string(p->items[0][i].text) == "Arrange") {
        const int16_t sub = p->items[0][i].submenu;
        for (int32_t k = 0; k < p->itemCounts[sub - 1]; ++k)
          if (std::string(p->items[sub - 1][k].text) == "Group" && p->items[sub - 1][k].enabled)
            block->longValue = int32_t(sub) << 16 | (k + 1);
      }
  };
  const AreaLayout l = LayOutArea(*fArea);
  const int16_t h = H(l.titleStart[4] + 3);  // Draw, menu 6
  ASSERT_EQ(MenuAt(l, l.titleStart[4] + 3), 6);
  fMouse.Press(V(5), h);
  fMouse.Release(V(5), h);
  Press();
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]->Kind(), kGroup);
}

// The Draw menu's pattern menus are palettes the chart draws: white, black and the patterns in
// their cells, the current fill's cell framed thick; the cell under the mouse is the item, and the
// third one fills the selection black.
TEST_F(ChartTracking, TheFillPatternPaletteIsDrawnAndItsCellsAreTheItems) {
  fArea->document->rec[doc::kShowMenuBar] = 1;
  ChartObject& a = AddRect(60, 20, 90, 80);
  SelectOnly(a);
  ASSERT_EQ(DispatchMenuCommand(*fArea, 19, 2), 0);  // white first
  UpdateAreaMenus(*fArea);
  std::vector<uint32_t> pixels(size_t(kPaletteWidth) * kPaletteHeight, 0x00FFFFFF);
  std::vector<uint32_t> hilited = pixels;
  std::vector<int32_t> drawnWidths;
  int32_t chosen = 0;
  fHost.services = [&](int16_t s, QzHostCallBlock* block) {
    if (s != QZ_HOST_DRAWN_POPUP_MENU) return fMouse.Answer(s, block);
    const auto* p = static_cast<const QzDrawnPopupMenu*>(block->handle);
    for (int32_t m = 0; m < p->menus.menuCount; ++m) {
      const QzDrawnMenu* d = p->drawn[m];
      if (!d) continue;
      drawnWidths.push_back(d->width);
      // The first palette is Fill Pattern's, as the Draw menu lists it first.
      if (d->width != kPaletteWidth || chosen) continue;
      ASSERT_EQ(d->height, kPaletteHeight);
      const QzAreaOffscreen plain{pixels.data(), kPaletteWidth, kPaletteWidth, kPaletteHeight};
      d->draw(d->context, &plain, 0);
      const QzAreaOffscreen lit{hilited.data(), kPaletteWidth, kPaletteWidth, kPaletteHeight};
      d->draw(d->context, &lit, 3);
      chosen = d->cellAt(d->context, 6 + 2 * 34 + 15, 6 + 7);
      block->longValue = int32_t(m + 1) << 16 | chosen;
    }
  };
  ClickDrawMenu();
  // The fill palette and grid, the pen palette and grid, the line widths.
  EXPECT_EQ(drawnWidths, (std::vector<int32_t>{kPaletteWidth, ColourGridFor(256).Width(), kPaletteWidth,
                                               ColourGridFor(256).Width(), MeasureLineWidthMenu(*fArea).width}));
  EXPECT_EQ(chosen, 3);
  auto at = [&](const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kPaletteWidth + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(pixels, 6 + 34 + 15, 13), 0xFFFFFFu);        // cell 2 white
  EXPECT_EQ(at(pixels, 6 + 34 + 15 - 16, 13), 0u);          // framed a pixel outside
  EXPECT_EQ(at(pixels, 6 + 2 * 34 + 15, 13), 0u);           // cell 3 black
  EXPECT_EQ(at(hilited, 6 + 2 * 34 + 15, 6 - 2), 0u) << "the hilited cell framed two pixels out";
  EXPECT_EQ(at(pixels, 6 + 2 * 34 + 15, 6 - 2), 0xFFFFFFu);
  UpdateAreaMenus(*fArea);
  EXPECT_TRUE(IsMenuItemMarked(*fArea, 19, 3)) << "filled black";
  // Drawn again, black's cell is the current one: framed thick at its lower right.
  std::vector<uint32_t> again(size_t(kPaletteWidth) * kPaletteHeight, 0x00FFFFFF);
  const QzAreaOffscreen current{again.data(), kPaletteWidth, kPaletteWidth, kPaletteHeight};
  DrawPatternPalette(*fArea, 19, current, 0);
  EXPECT_EQ(at(again, 6 + 2 * 34 + 15, 6 + 15 + 2), 0u);
  EXPECT_EQ(at(pixels, 6 + 2 * 34 + 15, 6 + 15 + 2), 0xFFFFFFu);
  struct Case {
    int32_t h, v, cell;
  } cells[] = {{0, 0, 1}, {6 + 34, 6, 2}, {211, 121, 36}, {6 + 33, 6 + 19, 7}, {-5, 60, 13}};
  for (const Case& c : cells) EXPECT_EQ(PaletteCellAt(c.h, c.v), c.cell) << c.h << "," << c.v;
}

// The colour menus as grids of the colour table: the geometry by colour count, the cell at a
// point, the cells' colours with the current one framed; a cell chosen in the area's pop-up gives
// the table's colour, while the bar's text menus keep the classic seven.
TEST_F(ChartTracking, TheColourGridsShowTheTableAndTheirCellsGiveItsColours) {
  const ColourGrid small = ColourGridFor(16), large = ColourGridFor(256);
  EXPECT_EQ(small.Width(), 76);
  EXPECT_EQ(small.Height(), 160);
  EXPECT_EQ(large.Width(), 166);
  EXPECT_EQ(large.Height(), 166);
  EXPECT_EQ(ColourGridFor(8).columns, 0);
  EXPECT_EQ(ColourItemAt(small, 5, 6 + 15 + 4 + 3), 3) << "5 right of the left edge, second row";
  EXPECT_EQ(ColourItemAt(small, 70, 159), 16);
  EXPECT_EQ(ColourItemAt(large, 165, 165), 256);
  EXPECT_EQ(ColourItemAt(large, 4 + 10, 0), 2);
  EXPECT_EQ(PackedOfColourTable(1), 0xFFFFFF00u);
  EXPECT_EQ(PackedOfColourTable(256), 0u);
  EXPECT_EQ(PackedOfColourTable(216), 0xEE000000u);
  EXPECT_EQ(ColourTableIndexOf(0xFF000000u), 36);
  ChartObject& a = AddRect(60, 20, 90, 80);
  SelectOnly(a);
  fArea->document->rec[doc::kShowMenuBar] = 1;
  int32_t cell = 0;
  std::vector<uint32_t> pixels(size_t(large.Width()) * size_t(large.Height()), 0x00FFFFFF);
  fHost.services = [&](int16_t s, QzHostCallBlock* block) {
    if (s != QZ_HOST_DRAWN_POPUP_MENU) return fMouse.Answer(s, block);
    const auto* p = static_cast<const QzDrawnPopupMenu*>(block->handle);
    for (int32_t m = 0; m < p->menus.menuCount; ++m)
      if (const QzDrawnMenu* d = p->drawn[m]; d && d->width == large.Width() && !cell) {
        // Fill Colour's grid: the red of the cube (entry 36: FF, 00, 00).
        cell = d->cellAt(d->context, 4 + (36 - 1) % 16 * 10 + 3, 4 + (36 - 1) / 16 * 10 + 3);
        block->longValue = int32_t(m + 1) << 16 | cell;
      }
  };
  ClickDrawMenu();
  ASSERT_EQ(cell, 36);
  EXPECT_EQ(PackedOfColourTable(36), 0xFF000000u);
  UpdateAreaMenus(*fArea);
  EXPECT_EQ(fArea->menuTable[20].markState >> 16, 36) << "the fill is the table's red";
  DrawColourGrid(*fArea, 20, large, {pixels.data(), large.Width(), large.Width(), large.Height()}, 0);
  auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(large.Width()) + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(4 + 3, 4 + 3), 0xFFFFFFu);                              // entry 1, white
  EXPECT_EQ(at(4 + 14 * 10 + 3, 4 + 15 * 10 + 3), 0x111111u);          // entry 255, the last grey
  EXPECT_EQ(at(4 + 15 * 10 + 3, 4 + 15 * 10 + 3), 0u);                 // entry 256, black
  EXPECT_EQ(at(4 + 3 * 10 + 3, 4 + 2 * 10 + 3), 0xFF0000u);            // entry 36, red
  EXPECT_EQ(at(4 + 3 * 10 + 3, 4 + 3 * 10), 0u) << "the current cell framed thick below";
  EXPECT_EQ(at(4 + 3 * 10 + 3, 4 + 3 * 10 + 3), PackedOfColourTable(52) >> 8) << "the next row's cell below that";
  // From the bar's text menus the items are the classic colours again: item 2 is their red.

  fArea->colourGridItems = false;
  ASSERT_EQ(DispatchMenuCommand(*fArea, 20, 2), 0);
  UpdateAreaMenus(*fArea);
  EXPECT_EQ(fArea->menuTable[20].markState & 0xFFFF, 2);
  // The text colour menu: without a selection, the colour of new texts.
  DeselectAll(*fArea->document);
  RebuildSelection(*fArea);
  const uint8_t* r = fArea->document->rec.data();
  ASSERT_EQ(DispatchMenuCommand(*fArea, 11, 2), 0);
  EXPECT_EQ(GetAt<uint32_t>(r, doc::kDefaultTextColor), PackedOfClassic(kMenuClassicColours[1]));
  fArea->colourGridItems = true;
  ASSERT_EQ(DispatchMenuCommand(*fArea, 11, 36), 0);
  EXPECT_EQ(GetAt<uint32_t>(r, doc::kDefaultTextColor), 0xFF000000u);
  UpdateAreaMenus(*fArea);
  EXPECT_EQ(fArea->menuTable[11].markState >> 16, 36);
}

namespace {
// The host's colour picker as a person answers it: the colour it started from is kept, and it
// answers its colour unless cancelling.
struct Picker {
  static inline int32_t startedFrom = -1, answer = 0;
  static inline bool cancel = false;
  static int32_t Entry(int16_t selector, QzHostCallBlockUni* block) {
    if (selector != -699) return 0;
    startedFrom = block->legacy.longValue;
    block->legacy.longValue = answer;
    block->legacy.error = cancel ? 1 : 0;
    return 0;
  }
};
}  // namespace

// "Other..." of a colour menu asks the host's colour picker, from the current colour; a colour
// picked is set, a cancelled picker changes nothing.
TEST_F(ChartTracking, OtherColourAsksTheHostsPickerFromTheCurrentColour) {
  ChartObject& a = AddRect(60, 20, 90, 80);
  SelectOnly(a);
  fArea->colourGridItems = false;
  Globals()->hostUnicode = &Picker::Entry;
  ASSERT_EQ(DispatchMenuCommand(*fArea, 20, 2), 0);  // the classic red first
  UpdateAreaMenus(*fArea);
  const uint32_t red = PackedOfClassic(kMenuClassicColours[1]);
  auto fillColour = [&] {
    UpdateAreaMenus(*fArea);
    return PackedOfColourTable(fArea->menuTable[20].markState >> 16);
  };
  Picker::answer = 0x00332211;  // 0x00BBGGRR
  Picker::cancel = false;
  ASSERT_EQ(DispatchMenuCommand(*fArea, 20, 8), 0);
  EXPECT_EQ(Picker::startedFrom, ColourTableIndexOf(red) ? int32_t((red >> 8 & 0xFF) << 16 | (red >> 16 & 0xFF) << 8 | red >> 24) : 0);
  std::vector<uint8_t> fill(a.rec.begin(), a.rec.end());
  Picker::cancel = true;
  Picker::answer = 0x00FFFFFF;
  ASSERT_EQ(DispatchMenuCommand(*fArea, 20, 8), 0);
  EXPECT_EQ(std::vector<uint8_t>(a.rec.begin(), a.rec.end()), fill) << "cancelled: nothing changed";
  Picker::cancel = false;
  Picker::answer = 0x00FFFF00;  // cyan: 00, FF, FF
  ASSERT_EQ(DispatchMenuCommand(*fArea, 20, 8), 0);
  EXPECT_EQ(fillColour(), 0x00FFFF00u);
  Globals()->hostUnicode = nullptr;
  // Without the host's picker "Other..." does nothing.
  ASSERT_EQ(DispatchMenuCommand(*fArea, 20, 8), 0);
  EXPECT_EQ(fillColour(), 0x00FFFF00u);
}

// The line-width menu as the chart draws it: the current width checked, sample lines of 1, 2, 4
// and 6 pixels after the texts, a disabled item greyed and never chosen, the hilited one inverted.
TEST_F(ChartTracking, TheLineWidthMenuShowsItsWidthsAndChoosesOnlyEnabledItems) {
  ChartObject& a = AddRect(60, 20, 90, 80);
  SelectOnly(a);
  ASSERT_EQ(DispatchMenuCommand(*fArea, 23, 3), 0);  // 2 points
  UpdateAreaMenus(*fArea);
  const LineWidthMenuSize size = MeasureLineWidthMenu(*fArea);
  ASSERT_GT(size.itemHeight, 8);
  EXPECT_EQ(size.height, 6 * size.itemHeight);
  auto draw = [&](int32_t hilited) {
    std::vector<uint32_t> pixels(size_t(size.width) * size_t(size.height), 0x00FFFFFF);
    DrawLineWidthMenu(*fArea, {pixels.data(), size.width, size.width, size.height}, hilited);
    return pixels;
  };
  auto dark = [&](const std::vector<uint32_t>& p, int x, int y) {
    return ((p[size_t(y) * size_t(size.width) + size_t(x)] >> 8) & 0xFF) < 128;
  };
  // Down a column near the right end, inside every sample line: which rows are dark.
  auto rowsAt = [&](const std::vector<uint32_t>& p, int item) {
    int n = 0;
    for (int y = (item - 1) * size.itemHeight; y < item * size.itemHeight; ++y) n += dark(p, size.width - 12, y) ? 1 : 0;
    return n;
  };
  const std::vector<uint32_t> plain = draw(0);
  const int expected[6] = {0, 1, 2, 4, 6, 0};
  for (int item = 1; item <= 6; ++item) EXPECT_EQ(rowsAt(plain, item), expected[item - 1]) << item;
  // The check mark stands left of the third item only.
  auto markPixels = [&](const std::vector<uint32_t>& p, int item) {
    int n = 0;
    for (int y = (item - 1) * size.itemHeight; y < item * size.itemHeight; ++y)
      for (int x = 3; x < 3 + size.markWidth; ++x) n += dark(p, x, y) ? 1 : 0;
    return n;
  };
  EXPECT_GT(markPixels(plain, 3), 0);
  EXPECT_EQ(markPixels(plain, 2), 0);
  // Hilited, the second item's band is inverted: its line shows light on dark.
  const std::vector<uint32_t> lit = draw(2);
  EXPECT_EQ(rowsAt(lit, 2), size.itemHeight - 1);
  EXPECT_EQ(rowsAt(lit, 4), 4);
  EXPECT_EQ(LineWidthItemAt(*fArea, 10, size.itemHeight + 2), 2);
  EXPECT_EQ(LineWidthItemAt(*fArea, 10, size.height), 0);
  EXPECT_EQ(LineWidthItemAt(*fArea, -1, 2), 0);
  // A disabled item: greyed, and no choice there.
  SetItemEnabled(*fArea, 23, 4, false);
  EXPECT_EQ(LineWidthItemAt(*fArea, 10, 3 * size.itemHeight + 2), 0);
  const std::vector<uint32_t> greyed = draw(0);
  EXPECT_LT(rowsAt(greyed, 4) + 0, 5);
  int cleared = 0;
  for (int y = 3 * size.itemHeight; y < 4 * size.itemHeight; ++y)
    for (int x = 0; x < size.width; ++x) cleared += dark(plain, x, y) && !dark(greyed, x, y) ? 1 : 0;
  EXPECT_GT(cleared, 0) << "half the dark pixels of the greyed item are cleared";
  SetItemEnabled(*fArea, 23, 4, true);
}

}  // namespace

namespace {

TEST_F(ChartTracking, TheCursorFollowsTheToolAndTheBusyWatchNests) {
  std::vector<int16_t> cursors;
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (s == QZ_HOST_SET_CURSOR) return cursors.push_back(b->param1);
    fMouse.Answer(s, b);
  };
  Send(QZ_AREA_MOUSE_OVER, V(100), H(100));
  SetCurrentTool(*fArea, kToolOval);
  Send(QZ_AREA_MOUSE_OVER, V(101), H(100));
  Send(QZ_AREA_MOUSE_OVER, V(110), H(120));  // the same cursor: not asked again
  SetCurrentTool(*fArea, kToolText);
  Send(QZ_AREA_MOUSE_OVER, V(150), H(100));
  EXPECT_EQ(cursors, (std::vector<int16_t>{QZ_CURSOR_ARROW, 14505, QZ_CURSOR_TEXT}));
  cursors.clear();
  BeginBusy(*fArea);
  BeginBusy(*fArea);
  EndBusy(14501);
  EXPECT_EQ(cursors, std::vector<int16_t>{QZ_CURSOR_BUSY});  // once, and nothing at the inner end
  EndBusy(14502);
  EndBusy(14503);  // one too many: nothing
  EXPECT_EQ(cursors, (std::vector<int16_t>{QZ_CURSOR_BUSY, 14502}));
  EXPECT_EQ(Globals()->busyDepth, 0);
}

TEST_F(ChartTracking, TheWheelScrollsTheViewWithinTheExtent) {
  ChartObject& a = AddRect(200, 20, 260, 100);
  SelectOnly(a);
  Globals()->callContext = 3;
  ASSERT_EQ(DispatchMenuCommand(*fArea, 19, 3), 0);  // filled black
  DeselectAll(*fArea->document);
  auto pixel = [&](int v, int h) {
    std::vector<uint32_t> pixels(600 * 400, 0x00FFFFFF);
    QzAreaOffscreen o{pixels.data(), 600, 600, 400};
    DrawAreaInto(*fArea, &o);
    return pixels[size_t(v) * 600 + size_t(h)] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(230, 60), 0u);
  // Three notches down: 96 pixels; the rectangle shows higher and a click there finds it.
  EXPECT_NE(Send(QZ_AREA_WHEEL, V(10), H(10), 0, -3).message, QZ_AREA_NOT_HANDLED);
  EXPECT_EQ(fArea->scrollPixelsV, 96);
  EXPECT_EQ(pixel(230 - 96, 60), 0u);
  EXPECT_EQ(pixel(250, 60), 0xFFFFFFu);
  SetCurrentTool(*fArea, kToolArrow);
  fMouse.Press(V(134), H(60));
  fMouse.Release(V(134), H(60));
  Press();
  EXPECT_TRUE(HasFlag(a, kFlagSelected));
  // Up far past the top: one step of at most 4096 pixels, stopped at the extent's top; then
  // nothing moves.
  Send(QZ_AREA_WHEEL, V(10), H(10), 0, 1000);
  EXPECT_EQ(fArea->scrollPixelsV, 0);
  EXPECT_EQ(Send(QZ_AREA_WHEEL, V(10), H(10), 0, 1).message, QZ_AREA_NOT_HANDLED);
  // Sideways with shift, within the extent's width less the content's.
  Send(QZ_AREA_WHEEL, V(10), H(10), QZ_AREA_MOD_SHIFT, -1000);
  EXPECT_EQ(fArea->scrollPixelsH, std::max(0, 612 - LayOutArea(*fArea).content.Width()));
}

TEST_F(ChartTracking, TheFirstPatternItemTakesThePaintAway) {
  ChartObject& a = AddRect(20, 20, 60, 100);
  SelectOnly(a);
  Globals()->callContext = 3;
  auto inside = [&] {
    std::vector<uint32_t> pixels(600 * 400, 0x00FFFFFF);
    QzAreaOffscreen o{pixels.data(), 600, 600, 400};
    DeselectAll(*fArea->document);  // no handles in the way
    DrawAreaInto(*fArea, &o);
    SetSelected(a, true);
    return pixels[40 * 600 + 60] & 0xFFFFFF;
  };
  EXPECT_EQ(DispatchMenuCommand(*fArea, 19, 3), 0);  // black
  EXPECT_EQ(inside(), 0u);
  EXPECT_EQ(DispatchMenuCommand(*fArea, 19, 1), 0);  // none
  EXPECT_EQ(inside(), 0xFFFFFFu);
  EXPECT_EQ(a.rec[46], 0);  // the fill's kind: no paint
}

}  // namespace

namespace {

TEST_F(ChartTracking, FileItem14EditsTheChartInAWindowOfItsOwn) {
  BoundTable table;
  AddRect(20, 20, 50, 80);
  fArea->boundTable = 2;
  fArea->boundField = 2;
  ChartArea* window = nullptr;
  int sessions = 0;
  FormArea own{*this};
  // The host's design tool bar, shown: hidden around the session (179 with 0, then 1).
  std::vector<std::string> toolBar;
  // The chart's menus join the application's bar for the session (its titles and menus), and go
  // with it.
  std::vector<std::string> bars;
  void (*choose)(void*, int32_t, int32_t) = nullptr;
  size_t selectedByBar = 0, redrawsAsked = 0;
  // The host opens the window: its area is made, edited and closed before the session ends.
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (s == 178) {
      b->long1 = 1;
      b->long2 = 24;
      return;
    }
    if (s == 179) {
      toolBar.push_back(std::to_string(b->long1));
      return;
    }
    if (s == QZ_HOST_MENU_BAR || s == QZ_HOST_DRAWN_MENU_BAR) {
      const auto* bar = static_cast<const QzMenuBar*>(b->handle);
      if (!bar) {
        bars.push_back("gone");
        return;
      }
      std::string shown;
      for (int32_t t = 0; t < bar->titleCount; ++t) shown += std::string(bar->titles[t]) + " ";
      bars.push_back(shown + std::to_string(bar->menus.menuCount));
      choose = bar->choose;
      return;
    }
    if (s == 716) {
      ++redrawsAsked;
      return;
    }
    if (s == QZ_HOST_AREA_SESSION) {
      toolBar.push_back("session");
      ++sessions;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->name + 1), b->name[0]), "QzChart");
      EXPECT_GE(b->param1, 300);
      EXPECT_GE(b->param2, 150);
      own.Send(QZ_AREA_CREATE);
      window = FindArea(own.Reference());
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(window->standalone);
      EXPECT_EQ(window->document->objects.size(), 1u);
      EXPECT_TRUE(window->document->rec[doc::kShowMenuBar]);
      // In the window, File item 14 does nothing.
      EXPECT_EQ(RunFileItem(*window, 14), 0);
      auto o = NewChartObject(kOval);
      o->SetBounds(fArea->document->objects.front()->Bounds());
      AddObject(*window, std::move(o));
      // Edit's Select All chosen from the application's bar reaches the window's area.
      ASSERT_NE(choose, nullptr);
      choose(nullptr, 3, 9);
      selectedByBar = window->selection.size();
      own.Send(QZ_AREA_CLOSE);
      return;
    }
    if (!table.Answer(s, b)) fMouse.Answer(s, b);
  };
  Globals()->callContext = 3;
  EXPECT_EQ(DispatchMenuCommand(*fArea, 2, 14), 0);
  EXPECT_EQ(sessions, 1);
  EXPECT_EQ(toolBar, (std::vector<std::string>{"0", "session", "1"}));
  const std::string full = "Chart File Edit Text Graph Draw Page 2D Types 3D Types 25";
  EXPECT_EQ(bars, (std::vector<std::string>{full, full, "gone"}));
  EXPECT_EQ(selectedByBar, 2u);
  EXPECT_EQ(redrawsAsked, 1u);
  // What the window held came back, and into the field.
  ASSERT_EQ(fArea->document->objects.size(), 2u);
  EXPECT_EQ(fArea->document->objects.back()->Kind(), kOval);
  EXPECT_EQ(table.stores, 1);
  EXPECT_EQ(Globals()->sessionSource, 0);
}

// The session's window, behind another document window when clicked: the click only brings it to
// the front (the host's front document window, 90, names another); in front, the click acts.
TEST_F(ChartTracking, AClickInTheSessionWindowBehindAnotherRaisesItFirst) {
  BoundTable table;
  AddRect(20, 20, 50, 80);
  FormArea own{*this};
  int32_t front = 3;  // the form's window
  std::vector<int32_t> raised;
  size_t selectedBehind = 0, selectedInFront = 0;
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (s == 90) {
      EXPECT_EQ(b->long1, 0);
      EXPECT_EQ(b->long2, 1);
      b->long1 = front;
      return;
    }
    if (s == 684) {
      raised.push_back(b->long1);
      return;
    }
    if (s == QZ_HOST_AREA_SESSION) {
      own.Send(QZ_AREA_CREATE);
      ChartArea* window = FindArea(own.Reference());
      ASSERT_NE(window, nullptr);
      own.Send(QZ_AREA_UPDATE);  // drawn before its window is shown
      EXPECT_EQ(window->sessionWindow, 0);
      front = 7;  // shown in front of the form's
      own.Send(QZ_AREA_UPDATE);
      EXPECT_EQ(window->sessionWindow, 7);
      const auto selectAll = [&] {
        for (auto& o : window->document->objects) SetSelected(*o, true);
        RebuildSelection(*window);
      };
      selectAll();
      front = 9;  // another document window came in front
      own.Send(QZ_AREA_MOUSE_DOWN, 400, 500);
      own.Send(QZ_AREA_MOUSE_UP, 400, 500);
      selectedBehind = window->selection.size();
      front = 7;
      fMouse.Press(400, 500);
      fMouse.Release(400, 500);
      own.Send(QZ_AREA_MOUSE_DOWN, 400, 500);  // on nothing: deselects
      own.Send(QZ_AREA_MOUSE_UP, 400, 500);
      selectedInFront = window->selection.size();
      own.Send(QZ_AREA_CLOSE);
      return;
    }
    if (!table.Answer(s, b)) fMouse.Answer(s, b);
  };
  Globals()->callContext = 3;
  EXPECT_EQ(DispatchMenuCommand(*fArea, 2, 14), 0);
  EXPECT_EQ(raised, std::vector<int32_t>{7});
  EXPECT_EQ(selectedBehind, 1u);
  EXPECT_EQ(selectedInFront, 0u);
}

}  // namespace

// Two presses close in place and time are a double click; with a press of the window elsewhere
// between them (a button of the form), the second is a first click again.
TEST_F(ChartTracking, APressElsewhereBetweenTwoClicksMakesNoDoubleClick) {
  ChartObject& a = AddRect(40, 20, 60, 80);
  (void)a;
  for (bool elsewhere : {false, true}) {
    fMouse.ticks += 100;
    for (int i = 0; i < 2; ++i) {
      if (i == 1 && elsewhere) PressElsewhere();
      fMouse.Press(V(50), H(50));
      fMouse.Release(V(50), H(50));
      Press();
    }
    EXPECT_EQ(Globals()->clicks.doubleClick, !elsewhere) << elsewhere;
  }
}
