// The layout objects' fields and properties, the iterator, the reading order and the
// descriptions, on their edge cases.
#include <gtest/gtest.h>

#include "design/DrawingObjects.h"
#include "design/GroupObject.h"
#include "design/SubFormObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "forms/records/VFormRecords.h"
#include "platform/fundus/VValueBag.h"
#include "design/tests/PropertyTestSupport.h"

using namespace nexa;

namespace {

struct Document {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  Document() {
    d->AddPage();
    d->AddPage();
  }
  ~Document() { d->Release(); }
  template <class T = RectObject>
  T* Add(const char* name, LegacyRect r) {
    auto* o = new T(d);
    o->name = VString(name);
    o->bounds = r;
    d->AppendObject(o);
    return o;
  }
};


std::vector<std::string> Walk(LayoutObject* start, bool selected, bool groups, bool lists) {
  std::vector<std::string> names;
  for (LayoutObjectIterator it(start, selected, groups, lists); LayoutObject* o = it.GetCurrent(); it.Advance())
    names.push_back(o->name.ToUTF8());
  return names;
}

}  // namespace

TEST(LayoutProperties, GeometryAndResizing) {
  Document doc;
  RectObject* r = doc.Add("r", {10, 20, 30, 60});
  ASSERT_TRUE(Set(*r, 210, 50));
  EXPECT_EQ(r->bounds, (LegacyRect{10, 50, 30, 90}));
  r->bounds = {10, 20, 30, 60};
  EXPECT_FALSE(Set(*r, 212, 20));
  EXPECT_EQ(r->bounds.right, 60);
  EXPECT_TRUE(Set(*r, 212, 21));
  EXPECT_EQ(r->bounds.right, 21);
  r->resizeFlags = 1;
  Set(*r, 216, 2, true);
  EXPECT_EQ(r->resizeFlags, 2);
  Set(*r, 216, 3, true);
  EXPECT_EQ(r->resizeFlags, 1);
  Set(*r, 216, 1, true);
  EXPECT_EQ(r->resizeFlags, 0);
  r->rendererKind = 6;
  EXPECT_EQ(Get(*r, 181), 2);
  r->rendererKind = 0;
  EXPECT_EQ(Get(*r, 181), 1);
}

TEST(LayoutProperties, ColoursThemesAndNames) {
  Document doc;
  LayoutObject* o = doc.Add("o", {0, 0, 10, 10});
  o->drawingSpec.fillColor = VQzColor(1, 2, 3);
  o->drawingSpec.fillMode = 1;
  // Set through the base's handling of colours.
  PropertyDisplayer none;
  none.SetNumber(sLONG(0xFF000002u));
  bool changed = false, redraw = false;
  o->LayoutObject::SetPropertyValue(222, none, changed, redraw);
  EXPECT_EQ(o->drawingSpec.fillMode, 0);
  EXPECT_EQ(o->drawingSpec.fillColor.GetRed(), 1) << "no fill leaves the colour";
  PropertyDisplayer red;
  red.SetNumber(255);
  o->LayoutObject::SetPropertyValue(222, red, changed, redraw);
  EXPECT_EQ(o->drawingSpec.fillColor.GetRed(), 255);
  EXPECT_EQ(o->drawingSpec.fillColor.GetBlue(), 0);
  o->drawingSpec.lineColor = VQzColor(sWORD(-1));
  EXPECT_EQ(uLONG(Get(*o, 224)), 0xFF000001u);
  Set(*o, 470, 1);
  Set(*o, 470, 1);
  EXPECT_EQ(o->themesEditable.GetIds(), std::vector<sLONG>({470}));
  Set(*o, 470, 0);
  EXPECT_TRUE(o->themesEditable.IsEmpty());
  PropertyDisplayer name;
  name.SetText(VString("A name of forty characters, much longer"));
  o->SetPropertyValue(201, name, changed, redraw);
  EXPECT_EQ(o->name.GetLength(), 31);
}

TEST(LayoutGeometry, HitTestScaleAndLevels) {
  Document doc;
  RectObject* r = doc.Add("r", {10, 10, 20, 20});
  EXPECT_TRUE(r->HitTest(9, 15)) << "one pixel left of the left edge";
  EXPECT_TRUE(r->HitTest(20, 20)) << "on the bottom-right edge";
  EXPECT_FALSE(r->HitTest(8, 15));
  EXPECT_TRUE(r->IntersectsRect({12, 20, 14, 30})) << "touching the right edge";
  r->bounds = {11, 21, 31, 41};
  r->Scale(50);
  EXPECT_EQ(r->bounds, (LegacyRect{5, 10, 15, 20}));
  r->bounds = {-3, -3, 3, 3};
  r->Scale(150);
  EXPECT_EQ(r->bounds, (LegacyRect{-4, -4, 4, 4}));
  r->SetLevel(9);
  EXPECT_EQ(r->level, 9);
  r->SetLevel(10);
  EXPECT_EQ(r->level, 9);
}

TEST(LayoutIterator, GroupsListsAndSelection) {
  Document doc;
  doc.Add("A", {0, 0, 1, 1});
  auto* g = doc.Add<GroupObject>("G", {0, 0, 1, 1});
  auto* m1 = new RectObject(doc.d);
  m1->name = VString("M1");
  auto* m2 = new RectObject(doc.d);
  m2->name = VString("M2");
  m1->next = m2;
  m2->previous = m1;
  g->AdoptMembers(m1, m2);
  doc.Add("X", {0, 0, 1, 1});
  LayoutObject* first = doc.d->GetPageFirstObject(-1);
  EXPECT_EQ(Walk(first, false, true, false), std::vector<std::string>({"A", "G", "M1", "M2", "X"}));
  EXPECT_EQ(Walk(first, false, false, false), std::vector<std::string>({"A", "G", "X"}));
  m2->selected = 1;
  EXPECT_EQ(Walk(g, true, true, false), std::vector<std::string>({"M2"})) << "an unselected group is still entered";
  m2->selected = 0;
  EXPECT_TRUE(Walk(first, true, true, false).empty());
  // A group last in its chain: after its last member the walk ends.
  EXPECT_EQ(Walk(g->next, false, true, false), std::vector<std::string>({"X"}));
  LayoutObject* x = g->next;
  doc.d->Unlink(x);
  delete x;  // unlinking hands the object to the caller
  EXPECT_EQ(Walk(g, false, true, false), std::vector<std::string>({"G", "M1", "M2"}));
}

TEST(LayoutDocument, ReadingOrderAndDefaultNames) {
  Document doc;
  auto* a = doc.Add<RectObject>("a", {14, 5, 20, 10});
  auto* b = doc.Add<RectObject>("b", {10, 50, 20, 60});
  (void)a;
  (void)b;
  // Rectangles do not take part in the entry order; subforms do.
  auto* s1 = doc.Add<SubFormObject>("s1", {14, 50, 20, 60});
  auto* s2 = doc.Add<SubFormObject>("s2", {10, 5, 20, 10});
  auto* s3 = doc.Add<SubFormObject>("s3", {30, 5, 40, 10});
  auto* s4 = doc.Add<SubFormObject>("s4", {15, 0, 20, 10});
  (void)s1;
  (void)s2;
  (void)s3;
  (void)s4;
  doc.d->SortObjects(false);
  std::vector<std::string> order;
  for (LayoutObject* o = doc.d->GetPageFirstObject(-1); o; o = o->next) order.push_back(o->name.ToUTF8());
  // Tops within 4 points compare by their left edges (s4 before s1), 15 and 10 by their tops.
  EXPECT_EQ(order, std::vector<std::string>({"a", "b", "s2", "s4", "s1", "s3"}));
  for (int i = 0; i < 5; ++i) {
    auto* r = new RectObject(doc.d);
    doc.d->AppendObject(r);
    r->AssignDefaultName(kKindRect);
    if (i == 4) {
      EXPECT_EQ(r->name.ToUTF8(), "Rectangle5");
    }
  }
}

// The counts the matrix dialog takes: a cell to draw in each direction and two in all; a refused
// pair leaves both counts as they were.
TEST(DrawingObjects, MatrixCountsFromTheDialogNeedTwoCells) {
  Document doc;
  auto* m = doc.Add<MatrixObject>("m", {0, 0, 10, 10});
  const struct {
    sLONG columns, rows;
    bool taken;
  } cases[] = {{3, 4, true}, {1, 2, true}, {2, 1, true}, {1, 1, false}, {0, 5, false},
               {5, 0, false}, {-2, 3, false}, {40000, 2, false}, {32767, 1, true}};
  for (const auto& c : cases) {
    m->columnCount = m->rowCount = 2;
    EXPECT_EQ(m->SetCounts(c.columns, c.rows), c.taken) << c.columns << " x " << c.rows;
    EXPECT_EQ(m->columnCount, c.taken ? c.columns : 2) << c.columns << " x " << c.rows;
    EXPECT_EQ(m->rowCount, c.taken ? c.rows : 2) << c.columns << " x " << c.rows;
  }
  // The property list refuses a count beyond what the form keeps in the same way.
  m->columnCount = m->rowCount = 2;
  PropertyDisplayer many;
  many.SetNumber(40000);
  bool changed = false, redraw = false;
  EXPECT_TRUE(m->SetPropertyValue(361, many, changed, redraw));
  EXPECT_EQ(m->rowCount, 2);
  EXPECT_EQ(many.GetNumber(), 2);
}

TEST(DrawingObjects, MatrixCountsAndLineRecords) {
  Document doc;
  auto* m = doc.Add<MatrixObject>("m", {0, 0, 10, 10});
  m->rowCount = 1;
  Set(*m, 360, 2);
  EXPECT_EQ(m->columnCount, 2);
  PropertyDisplayer one;
  one.SetNumber(1);
  bool changed = false, redraw = false;
  EXPECT_TRUE(m->SetPropertyValue(360, one, changed, redraw));
  EXPECT_EQ(m->columnCount, 2) << "1 row and 1 column is refused";
  EXPECT_EQ(one.GetNumber(), 2) << "the property list shows the count again";
  auto* line = doc.Add<LineObject>("l", {20, 10, 10, 30});
  EXPECT_TRUE(line->GetDirection()) << "rising from left to right";
  EXPECT_EQ(Get(*line, 210), 10);
  Set(*line, 210, 15);
  EXPECT_EQ(line->bounds, (LegacyRect{20, 15, 10, 35}));
  line->bounds = {10, 10, 10, 50};
  line->drawingSpec.lineWidth = 2;
  line->styleVariant = 0;
  auto* record = static_cast<VShapeRecord*>(line->NewObjectRecord());
  EXPECT_EQ(record->bounds.bottom, 12) << "a flat line of style 0 gets its width as height";
  DisposeObjectRecord(record);
  line->styleVariant = 1;
  record = static_cast<VShapeRecord*>(line->NewObjectRecord());
  EXPECT_EQ(record->bounds.bottom, 10);
  DisposeObjectRecord(record);
}

TEST(GroupObject, ResizingScalesTheMembers) {
  Document doc;
  auto* g = doc.Add<GroupObject>("g", {0, 0, 0, 0});
  auto* a = new RectObject(doc.d);
  a->bounds = {0, 0, 50, 50};
  auto* b = new RectObject(doc.d);
  b->bounds = {0, 50, 50, 100};
  a->next = b;
  b->previous = a;
  g->AdoptMembers(a, b);
  g->RecomputeBounds();
  EXPECT_EQ(g->bounds, (LegacyRect{0, 0, 50, 100}));
  g->SetBounds({0, 0, 50, 200});
  EXPECT_EQ(b->bounds, (LegacyRect{0, 100, 50, 200}));
  g->SetBounds({10, 10, 60, 210});
  EXPECT_EQ(b->bounds, (LegacyRect{10, 110, 60, 210})) << "the same size elsewhere only moves";
}

TEST(LayoutDescriptions, BagsHoldWhatDiffersFromTheDefaults) {
  VLayoutObjectDrawingSpec reset;
  reset.Reset();
  VValueBag bag;
  reset.SaveToBag(bag);
  EXPECT_EQ(bag.GetAttributesCount(), 0);
  EXPECT_EQ(bag.GetElementNamesCount(), 2);
  VValueBag fresh;
  VLayoutObjectDrawingSpec().SaveToBag(fresh);
  sWORD dash = 0;
  EXPECT_TRUE(fresh.GetWord(VString("line_dashindex"), dash));
  EXPECT_EQ(dash, 1);
  VLayoutObjectDrawingSpec loaded;
  loaded.LoadFromBag(VValueBag());
  EXPECT_TRUE(loaded.Equals(reset));
  EXPECT_TRUE(VLayoutObjectDrawingSpec().Differs(reset));

  VLayoutObjectFontSpec sheet(VString("Arial"), 10, 0, 0, 3, false);
  VValueBag sheetBag;
  sheet.SaveToBag(sheetBag);
  EXPECT_FALSE(sheetBag.AttributeExists(VString("font_name")));
  EXPECT_FALSE(sheetBag.AttributeExists(VString("font_size")));
  VLayoutObjectFontSpec automatic(VString(), 12, 0, 0, -1, true);
  VValueBag automaticBag;
  automatic.SaveToBag(automaticBag);
  EXPECT_FALSE(automaticBag.AttributeExists(VString("font_name")));
  VLayoutObjectFontSpec plain;
  VValueBag plainBag;
  plain.SaveToBag(plainBag);
  EXPECT_TRUE(plainBag.AttributeExists(VString("font_name"))) << "always, even empty";
  EXPECT_FALSE(VLayoutObjectFontSpec(VString(), 12, 0, 0, 0, false).IsExplicitFont()) << "style sheet 0 is one";
  EXPECT_FALSE(automatic.IsExplicitFont());
}
