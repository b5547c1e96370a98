// The form editor's layers and layout rules apart from any window: which objects show and can be
// picked, the current layer, moving the selection to a layer, selecting a layer's objects or the
// objects like one, the object area inserted, and the one default button in view.
#include <gtest/gtest.h>

#include <vector>

#include "design/DrawingObjects.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/VarObject.h"
#include "design/formeditor/LayoutEditorLayers.h"
#include "design/formeditor/LayoutEditorObjects.h"
#include "design/formeditor/LayoutEditorRules.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "design/tests/FormEditorTestSupport.h"

using namespace nexa;

namespace {

// Every layer shown and pickable, as the document has them, with changes.
LayerSettings SettingsOf(const VLayoutDocument& d) {
  LayerSettings s;
  for (int i = 0; i < 10; ++i) {
    s.visible[i] = d.GetProperties().layerVisible[i];
    s.pickable[i] = d.GetProperties().layerPickable[i];
  }
  s.current = d.GetProperties().currentLayer;
  return s;
}

}  // namespace

TEST(FormEditorLayers, ALayerMadeCurrentBecomesVisibleAndPickable) {
  EditedPage page;
  VFormProperties& p = page.d->GetProperties();
  p.layerVisible[3] = 0;
  p.layerPickable[3] = 0;
  RectObject* a = page.Add("a", {10, 10, 20, 20});
  a->SetLevel(3);
  EXPECT_FALSE(IsOnPickableLayer(*page.d, *a));
  LayerSettings s = SettingsOf(*page.d);
  s.current = 3;
  ASSERT_TRUE(ApplyLayerSettings(*page.editor, s));
  EXPECT_EQ(p.currentLayer, 3);
  EXPECT_EQ(p.layerVisible[3], 1);
  EXPECT_EQ(p.layerPickable[3], 1);
  EXPECT_TRUE(IsOnPickableLayer(*page.d, *a));
  // New objects go to the current layer.
  LayoutObject* made = page.d->CreateObject(ToolObjectType(170), 50, 50, false, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->level, 3);
}

TEST(FormEditorLayers, HidingALayerDeselectsItsObjectsAndAHiddenLayerCannotBePicked) {
  EditedPage page;
  RectObject* a = page.Add("a", {10, 10, 20, 20}, true);
  RectObject* b = page.Add("b", {30, 30, 40, 40}, true);
  b->SetLevel(1);
  LayerSettings s = SettingsOf(*page.d);
  s.visible[1] = 0;
  s.pickable[1] = 1;  // its box still on
  ASSERT_TRUE(ApplyLayerSettings(*page.editor, s));
  EXPECT_EQ(a->selected, 1);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(page.d->GetProperties().layerPickable[1], 0);
  EXPECT_FALSE(IsOnPickableLayer(*page.d, *b));
  // Unchanged settings change nothing.
  EXPECT_FALSE(ApplyLayerSettings(*page.editor, SettingsOf(*page.d)));
  // Selecting the objects of a hidden layer does nothing.
  EXPECT_FALSE(SelectLayerObjects(*page.editor, 1));
  EXPECT_EQ(b->selected, 0);
}

TEST(FormEditorLayers, MovingTheSelectionToItsOwnLayerLeavesTheFormUnmodified) {
  EditedPage page;
  RectObject* a = page.Add("a", {10, 10, 20, 20}, true);
  RectObject* b = page.Add("b", {30, 30, 40, 40}, true);
  a->SetLevel(4);
  b->SetLevel(4);
  EXPECT_FALSE(MoveSelectionToLayer(*page.editor, 4));
  EXPECT_EQ(page.d->changeCount, 0);
  ASSERT_TRUE(MoveSelectionToLayer(*page.editor, 6));
  EXPECT_EQ(a->level, 6);
  EXPECT_EQ(b->level, 6);
  EXPECT_GT(page.d->changeCount, 0);
  EXPECT_FALSE(MoveSelectionToLayer(*page.editor, 10));
}

TEST(FormEditorLayers, SelectingObjectsOfLayersTwoAndFiveMarksExactlyThoseTwo) {
  EditedPage page;
  RectObject* a = page.Add("a", {10, 10, 20, 20});
  RectObject* b = page.Add("b", {30, 30, 40, 40});
  RectObject* c = page.Add("c", {50, 50, 60, 60});
  a->SetLevel(1);  // layer 2
  b->SetLevel(4);  // layer 5
  c->SetLevel(7);
  a->selected = b->selected = 1;
  bool usage[10];
  GetLayerUsage(*page.editor, usage);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(usage[i], i == 1 || i == 4) << i;
  // Selecting layer 8's objects makes the selection exactly them.
  ASSERT_TRUE(SelectLayerObjects(*page.editor, 7));
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(c->selected, 1);
  EXPECT_FALSE(SelectLayerObjects(*page.editor, 7));
}

TEST(FormEditorDefaultButton, ADefaultOnPageTwoPlainsThoseOfPagesZeroAndTwoNotOneInOneUndo) {
  EditedPage page;  // pages 0 and 1, 1 current
  page.d->AddPage();  // page 2, current
  auto defaultOn = [&](sLONG p) {
    page.d->GoToPage(p);
    LayoutObject* made = page.d->CreateObject(14, 10, sWORD(10 + 30 * p), false, true);  // a button
    auto* b = made && made->IsVariable() ? static_cast<VarObject*>(made) : nullptr;
    if (b) b->SetDisplayType(28, false);
    return b;
  };
  VarObject* zero = defaultOn(0);
  VarObject* one = defaultOn(1);
  VarObject* two = defaultOn(2);
  ASSERT_TRUE(zero && one && two);
  ASSERT_EQ(zero->displayType, 28);
  page.d->GoToPage(2);
  VarObject* made = defaultOn(2);
  ASSERT_NE(made, nullptr);
  page.d->OpenUndoGroup(25);
  page.editor->SetDefaultButton(made, true);
  page.d->CloseUndoGroup();
  EXPECT_EQ(zero->displayType, 2);
  EXPECT_EQ(one->displayType, 28);
  EXPECT_EQ(two->displayType, 2);
  EXPECT_EQ(made->displayType, 28);
  // One undo puts back the former defaults.
  page.editor->UndoRedo(true);
  EXPECT_EQ(zero->displayType, 28);
  EXPECT_EQ(two->displayType, 28);
  EXPECT_EQ(one->displayType, 28);
  // With page 0 current, every page's default buttons change.
  page.d->GoToPage(0);
  page.editor->SetDefaultButton(zero, false);
  EXPECT_EQ(one->displayType, 2);
  EXPECT_EQ(two->displayType, 2);
  EXPECT_EQ(made->displayType, 2);
  EXPECT_EQ(zero->displayType, 28);
}

TEST(FormEditorLayers, SimilarObjectsAreThoseOfTheSameKindOnVisibleLayers) {
  EditedPage page;
  RectObject* a = page.Add("a", {10, 10, 20, 20}, true);
  RectObject* b = page.Add("b", {30, 30, 40, 40});
  RectObject* hidden = page.Add("hidden", {50, 50, 60, 60});
  LayoutObject* oval = page.d->CreateObject(3, 70, 70, true, true);
  LayoutObject* variable = page.d->CreateObject(25, 90, 90, true, true);
  LayoutObject* twin = page.d->CreateObject(25, 110, 110, true, true);
  LayoutObject* other = page.d->CreateObject(14, 130, 130, true, true);
  ASSERT_TRUE(oval && variable && twin && other);
  a->selected = 1;
  hidden->SetLevel(3);
  page.d->GetProperties().layerVisible[3] = 0;
  for (int i = 0; i < 10; ++i)
    if (i != 3) page.d->GetProperties().layerVisible[i] = 1;
  const std::vector<LayoutObject*> objects{a, b, hidden, oval, variable, twin, other};
  auto selected = [&] {
    std::vector<int> marks;
    for (LayoutObject* o : objects) marks.push_back(o->selected);
    return marks;
  };
  // Not the hidden layer's rectangle, nor another kind.
  ASSERT_TRUE(SelectSimilarObjects(*page.editor, *a));
  EXPECT_EQ(selected(), (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
  // Variables go by their type too.
  ASSERT_TRUE(SelectSimilarObjects(*page.editor, *variable));
  EXPECT_EQ(selected(), (std::vector<int>{0, 0, 0, 0, 1, 1, 0}));
  // Nothing like it on a visible layer: the selection stays as it was.
  other->SetLevel(3);
  EXPECT_FALSE(SelectSimilarObjects(*page.editor, *other));
  EXPECT_EQ(selected(), (std::vector<int>{0, 0, 0, 0, 1, 1, 0}));
}

TEST(FormEditorLayers, AnInsertedObjectAreaIsOneUndoAction) {
  EditedPage page;
  RectObject* a = page.Add("a", {10, 10, 20, 20}, true);
  LayoutObject* area = InsertObjectArea(*page.editor);
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->IsPluginArea());
  EXPECT_EQ(area->bounds, (LegacyRect{20, 20, 220, 320}));
  EXPECT_EQ(area->selected, 1);
  EXPECT_EQ(a->selected, 0);
  VString source;
  ASSERT_TRUE(area->GetDataSourceName(source));
  EXPECT_EQ(source.ToUTF8(), "vOLEObj");
  EXPECT_EQ(static_cast<VarObject*>(area)->GetFormatString().ToUTF8(), "Ole Area");
  page.editor->UndoRedo(true);
  EXPECT_EQ(page.d->FindObjectByName(area->name), nullptr) << "one undo takes the area away";
  // A form that may not be changed gets none.
  page.d->editable = false;
  EXPECT_EQ(InsertObjectArea(*page.editor), nullptr);
}
