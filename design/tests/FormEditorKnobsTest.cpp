// The knobs of selected objects (where they stand, where they are hit), the badges, and the form
// editor's small routines: event masks as text, legacy colours, point texts, the redraw area.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "design/DrawingObjects.h"
#include "design/FormEditorUtilities.h"
#include "design/GCOffscreenBuffer.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VObjectResizeKnob.h"
#include "design/formeditor/LayoutEditor.h"
#include "platform/pictor/SurfacePicture.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

// A knob set of one w x h picture (a plain square of colour), always loaded.
class FixedKnob : public VObjectResizeKnob_Base {
 public:
  FixedKnob(sLONG w, sLONG h) : width(w), height(h) {
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(w, h));
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(200, 0, 200));
    gc->FillRect(VRect(0, 0, w, h));
    gc->EndUsingContext();
    SurfaceToPicture(*surface, picture);
    loaded = true;
  }
  const VPicture* GetKnobPicture(uLONG) const override { return &picture; }
  sLONG GetKnobWidth(uLONG) const override { return width; }
  sLONG GetKnobHeight(uLONG) const override { return height; }
  sLONG GetMaxKnobWidth() const override { return width; }
  sLONG GetMaxKnobHeight() const override { return height; }
  bool LoadPictures() override { return true; }

 private:
  sLONG width, height;
  VPicture picture;
};

// The program's own knob and badge pictures, from the sources.
void UseProgramPictures() {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  ReleaseFormEditorKnobs();
}

std::set<uLONG> KnobBits(const VObjectResizeKnob_Base& knobs, LegacyRect r) {
  std::set<uLONG> bits;
  for (const auto& p : knobs.GetKnobPlaces(r, 0)) bits.insert(p.bit);
  return bits;
}

}  // namespace

TEST(FormEditorKnobs, WhichKnobsARectangleShows) {
  FixedKnob knobs(6, 6);
  // A full rectangle: all eight.
  EXPECT_EQ(KnobBits(knobs, {0, 0, 100, 100}), (std::set<uLONG>{1, 2, 4, 8, 16, 32, 64, 128}));
  // No height: the top ones only (top-left, top-right, top-middle); no size: top-left alone.
  EXPECT_EQ(KnobBits(knobs, {10, 0, 10, 100}), (std::set<uLONG>{1, 2, 16}));
  EXPECT_EQ(KnobBits(knobs, {10, 10, 10, 10}), (std::set<uLONG>{1}));
  // Middle knobs only along a side longer than four knobs.
  EXPECT_EQ(KnobBits(knobs, {0, 0, 24, 24}), (std::set<uLONG>{1, 2, 4, 8}));
  EXPECT_EQ(KnobBits(knobs, {0, 0, 25, 24}), (std::set<uLONG>{1, 2, 4, 8, 64, 128}));
  EXPECT_EQ(KnobBits(knobs, {0, 0, 24, 25}), (std::set<uLONG>{1, 2, 4, 8, 16, 32}));
  // The mask keeps its knobs only.
  EXPECT_EQ(knobs.GetKnobPlaces({0, 0, 100, 100}, 8 | 128).size(), 2u);
}

TEST(FormEditorKnobs, HitTestsAnswerTheKnobNumbersTopLeftFirst) {
  FixedKnob knobs(6, 6);
  const LegacyRect r{0, 0, 100, 100};
  struct Case {
    sWORD h, v;
    sLONG knob;
  } cases[] = {{0, 0, 1},  {100, 0, 2}, {0, 100, 3}, {100, 100, 4}, {0, 50, 5},
               {100, 50, 6}, {50, 0, 7}, {50, 100, 8}, {50, 50, 0},  {-4, -4, 0}};
  for (const Case& c : cases) EXPECT_EQ(knobs.HitTestKnobs(r, c.h, c.v), c.knob) << c.h << "," << c.v;
  // Where knobs overlap the first one tested answers: top-left before the others.
  const LegacyRect narrow{0, 0, 10, 4};
  EXPECT_EQ(knobs.HitTestKnobs(narrow, 2, 1), 1);
  EXPECT_EQ(knobs.HitTestKnobs(narrow, 5, 1), 2);
}

TEST(FormEditorKnobs, AKnobIsHitExactlyWhereItIsDrawn) {
  // A knob wider than high: drawn as its own 10 x 6 rectangle centred on the point.
  FixedKnob knobs(10, 6);
  VRefPtr<VGraphicContext> bitmap = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(100, 100));
  VRefPtr<VRecordingGraphicContext> recording =
      VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(bitmap.Get()));
  bitmap->BeginUsingContext();
  knobs.DrawKnob(*recording, 50, 40, 1);
  bitmap->Flush();
  EXPECT_NE(recording->GetLog().find(" 45 37 10 6 "), std::string::npos) << recording->GetLog();
  const VDrawSurface& s = *bitmap->GetDrawSurface();
  for (sLONG y = 30; y < 50; ++y)
    for (sLONG x = 40; x < 60; ++x) {
      const bool drawn = s.GetPixelColor(x, y).GetAlpha() > 128;
      EXPECT_EQ(knobs.HitKnob(50, 40, sWORD(x), sWORD(y), 1), drawn) << x << "," << y;
    }
  EXPECT_TRUE(knobs.HitKnob(50, 40, 45, 37, 1));
  EXPECT_TRUE(knobs.HitKnob(50, 40, 54, 42, 1));
  EXPECT_FALSE(knobs.HitKnob(50, 40, 55, 40, 1));
  EXPECT_FALSE(knobs.HitKnob(50, 40, 50, 43, 1));
}

TEST(FormEditorKnobs, TheProgramsKnobPicturesLoadTintedAndMissingOnesDrawNothing) {
  UseProgramPictures();
  VObjectResizeKnob bullet("Images/FormEditor/Handles/Bullet.png");
  ASSERT_TRUE(bullet.IsLoaded()) << GetFormEditorPicturePath("Images/FormEditor/Handles/Bullet.png");
  EXPECT_EQ(bullet.GetKnobWidth(1), 7);
  EXPECT_EQ(bullet.GetKnobHeight(1), 7);
  VObjectBuildingKnob building("Images/FormEditor/Handles/",
                               {"TopLeft.png", "TopRight.png", "BtmLeft.png", "BtmRight.png", "Top.png", "Btm.png",
                                "Left.png", "Right.png"});
  EXPECT_TRUE(building.IsLoaded());
  EXPECT_EQ(building.GetMaxKnobWidth(), 9);
  EXPECT_EQ(building.GetKnobWidth(3), 0);  // not a knob bit
  // The white inside takes the accent colour; the edge stays black.
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(20, 20));
  gc->BeginUsingContext();
  bullet.DrawKnob(*gc, 10, 10, 1);
  gc->Flush();
  EXPECT_PIXEL(*gc->GetDrawSurface(), 10, 10, VColor(0, 120, 215));
  EXPECT_PIXEL(*gc->GetDrawSurface(), 7, 7, VColor(0, 0, 0));
  VObjectResizeKnob missing("Images/FormEditor/Handles/NoSuch.png");
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.HitTestKnobs({0, 0, 100, 100}, 0, 0), 0);
  VRefPtr<VRecordingGraphicContext> recording = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  missing.DrawKnobs(*recording, {0, 0, 100, 100}, 0);
  EXPECT_EQ(recording->GetLog(), "");
}

TEST(FormEditorKnobs, ASelectedObjectShowsTheKnobsOfItsBounds) {
  UseProgramPictures();
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  d->AddPage();
  d->AddPage();
  auto* r = new RectObject(d);
  r->bounds = {10, 20, 60, 120};
  d->AppendObject(r);
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(200, 100));
  VRefPtr<VRecordingGraphicContext> recording = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  gc->BeginUsingContext();
  r->DrawResizeKnobs(*recording, 0, 0);
  EXPECT_EQ(recording->GetLog(), "");  // not selected
  r->selected = 1;
  r->DrawResizeKnobs(*recording, 0, 0);
  ASSERT_EQ(recording->GetLines().size(), 8u) << recording->GetLog();
  EXPECT_EQ(recording->GetLines().front(), "DrawPictureData .png 7 7 17 7 7 7 5") << recording->GetLog();
  EXPECT_EQ(r->HitResizeKnob(120, 60), 4);
  EXPECT_EQ(r->HitResizeKnob(70, 35), 0);
  d->Release();
}

TEST(FormEditorBadges, ResizingThenLevelStandSideBySide) {
  UseProgramPictures();
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  auto* r = new RectObject(d);
  r->bounds = {40, 40, 80, 120};
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(200, 100));
  VRefPtr<VRecordingGraphicContext> recording = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  gc->BeginUsingContext();
  LayoutObject::BadgePosition position;
  // Without a view only the method badge is asked for, which the base does not draw.
  r->DrawDesignDecorations(*recording, r->bounds, position, 0x1);
  EXPECT_EQ(recording->GetLog(), "");
  r->resizeFlags = 1 | 8;
  r->level = 9;
  EXPECT_EQ(r->GetResizingBadgeNumber(), 437);
  r->DrawDesignDecorations(*recording, r->bounds, position, 0x8 | 0x10);
  EXPECT_EQ(position.h, 24);
  const std::string log = recording->GetLog();
  const size_t resizing = log.find("DrawPictureData .png 12 12 28 28 12 12");
  const size_t levelBadge = log.find("DrawPictureData .png 12 12 40 28 12 12");
  EXPECT_TRUE(resizing != std::string::npos && levelBadge != std::string::npos && resizing < levelBadge) << log;
  // Level 9 shows 10.
  EXPECT_NE(log.find("\"10\""), std::string::npos) << log;
  // Numbers outside the badges give nothing.
  EXPECT_FALSE(LayoutObject::DrawBadge(*recording, 427, r->bounds, position));
  EXPECT_FALSE(LayoutObject::DrawBadge(*recording, 448, r->bounds, position));
  delete r;
  d->Release();
}

// The editor's marks of its display item: each shown object's at its place in the view (zoomed
// twice, scrolled by 10 across), none for objects of a hidden layer, out of the update rectangle
// or selected when only the unselected ones are asked for.
TEST(FormEditorBadges, TheEditorMarksTheObjectsItShows) {
  UseProgramPictures();
  VLayoutDocument* d = new VLayoutDocument(nullptr, 1, 1, nullptr, false);
  d->AddPage();
  d->AddPage();
  LayoutEditor editor(d);
  editor.displayItems = 0x10;  // levels
  editor.zoom = 2.0;
  editor.scrollX = 10;
  auto add = [&](LegacyRect r, uBYTE level, bool selected) {
    auto* o = new RectObject(d);
    o->bounds = r;
    o->level = level;
    o->selected = selected ? 1 : 0;
    d->AppendObject(o);
  };
  add({20, 20, 40, 60}, 0, false);
  add({20, 100, 40, 140}, 1, true);
  add({20, 200, 40, 240}, 2, false);
  add({500, 20, 520, 60}, 0, false);  // far below the update rectangle
  d->GetProperties().layerVisible[2] = 0;
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(600, 200));
  gc->BeginUsingContext();
  auto marks = [&](bool unselectedOnly) {
    VRefPtr<VRecordingGraphicContext> recording = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
    editor.DrawObjectDecorations(*recording, LegacyRect{0, 0, 100, 300}, d->GetPageFirstObject(-1), unselectedOnly);
    std::vector<std::string> drawn;
    for (const std::string& line : recording->GetLines())
      if (line.rfind("DrawPictureData", 0) == 0) drawn.push_back(line);
    return drawn;
  };
  // In the view: the first at left (20 - 10) x 2 = 20 and top 40, less 12 each; the selected one
  // at left 180.
  const std::vector<std::string> all = marks(false);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].rfind("DrawPictureData .png 12 12 8 28 ", 0), 0u) << all[0];
  EXPECT_EQ(all[1].rfind("DrawPictureData .png 12 12 168 28 ", 0), 0u) << all[1];
  const std::vector<std::string> unselected = marks(true);
  ASSERT_EQ(unselected.size(), 1u);
  EXPECT_EQ(unselected[0], all[0]);
  editor.displayItems = 0;
  EXPECT_TRUE(marks(false).empty());
  d->Release();
}

// Each badge says one thing: no two of them look alike, or a mark could not be told from another.
TEST(FormEditorBadges, EveryBadgeLooksUnlikeEveryOther) {
  UseProgramPictures();
  std::map<std::string, sLONG> seen;
  for (sLONG number = 428; number <= 447; ++number) {
    const VPicture* badge = GetFormEditorPicture("Images/FormEditor/Badges/" + std::to_string(number) + ".png");
    ASSERT_NE(badge, nullptr) << number;
    const sLONG w = sLONG(badge->GetWidth()), h = sLONG(badge->GetHeight());
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(w, h));
    gc->BeginUsingContext();
    badge->Draw(gc.Get(), VRect(0, 0, w, h));
    gc->EndUsingContext();
    std::string look = std::to_string(w) + "x" + std::to_string(h);
    for (sLONG y = 0; y < h; ++y)
      for (sLONG x = 0; x < w; ++x) look += ' ' + std::to_string(gc->GetDrawSurface()->GetPixelColor(x, y).GetRGBAColor());
    const auto [at, fresh] = seen.emplace(look, number);
    EXPECT_TRUE(fresh) << "badge " << number << " looks like badge " << at->second;
  }
}

TEST(FormEditorUtilities, EventMasksAsText) {
  const uLONG8 mask = (uLONG8(1) << 0) | (uLONG8(1) << 5) | (uLONG8(1) << 40) | (uLONG8(1) << 63);
  const std::string text = EventMaskToText(mask).ToUTF8();
  ASSERT_EQ(text.size(), 64u);
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(text[i], (mask >> i) & 1 ? '1' : '0') << i;
  // Ten characters change bits 0 to 9 only; other characters leave their bit.
  uLONG8 changed = ~uLONG8(0);
  EventMaskFromText(VString("0101x10000"), changed);
  EXPECT_EQ(changed, ~uLONG8(0) & ~uLONG8(0b1111000101));
  uLONG8 back = 0;
  EventMaskFromText(EventMaskToText(mask), back);
  EXPECT_EQ(back, mask);
}

TEST(FormEditorUtilities, EventMaskProperties) {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  RectObject r(d);
  uLONG8 mask = 0;
  PropertyDisplayer value;
  value.SetNumber(1);
  bool changed = false;
  EXPECT_TRUE(SetEventProperty(r, mask, 373, value, false, changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(mask, uLONG8(1) << 3);
  EXPECT_TRUE(GetEventProperty(mask, 373, value));
  EXPECT_EQ(value.GetNumber(), 1);
  EXPECT_TRUE(GetEventProperty(mask, 374, value));
  EXPECT_EQ(value.GetNumber(), 0);
  EXPECT_FALSE(GetEventProperty(mask, 430, value));
  EXPECT_FALSE(SetEventProperty(r, mask, 369, value, false, changed));
  d->Release();
}

TEST(FormEditorUtilities, LegacyColoursAndPointTexts) {
  EXPECT_EQ(ColorFromLegacyIndex(0, false), 0);
  EXPECT_EQ(ColorFromLegacyIndex(0, true), 0xFFFFFF);
  EXPECT_EQ(ColorFromLegacyIndex(2, true), 221 + 8 * 256 + 6 * 65536);
  EXPECT_EQ(ColorFromLegacyIndex(1000, false), -1);
  EXPECT_EQ(ColorFromLegacyIndex(1001, false), -2);
  EXPECT_EQ(ColorFromLegacyIndex(300, false), 0);  // no colour list: the default
  SetProgramColorList({{0xFF00, 0x8000, 0x0000}, {0x0000, 0x0000, 0xFF00}});
  EXPECT_EQ(ColorFromLegacyIndex(256, false), 0xFF + 0x80 * 256);
  EXPECT_EQ(ColorFromLegacyIndex(999, false), 0xFF * 65536);
  SetProgramColorList({});
  sLONG h = 0, v = 0;
  EXPECT_TRUE(ParsePointText(VString(":12,34"), h, v));
  EXPECT_EQ(h, 12);
  EXPECT_EQ(v, 34);
  EXPECT_TRUE(ParsePointText(VString(":-5, 7"), h, v));
  EXPECT_EQ(h, -5);
  EXPECT_EQ(v, 7);
  for (const char* bad : {"12,34", "", ":", ":12", ":a,3"}) EXPECT_FALSE(ParsePointText(VString(bad), h, v)) << bad;
}

TEST(FormEditorUtilities, TheRedrawAreaGrowsAroundWhatChanged) {
  VRedrawAccumulator redraw;
  redraw.Begin(nullptr);
  EXPECT_FALSE(redraw.HasArea());
  redraw.AddRect({50, 60, 10, 20});  // reversed
  EXPECT_EQ(redraw.GetArea(), (LegacyRect{5, 15, 55, 65}));
  redraw.dh = 100;
  redraw.AddRect({0, 0, 10, 10});
  EXPECT_EQ(redraw.GetArea(), (LegacyRect{-5, 15, 55, 115}));
  redraw.Flush();  // no view: nothing to tell
}

TEST(FormEditorOffscreen, ABufferIsHeldByOnePassAndGrowsFromTheOrigin) {
  GCOffscreenBuffer buffer;
  EXPECT_EQ(GCOffscreenBuffer::GetFirstBuffer(), &buffer);
  EXPECT_TRUE(buffer.Acquire({0, 0, 100, 4000}, false));  // a right edge of 4000 is taken
  EXPECT_EQ(buffer.GetContext()->GetDrawSurface()->GetPixelWidth(), 4000);
  // A second pass before the first ends is refused, even for less.
  EXPECT_FALSE(buffer.Acquire({0, 0, 10, 10}, false));
  buffer.Release();
  buffer.Release();  // a free buffer stays free
  EXPECT_EQ(buffer.GetUseCount(), 0);
  EXPECT_FALSE(buffer.Acquire({0, 0, 100, 4001}, false));
  EXPECT_FALSE(buffer.Acquire({-1, 0, 10, 10}, false));
  // Smaller: the same bitmap; taller: a new one from (0, 0) whatever the top and left asked.
  VGraphicContext* first = buffer.GetContext();
  ASSERT_TRUE(buffer.Acquire({5, 5, 50, 50}, true));
  EXPECT_EQ(buffer.GetContext(), first);
  EXPECT_PIXEL(*buffer.GetContext()->GetDrawSurface(), 10, 10, VColor(255, 255, 255));
  buffer.Release();
  ASSERT_TRUE(buffer.Acquire({20, 30, 300, 60}, false));
  EXPECT_EQ(buffer.GetArea(), (LegacyRect{0, 0, 300, 60}));
  EXPECT_EQ(buffer.GetContext()->GetDrawSurface()->GetPixelHeight(), 300);
  buffer.Release();
  {
    GCOffscreenBuffer second;
    EXPECT_EQ(GCOffscreenBuffer::GetFirstBuffer(), &second);
    EXPECT_EQ(second.GetNextBuffer(), &buffer);
  }
  EXPECT_EQ(GCOffscreenBuffer::GetFirstBuffer(), &buffer);
}
