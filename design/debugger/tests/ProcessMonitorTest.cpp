// The process monitor's widgets on their own: the state table, the activity graph's ring and
// trace, and the CPU gauge's segments, percentage and peak, drawn on bitmaps and probed.
#include <gtest/gtest.h>

#include <string>

#include "design/debugger/TRLed.h"
#include "design/debugger/TROscilloscope.h"
#include "design/debugger/TRProcessStates.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"

using oldbox::sLONG;

namespace {

class ProcessMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    fMemoryBefore = oldbox::VMemoryMgr::Install(&fMemory);
    oldbox::CreateLookHandlers();
    MonitorFigures() = TRMonitorFigures();
  }
  void TearDown() override {
    MonitorFigures() = TRMonitorFigures();
    oldbox::DeleteLookHandlers();
    oldbox::VMemoryMgr::Install(fMemoryBefore);
  }
  oldbox::VMemoryMgr_Mac fMemory;
  oldbox::VMemoryMgr* fMemoryBefore = nullptr;
};

std::string Text(const oldbox::VString& text) {
  std::string out;
  for (sLONG i = 1; i <= text.GetLength(); ++i) out += char(text.GetCharAt(i));
  return out;
}

}  // namespace

TEST(ProcessStates, ColoursIconsAndLabelsByState) {
  const struct {
    sLONG state;
    bool aborted, inTable;
    std::string key;
    sLONG colour, icon;
  } cases[] = {
      {0, false, true, "ProcStateExecuting", 11, 540},    {1, false, true, "ProcStateDelayed", 12, 541},
      {2, false, true, "ProcStateWaitingEvent", 13, 542}, {3, false, true, "ProcStateWaitingIO", 14, 543},
      {4, false, true, "ProcStateWaitingSem", 15, 544},   {5, false, true, "ProcStatePaused", 16, 545},
      {6, false, true, "ProcStateHiddenMoDialog", 18, 546},
      // Aborted, whatever its state, and a state the table lacks.
      {2, true, true, "ProcStateAborted", 0, 547},        {-1, true, true, "ProcStateAborted", 0, 547},
      {-1, false, true, "ProcStateNotCreated", 10, 539},
      // No such process: no label and the colour left as it was.
      {-100, false, true, "", -1, 440},                   {3, false, false, "", -1, 543},
  };
  for (const auto& c : cases) {
    const TRStateLook look = LookOfProcessState(c.state, c.aborted, c.inTable);
    EXPECT_EQ(look.labelKey, c.key) << c.state;
    EXPECT_EQ(look.colour, c.colour) << c.state;
    EXPECT_EQ(look.icon, c.icon) << c.state;
  }
  EXPECT_EQ(ProcessStateIconPath(547).ToUTF8(), "Images/runtimeExplorer/Process/PS_547.png");
}

TEST_F(ProcessMonitor, TheRingRestartsAtOneAfter1024SamplesAndOverwritesInPlace) {
  TROscilloscope graph(nullptr, 0);
  EXPECT_EQ(graph.GetRingPosition(), 0);
  for (sLONG i = 1; i <= 1024; ++i) graph.AddSample(i % 7, i);
  EXPECT_EQ(graph.GetRingPosition(), 1024);
  EXPECT_EQ(graph.CountSamples(), 1024);
  graph.AddSample(5, 60);
  EXPECT_EQ(graph.GetRingPosition(), 1);
  EXPECT_EQ(graph.CountSamples(), 1024) << "no sample past the ring";
  EXPECT_EQ(graph.GetStateAt(1), 5);
  EXPECT_EQ(graph.GetRateAt(1), 60);
  EXPECT_EQ(graph.GetRateAt(2), 2) << "the next oldest is still there";
  EXPECT_EQ(graph.GetLastRate(), 60) << "the newest sample, not the ring's last slot";
}

TEST_F(ProcessMonitor, AProcessSeenForTheFirstTimeHasNoRateYet) {
  TROscilloscope graph(nullptr, 0);
  EXPECT_EQ(graph.RateSince(5000, 3), 0) << "the CPU it used before is not this period's";
  graph.SetPreviousTime(5000);
  EXPECT_EQ(graph.RateSince(5180, 3), 60);
  EXPECT_EQ(graph.RateSince(5000, 1), 0);
}

TEST_F(ProcessMonitor, TheGridScrollsByTheSecondsElapsedModuloItsStep) {
  TROscilloscope graph(nullptr, 0);
  graph.SetSize(200, 50, 0);
  oldbox::VOffscreenPainter painter(200, 50, 32);
  const win32::COLORREF grid = win32::RGB(0, 50, 0);
  auto columnHasGrid = [&](int x) {
    for (int y : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11})
      if (win32::GetPixel(painter.GetDC(), x, y) == grid) return true;
    return false;
  };
  // Ten seconds on a 6-pixel grid: the vertical lines move back by 4 pixels.
  MonitorFigures().elapsedSeconds = 10;
  graph.Draw(painter);
  for (int x : {8, 14, 20}) EXPECT_TRUE(columnHasGrid(x)) << x;
  for (int x : {11, 17}) EXPECT_FALSE(columnHasGrid(x)) << x;
}

TEST_F(ProcessMonitor, AWholeSecondOfCpuDrawsTheTraceThirtyPixelsAboveItsBaseline) {
  TROscilloscope graph(nullptr, 0);
  graph.SetSize(200, 50, 0);
  for (int i = 0; i < 40; ++i) graph.AddSample(0, 60);
  for (int i = 0; i < 40; ++i) graph.AddSample(0, 0);
  for (int i = 0; i < 40; ++i) graph.AddSample(0, 60);
  oldbox::VOffscreenPainter painter(200, 50, 32);
  graph.Draw(painter);
  const win32::COLORREF trace = win32::RGB(0, 200, 0);
  auto at = [&](int x, int y) { return win32::GetPixel(painter.GetDC(), x, y); };
  // Newest at x 191: the last 40 samples high (50 - 13 - 30 = 7), the 40 before low (y 37).
  EXPECT_EQ(at(170, 7), trace);
  EXPECT_NE(at(170, 37), trace);
  EXPECT_EQ(at(130, 37), trace);
  EXPECT_NE(at(130, 7), trace);
  EXPECT_EQ(at(90, 7), trace);
  EXPECT_EQ(TROscilloscope::LevelOfRate(60), 30);
  // Dragged left of the history the label is the one of "no sample".
  EXPECT_EQ(graph.GetStateAtX(10), kMonitorNoSampleState);
  EXPECT_EQ(graph.GetStateAtX(180), 0);
}

TEST_F(ProcessMonitor, TheGaugeLightsItsShareAndItsPeakFallsBackAfterTenDrawings) {
  for (const auto& [height, segments] : std::initializer_list<std::pair<sLONG, sLONG>>{
           {20, 0}, {22, 0}, {23, 1}, {26, 1}, {27, 2}, {50, 7}}) {
    EXPECT_EQ(TRLed::SegmentsForHeight(height), segments) << height;
  }
  TRLed gauge(nullptr, 0);
  gauge.SetSize(45, 50, 0);
  oldbox::VOffscreenPainter painter(45, 50, 32);
  // One process with 30 of a total of 30: the divisor never falls below 60.
  MonitorFigures().totalCpuRate = 30;
  gauge.SetValue(30);
  gauge.Draw(painter);
  EXPECT_EQ(gauge.GetSegmentCount(), 7);
  EXPECT_EQ(gauge.GetLitSegments(), 30 * 7 / 60);
  EXPECT_EQ(Text(gauge.GetPercentText()), "50 %");
  // A full second lights every segment but the top one; the peak stays ten drawings.
  MonitorFigures().totalCpuRate = 60;
  gauge.SetValue(60);
  gauge.Draw(painter);
  EXPECT_EQ(gauge.GetLitSegments(), 6);
  EXPECT_EQ(Text(gauge.GetPercentText()), "100 %");
  gauge.SetValue(0);
  for (int i = 0; i < 9; ++i) {
    gauge.Draw(painter);
    EXPECT_EQ(gauge.GetPeak(), 6) << i;
  }
  gauge.Draw(painter);
  EXPECT_EQ(gauge.GetPeak(), 0) << "fallen back to the current level";
  EXPECT_EQ(Text(gauge.GetPercentText()), "0 %");
  // More than the total (a stale total) is shown as 100.
  MonitorFigures().totalCpuRate = 60;
  gauge.SetValue(500);
  gauge.Draw(painter);
  EXPECT_EQ(Text(gauge.GetPercentText()), "100 %");
  EXPECT_EQ(gauge.GetLitSegments(), 6);
}
