// The layout objects drawn as the form editor shows them, a document's pages drawn and measured,
// and pictures of a page: the calls recorded, the pixels probed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "design/DrawingObjects.h"
#include "design/GroupObject.h"
#include "design/LayoutDrawingSupport.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VObjectResizeKnob.h"
#include "design/VarObject.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

struct DrawingDocument {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  DrawingDocument() {
    d->AddPage();  // page 0
    d->AddPage();  // page 1, current
  }
  ~DrawingDocument() { d->Release(); }
  template <class T = RectObject>
  T* Add(const char* name, LegacyRect r) {
    auto* o = new T(d);
    o->name = VString(name);
    o->bounds = r;
    o->drawingSpec.fillColor = VQzColor(255, 0, 0);
    o->drawingSpec.fillMode = 1;
    o->drawingSpec.lineColor = VQzColor(0, 0, 255);
    d->AppendObject(o);
    return o;
  }
};

// A recording in front of a white bitmap of that size.
struct RecordedDrawing {
  VRefPtr<VGraphicContext> bitmap;
  VRefPtr<VRecordingGraphicContext> recording;
  RecordedDrawing(GReal width, GReal height)
      : bitmap(VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(width, height))),
        recording(VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(bitmap.Get()))) {
    bitmap->BeginUsingContext();
    bitmap->SetFillColor(VColor(255, 255, 255));
    bitmap->FillRect(VRect(0, 0, width, height));
  }
  VRecordingGraphicContext& gc() { return *recording; }
  const VDrawSurface& surface() {
    bitmap->Flush();
    return *bitmap->GetDrawSurface();
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : recording->GetLines())
      if (l == line) return true;
    return false;
  }
  bool LoggedStart(const std::string& start) const {
    for (const std::string& l : recording->GetLines())
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }
  // Dark pixels (each channel below 128) in the box.
  sLONG DarkPixels(sLONG x0, sLONG y0, sLONG x1, sLONG y1) {
    const VDrawSurface& s = surface();
    sLONG n = 0;
    for (sLONG y = y0; y < y1; ++y)
      for (sLONG x = x0; x < x1; ++x) {
        const VColor c = s.GetPixelColor(x, y);
        if (c.GetRed() < 128 && c.GetGreen() < 128 && c.GetBlue() < 128) ++n;
      }
    return n;
  }
};

// The position of the first logged line that starts so; -1 when none.
long LineIndex(const VRecordingGraphicContext& gc, const std::string& start) {
  const auto& lines = gc.GetLines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return long(i);
  return -1;
}

}  // namespace

TEST(LayoutDrawing, ShapesFillThenFrameAtTheirBoundsMovedByTheOffsets) {
  DrawingDocument doc;
  RectObject* r = doc.Add("Box", {10, 20, 40, 100});
  RecordedDrawing drawing(200, 100);
  r->DrawContent(drawing.gc(), 5, 3);
  EXPECT_TRUE(drawing.Logged("FillRect 25 13 80 30")) << drawing.gc().GetLog();
  EXPECT_LT(LineIndex(drawing.gc(), "FillRect 25 13"), LineIndex(drawing.gc(), "QDFrameRect 25 13 80 30"));
  // The context's state comes back as it was.
  EXPECT_EQ(drawing.gc().GetLines().front(), "SaveContext");
  EXPECT_EQ(drawing.gc().GetLines().back(), "RestoreContext");
  EXPECT_PIXEL(drawing.surface(), 60, 28, VColor(255, 0, 0));
  EXPECT_PIXEL(drawing.surface(), 25, 28, VColor(0, 0, 255));
  EXPECT_PIXEL(drawing.surface(), 20, 28, VColor(255, 255, 255));
}

TEST(LayoutDrawing, EachShapeKindDrawsItsOwnFigure) {
  DrawingDocument doc;
  struct Case {
    LayoutObject* object;
    const char* call;
  } cases[] = {
      {doc.Add<RoundRectObject>("Round", {0, 0, 30, 60}), "FillRoundRect 0 0 60 30"},
      {doc.Add<OvalObject>("Oval", {0, 0, 30, 60}), "FillOval 0 0 60 30"},
      {doc.Add<MatrixObject>("Grid", {0, 0, 30, 60}), "QDDrawLine 30 0 30 29"},
  };
  for (const Case& c : cases) {
    RecordedDrawing drawing(100, 50);
    c.object->DrawContent(drawing.gc(), 0, 0);
    EXPECT_TRUE(drawing.LoggedStart(c.call)) << c.object->GetName().ToUTF8() << "\n" << drawing.gc().GetLog();
  }
  // A line runs from the corner stored first to the other, whichever way it rises.
  LineObject* line = doc.Add<LineObject>("Rule", {40, 10, 0, 90});
  line->drawingSpec.lineWidth = 1;
  RecordedDrawing drawing(100, 50);
  line->DrawContent(drawing.gc(), 0, 0);
  EXPECT_TRUE(drawing.LoggedStart("QDDrawLine 10 40 90 0")) << drawing.gc().GetLog();
}

TEST(LayoutDrawing, TextsDrawInTheirBoundsAndTurnedOnesRunAlongTheHeight) {
  DrawingDocument doc;
  auto* flat = doc.Add<TextObject>("Title", {10, 10, 30, 110});
  flat->labelText = VString("Hello");
  flat->SetTransparent(true);
  flat->drawingSpec.lineColor = VQzColor(0, 0, 0);
  auto* turned = doc.Add<TextObject>("Side", {10, 130, 110, 150});
  turned->labelText = VString("Turned");
  turned->SetTransparent(true);
  turned->textOrientation = 90;
  turned->drawingSpec.lineColor = VQzColor(0, 0, 0);
  auto* up = doc.Add<TextObject>("Up", {10, 160, 110, 180});
  up->labelText = VString("Upwards");
  up->SetTransparent(true);
  up->textOrientation = 270;
  up->drawingSpec.lineColor = VQzColor(0, 0, 0);
  RecordedDrawing drawing(200, 120);
  flat->DrawContent(drawing.gc(), 0, 0);
  turned->DrawContent(drawing.gc(), 0, 0);
  up->DrawContent(drawing.gc(), 0, 0);
  EXPECT_TRUE(drawing.LoggedStart("DrawTextBox \"Hello\"")) << drawing.gc().GetLog();
  EXPECT_GT(drawing.DarkPixels(10, 10, 110, 30), 20);
  // The turned texts stay within their own bounds, one downwards, one upwards.
  EXPECT_GT(drawing.DarkPixels(130, 10, 150, 110), 20);
  EXPECT_GT(drawing.DarkPixels(160, 10, 180, 110), 20);
  EXPECT_EQ(drawing.DarkPixels(150, 0, 160, 120), 0);
  EXPECT_EQ(drawing.DarkPixels(180, 0, 200, 120), 0);
  EXPECT_EQ(drawing.DarkPixels(0, 30, 128, 120), 0);
}

TEST(LayoutDrawing, AVariableWithoutANameShowsItsObjectNameInQuotes) {
  DrawingDocument doc;
  auto* named = doc.Add<VarObject>("vField", {10, 10, 30, 200});
  named->variableName = VString("vTotal");
  auto* unnamed = doc.Add<VarObject>("vField2", {40, 10, 60, 200});
  RecordedDrawing drawing(220, 80);
  named->DrawContent(drawing.gc(), 0, 0);
  unnamed->DrawContent(drawing.gc(), 0, 0);
  EXPECT_TRUE(drawing.LoggedStart("DrawTextBox \"vTotal\"")) << drawing.gc().GetLog();
  EXPECT_TRUE(drawing.LoggedStart("DrawTextBox \"\\\"vField2\\\"\"")) << drawing.gc().GetLog();
  // In a frame.
  EXPECT_TRUE(drawing.LoggedStart("QDFrameRect 10 40 190 20")) << drawing.gc().GetLog();
}

TEST(LayoutDrawing, ATabControlShowsATabPerDefaultValueLineOrOneWithItsCaption) {
  DrawingDocument doc;
  auto* tabs = doc.Add<VarObject>("tabs", {10, 10, 60, 300});
  tabs->variableName = VString("aPages");
  tabs->SetDisplayType(16, false);
  RecordedDrawing one(320, 80);
  tabs->DrawContent(one.gc(), 0, 0);
  EXPECT_TRUE(one.LoggedStart("DrawTextBox \"aPages\"")) << one.gc().GetLog();
  tabs->defaultValuesText = VString("First\rSecond\rThird");
  RecordedDrawing three(320, 80);
  tabs->DrawContent(three.gc(), 0, 0);
  for (const char* label : {"First", "Second", "Third"})
    EXPECT_TRUE(three.LoggedStart(std::string("DrawTextBox \"") + label + "\"")) << three.gc().GetLog();
  EXPECT_FALSE(three.LoggedStart("DrawTextBox \"aPages\""));
}

TEST(LayoutDrawing, APluginAreaWithoutADrawerShowsThePlaceholderWithTheVariableName) {
  DrawingDocument doc;
  auto* area = doc.Add<VarObject>("area", {10, 10, 80, 200});
  area->variableName = VString("vArea");
  area->SetDisplayType(11, false);
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  RecordedDrawing drawing(220, 100);
  area->DrawContent(drawing.gc(), 0, 0);
  EXPECT_TRUE(drawing.LoggedStart("DrawTextBox \"vArea\"")) << drawing.gc().GetLog();
  // The program's zone picture from the top left, scaled to the height; white beside it.
  EXPECT_PIXEL(drawing.surface(), 20, 20, VColor(235, 235, 235));
  EXPECT_PIXEL(drawing.surface(), 150, 20, VColor(255, 255, 255));
  // A drawer that has drawn takes the placeholder's place.
  SetLayoutPluginAreaDrawer([](VarObject&, VGraphicContext& context, const VRect& rect) {
    context.SetFillColor(VColor(0, 160, 0));
    context.FillRect(rect);
    return true;
  });
  RecordedDrawing drawn(220, 100);
  area->DrawContent(drawn.gc(), 0, 0);
  SetLayoutPluginAreaDrawer(nullptr);
  EXPECT_FALSE(drawn.LoggedStart("DrawTextBox"));
  EXPECT_PIXEL(drawn.surface(), 20, 20, VColor(0, 160, 0));
}

TEST(LayoutDrawing, APageDrawsPageZeroFirstAndGroupMembersInTheirOrder) {
  DrawingDocument doc;
  doc.d->GoToPage(0);
  doc.Add("Header", {0, 0, 10, 50});
  doc.d->GoToPage(1);
  doc.Add("First", {20, 0, 30, 50});
  auto* group = new GroupObject(doc.d);
  auto* a = new RectObject(doc.d);
  a->bounds = {40, 0, 50, 20};
  auto* b = new OvalObject(doc.d);
  b->bounds = {40, 30, 50, 50};
  a->next = b;
  b->previous = a;
  group->AdoptMembers(a, b);
  doc.d->AppendObject(group);
  RecordedDrawing drawing(100, 60);
  doc.d->DrawPage(drawing.gc(), false, 1, true, false, VRect(0, 0, 100, 60), 0, 0, 0, nullptr);
  const long header = LineIndex(drawing.gc(), "FillRect 0 0 50 10");
  const long first = LineIndex(drawing.gc(), "FillRect 0 20 50 10");
  const long member = LineIndex(drawing.gc(), "FillRect 0 40 20 10");
  const long oval = LineIndex(drawing.gc(), "QDFrameOval 30 40 20 10");
  EXPECT_TRUE(header >= 0 && header < first && first < member && member < oval) << drawing.gc().GetLog();
  // Without page 0, and the selected objects only.
  doc.d->GetPageFirstObject(1)->selected = 1;
  RecordedDrawing selected(100, 60);
  doc.d->DrawPage(selected.gc(), true, 1, true, false, VRect(0, 0, 100, 60), 0, 0, 0, nullptr);
  EXPECT_TRUE(selected.LoggedStart("FillRect 0 20 50 10")) << selected.gc().GetLog();
  EXPECT_FALSE(selected.LoggedStart("FillRect 0 0 50 10"));
  EXPECT_FALSE(selected.LoggedStart("FillRect 0 40"));
  // A colour fills the area first; a page beyond the last draws nothing.
  const VColor grey(200, 200, 200);
  RecordedDrawing filled(100, 60);
  doc.d->DrawPage(filled.gc(), false, 1, false, false, VRect(0, 0, 100, 60), 0, 0, 0, &grey);
  EXPECT_LT(LineIndex(filled.gc(), "FillRect 0 0 100 60"), LineIndex(filled.gc(), "FillRect 0 20 50 10"));
  RecordedDrawing beyond(100, 60);
  doc.d->DrawPage(beyond.gc(), false, 5, true, false, VRect(0, 0, 100, 60), 0, 0, 0, &grey);
  EXPECT_FALSE(beyond.LoggedStart("FillRect"));
}

TEST(LayoutDrawing, FormSizesAndPageBounds) {
  {
    DrawingDocument empty;
    EXPECT_TRUE(empty.d->ComputeFormSize(0));
    EXPECT_EQ(empty.d->formWidth, 640);
    EXPECT_EQ(empty.d->formHeight, 480);
    EXPECT_EQ(empty.d->GetPageBounds(false, 1, true, 0), LegacyRect{});
  }
  {
    DrawingDocument fixed;
    fixed.Add("Far", {10, 10, 900, 900});
    fixed.d->GetProperties().formHorizontalSize = 300;
    fixed.d->GetProperties().formVerticalSize = -200;
    fixed.d->ComputeFormSize(0);
    EXPECT_EQ(fixed.d->formWidth, 300);
    EXPECT_EQ(fixed.d->formHeight, 200);
    EXPECT_FALSE(fixed.d->ComputeFormSize(0));
    EXPECT_EQ(fixed.d->GetPageBounds(false, 1, true, 0), (LegacyRect{0, 0, 200, 300}));
  }
  {
    // Automatic: the objects' union and the margins.
    DrawingDocument automatic;
    automatic.Add("A", {20, 30, 60, 90});
    automatic.Add("B", {40, 10, 80, 50});
    automatic.d->GetProperties().formHorizontalSize = -5;
    automatic.d->GetProperties().formVerticalSize = -7;
    EXPECT_EQ(automatic.d->GetPageBounds(false, 1, true, 0), (LegacyRect{20, 10, 87, 95}));
    automatic.d->ComputeFormSize(0);
    EXPECT_EQ(automatic.d->formWidth, 95);
    EXPECT_EQ(automatic.d->formHeight, 87);
    // The object named as the size's corner.
    automatic.d->GetProperties().sizeStringName = VString("A");
    automatic.d->ComputeFormSize(0);
    EXPECT_EQ(automatic.d->formWidth, 95);
    EXPECT_EQ(automatic.d->formHeight, 67);
  }
}

TEST(LayoutDrawing, AWidePageIsCutTo4000InItsBoundsAndItsPicture) {
  DrawingDocument doc;
  doc.Add("Wide", {0, 0, 20, 5000});
  const LegacyRect bounds = doc.d->GetPageBounds(false, 1, true, 0);
  EXPECT_EQ(bounds.right - bounds.left, 4000);
  std::unique_ptr<VPicture> picture(doc.d->MakePagePicture(false, 1, true, true, 0, nullptr, 0));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetWidth(), 4000);
  EXPECT_EQ(picture->GetHeight(), 20);
}

TEST(LayoutDrawing, APagePictureShowsThePageFromTheOriginAndASelectionFromItsCorner) {
  DrawingDocument doc;
  doc.Add("A", {20, 30, 60, 90});
  auto* b = doc.Add("B", {70, 100, 90, 140});
  b->drawingSpec.fillColor = VQzColor(0, 200, 0);
  b->selected = 1;
  std::unique_ptr<VPicture> whole(doc.d->MakePagePicture(false, 1, true, true, 0, nullptr, 0));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->GetWidth(), 140);
  EXPECT_EQ(whole->GetHeight(), 90);
  std::unique_ptr<VPicture> selection(doc.d->MakePagePicture(true, 1, true, false, 0, nullptr, 0));
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->GetWidth(), 40);
  EXPECT_EQ(selection->GetHeight(), 20);
  {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(40, 20));
    gc->BeginUsingContext();
    selection->Draw(gc.Get(), VRect(0, 0, 40, 20));
    gc->EndUsingContext();
    EXPECT_PIXEL(*gc->GetDrawSurface(), 20, 10, VColor(0, 200, 0));
  }
  // Nothing selected: an empty picture.
  b->selected = 0;
  std::unique_ptr<VPicture> none(doc.d->MakePagePicture(true, 1, true, false, 0, nullptr, 0));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->IsEmpty());
}
