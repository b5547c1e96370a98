// Plug-in areas in the form editor: the test area plug-in draws itself (a grey square) where its
// area stands, an area whose plug-in does not draw shows the placeholder with its variable name,
// and editing its advanced properties stores the data it answers (none for a size of 0).
#include "plugins/host/tests/PluginHostFixture.h"

#include <fstream>
#include <string>
#include <vector>

#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

class PluginAreaDesignMode : public PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    ASSERT_TRUE(Load({"areas"}));
    document->AddPage();
    document->AddPage();
  }
  void TearDown() override {
    document->Release();
    PluginHost::TearDown();
  }
  VarObject* AddArea(const char* variable, const char* kind) {
    auto* area = new VarObject(document);
    area->name = VString("area");
    area->variableName = VString(variable);
    area->SetDisplayType(11, false);
    area->SetFormatString(VString(kind));
    area->bounds = {10, 10, 60, 110};
    document->AppendObject(area);
    return area;
  }
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
};

}  // namespace

TEST_F(PluginAreaDesignMode, ThePluginDrawsItsAreaAndOneThatDoesNotShowsThePlaceholder) {
  VarObject* area = AddArea("vArea", "QzArea Square");
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(120, 70));
  VRefPtr<VRecordingGraphicContext> recording = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  gc->BeginUsingContext();
  area->DrawContent(*recording, 0, 0);
  gc->Flush();
  // The square at 10, 10 in the area, white around it; no placeholder text.
  EXPECT_PIXEL(*gc->GetDrawSurface(), 25, 25, VColor(128, 128, 128));
  EXPECT_PIXEL(*gc->GetDrawSurface(), 50, 50, VColor(255, 255, 255));
  EXPECT_EQ(recording->GetLog().find("DrawTextBox"), std::string::npos) << recording->GetLog();
  // The plug-in does not draw the area of vHidden.
  VarObject* hidden = AddArea("vHidden", "QzArea Square");
  recording->ClearLog();
  hidden->DrawContent(*recording, 0, 0);
  EXPECT_NE(recording->GetLog().find("DrawTextBox \"vHidden\""), std::string::npos) << recording->GetLog();
  // A kind no plug-in offers: the placeholder too.
  VarObject* unknown = AddArea("vOther", "NoSuch Area");
  recording->ClearLog();
  unknown->DrawContent(*recording, 0, 0);
  EXPECT_NE(recording->GetLog().find("DrawTextBox \"vOther\""), std::string::npos) << recording->GetLog();
  EXPECT_FALSE(unknown->HasPluginAdvancedProperties());
  EXPECT_FALSE(unknown->EditPluginAdvancedProperties());
}

TEST_F(PluginAreaDesignMode, EditedAdvancedPropertiesKeepTheAnsweredDataAndNoneForSizeZero) {
  VarObject* area = AddArea("vArea", "QzArea Square");
  EXPECT_TRUE(area->HasPluginAdvancedProperties());
  // With the row in the property list's set for areas, it is offered for this kind, not for an
  // unknown one.
  const sLONG type = area->GetObjectType();
  const std::vector<sLONG>* listed = GetPropertyApplicability(type);
  const std::vector<sLONG> old = listed ? *listed : std::vector<sLONG>();
  SetPropertyApplicability(type, {203});
  EXPECT_EQ(area->IsPropertyApplicable(203), 1);
  EXPECT_EQ(AddArea("vOther", "NoSuch Area")->IsPropertyApplicable(203), 0);
  SetPropertyApplicability(type, old);
  ASSERT_TRUE(area->EditPluginAdvancedProperties());
  EXPECT_EQ(std::string(area->defaultValuesData.begin(), area->defaultValuesData.end()), "square");
  // Answered 1536 with a size of 0: no data left.
  ASSERT_TRUE(area->EditPluginAdvancedProperties());
  EXPECT_TRUE(area->defaultValuesData.empty());
}

namespace {

// The bundles of the test plug-in: the plain one and the two whose manifests take part in design
// mode, drawing into a bitmap of their own or into the editor's port; the events they receive go
// to a log.
class AcceptedDesignMode : public PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    ::setenv("QZ_AREA_PLUGIN_LOG", (fFolder / "area.log").c_str(), 1);
    ASSERT_TRUE(Load({"areas", "designareas", "portareas"}));
    document->AddPage();
    document->AddPage();
  }
  void TearDown() override {
    document->Release();
    ::unsetenv("QZ_AREA_PLUGIN_LOG");
    PluginHost::TearDown();
  }
  VarObject* AddArea(const char* kind) {
    auto* area = new VarObject(document);
    area->name = VString("area");
    area->variableName = VString("vArea");
    area->SetDisplayType(11, false);
    area->SetFormatString(VString(kind));
    area->bounds = {10, 10, 60, 110};
    document->AppendObject(area);
    return area;
  }
  // The event codes received, in order.
  std::vector<int> Events() const {
    std::vector<int> codes;
    std::ifstream in(fFolder / "area.log");
    for (std::string line; std::getline(in, line);) codes.push_back(std::atoi(line.c_str()));
    return codes;
  }
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
};

}  // namespace

TEST_F(AcceptedDesignMode, ThePluginIsSetUpOnceDrawsIntoItsBitmapAndIsReleased) {
  VarObject* area = AddArea("QzDesignArea Square");
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(120, 70));
  gc->BeginUsingContext();
  area->DrawContent(*gc, 0, 0);
  area->DrawContent(*gc, 0, 0);
  gc->Flush();
  EXPECT_TRUE(area->pluginDesign.accepted);
  EXPECT_TRUE(area->pluginDesign.drawsOffscreen);
  EXPECT_PIXEL(*gc->GetDrawSurface(), 25, 25, VColor(128, 128, 128));
  EXPECT_PIXEL(*gc->GetDrawSurface(), 50, 50, VColor(255, 255, 255));
  EXPECT_EQ(Events(), (std::vector<int>{605, 607, 607}));
  // Its properties by the events of the conversation: 609 answered by 609, then 610.
  EXPECT_TRUE(area->HasPluginAdvancedProperties());
  ASSERT_TRUE(area->EditPluginAdvancedProperties());
  EXPECT_EQ(std::string(area->defaultValuesData.begin(), area->defaultValuesData.end()), "square");
  EXPECT_EQ(Events(), (std::vector<int>{605, 607, 607, 608, 609, 610}));
  // A new display type releases it.
  area->SetDisplayType(0, false);
  EXPECT_FALSE(area->pluginDesign.setUp);
  EXPECT_EQ(Events().back(), 606);
  gc->EndUsingContext();
}

TEST_F(AcceptedDesignMode, APluginWithoutDesignModeGetsThePlainEventsAndNoRelease) {
  VarObject* area = AddArea("QzArea Square");
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(120, 70));
  gc->BeginUsingContext();
  area->DrawContent(*gc, 0, 0);
  EXPECT_FALSE(area->pluginDesign.accepted);
  ASSERT_TRUE(area->EditPluginAdvancedProperties());
  document->Unlink(area);
  delete area;
  EXPECT_EQ(Events(), (std::vector<int>{26, 600, 601}));
  // An accepted area destroyed with its document is released too.
  AddArea("QzDesignArea Square")->HasPluginAdvancedProperties();
  document->DeleteAllObjects();
  EXPECT_EQ(Events(), (std::vector<int>{26, 600, 601, 605, 608, 606}));
  gc->EndUsingContext();
}

TEST_F(AcceptedDesignMode, AnotherKindReleasesThePluginSetUpAndSetsUpItsOwn) {
  VarObject* area = AddArea("QzDesignArea Square");
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(120, 70));
  gc->BeginUsingContext();
  area->DrawContent(*gc, 0, 0);
  // The plain plug-in's kind: the first plug-in is released, the second gets its plain events.
  area->SetFormatString(VString("QzArea Square"));
  area->DrawContent(*gc, 0, 0);
  EXPECT_FALSE(area->pluginDesign.accepted);
  EXPECT_EQ(Events(), (std::vector<int>{605, 607, 606, 26}));
  // And back: set up again.
  area->SetFormatString(VString("QzDesignArea Square"));
  EXPECT_TRUE(area->HasPluginAdvancedProperties());
  EXPECT_EQ(Events(), (std::vector<int>{605, 607, 606, 26, 605, 608}));
  gc->EndUsingContext();
}

TEST_F(AcceptedDesignMode, APluginDrawingIntoThePortIsDrawnOnWhiteInsideItsArea) {
  VarObject* area = AddArea("QzPortArea Square");
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(120, 70));
  VRefPtr<VRecordingGraphicContext> recording = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  gc->BeginUsingContext();
  // What stands beneath the area: a red page.
  gc->SetFillColor(VColor(255, 0, 0));
  gc->FillRect(VRect(0, 0, 120, 70));
  area->DrawContent(*recording, 0, 0);
  gc->Flush();
  EXPECT_TRUE(area->pluginDesign.accepted);
  EXPECT_FALSE(area->pluginDesign.drawsOffscreen);
  EXPECT_EQ(Events(), (std::vector<int>{605, 607}));
  // The square the plug-in drew, the area white around it as a placeholder would be, and the
  // page outside the area untouched; no placeholder text.
  EXPECT_PIXEL(*gc->GetDrawSurface(), 25, 25, VColor(128, 128, 128));
  EXPECT_PIXEL(*gc->GetDrawSurface(), 50, 50, VColor(255, 255, 255));
  EXPECT_PIXEL(*gc->GetDrawSurface(), 115, 65, VColor(255, 0, 0));
  const std::string log = recording->GetLog();
  EXPECT_EQ(log.find("DrawTextBox"), std::string::npos) << log;
  ASSERT_NE(log.find("FillRect"), std::string::npos) << log;
  EXPECT_LT(log.find("FillRect"), log.find("DrawPictureData")) << log;
  document->DeleteAllObjects();
  EXPECT_EQ(Events().back(), 606);
  gc->EndUsingContext();
}

// An area of a plug-in that speaks the event block (the chart plug-in) draws itself in the form
// editor with event 26, never created: its view says where its chart would be kept, over white.
TEST_F(PluginAreaDesignMode, AnAreaOfTheEventBlockDrawsItselfWithoutBeingCreated) {
  ASSERT_NE(LoadChartPlugin(), nullptr);
  VarObject* area = AddArea("vChart", "QzChart");
  area->bounds = {10, 10, 110, 310};
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(320, 120));
  VRefPtr<VRecordingGraphicContext> recording = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  gc->BeginUsingContext();
  area->DrawContent(*recording, 0, 0);
  gc->Flush();
  // Its picture, not the placeholder; the form has no table, so the text is the warning's red.
  EXPECT_EQ(recording->GetLog().find("DrawTextBox"), std::string::npos) << recording->GetLog();
  EXPECT_NE(recording->GetLog().find("DrawPictureData"), std::string::npos) << recording->GetLog();
  int red = 0;
  for (sLONG y = 12; y < 40; ++y)
    for (sLONG x = 12; x < 300; ++x) {
      const VColor c = gc->GetDrawSurface()->GetPixelColor(x, y);
      red += c.GetRed() > 160 && c.GetGreen() < 90 && c.GetBlue() < 90;
    }
  EXPECT_GT(red, 20);
  EXPECT_PIXEL(*gc->GetDrawSurface(), 200, 100, VColor(255, 255, 255));
}
