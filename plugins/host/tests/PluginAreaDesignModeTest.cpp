// Plug-in areas in the form editor: the test area plug-in draws itself (a grey square) where its
// area stands, an area whose plug-in does not draw shows the placeholder with its variable name,
// and editing its advanced properties stores the data it answers (none for a size of 0).
#include "plugins/host/tests/PluginHostFixture.h"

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
  ASSERT_TRUE(area->EditPluginAdvancedProperties());
  EXPECT_EQ(std::string(area->defaultValuesData.begin(), area->defaultValuesData.end()), "square");
  // Answered 1536 with a size of 0: no data left.
  ASSERT_TRUE(area->EditPluginAdvancedProperties());
  EXPECT_TRUE(area->defaultValuesData.empty());
}
