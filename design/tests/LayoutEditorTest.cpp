// The window-less form editor: its first state, the coordinate mapping and zoom steps, the
// gathered invalidations; the current form reference and the naming helpers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/TextObject.h"
#include "design/VLayoutFrame.h"
#include "design/VarObject.h"
#include "design/FormEditorUtilities.h"
#include "design/VCurrentForm.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/formeditor/LayoutEditor.h"
#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

struct EditorRecordingHost : ILayoutEditorHost {
  std::vector<VRect> invalidated;
  int refreshes = 0;
  void InvalidateWindow(const VRect& rect, bool) override { invalidated.push_back(rect); }
  void RefreshWindowItems() override { ++refreshes; }
};

VLayoutDocument* NewEditorDocument() {
  auto* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  d->AddPage();
  d->AddPage();
  return d;
}

RectObject* AddEditorRect(VLayoutDocument* d, LegacyRect r, bool selected) {
  auto* o = new RectObject(d);
  o->bounds = r;
  o->selected = selected ? 1 : 0;
  d->AppendObject(o);
  return o;
}

}  // namespace

TEST(LayoutEditorObject, ANewEditorsState) {
  VLayoutDocument* d = NewEditorDocument();
  const sLONG live = LayoutEditor::CountLiveEditors();
  {
    LayoutEditor editor(d);
    EXPECT_EQ(LayoutEditor::CountLiveEditors(), live + 1);
    EXPECT_EQ(d->GetEditor(), &editor);
    EXPECT_TRUE(editor.showPage0);
    EXPECT_TRUE(editor.showInheritedForm);
    EXPECT_TRUE(editor.showLimits);
    EXPECT_FALSE(editor.showRulers || editor.showMarkers || editor.showMarkerLabels || editor.showPaper);
    EXPECT_EQ(editor.GetZoom(), 1.0);
    EXPECT_EQ(editor.currentTool, 10);
    EXPECT_TRUE(editor.GetSelectionFeedback());
    EXPECT_EQ(editor.GetDisplayItems(), GetDesignerDisplayItems());
    EXPECT_EQ(editor.GetFrame(), nullptr);
    // Without a window the window operations do nothing.
    editor.InvalidateAll(true);
    editor.RedrawNow();
  }
  EXPECT_EQ(LayoutEditor::CountLiveEditors(), live);
  EXPECT_EQ(d->GetEditor(), nullptr);
  EXPECT_EQ(d->GetRefCount(), 1);  // released exactly once
  d->Release();
}

TEST(LayoutEditorObject, ModifiedDisplayItemsAndGatheredInvalidations) {
  VLayoutDocument* d = NewEditorDocument();
  LayoutEditor editor(d);
  EditorRecordingHost host;
  editor.SetHost(&host);
  d->changeCount = 3;
  const uLONG stamp = editor.menuStamp;
  editor.SetModified(true);
  EXPECT_EQ(d->changeCount, 3);
  EXPECT_EQ(editor.menuStamp, stamp);
  editor.SetModified(false);
  EXPECT_EQ(d->changeCount, 0);
  EXPECT_NE(editor.menuStamp, stamp);

  editor.areaRect = VRect(0, 0, 300, 200);
  EXPECT_EQ(editor.SetDisplayItems(1024), editor.GetDisplayItems());
  const sLONG items = editor.GetDisplayItems();
  EXPECT_EQ(editor.SetDisplayItems(items), items);
  EXPECT_TRUE(host.invalidated.empty());
  EXPECT_EQ(editor.SetDisplayItems(items ^ 2), items);
  EXPECT_EQ(host.invalidated.size(), 1u);

  // A selection cleared invalidates its objects once, together; an empty one not at all.
  host.invalidated.clear();
  AddEditorRect(d, {10, 10, 20, 20}, true);
  AddEditorRect(d, {100, 100, 120, 130}, true);
  RectObject* kept = AddEditorRect(d, {50, 50, 60, 60}, true);
  editor.ClearSelection(kept);
  ASSERT_EQ(host.invalidated.size(), 1u);
  EXPECT_NEAR(host.invalidated[0].GetLeft(), 10 - 32, 0.02);
  EXPECT_NEAR(host.invalidated[0].GetBottom(), 120 + 32, 0.02);
  EXPECT_TRUE(kept->selected);
  kept->selected = 0;
  host.invalidated.clear();
  editor.ClearSelection(nullptr);
  EXPECT_TRUE(host.invalidated.empty());
  // A line drawn leftwards invalidates what the same line drawn rightwards does.
  RectObject* left = AddEditorRect(d, {10, 50, 30, 10}, false);
  editor.InvalidateObjectArea(left, 2);
  left->bounds = {10, 10, 30, 50};
  editor.InvalidateObjectArea(left, 2);
  ASSERT_EQ(host.invalidated.size(), 2u);
  EXPECT_EQ(host.invalidated[0], host.invalidated[1]);
  d->Release();
}

TEST(LayoutEditorMapping, RoundingRule) {
  struct Case {
    double in;
    sLONG out;
  };
  for (const Case& c : {Case{2.995, 3}, Case{-2.995, -3}, Case{2.98, 2}, Case{0.0, 0}, Case{-0.5, 0}, Case{2.5, 2}})
    EXPECT_EQ(RoundLayoutCoordinate(c.in), c.out) << c.in;
}

TEST(LayoutEditorMapping, FormAndViewCoordinates) {
  VLayoutDocument* d = NewEditorDocument();
  LayoutEditor editor(d);
  editor.viewRect = VRect(40, 16, 500, 400);
  const LegacyPoint view = editor.FormToViewPoint({20, 10});
  EXPECT_EQ(view, (LegacyPoint{36, 50}));
  EXPECT_EQ(editor.ViewToFormPoint(view), (LegacyPoint{20, 10}));
  editor.zoom = 2.0;
  EXPECT_EQ(editor.FormToViewAxis(3, true), 40 + 6);
  EXPECT_EQ(editor.ViewToFormAxis(40 + 5, true), 2);
  // Scrolled: the form point at the content origin.
  editor.zoom = 1.0;
  editor.scrollX = 100;
  EXPECT_EQ(editor.FormToViewAxis(110, true), 50);
  EXPECT_EQ(editor.ViewToFormAxis(50, true), 110);
  LegacyRect r{20, 110, 30, 120};
  editor.FormToViewRect(r);
  EXPECT_EQ(r, (LegacyRect{36, 50, 46, 60}));
  editor.ViewToFormLegacyRect(r);
  EXPECT_EQ(r, (LegacyRect{20, 110, 30, 120}));
  // Moving the area leaves the scroll and the zoom.
  editor.MoveArea(5, 7);
  EXPECT_EQ(editor.viewRect.GetX(), 45);
  EXPECT_EQ(editor.scrollX, 100);
  EXPECT_EQ(editor.FormToViewAxis(110, true), 55);
  d->Release();
}

TEST(LayoutEditorMapping, ZoomStepsAndSnapping) {
  VLayoutDocument* d = NewEditorDocument();
  LayoutEditor editor(d);
  struct Case {
    double zoom;
    bool out;
    double expected;
  };
  for (const Case& c : {Case{0.5, true, 0.5}, Case{0.5, false, 1.0}, Case{8.0, false, 8.0}, Case{8.0, true, 4.0},
                        Case{1.5, true, 1.0}, Case{1.5, false, 1.0}, Case{2.0, false, 4.0}}) {
    editor.zoom = c.zoom;
    EXPECT_EQ(editor.NextZoomStep(c.out), c.expected) << c.zoom << " " << c.out;
  }
  editor.viewRect = VRect(10, 0, 100, 100);
  editor.zoom = 1.0;
  EXPECT_EQ(editor.SnapViewCoordinate(23, true, true), 23);
  editor.zoom = 4.0;
  EXPECT_EQ(editor.SnapViewCoordinate(23, true, true), 26);
  EXPECT_EQ(editor.SnapViewCoordinate(23, false, true), 22);
  d->Release();
}

TEST(LayoutEditorMapping, ObjectsBounds) {
  VLayoutDocument* d = NewEditorDocument();
  LegacyRect out;
  LayoutEditor::GetObjectsBounds(d->GetPageFirstObject(-1), true, out);
  EXPECT_EQ(out, (LegacyRect{32767, 32767, 0, 0}));
  AddEditorRect(d, {40, 90, 10, 20}, false);  // a line drawn upwards and leftwards
  AddEditorRect(d, {5, 100, 8, 200}, true);
  LayoutEditor::GetObjectsBounds(d->GetPageFirstObject(-1), true, out);
  EXPECT_EQ(out, (LegacyRect{5, 20, 40, 200}));
  LayoutEditor::GetObjectsBounds(d->GetPageFirstObject(-1), false, out);
  EXPECT_EQ(out, (LegacyRect{5, 100, 8, 200}));
  d->Release();
}

TEST(CurrentForm, AssignmentsAndCounts) {
  auto* a = new VCurrentForm(nullptr, nullptr);
  a->SetForm(5, VString("Input"));
  auto* copy = new VCurrentForm(*a);
  EXPECT_EQ(copy->GetChangeCount(), 0u);
  EXPECT_EQ(copy->GetFormKey(), 5);
  EXPECT_EQ(copy->GetFormName().ToUTF8(), "Input");
  // A reference of another table changes nothing, not the count.
  auto* table = reinterpret_cast<VDBQzTableProxy*>(&a);  // only compared, never followed
  auto* other = new VCurrentForm(nullptr, table);
  other->SetForm(9, VString("Other"));
  const uLONG before = a->GetChangeCount();
  a->AssignFormFrom(*other);
  EXPECT_EQ(a->GetChangeCount(), before);
  EXPECT_EQ(a->GetFormKey(), 5);
  copy->SetForm(7, VString("List"));
  a->AssignFormFrom(*copy);
  EXPECT_EQ(a->GetChangeCount(), before + 1);
  EXPECT_EQ(a->GetFormName().ToUTF8(), "List");
  // The same table counts nothing; another one counts.
  a->SetTable(nullptr);
  EXPECT_EQ(a->GetChangeCount(), before + 1);
  *a = *other;
  EXPECT_EQ(a->GetChangeCount(), before + 2);
  EXPECT_EQ(a->GetTable(), table);
  a->SetForm(3, VString());
  EXPECT_TRUE(a->GetFormName().IsEmpty());
  EXPECT_EQ(a->GetFormKey(), 3);
  EXPECT_EQ(a->GetFormInfo(), nullptr);  // no database
  a->Release();
  copy->Release();
  other->Release();
}

TEST(FormEditingHelpers, NumberedNames) {
  struct Case {
    const char* name;
    sLONG counter;
    const char* expected;
  };
  const Case cases[] = {
      {"Field12", 3, "Field3"},
      {"1234", 7, "7"},
      {"Text", -2, "Text-2"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", 12, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc12"},
      {"Button", 65537, "Button1"},
  };
  for (const Case& c : cases) {
    VString name(c.name);
    AppendNameCounter(name, c.counter);
    EXPECT_EQ(name.ToUTF8(), c.expected) << c.name;
    uBYTE pascal[32] = {};
    VStringToMacString(VString(c.name), pascal, 32);
    AppendNameCounterPascal(pascal, c.counter);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), c.expected);
  }
}

TEST(FormEditingHelpers, EditorWindowRecords) {
  EXPECT_TRUE(IsEditorWindowRecord(0x66000001, 24));
  EXPECT_TRUE(IsEditorWindowRecord(0x66FFFFFF, 24));
  EXPECT_FALSE(IsEditorWindowRecord(0x66000001, 23));
  EXPECT_FALSE(IsEditorWindowRecord(0x66000001, 25));
  EXPECT_FALSE(IsEditorWindowRecord(0x67000001, 24));
}

// --- property changes ----------------------------------------------------------------------------

namespace {

struct PropertyCase {
  const char* label;
  sLONG id;
  std::function<void(PropertyDisplayer&)> value;
  std::function<std::string()> state;
};

}  // namespace

// A change through the property list is one action named after the property: one Undo puts
// every object back (members of a selected group with them), Redo gives the value again.
TEST(LayoutEditorProperties, AChangeOfTheSelectionIsOneUndoableAction) {
  VLayoutDocument* d = NewEditorDocument();
  d->editable = true;
  LayoutEditor editor(d);
  auto* a = new VarObject(d);
  a->name = VString("a"), a->bounds = {10, 10, 30, 110}, a->selected = 1;
  d->AppendObject(a);
  auto* b = new VarObject(d);
  b->name = VString("b"), b->bounds = {40, 10, 60, 110}, b->selected = 1;
  d->AppendObject(b);
  auto* text = new TextObject(d);
  text->name = VString("t"), text->bounds = {70, 10, 90, 110}, text->selected = 1;
  d->AppendObject(text);
  auto* picture = new ImageObject(d);
  picture->name = VString("p"), picture->bounds = {100, 10, 150, 110}, picture->selected = 1;
  d->AppendObject(picture);
  const PropertyCase cases[] = {
      {"Entry Filter", 273, [](PropertyDisplayer& v) { v.SetText(VString("&9")); },
       [&] { return a->entryFilter.ToUTF8() + "|" + b->entryFilter.ToUTF8(); }},
      {"Draggable", 249, [](PropertyDisplayer& v) { v.SetNumber(1); },
       [&] { return std::to_string(a->draggable) + std::to_string(b->draggable); }},
      {"Variable Name", 241, [](PropertyDisplayer& v) { v.SetText(VString("vTotal")); },
       [&] { return a->variableName.ToUTF8() + "|" + b->variableName.ToUTF8(); }},
      {"Default Value", 274, [](PropertyDisplayer& v) { v.SetText(VString("#D")); },
       [&] { return a->text274.ToUTF8() + "|" + b->text274.ToUTF8(); }},
      {"Transparent", 227, [](PropertyDisplayer& v) { v.SetNumber(1); },
       [&] { return std::to_string(a->transparent) + std::to_string(picture->transparent) + std::to_string(text->IsTransparent()); }},
      {"Picture Format", 350, [](PropertyDisplayer& v) { v.SetChoice(3); },
       [&] { return std::to_string(picture->displayFormat); }},
      {"Left", 210, [](PropertyDisplayer& v) { v.SetNumber(200); },
       [&] { return std::to_string(a->bounds.left) + "," + std::to_string(text->bounds.right); }},
      {"Object Name", 201, [](PropertyDisplayer& v) { v.SetText(VString("same")); },
       [&] { return a->name.ToUTF8() + b->name.ToUTF8() + text->name.ToUTF8(); }},
  };
  for (const PropertyCase& c : cases) {
    const std::string before = c.state();
    PropertyDisplayer value;
    c.value(value);
    ASSERT_TRUE(editor.SetSelectionProperty(c.id, value, VString(c.label))) << c.label;
    const std::string after = c.state();
    ASSERT_NE(before, after) << c.label;
    VString name;
    d->GetUndo().GetUndoActionName(name);
    EXPECT_EQ(name.ToUTF8(), c.label);
    editor.UndoRedo(true);
    EXPECT_EQ(c.state(), before) << c.label;
    editor.UndoRedo(false);
    EXPECT_EQ(c.state(), after) << c.label;
    editor.UndoRedo(true);
    EXPECT_EQ(c.state(), before) << c.label;
  }

  // Members of a selected group take a value and come back with one Undo; the bounds go to the
  // group, which moves its members with it.
  d->GetUndo().Clear();
  text->selected = picture->selected = 0;
  b->bounds = {40, 30, 60, 130};
  GroupObject* group = d->GroupSelection();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->selected);
  auto members = [&] {
    return std::to_string(group->bounds.left) + " " + std::to_string(a->bounds.left) + "," + std::to_string(b->bounds.left) + " " + a->entryFilter.ToUTF8() +
           b->entryFilter.ToUTF8() + " " + std::to_string(a->drawingSpec.fillColor.GetRGB()) + "," +
           std::to_string(b->drawingSpec.fillColor.GetRGB()) + " " + std::to_string(a->fontSpec.size) + "," +
           std::to_string(b->fontSpec.size);
  };
  const PropertyCase groupCases[] = {
      {"Entry Filter", 273, [](PropertyDisplayer& v) { v.SetText(VString("~A")); }, members},
      {"Left", 210, [](PropertyDisplayer& v) { v.SetNumber(200); }, members},
      {"Fill Color", 222, [](PropertyDisplayer& v) { v.SetNumber(0x102030); }, members},
      {"Font Size", 232, [](PropertyDisplayer& v) { v.SetNumber(20); }, members},
  };
  for (const PropertyCase& c : groupCases) {
    const std::string before = members();
    PropertyDisplayer value;
    c.value(value);
    ASSERT_TRUE(editor.SetSelectionProperty(c.id, value, VString(c.label))) << c.label;
    const std::string after = members();
    ASSERT_NE(after, before) << c.label;
    editor.UndoRedo(true);
    EXPECT_EQ(members(), before) << c.label;
    editor.UndoRedo(false);
    EXPECT_EQ(members(), after) << c.label;
    editor.UndoRedo(true);
  }
  // Moved as one: the members keep their distance.
  PropertyDisplayer left;
  left.SetNumber(200);
  ASSERT_TRUE(editor.SetSelectionProperty(210, left, VString("Left")));
  EXPECT_EQ(group->bounds.left, 200);
  EXPECT_EQ(b->bounds.left - a->bounds.left, 20);
  d->Release();
}

TEST(LayoutEditorProperties, WhatAChangeRecords) {
  VLayoutDocument* d = NewEditorDocument();
  d->editable = true;
  LayoutEditor editor(d);
  // Without a label the property list does not describe the property: nothing is recorded.
  EXPECT_FALSE(editor.SavePropertyUndo(273, VString()));
  EXPECT_FALSE(d->CanUndo());
  // Nothing selected: the form's properties are recorded.
  const sWORD kind = d->GetProperties().formKind;
  ASSERT_TRUE(editor.SavePropertyUndo(155, VString("Form Option")));
  d->GetProperties().formKind = sWORD(kind + 2);
  d->CloseUndoGroup();
  d->Undo();
  EXPECT_EQ(d->GetProperties().formKind, kind);
  // A variable name for a text object: nothing recorded, nothing changed, no Undo.
  auto* text = new TextObject(d);
  text->SetText(VString("Total"));
  text->selected = 1;
  d->AppendObject(text);
  d->GetUndo().Clear();
  PropertyDisplayer value;
  value.SetText(VString("vName"));
  EXPECT_FALSE(editor.SetSelectionProperty(241, value, VString("Variable Name")));
  EXPECT_FALSE(d->CanUndo());
  // The text of a text object is recorded by its own command.
  value.SetText(VString("Sum"));
  ASSERT_TRUE(editor.SetSelectionProperty(242, value, VString("Text")));
  EXPECT_EQ(text->GetText().ToUTF8(), "Sum");
  editor.UndoRedo(true);
  EXPECT_EQ(text->GetText().ToUTF8(), "Total");
  // A list box column selected alone: its move comes back with Undo.
  text->selected = 0;
  auto* box = new VLayoutGrid(d);
  box->bounds = {100, 10, 200, 210};
  box->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  box->view->AddElement(VString("column"))->SetString(VString("name"), VString("c1"));
  box->RebuildParts();
  d->AppendObject(box);
  VGridSubObject* column = box->GetPart(1, 1);
  ASSERT_NE(column, nullptr);
  column->bounds = {100, 10, 200, 80};
  column->selected = 1;
  PropertyDisplayer left;
  left.SetNumber(40);
  ASSERT_TRUE(editor.SetSelectionProperty(210, left, VString("Left")));
  EXPECT_EQ(column->bounds.left, 40);
  editor.UndoRedo(true);
  EXPECT_EQ(column->bounds.left, 10);
  column->selected = 0;
  text->selected = 1;
  // A property the list does not describe still changes, with nothing to undo.
  d->GetUndo().Clear();
  value.SetText(VString("Plain"));
  ASSERT_TRUE(editor.SetSelectionProperty(242, value, VString()));
  EXPECT_EQ(text->GetText().ToUTF8(), "Plain");
  EXPECT_FALSE(d->CanUndo());
  value.SetText(VString("Sum"));
  // A read-only form takes no change.
  d->editable = false;
  EXPECT_FALSE(editor.SetSelectionProperty(242, value, VString("Text")));
  EXPECT_EQ(text->GetText().ToUTF8(), "Plain");
  d->Release();
}

TEST(LayoutEditorProperties, AChangeEverySelectedObjectRefusesRecordsNothingAndKeepsRedo) {
  VLayoutDocument* d = NewEditorDocument();
  d->editable = true;
  LayoutEditor editor(d);
  RectObject* a = AddEditorRect(d, {10, 10, 50, 50}, true);
  RectObject* b = AddEditorRect(d, {60, 10, 90, 50}, true);
  PropertyDisplayer left;
  left.SetNumber(30);
  ASSERT_TRUE(editor.SetSelectionProperty(210, left, VString("Left")));
  editor.UndoRedo(true);
  ASSERT_TRUE(d->CanRedo());
  ASSERT_FALSE(d->CanUndo());
  struct Refused {
    sLONG id;
    const char* text;
    const char* label;
  };
  // A variable name has no undo command for a rectangle; an empty name has one, and is refused.
  for (const Refused& c : {Refused{241, "vName", "Variable Name"}, Refused{201, "", "Object Name"}}) {
    PropertyDisplayer value;
    value.SetText(VString(c.text));
    EXPECT_FALSE(editor.SetSelectionProperty(c.id, value, VString(c.label))) << c.label;
    EXPECT_FALSE(d->CanUndo()) << c.label << ": no undo step";
    EXPECT_TRUE(d->CanRedo()) << c.label << ": Redo kept";
  }
  editor.UndoRedo(false);
  EXPECT_EQ(a->bounds.left, 30);
  EXPECT_EQ(b->bounds.left, 30);
  d->Release();
}

// ---- the form's own properties in the property list

namespace {

// The form shows every property of the range while the test runs.
struct StEveryFormProperty {
  StEveryFormProperty() { SetFormPropertyListing([](sLONG) { return true; }); }
  ~StEveryFormProperty() { SetFormPropertyListing(nullptr); }
};

RectObject* AddNamedRect(VLayoutDocument* d, const char* name, LegacyRect r, bool selected) {
  RectObject* o = AddEditorRect(d, r, selected);
  o->name = VString(name);
  return o;
}

}  // namespace

TEST(LayoutEditorFormProperties, RepeatMarkersInUseEnableOneMoreRowInTheDesignEditorOnly) {
  VLayoutDocument* d = NewEditorDocument();
  LayoutEditor editor(d);
  // Without the list's table of form properties nothing shows.
  EXPECT_EQ(editor.GetFormPropertyState(62), 0);
  StEveryFormProperty every;
  d->GetProperties().headerCount = 3;
  for (sLONG id = 62; id <= 65; ++id) EXPECT_EQ(editor.GetFormPropertyState(id), 1) << id;
  for (sLONG id = 66; id <= 71; ++id) EXPECT_EQ(editor.GetFormPropertyState(id), -1) << id;
  // The end user adds no marker: 62-64 only.
  d->userMode = true;
  EXPECT_EQ(editor.GetFormPropertyState(64), 1);
  EXPECT_EQ(editor.GetFormPropertyState(65), -1);
  d->userMode = false;
  // A disabled row still shows; a hidden one does not.
  EXPECT_EQ(editor.GetFormPropertyApplicability(66), 1);
  EXPECT_EQ(editor.GetFormPropertyState(102), 0);
  EXPECT_EQ(editor.GetFormPropertyApplicability(102), 0);
  // The values: markers in use give their position, the others none.
  d->GetProperties().markers[13] = 140;
  PropertyDisplayer cell;
  editor.GetFormProperty(62, cell);
  EXPECT_FALSE(cell.IsNotApplicable());
  EXPECT_EQ(cell.GetNumber(), 140);
  editor.GetFormProperty(66, cell);
  EXPECT_TRUE(cell.IsNotApplicable());
  editor.GetFormProperty(999, cell);
  EXPECT_TRUE(cell.IsNotApplicable());
  d->Release();
}

TEST(LayoutEditorFormProperties, WrappedChoiceValuesSelectTheirEntries) {
  struct Case {
    sLONG id, value, entry;
  };
  const Case cases[] = {{172, 9, 1}, {172, 3, 3}, {173, 12, 4}, {176, 20, 4}, {176, -3, 13}, {176, 5, 5}};
  VLayoutDocument* d = NewEditorDocument();
  LayoutEditor editor(d);
  for (const Case& c : cases) {
    PropertyDisplayer cell;
    cell.SetNumber(c.value);
    editor.FillFormPropertyChoices(c.id, cell);
    EXPECT_EQ(cell.GetChoice(), c.entry) << c.id << " " << c.value;
  }
  // A cell without a value keeps none.
  PropertyDisplayer none;
  none.SetNotApplicable();
  editor.FillFormPropertyChoices(172, none);
  EXPECT_TRUE(none.IsNotApplicable());
  d->Release();
}

// An editable form 300 wide whose width field has just been given 420.
struct StWidthChanged {
  StWidthChanged() : d(NewEditorDocument()), editor((d->editable = true, d)) {
    d->GetProperties().formHorizontalSize = 300;
    width.SetNumber(420);
    changed = TypeWidth();
  }
  // The width field's value, entered.
  bool TypeWidth() { return editor.SetFormProperty(151, width, refresh, VString("Width"), false); }
  ~StWidthChanged() { d->Release(); }
  StWidthChanged(const StWidthChanged&) = delete;
  StWidthChanged& operator=(const StWidthChanged&) = delete;

  VLayoutDocument* d;
  LayoutEditor editor;
  StEveryFormProperty every;
  PropertyDisplayer width;
  bool refresh = false;
  bool changed = false;
};

TEST(LayoutEditorFormProperties, AFormPropertyChangeIsOneFormCommandNamedAfterTheProperty) {
  StWidthChanged w;
  ASSERT_TRUE(w.changed);
  EXPECT_EQ(w.d->GetProperties().formHorizontalSize, 420);
  ASSERT_TRUE(w.d->CanUndo());
  VString name;
  w.d->GetUndo().GetUndoActionName(name);
  EXPECT_EQ(name.ToUTF8(), "Width");
  const VUndoCmdContainer* action = w.d->GetUndo().GetUndoList();
  ASSERT_NE(action, nullptr);
  ASSERT_NE(action->GetFirstCommand(), nullptr);
  EXPECT_NE(dynamic_cast<const VUndoFormPropCmd*>(action->GetFirstCommand()), nullptr);
  w.editor.UndoRedo(true);
  EXPECT_EQ(w.d->GetProperties().formHorizontalSize, 300);
  // The same value again changes nothing and leaves no action to undo.
  w.d->GetUndo().Clear();
  w.width.SetNumber(300);
  EXPECT_FALSE(w.TypeWidth());
  EXPECT_FALSE(w.d->CanUndo());
  // A read-only form takes nothing.
  w.d->editable = false;
  w.width.SetNumber(500);
  EXPECT_FALSE(w.TypeWidth());
  EXPECT_EQ(w.d->GetProperties().formHorizontalSize, 300);
}

TEST(LayoutEditorFormProperties, ATextThatIsNoWholeNumberChangesNoSizeAndLeavesRedo) {
  StWidthChanged w;
  ASSERT_TRUE(w.changed);
  w.editor.UndoRedo(true);
  ASSERT_TRUE(w.d->CanRedo());
  for (const char* typed : {"12x", "abc", "", "4 2"}) {
    w.width.SetText(VString(typed));
    EXPECT_FALSE(w.TypeWidth()) << typed;
    EXPECT_EQ(w.d->GetProperties().formHorizontalSize, 300) << typed;
    EXPECT_TRUE(w.d->CanRedo()) << typed << ": a refused change keeps Redo";
  }
  w.width.SetText(VString(" 420 "));
  EXPECT_TRUE(w.TypeWidth());
  EXPECT_EQ(w.d->GetProperties().formHorizontalSize, 420);
  w.editor.UndoRedo(true);
  EXPECT_EQ(w.d->GetProperties().formHorizontalSize, 300) << "one step, the state before";
}

TEST(LayoutEditorFormProperties, TheNamePropertyRenamesTheSelectedObjectAsOneNamedAction) {
  VLayoutDocument* d = NewEditorDocument();
  d->editable = true;
  LayoutEditor editor(d);
  RectObject* a = AddNamedRect(d, "box", {10, 10, 30, 60}, true);
  AddNamedRect(d, "other", {50, 10, 70, 60}, false);
  PropertyDisplayer name;
  name.SetText(VString("other"));
  bool refresh = false;
  ASSERT_TRUE(editor.SetFormProperty(201, name, refresh, VString("Object Name"), false));
  // Made unique in the form.
  EXPECT_NE(a->name.ToUTF8(), "other");
  EXPECT_EQ(a->name.ToUTF8().rfind("other", 0), 0u) << a->name.ToUTF8();
  VString action;
  d->GetUndo().GetUndoActionName(action);
  EXPECT_EQ(action.ToUTF8(), "Object Name");
  editor.UndoRedo(true);
  EXPECT_EQ(a->name.ToUTF8(), "box");
  // An empty name keeps the old one.
  name.SetText(VString());
  EXPECT_FALSE(editor.SetFormProperty(201, name, refresh, VString("Object Name"), false));
  EXPECT_EQ(a->name.ToUTF8(), "box");
  d->Release();
}

TEST(LayoutEditorFormProperties, TheSizeModeGoesFromAutomaticToTheFixedSizeTheFormHasAndBack) {
  VLayoutDocument* d = NewEditorDocument();
  d->editable = true;
  LayoutEditor editor(d);
  AddNamedRect(d, "box", {10, 10, 110, 210}, false);
  VFormProperties& p = d->GetProperties();
  p.formHorizontalSize = -20;
  p.formVerticalSize = -20;
  bool refresh = false;
  PropertyDisplayer fixed;
  fixed.SetChoice(2);
  ASSERT_TRUE(editor.SetFormProperty(150, fixed, refresh, VString("Size"), false));
  EXPECT_TRUE(refresh);
  EXPECT_GT(p.formHorizontalSize, 210) << "the width the form has, margins included";
  EXPECT_GT(p.formVerticalSize, 110);
  PropertyDisplayer shown;
  editor.GetFormProperty(151, shown);
  EXPECT_EQ(shown.GetNumber(), p.formHorizontalSize);
  // Sized on the object: the fixed size becomes margins again.
  PropertyDisplayer object;
  object.SetText(VString("box"));
  ASSERT_TRUE(editor.SetFormProperty(150, object, refresh, VString("Size"), false));
  EXPECT_EQ(p.sizeStringName.ToUTF8(), "box");
  EXPECT_EQ(p.formHorizontalSize, -20);
  editor.GetFormProperty(150, shown);
  EXPECT_EQ(shown.GetText().ToUTF8(), "box");
  // An object the form does not have is refused; automatic drops the object.
  object.SetText(VString("nothing"));
  EXPECT_FALSE(editor.SetFormProperty(150, object, refresh, VString("Size"), false));
  EXPECT_EQ(p.sizeStringName.ToUTF8(), "box");
  PropertyDisplayer automatic;
  automatic.SetChoice(1);
  ASSERT_TRUE(editor.SetFormProperty(150, automatic, refresh, VString("Size"), false));
  EXPECT_TRUE(p.sizeStringName.IsEmpty());
  // Each change is one step back.
  editor.UndoRedo(true);
  EXPECT_EQ(p.sizeStringName.ToUTF8(), "box");
  d->Release();
}

// The object type changes within the object's family only: a rectangle becomes a matrix in its
// place (one undo brings the rectangle back), never a picture; a field never a list box.
TEST(LayoutEditorProperties, ARectangleBecomesAMatrixNotAPictureAndAFieldNoListBox) {
  VLayoutDocument* d = NewEditorDocument();
  d->editable = true;
  LayoutEditor editor(d);
  RectObject* box = AddNamedRect(d, "box", {10, 10, 30, 60}, true);
  box->drawingSpec.lineWidth = 3;
  RectObject* other = AddNamedRect(d, "other", {50, 10, 70, 60}, false);
  auto changeTo = [&](sLONG type) {
    PropertyDisplayer cell;
    cell.SetNumber(type);
    bool refresh = false;
    return editor.SetFormProperty(200, cell, refresh, VString("Object Type"), false);
  };
  ASSERT_TRUE(changeTo(kObjectMatrix));
  LayoutObject* matrix = d->FindObjectByName(VString("box"));
  ASSERT_NE(matrix, nullptr);
  EXPECT_TRUE(matrix->IsMatrix());
  EXPECT_EQ(matrix->bounds.right, 60);
  EXPECT_EQ(matrix->drawingSpec.lineWidth, 3);
  EXPECT_TRUE(matrix->selected);
  EXPECT_EQ(d->GetPageFirstObject(-1), matrix) << "in the rectangle's place";
  EXPECT_EQ(matrix->GetNext(), other);
  VString action;
  d->GetUndo().GetUndoActionName(action);
  EXPECT_EQ(action.ToUTF8(), "Object Type");
  // Another family: refused, and the form keeps what it has.
  EXPECT_FALSE(changeTo(kObjectPicture));
  EXPECT_EQ(d->FindObjectByName(VString("box")), matrix);
  editor.UndoRedo(true);
  EXPECT_EQ(d->FindObjectByName(VString("box")), box) << "the rectangle itself is back";
  EXPECT_EQ(d->GetPageFirstObject(-1), box);
  EXPECT_EQ(box->GetNext(), other);
  editor.UndoRedo(false);
  EXPECT_TRUE(d->FindObjectByName(VString("box"))->IsMatrix());
  // A field into a list box: not its family.
  d->DeselectAll();
  auto* field = new FieldObject(d);
  field->name = VString("fName");
  field->bounds = {100, 10, 120, 110};
  field->selected = 1;
  d->AppendObject(field);
  EXPECT_FALSE(changeTo(kObjectListBox));
  EXPECT_EQ(d->FindObjectByName(VString("fName")), field);
  d->Release();
}

// The colour rows' choice for another colour opens the colour chooser on the first object's fill
// colour; a cancel changes nothing and records nothing, a colour chosen goes to the selection.
TEST(LayoutEditorProperties, AnotherColourOpensTheChooserAndACancelChangesNothing) {
  VLayoutDocument* d = NewEditorDocument();
  d->editable = true;
  LayoutEditor editor(d);
  RectObject* box = AddNamedRect(d, "box", {10, 10, 30, 60}, true);
  box->drawingSpec.fillColor.SetFromPackedRGB(0x0000FF);  // red, in the low byte
  box->drawingSpec.fillMode = 1;
  VQzScriptedDialogResponder answers;
  QzDialogAnswer cancel;
  cancel.hit = "cancel";
  cancel.cancelled = true;
  answers.Push(cancel);
  QzDialogAnswer blue;
  blue.hit = "ok";
  blue.values = {{"color", VString("#0000FF")}};
  answers.Push(blue);
  StDialogResponderInstaller installed(&answers);
  auto other = [&] {
    PropertyDisplayer cell;
    cell.SetNumber(sLONG(0x1000003));
    bool refresh = false;
    return editor.SetFormProperty(222, cell, refresh, VString("Fill Color"), false);
  };
  EXPECT_FALSE(other());
  ASSERT_EQ(answers.GetRequests().size(), 1u);
  EXPECT_EQ(answers.GetRequests()[0].form, "color_dialog");
  EXPECT_EQ(answers.GetRequests()[0].Text("color").ToUTF8(), "#FF0000") << "opened on the fill colour";
  EXPECT_EQ(box->drawingSpec.fillColor.ToPackedRGB(), 0x0000FF);
  EXPECT_FALSE(d->CanUndo());
  ASSERT_TRUE(other());
  EXPECT_EQ(box->drawingSpec.fillColor.ToPackedRGB(), 0xFF0000) << "blue, in the high byte";
  editor.UndoRedo(true);
  EXPECT_EQ(box->drawingSpec.fillColor.ToPackedRGB(), 0x0000FF);
  d->Release();
}
