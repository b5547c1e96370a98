// One form with a control of every kind drawn in the Windows looks, classic and themed, as an
// application shows it: built from its source, loaded, bound to its variables and drawn through
// the painter of the look, probed where a wrong look shows (the painters' goldens are in
// forms/render), pressed where the painter put its parts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/controls/VFormObject_TabControl.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "forms/render/GCVI_Handler_WindowsClassic.h"
#include "forms/render/GCVI_Handler_WindowsTheme.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winlook/XWinSystem.h"
#include "platform/winlook/XWinUxTheme.h"

using namespace nexa;

namespace {

const char* kFormLooksStructure = R"(<base name="Looks" uuid="5A1E0C0DE0000000000000000000F1F1">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kLooksForm = R"({
  "name": "Looks", "width": 400, "height": 260,
  "pages": [{"objects": [
    {"class": "button", "name": "bPush", "rect": [10, 10, 34, 100], "variable": "bPush", "title": "Push"},
    {"class": "defaultButton", "name": "bOK", "rect": [10, 110, 34, 200], "variable": "bOK", "title": "OK"},
    {"class": "checkBox", "name": "cCheck", "rect": [44, 10, 62, 110], "variable": "cCheck", "title": "Check"},
    {"class": "checkBox", "name": "cOff", "rect": [66, 10, 84, 110], "variable": "cOff", "title": "Off"},
    {"class": "radioButton", "name": "rOne", "rect": [44, 120, 62, 200], "variable": "rOne", "title": "One"},
    {"class": "radioButton", "name": "rTwo", "rect": [66, 120, 84, 200], "variable": "rTwo", "title": "Two"},
    {"class": "groupBox", "name": "Group", "rect": [92, 10, 162, 200], "text": "Group"},
    {"class": "popupMenu", "name": "pSize", "rect": [108, 20, 128, 150], "variable": "aSize"},
    {"class": "dropDownList", "name": "dKind", "rect": [134, 20, 154, 150], "variable": "aSize"},
    {"class": "scrollBar", "name": "sBar", "rect": [170, 10, 187, 200], "variable": "vBar", "type": "longint",
     "format": "0;100;1;10;10;0"},
    {"class": "thermometer", "name": "gThermo", "rect": [195, 10, 211, 200], "variable": "vThermo", "type": "real",
     "format": "0;100;;10"},
    {"class": "ruler", "name": "gRuler", "rect": [218, 10, 244, 200], "variable": "vRuler", "type": "real",
     "format": "0;100;;10"},
    {"class": "ruler", "name": "gStep", "rect": [10, 220, 40, 237], "variable": "vStep", "format": "0;10;0;2;0;;1"},
    {"class": "buttonGrid", "name": "gGrid", "rect": [10, 250, 50, 330], "variable": "gGrid", "format": "2;2"},
    {"class": "tabControl", "name": "tTabs", "rect": [60, 220, 160, 390], "variable": "aTabs"},
    {"class": "splitter", "name": "sSplit", "rect": [170, 220, 174, 390], "variable": "sSplit"},
    {"class": "variable", "name": "vName", "rect": [190, 220, 210, 390], "variable": "vName", "type": "text"},
    {"class": "text", "name": "Caption", "rect": [225, 220, 245, 390], "text": "Every kind"}
  ]}]
})";

class FormLooks : public formtests::FormObjectsFixture {
 protected:
  void SetUp() override {
    Open(kFormLooksStructure, std::map<std::string, std::string>{{"forms/Looks.json", kLooksForm}});
    ASSERT_EQ(db->Run("Text array(aTabs;3)\raTabs{1}:=\"General\"\raTabs{2}:=\"Details\"\raTabs{3}:=\"Notes\"\r"
                      "aTabs:=2\rText array(aSize;3)\raSize{1}:=\"Small\"\raSize{2}:=\"Medium\"\raSize{3}:=\"Large\"\r"
                      "aSize:=2\rvName:=\"Ada\"\rvBar:=45\rvThermo:=50\rvRuler:=30\rvStep:=4"),
              0);
  }

  // The form drawn with the painter as the screen's.
  VRefPtr<VDrawSurface> Draw(GCVI_Handler& painter) {
    GCVI_Handler* previous = GCVI_Handler::GetScreenPainter();
    GCVI_Handler::SetScreenPainter(&painter);
    EXPECT_TRUE(Load("Looks", false));
    Object("cCheck")->SetLongValue(1);
    Object("rOne")->SetLongValue(1);
    Object("gGrid")->SetLongValue(3);
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(400, 260));
    {
      VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
      gc->BeginUsingContext();
      gc->SetFillColor(XWinSystem::GetSysColor(COLOR_BTNFACE));
      gc->FillRect(VRect(0, 0, 400, 260));
      if (form) DrawFormObjects(*form, gc.Get());
      gc->EndUsingContext();
    }
    GCVI_Handler::SetScreenPainter(previous == GCVI_Handler::GetBasePainter() ? nullptr : previous);
    return surface;
  }
};

}  // namespace

TEST_F(FormLooks, EveryKindInTheClassicLook) {
  StWinLookProfile profile(false, kWindows8);
  GCVI_Handler_WindowsClassic painter;
  painter.Init();
  VRefPtr<VDrawSurface> surface = Draw(painter);
  // The push button's face, the check box's sunken edge, the scroll bar's trough and thumb.
  EXPECT_PIXEL(*surface, 15, 15, XWinSystem::GetSysColor(COLOR_BTNFACE));
  EXPECT_PIXEL(*surface, 10, 50, XWinSystem::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_PIXEL(*surface, 50, 178, VColor(232, 232, 232));
  EXPECT_PIXEL(*surface, 104, 178, XWinSystem::GetSysColor(COLOR_BTNFACE));
}

TEST_F(FormLooks, EveryKindInTheThemedLook) {
  StWinLookProfile profile(true, kWindows8);
  GCVI_Handler_WindowsTheme painter;
  painter.Init();
  VRefPtr<VDrawSurface> surface = Draw(painter);
  EXPECT_EQ(XWinUxTheme::GetOpenCount(), 0);
  // The push button's light face, the check box's dark frame, the scroll bar's 17-pixel thumb at
  // 27 + 45 * 139 / 90 = 96 on its pale track.
  EXPECT_PIXEL(*surface, 15, 15, VColor(225, 225, 225));
  EXPECT_PIXEL(*surface, 10, 50, VColor(51, 51, 51));
  EXPECT_PIXEL(*surface, 50, 178, VColor(240, 240, 240));
  EXPECT_PIXEL(*surface, 104, 178, VColor(205, 205, 205));
  EXPECT_PIXEL(*surface, 92, 178, VColor(240, 240, 240));
}

// The themed painter with visual styles off draws the very pixels of the classic one.
TEST_F(FormLooks, ThemedPainterWithoutStylesDrawsTheClassicLook) {
  StWinLookProfile profile(false, kWindows8);
  GCVI_Handler_WindowsClassic classic;
  GCVI_Handler_WindowsTheme themed;
  classic.Init();
  themed.Init();
  VRefPtr<VDrawSurface> a = Draw(classic);
  form.reset();
  controller.reset();
  VRefPtr<VDrawSurface> b = Draw(themed);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(*a, *b, 0, nullptr), 0);
}

// In the Windows looks the tabs are found where the painter laid them out.
TEST_F(FormLooks, TabsAreHitWhereThePainterPutThem) {
  StWinLookProfile profile(true, kWindows8);
  GCVI_Handler_WindowsTheme painter;
  painter.Init();
  GCVI_Handler::SetScreenPainter(&painter);
  ASSERT_TRUE(Load("Looks", false));
  auto* tabs = Object<VFormObject_TabControl>("tTabs");
  ASSERT_NE(tabs, nullptr);
  const VRect first = tabs->GetTabRect(0), second = tabs->GetTabRect(1);
  GCVI_Handler::SetScreenPainter(nullptr);
  // Tabs as long as their titles, from 2 pixels in, the current (second) one 2 wider each side.
  EXPECT_EQ(first.GetLeft(), 222);
  EXPECT_EQ(second.GetLeft(), first.GetRight() - 2);
  EXPECT_LT(first.GetWidth(), 80);
  EXPECT_EQ(first.GetTop(), 62);
  EXPECT_EQ(second.GetTop(), 60);
}

// A press on a scroll bar in a Windows look acts on the part the painter drew under it.
TEST_F(FormLooks, ScrollBarPartsAreHitWhereThePainterDrewThem) {
  StWinLookProfile profile(true, kWindows8);
  GCVI_Handler_WindowsTheme painter;
  painter.Init();
  GCVI_Handler::SetScreenPainter(&painter);
  ASSERT_TRUE(Load("Looks", false));
  VFormObject_Control* bar = Object("sBar");
  ASSERT_NE(bar, nullptr);
  auto click = [&](sLONG x, sLONG y) {
    VFormMouseEvent event;
    event.where.h = sWORD(x);
    event.where.v = sWORD(y);
    event.clickCount = 1;
    bar->MouseDownWithDrag(event, false);
    bar->MouseUp(event);
  };
  // The bar runs from 10 to 200 with 17-pixel arrows; at 45 of 0 to 90 its 17-pixel thumb
  // stands at 27 + 45 * 139 / 90 = 96.
  click(195, 178);
  EXPECT_EQ(db->Number("vBar"), 46);
  click(15, 178);
  EXPECT_EQ(db->Number("vBar"), 45);
  click(150, 178);
  EXPECT_EQ(db->Number("vBar"), 55);
  click(40, 178);
  EXPECT_EQ(db->Number("vBar"), 45);
  GCVI_Handler::SetScreenPainter(nullptr);
}
