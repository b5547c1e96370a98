// The form editor's look and name commands apart from any window: style bits toggled over the
// selection, colours and fonts that go to new objects when nothing is selected, a list box whose
// every part takes a font change, renaming, the sizes the size dialogs show, and list box heights
// typed with their unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VUndoLayout.h"
#include "design/formeditor/EditorContextMenus.h"
#include "design/formeditor/EditorDialogs.h"
#include "design/formeditor/EditorListBoxes.h"
#include "design/formeditor/LayoutEditorArrange.h"
#include "design/formeditor/LayoutEditorAttributes.h"
#include "design/formeditor/LayoutEditorRules.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "listbox/VGridView.h"
#include "listbox/VLayoutGridController.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "design/tests/FormEditorTestSupport.h"

using namespace nexa;

namespace {

// The look new objects take, put back after the test.
struct KeptDefaults {
  VLayoutObjectDrawingSpec drawing = GetDefaultDrawingSpec();
  VLayoutObjectFontSpec font = GetDefaultFontSpec();
  ~KeptDefaults() {
    SetDefaultDrawingSpec(drawing);
    SetDefaultFontSpec(font);
  }
};

LayoutObject* MakeText(EditedPage& page, sWORD v) {
  LayoutObject* o = page.d->CreateObject(ToolObjectType(20), 10, v, true, true);
  if (o) o->selected = 0;
  return o;
}

}  // namespace

TEST(FormEditorAttributes, BoldTogglesOffOnlyWhenEverySelectedObjectIsBold) {
  EditedPage page;
  LayoutObject* a = MakeText(page, 10);
  LayoutObject* b = MakeText(page, 40);
  ASSERT_TRUE(a && b && a->HasFontSpec());
  a->selected = b->selected = 1;
  a->GetFontSpec()->style = 1 | 2;  // bold italic
  b->GetFontSpec()->style = 0;
  // Mixed: bold is added to both.
  ASSERT_TRUE(ToggleSelectionTextStyle(*page.editor, 1));
  EXPECT_EQ(a->GetFontSpec()->style, 3);
  EXPECT_EQ(b->GetFontSpec()->style, 1);
  EXPECT_TRUE(SelectionHasTextStyle(*page.editor, 1));
  EXPECT_EQ(UndoId(page.d), 15);
  // All bold: removed from both, italic kept.
  ASSERT_TRUE(ToggleSelectionTextStyle(*page.editor, 1));
  EXPECT_EQ(a->GetFontSpec()->style, 2);
  EXPECT_EQ(b->GetFontSpec()->style, 0);
  page.editor->UndoRedo(true);
  EXPECT_EQ(a->GetFontSpec()->style, 3);
  EXPECT_EQ(b->GetFontSpec()->style, 1);
  // Plain clears every style; a bit that is not a style changes nothing.
  ASSERT_TRUE(ToggleSelectionTextStyle(*page.editor, 0));
  EXPECT_EQ(a->GetFontSpec()->style, 0);
  EXPECT_FALSE(ToggleSelectionTextStyle(*page.editor, 3));
}

// The Style menu as the selection's summary leaves it: a common size and justification checked,
// differing ones not; shapes alone give no text to style, so its text items are disabled.
TEST(FormEditorAttributes, TheStyleMenuChecksWhatTheWholeSelectionShares) {
  EditedPage page;
  LayoutObject* a = MakeText(page, 10);
  LayoutObject* b = MakeText(page, 40);
  RectObject* shape = page.Add("shape", {100, 10, 120, 60});
  ASSERT_TRUE(a && b && a->HasFontSpec());
  auto state = [&](uLONG item) {
    page.editor->UpdateMenus();
    bool enabled = true, checked = false;
    GetStyleMenuItemState(*page.editor, item, enabled, checked);
    return std::pair<bool, bool>(enabled, checked);
  };
  using State = std::pair<bool, bool>;
  a->selected = b->selected = 1;
  a->GetFontSpec()->size = b->GetFontSpec()->size = 18;
  a->GetFontSpec()->justification = b->GetFontSpec()->justification = 11;
  a->GetFontSpec()->style = b->GetFontSpec()->style = 1;
  EXPECT_EQ(state(17), State(true, true)) << "18 points";
  EXPECT_EQ(state(15), State(true, false)) << "12 points";
  EXPECT_EQ(state(10), State(true, true)) << "centred";
  EXPECT_EQ(state(8), State(true, false));
  EXPECT_EQ(state(2), State(true, true)) << "both bold";
  EXPECT_EQ(state(1), State(true, false)) << "not plain";
  b->GetFontSpec()->size = 12;
  b->GetFontSpec()->justification = 9;
  b->GetFontSpec()->style = 0;
  for (uLONG item : {8u, 9u, 10u, 11u, 13u, 15u, 17u, 1u, 2u}) EXPECT_EQ(state(item), State(true, false)) << item;
  a->selected = b->selected = 0;
  shape->selected = 1;
  for (uLONG item : {1u, 2u, 10u, 17u, 20u}) EXPECT_FALSE(state(item).first) << item;
  // The menu's items set what they check.
  EXPECT_EQ(StyleMenuJustification(10), 11);
  EXPECT_EQ(StyleMenuFontSize(17), 18);
  EXPECT_EQ(StyleMenuFontSize(12), -1);
  EXPECT_EQ(StyleMenuJustification(12), -1);
}

TEST(FormEditorAttributes, ALookChosenWithNothingSelectedGoesToTheNextNewObject) {
  KeptDefaults kept;
  EditedPage page;
  LayoutObject* before = MakeText(page, 10);
  ASSERT_NE(before, nullptr);
  page.d->GetUndo().Clear();
  const VQzColor red(200, 0, 0);
  EXPECT_FALSE(SetSelectionColor(*page.editor, red, false));
  EXPECT_FALSE(ToggleSelectionTextStyle(*page.editor, 4));
  EXPECT_FALSE(page.d->CanUndo());
  EXPECT_NE(before->drawingSpec.lineColor.GetRed(), 200);
  LayoutObject* after = MakeText(page, 40);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->drawingSpec.lineColor.GetRed(), 200);
  EXPECT_EQ(after->GetFontSpec()->style & 4, 4);
  // With a selection the colour is one undoable action on it.
  before->selected = 1;
  ASSERT_TRUE(SetSelectionColor(*page.editor, VQzColor(0, 0, 180), true));
  EXPECT_EQ(before->drawingSpec.fillColor.GetBlue(), 180);
  EXPECT_EQ(UndoId(page.d), 26);
  page.editor->UndoRedo(true);
  EXPECT_NE(before->drawingSpec.fillColor.GetBlue(), 180);
}

TEST(FormEditorAttributes, AListBoxFontChangeReachesEveryPartAndItsUndoRestoresEach) {
  EditedPage page;
  auto* box = new VLayoutGrid(page.d);
  box->bounds = {100, 10, 200, 210};
  box->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  box->view->AddElement(VString("column"))->SetString(VString("name"), VString("c1"));
  box->view->AddElement(VString("column"))->SetString(VString("name"), VString("c2"));
  box->RebuildParts();
  page.d->AppendObject(box);
  box->selected = 1;
  std::vector<LayoutObject*> parts;
  for (sLONG column = 1; column <= 2; ++column)
    for (sLONG kind = 1; kind <= 3; ++kind)
      if (VGridSubObject* part = box->GetPart(kind, column)) parts.push_back(part);
  ASSERT_EQ(parts.size(), 6u);
  std::vector<sWORD> sizes;
  for (LayoutObject* p : parts) {
    ASSERT_TRUE(p->HasFontSpec());
    sizes.push_back(p->GetFontSpec()->size);
  }
  ASSERT_TRUE(SetSelectionFontSize(*page.editor, 18));
  for (LayoutObject* p : parts) EXPECT_EQ(p->GetFontSpec()->size, 18);
  page.editor->UndoRedo(true);
  for (size_t k = 0; k < parts.size(); ++k) EXPECT_EQ(parts[k]->GetFontSpec()->size, sizes[k]) << k;
}

TEST(FormEditorAttributes, RenamingTheSelectionIsOneUndoNamedAfterThePropertyAndKeepsTheFormSizedOnIt) {
  EditedPage page;
  RectObject* a = page.Add("box", {10, 10, 20, 20}, true);
  page.Add("taken", {30, 30, 40, 40});
  page.d->GetProperties().sizeStringName = VString("box");
  EXPECT_FALSE(page.editor->RenameSelectedObject(VString(), VString("Object Name")));
  EXPECT_EQ(a->name.ToUTF8(), "box");
  ASSERT_TRUE(page.editor->RenameSelectedObject(VString("taken"), VString("Object Name")));
  EXPECT_NE(a->name.ToUTF8(), "taken");  // made unique
  EXPECT_EQ(a->name.ToUTF8().rfind("taken", 0), 0u);
  EXPECT_EQ(page.d->GetProperties().sizeStringName, a->name);
  EXPECT_NE(UndoMenuItemText(page.d->GetUndo(), false).ToUTF8().find("Object Name"), std::string::npos);
  page.editor->UndoRedo(true);
  EXPECT_EQ(a->name.ToUTF8(), "box");
  EXPECT_EQ(page.d->GetProperties().sizeStringName.ToUTF8(), "box");
}

TEST(FormEditorAttributes, TheSizeDialogsOpenOnASizeTheyCanShow) {
  const sLONG sizes[][2] = {{0, 12}, {200, 12}, {1, 1}, {127, 127}, {18, 18}, {-3, 12}};
  for (const auto& s : sizes) EXPECT_EQ(FontSizeShown(s[0]), s[1]) << s[0];
  const sLONG widths[][2] = {{40, 1}, {0, 1}, {33, 33}, {2, 2}};
  for (const auto& w : widths) EXPECT_EQ(LineWidthShown(w[0]), w[1]) << w[0];
}

TEST(FormEditorListBox, AHeightWithItsUnitParsesAsTyped) {
  struct Case {
    const char* text;
    sLONG value, unit;
  };
  // The unit starts at 9: a plain number leaves it.
  const Case cases[] = {{"20p", 20, 1}, {"3L", 3, 2}, {"15", 15, 9}, {"4l", 4, 2}, {"7P", 7, 1}, {"p", 0, 1}, {"x", 0, 9}};
  for (const Case& c : cases) {
    sLONG value = -1, unit = 9;
    VLayoutGrid::ParseSizeWithUnit(VString(c.text), value, unit);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(unit, c.unit) << c.text;
  }
}

TEST(FormEditorListBox, ScaledColumnWidthsStayWithinWhatTheFormStores) {
  EditedPage page;
  auto* box = new VLayoutGrid(page.d);
  box->bounds = {100, 10, 200, 210};
  box->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  box->view->AddElement(VString("column"))->SetLong(VString("width"), 30000);
  box->view->AddElement(VString("column"))->SetLong(VString("width"), 1);
  box->RebuildParts();
  page.d->AppendObject(box);
  box->Scale(200);
  sLONG wide = 0;
  box->view->GetElements(VString("column"))->GetNth(1)->GetLong(VString("width"), wide);
  EXPECT_EQ(wide, 32767);
  box->Scale(10);
  sLONG narrow = 0;
  box->view->GetElements(VString("column"))->GetNth(2)->GetLong(VString("width"), narrow);
  EXPECT_EQ(narrow, 1);
}

TEST(FormEditorListBox, ScalingByOneHundredFiftyPercentWidensColumnsOf100And41To150And61) {
  EditedPage page;
  auto* box = new VLayoutGrid(page.d);
  box->bounds = {100, 10, 200, 210};
  box->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  box->view->AddElement(VString("column"))->SetLong(VString("width"), 100);
  box->view->AddElement(VString("column"))->SetLong(VString("width"), 41);
  box->view->AddElement(VString("column"));  // the default width
  box->RebuildParts();
  page.d->AppendObject(box);
  box->Scale(150);
  const VBagArray* columns = box->view->GetElements(VString("column"));
  ASSERT_EQ(columns->GetCount(), 3);
  std::vector<sLONG> widths;
  for (VIndex i = 1; i <= columns->GetCount(); ++i) {
    sLONG w = 0;
    columns->GetNth(i)->GetLong(VString("width"), w);
    widths.push_back(w);
  }
  EXPECT_EQ(widths, (std::vector<sLONG>{150, 61, 180}));
  EXPECT_EQ(box->bounds, (LegacyRect{150, 15, 300, 315}));
  // Scaling the form takes the widths along, and its undo brings them back.
  ASSERT_TRUE(ScaleFormBy(*page.editor, 50));
  sLONG first = 0;
  columns->GetNth(1)->GetLong(VString("width"), first);
  EXPECT_EQ(first, 75);
  page.editor->UndoRedo(true);
  columns = box->view->GetElements(VString("column"));
  ASSERT_NE(columns, nullptr);
  columns->GetNth(1)->GetLong(VString("width"), first);
  EXPECT_EQ(first, 150);
}

namespace {

// A list box of the page with columns cA, cB and cC.
VLayoutGrid* ThreeColumnListBox(EditedPage& page) {
  auto* box = new VLayoutGrid(page.d);
  box->bounds = {100, 10, 200, 370};
  box->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  for (const char* name : {"cA", "cB", "cC"}) box->view->AddElement(VString("column"))->SetString(VString("name"), VString(name));
  box->RebuildParts();
  page.d->AppendObject(box);
  return box;
}

std::vector<std::string> ColumnNames(const VLayoutGrid& box) {
  std::vector<std::string> out;
  for (sLONG c = 1; c <= box.CountColumns(); ++c) out.push_back(box.GetPart(1, c)->name.ToUTF8());
  return out;
}

}  // namespace

// Columns added, deleted and moved without a grid view: the parts keep their columns and take
// their new numbers; the new column's three parts have the new number.
TEST(FormEditorListBox, ColumnsAddedDeletedAndMovedRenumberTheirParts) {
  EditedPage page;
  VLayoutGrid* box = ThreeColumnListBox(page);
  auto names = [&] { return ColumnNames(*box); };
  VGridSubObject* third = box->GetPart(1, 3);
  third->variableName = VString("aThird");  // a part's own setting goes with its column
  box->InsertColumns(4, 1);
  ASSERT_EQ(box->CountColumns(), 4);
  for (sLONG kind = 1; kind <= 3; ++kind) EXPECT_NE(box->GetPart(kind, 4), nullptr) << kind;
  EXPECT_EQ(names(), (std::vector<std::string>{"cA", "cB", "cC", "Column4"}));
  VGridSubObject* fourth = box->GetPart(1, 4);
  VGridSubObject* fourthHeader = box->GetPart(2, 4);
  // Deleting column 2 of 4: the parts of 3 and 4 become 2 and 3.
  box->DeleteColumns(2, 1);
  ASSERT_EQ(box->CountColumns(), 3);
  EXPECT_EQ(box->GetPart(1, 2), third);
  EXPECT_EQ(third->variableName.ToUTF8(), "aThird");
  EXPECT_EQ(box->GetPart(1, 3), fourth);
  EXPECT_EQ(box->GetPart(2, 3), fourthHeader);
  EXPECT_EQ(names(), (std::vector<std::string>{"cA", "cC", "Column4"}));
  // Moving 1 to 3: parts 2 and 3 become 1 and 2, column 1's parts 3.
  VGridSubObject* first = box->GetPart(1, 1);
  box->MoveColumn(1, 3);
  EXPECT_EQ(box->GetPart(1, 1), third);
  EXPECT_EQ(box->GetPart(1, 2), fourth);
  EXPECT_EQ(box->GetPart(1, 3), first);
  EXPECT_EQ(names(), (std::vector<std::string>{"cC", "Column4", "cA"}));
  // Out of range: nothing.
  box->MoveColumn(0, 2);
  box->DeleteColumns(4, 1);
  box->InsertColumns(5, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"cC", "Column4", "cA"}));
}

// The list box menu's column commands: one undo action each, which gives every part its own
// column back; the column clicked is found from the widths; the last column is never deleted.
TEST(FormEditorListBox, TheColumnCommandsAreUndoneWithThePartsInTheirColumns) {
  EditedPage page;
  VLayoutGrid* box = ThreeColumnListBox(page);
  LayoutEditor& editor = *page.editor;
  using Command = LayoutEditor::ListBoxColumnCommand;
  EXPECT_EQ(box->ColumnAt(5), 0);
  EXPECT_EQ(box->ColumnAt(10), 1);
  EXPECT_EQ(box->ColumnAt(130), 2) << "columns of 120";
  EXPECT_EQ(box->ColumnAt(500), 3);
  const std::vector<VGridSubObject*> before{box->GetPart(1, 1), box->GetPart(1, 2), box->GetPart(1, 3)};
  ASSERT_TRUE(editor.EditListBoxColumns(*box, Command::kAddAtEnd, 2));
  EXPECT_EQ(ColumnNames(*box), (std::vector<std::string>{"cA", "cB", "cC", "Column4"}));
  EXPECT_TRUE(box->GetPart(1, 4)->selected) << "the new column is selected";
  VString action;
  page.d->GetUndo().GetUndoActionName(action);
  EXPECT_EQ(action.ToUTF8(), "Add Column");
  editor.UndoRedo(true);
  EXPECT_EQ(box->CountColumns(), 3);
  ASSERT_TRUE(editor.EditListBoxColumns(*box, Command::kAddAtStart, 2));
  EXPECT_EQ(box->GetPart(1, 2), before[0]);
  editor.UndoRedo(true);
  ASSERT_TRUE(editor.EditListBoxColumns(*box, Command::kDelete, 2));
  EXPECT_EQ(ColumnNames(*box), (std::vector<std::string>{"cA", "cC"}));
  editor.UndoRedo(true);
  for (sLONG c = 1; c <= 3; ++c) EXPECT_EQ(box->GetPart(1, c), before[size_t(c - 1)]) << "column " << c;
  EXPECT_EQ(ColumnNames(*box), (std::vector<std::string>{"cA", "cB", "cC"}));
  editor.UndoRedo(false);
  EXPECT_EQ(ColumnNames(*box), (std::vector<std::string>{"cA", "cC"}));
  ASSERT_TRUE(editor.EditListBoxColumns(*box, Command::kDelete, 1));
  EXPECT_FALSE(editor.EditListBoxColumns(*box, Command::kDelete, 1)) << "the last column stays";
  EXPECT_EQ(box->CountColumns(), 1);
}

namespace {

// Whether the list box menu, as it would show now, offers the item.
bool Offered(LayoutEditor& editor, VLayoutGrid& box, const char* id) {
  const std::vector<std::string> hidden = HiddenListBoxMenuItems(editor, box);
  return std::find(hidden.begin(), hidden.end(), id) == hidden.end();
}

std::vector<sLONG> StoredWidths(const VLayoutGrid& box) {
  std::vector<sLONG> out;
  const VBagArray* columns = box.view->GetElements(VString("column"));
  for (VIndex i = 1; columns && i <= columns->GetCount(); ++i) {
    sLONG w = 120;
    columns->GetNth(i)->GetLong(VString("width"), w);
    out.push_back(w);
  }
  return out;
}

}  // namespace

// Duplicating a column: the copy comes before its source with every setting but names of its own,
// selected alone; one undo action takes it away with its parts.
TEST(FormEditorListBox, ADuplicatedColumnKeepsTheSourcesSettingsUnderNewNames) {
  EditedPage page;
  VLayoutGrid* box = ThreeColumnListBox(page);
  LayoutEditor& editor = *page.editor;
  box->GetPart(1, 2)->variableName = VString("aB");
  box->GetPart(2, 2)->variableName = VString("hB");
  VRefPtr<VBagArray>::Adopt(box->view->RetainElements(VString("column")))->GetNth(2)->SetLong(VString("width"), 80);
  const std::vector<VGridSubObject*> before{box->GetPart(1, 1), box->GetPart(1, 2), box->GetPart(1, 3)};
  ASSERT_TRUE(Offered(editor, *box, "gridDuplicateColumn"));
  ASSERT_TRUE(editor.EditListBoxColumns(*box, LayoutEditor::ListBoxColumnCommand::kDuplicate, 2));
  ASSERT_EQ(box->CountColumns(), 4);
  EXPECT_EQ(ColumnNames(*box), (std::vector<std::string>{"cA", "Column2", "cB", "cC"}));
  EXPECT_EQ(box->GetPart(1, 2)->variableName.ToUTF8(), "aB");
  EXPECT_EQ(box->GetPart(1, 3), before[1]) << "the source moved on with its parts";
  EXPECT_TRUE(box->GetPart(2, 2)->variableName.IsEmpty()) << "a header variable is not shared";
  EXPECT_NE(box->GetPart(2, 2)->name, box->GetPart(2, 3)->name);
  EXPECT_NE(box->GetPart(3, 2)->name, box->GetPart(3, 3)->name);
  EXPECT_EQ(StoredWidths(*box), (std::vector<sLONG>{120, 80, 80, 120}));
  VLayoutGridController* grid = GetEnteredListBox(editor);
  ASSERT_NE(grid, nullptr) << "opened for building";
  EXPECT_EQ(grid->GetView()->GetColumnCount(), 4);
  EXPECT_EQ(grid->GetCellText(2, 1).ToUTF8(), "aB");
  for (sLONG c = 1; c <= 4; ++c) EXPECT_EQ(box->GetPart(1, c)->selected != 0, c == 2) << c;
  VString action;
  page.d->GetUndo().GetUndoActionName(action);
  EXPECT_EQ(action.ToUTF8(), "Duplicate Column");
  editor.UndoRedo(true);
  ASSERT_EQ(box->CountColumns(), 3);
  for (sLONG c = 1; c <= 3; ++c) EXPECT_EQ(box->GetPart(1, c), before[size_t(c - 1)]) << c;
  ASSERT_NE(GetEnteredListBox(editor), nullptr);
  EXPECT_EQ(GetEnteredListBox(editor)->GetView()->GetColumnCount(), 3);
}

// A hierarchy made of the selected columns and split again, each one undo action: the split is
// undone back to the hierarchy, that undone back to the flat columns; the menu offers each only
// where it applies, and the columns' own commands not on a hierarchy's first column.
TEST(FormEditorListBox, AHierarchyIsMadeFromTheSelectedColumnsAndItsSplitIsUndone) {
  EditedPage page;
  VLayoutGrid* box = ThreeColumnListBox(page);
  LayoutEditor& editor = *page.editor;
  using Command = LayoutEditor::ListBoxColumnCommand;
  using C = VLayoutGridController;
  for (sLONG c = 1; c <= 3; ++c) box->GetPart(1, c)->variableName = VString(std::string("a") + char('A' + c - 1));
  const std::vector<VGridSubObject*> before{box->GetPart(1, 1), box->GetPart(1, 2), box->GetPart(1, 3)};
  EXPECT_FALSE(Offered(editor, *box, "gridSetHierarchy")) << "nothing selected";
  ASSERT_TRUE(EnterListBox(editor, *box));
  GetEnteredListBox(editor)->ClickPart(C::kColumnPart, 1, false, false);
  EXPECT_FALSE(Offered(editor, *box, "gridSetHierarchy")) << "column 1 alone";
  GetEnteredListBox(editor)->ClickPart(C::kColumnPart, 3, true, false);
  EXPECT_TRUE(Offered(editor, *box, "gridSetHierarchy"));
  EXPECT_FALSE(Offered(editor, *box, "gridCancelHierarchy"));
  ASSERT_TRUE(editor.EditListBoxColumns(*box, Command::kSetHierarchy, 1));
  ASSERT_EQ(box->CountColumns(), 1);
  EXPECT_EQ(StoredWidths(*box), (std::vector<sLONG>{360}));
  C* grid = GetEnteredListBox(editor);
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->IsHierarchical());
  EXPECT_EQ(grid->GetView()->GetHierarchyLevels(), 3);
  EXPECT_TRUE(grid->IsSelected(C::kColumnPart, 1));
  EXPECT_FALSE(Offered(editor, *box, "gridSetHierarchy"));
  EXPECT_TRUE(Offered(editor, *box, "gridCancelHierarchy"));
  EXPECT_FALSE(Offered(editor, *box, "gridAddColumn")) << "the hierarchy's column selected";
  EXPECT_FALSE(Offered(editor, *box, "gridDuplicateColumn"));
  // Laid out again from what is stored: the same hierarchy.
  LeaveEnteredObject(editor, nullptr);
  ASSERT_TRUE(EnterListBox(editor, *box));
  EXPECT_TRUE(GetEnteredListBox(editor)->IsHierarchical());
  EXPECT_EQ(GetEnteredListBox(editor)->GetView()->GetHierarchyLevels(), 3);
  ASSERT_TRUE(editor.EditListBoxColumns(*box, Command::kCancelHierarchy, 1));
  ASSERT_EQ(box->CountColumns(), 3);
  EXPECT_EQ(StoredWidths(*box), (std::vector<sLONG>{120, 120, 120}));
  VString action;
  page.d->GetUndo().GetUndoActionName(action);
  EXPECT_EQ(action.ToUTF8(), "Cancel Hierarchy");
  editor.UndoRedo(true);
  ASSERT_EQ(box->CountColumns(), 1);
  ASSERT_NE(GetEnteredListBox(editor), nullptr);
  EXPECT_TRUE(GetEnteredListBox(editor)->IsHierarchical());
  EXPECT_EQ(GetEnteredListBox(editor)->GetView()->GetHierarchyLevels(), 3);
  editor.UndoRedo(true);
  ASSERT_EQ(box->CountColumns(), 3);
  for (sLONG c = 1; c <= 3; ++c) EXPECT_EQ(box->GetPart(1, c), before[size_t(c - 1)]) << c;
  ASSERT_NE(GetEnteredListBox(editor), nullptr);
  EXPECT_FALSE(GetEnteredListBox(editor)->IsHierarchical());
  EXPECT_EQ(GetEnteredListBox(editor)->GetCellText(2, 1).ToUTF8(), "aB");
  // A list box of records has no hierarchy to make.
  box->dataKind = 1;
  GetEnteredListBox(editor)->ClickPart(C::kColumnPart, 1, false, false);
  GetEnteredListBox(editor)->ClickPart(C::kColumnPart, 2, true, false);
  EXPECT_FALSE(Offered(editor, *box, "gridSetHierarchy"));
}

// A header dragged onto another column moves its column there with its parts, one undo action;
// dropped on its own column or beside the list box, nothing moves.
TEST(FormEditorListBox, AHeaderDraggedOntoAnotherColumnMovesItsColumn) {
  EditedPage page;
  VLayoutGrid* box = ThreeColumnListBox(page);
  LayoutEditor& editor = *page.editor;
  ASSERT_TRUE(EnterListBox(editor, *box));
  // Columns of 120 from 10, the header row at the top.
  EXPECT_EQ(EnteredListBoxHeaderAt(editor, LegacyPoint{101, 20}), 1);
  EXPECT_EQ(EnteredListBoxHeaderAt(editor, LegacyPoint{101, 260}), 3);
  EXPECT_EQ(EnteredListBoxHeaderAt(editor, LegacyPoint{180, 260}), 0) << "the body";
  VGridSubObject* first = box->GetPart(1, 1);
  ASSERT_TRUE(ClickEnteredListBox(editor, LegacyPoint{101, 20}, false, false));
  EXPECT_FALSE(DropEnteredListBoxHeader(editor, 1, LegacyPoint{101, 100})) << "its own column";
  EXPECT_FALSE(DropEnteredListBoxHeader(editor, 1, LegacyPoint{101, 600})) << "beside the list box";
  ASSERT_TRUE(DropEnteredListBoxHeader(editor, 1, LegacyPoint{90, 300}));
  EXPECT_EQ(ColumnNames(*box), (std::vector<std::string>{"cB", "cC", "cA"}));
  EXPECT_EQ(box->GetPart(1, 3), first);
  EXPECT_TRUE(box->GetPart(2, 3)->selected) << "its header stays selected";
  EXPECT_EQ(GetEnteredListBox(editor)->GetCurrentColumn(), 3);
  VString action;
  page.d->GetUndo().GetUndoActionName(action);
  EXPECT_EQ(action.ToUTF8(), "Move Column");
  editor.UndoRedo(true);
  EXPECT_EQ(ColumnNames(*box), (std::vector<std::string>{"cA", "cB", "cC"}));
  EXPECT_EQ(box->GetPart(1, 1), first);
}

// Invisible columns: not drawn nor hit while the list box is designed, shown when asked (the item
// checked), hidden again; what is stored stays invisible.
TEST(FormEditorListBox, InvisibleColumnsAreShownOnlyWhenAsked) {
  EditedPage page;
  VLayoutGrid* box = ThreeColumnListBox(page);
  LayoutEditor& editor = *page.editor;
  VRefPtr<VBagArray>::Adopt(box->view->RetainElements(VString("column")))
      ->GetNth(2)
      ->GetOrCreateElement(VString("display"))
      ->SetBool(VString("visible"), false);
  ASSERT_TRUE(EnterListBox(editor, *box));
  // Columns of 120 from 10: with column 2 hidden, column 3 lies where column 2 would.
  ASSERT_TRUE(ClickEnteredListBox(editor, LegacyPoint{180, 140}, false, false));
  EXPECT_TRUE(box->GetPart(1, 3)->selected);
  auto checked = [&] {
    auto menu = VRefPtr<VContextualMenu>::Adopt(MakeListBoxContextMenu(editor, *box));
    return menu->GetMenu()->FindItemByCommandID(VString("gridShowInvisibleCols"))->IsChecked();
  };
  EXPECT_FALSE(checked());
  ASSERT_TRUE(RunListBoxMenuItem(editor, *box, VString("gridShowInvisibleCols"), 1));
  EXPECT_TRUE(checked());
  ASSERT_TRUE(ClickEnteredListBox(editor, LegacyPoint{180, 140}, false, false));
  EXPECT_TRUE(box->GetPart(1, 2)->selected);
  // Still shown when the view is laid out again after a column change.
  ASSERT_TRUE(editor.EditListBoxColumns(*box, LayoutEditor::ListBoxColumnCommand::kAddAtEnd, 1));
  EXPECT_TRUE(checked());
  ASSERT_TRUE(RunListBoxMenuItem(editor, *box, VString("gridShowInvisibleCols"), 1));
  EXPECT_FALSE(checked());
  bool visible = true;
  box->view->GetElements(VString("column"))->GetNth(2)->GetElement(VString("display"))->GetBool(VString("visible"), visible);
  EXPECT_FALSE(visible);
}

// A list box entered in the editor: clicks on its columns select parts (shift from the current
// column), a column added from its menu shows at once, and leaving it ends all of that.
TEST(FormEditorListBox, AnEnteredListBoxsClicksSelectItsColumnsUntilItIsLeft) {
  EditedPage page;
  VLayoutGrid* box = ThreeColumnListBox(page);
  LayoutEditor& editor = *page.editor;
  EXPECT_FALSE(ClickEnteredListBox(editor, LegacyPoint{150, 140}, false, false)) << "nothing entered";
  ASSERT_TRUE(EnterListBox(editor, *box));
  VLayoutGridController* grid = GetEnteredListBox(editor);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(editor.enteredObject, box);
  // Columns of 120 from the left edge at 10; the body lies below the header row.
  ASSERT_TRUE(ClickEnteredListBox(editor, LegacyPoint{180, 140}, false, false));
  ASSERT_TRUE(ClickEnteredListBox(editor, LegacyPoint{180, 300}, true, false));
  for (sLONG c = 1; c <= 3; ++c) EXPECT_EQ(box->GetPart(1, c)->selected != 0, c >= 2) << c;
  EXPECT_EQ(grid->GetCurrentColumn(), 2);
  ASSERT_TRUE(ClickEnteredListBox(editor, LegacyPoint{101, 20}, false, false)) << "the header row";
  EXPECT_TRUE(box->GetPart(2, 1)->selected);
  EXPECT_FALSE(box->GetPart(1, 2)->selected);
  EXPECT_FALSE(ClickEnteredListBox(editor, LegacyPoint{50, 140}, false, false)) << "above the list box";
  // A column's source set in the property list shows in its first row at once.
  ASSERT_TRUE(ClickEnteredListBox(editor, LegacyPoint{180, 140}, false, false));
  box->selected = 0;
  PropertyDisplayer source;
  source.SetText(VString("aPrices"));
  ASSERT_TRUE(editor.SetSelectionProperty(241, source, VString("Variable")));
  EXPECT_EQ(GetEnteredListBox(editor)->GetCellText(2, 1).ToUTF8(), "aPrices");
  EXPECT_EQ(GetEnteredListBox(editor)->GetCellText(1, 1).ToUTF8(), "Undefined Data Source") << "column 1 has none";
  // A column added at the end shows in the entered view, selected.
  ASSERT_TRUE(editor.EditListBoxColumns(*box, LayoutEditor::ListBoxColumnCommand::kAddAtEnd, 2));
  grid = GetEnteredListBox(editor);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetView()->GetColumnCount(), 4);
  EXPECT_TRUE(grid->IsSelected(VLayoutGridController::kColumnPart, 4));
  // Undone, the view follows the stored columns back.
  editor.UndoRedo(true);
  ASSERT_EQ(box->CountColumns(), 3);
  ASSERT_NE(GetEnteredListBox(editor), nullptr);
  EXPECT_EQ(GetEnteredListBox(editor)->GetView()->GetColumnCount(), 3);
  LeaveEnteredObject(editor, nullptr);
  EXPECT_EQ(GetEnteredListBox(editor), nullptr);
  EXPECT_EQ(box->openForBuilding, 0);
  // A list box that left the page is never touched again.
  ASSERT_TRUE(EnterListBox(editor, *box));
  page.d->Unlink(box);
  EXPECT_EQ(GetEnteredListBox(editor), nullptr);
  EXPECT_EQ(editor.enteredObject, nullptr);
  page.d->AppendObject(box);
}

// The colour panel: opened on the first selected object's colour, its colour confirmed goes to the
// selection as one undo action; cancelled, nothing changes; with nothing selected, the next new
// object takes it.
TEST(FormEditorAttributes, TheColourPanelsColourGoesToTheSelectionOrTheNextObjectAndACancelChangesNothing) {
  KeptDefaults kept;
  EditedPage page;
  RectObject* a = page.Add("a", {0, 0, 10, 10}, true);
  a->drawingSpec.lineColor = VQzColor(255, 0, 0);
  VQzScriptedDialogResponder answers;
  QzDialogAnswer green;
  green.hit = "ok";
  green.values = {{"color", VString("#00FF00")}};
  answers.Push(green);
  QzDialogAnswer cancel;
  cancel.hit = "cancel";
  cancel.cancelled = true;
  answers.Push(cancel);
  answers.Push(green);
  StDialogResponderInstaller installed(&answers);
  ASSERT_TRUE(ChooseSelectionColor(*page.editor, false));
  ASSERT_EQ(answers.GetRequests().size(), 1u);
  EXPECT_EQ(answers.GetRequests()[0].form, "color_dialog");
  EXPECT_EQ(answers.GetRequests()[0].Text("color").ToUTF8(), "#FF0000") << "opened on the line colour";
  EXPECT_EQ(a->drawingSpec.lineColor.GetRGB(), 0x00FF00);
  // Cancelled: the colour stays and no undo action is added.
  const sWORD undo = UndoId(page.d);
  EXPECT_FALSE(ChooseSelectionColor(*page.editor, true));
  EXPECT_EQ(UndoId(page.d), undo);
  page.editor->UndoRedo(true);
  EXPECT_EQ(a->drawingSpec.lineColor.GetRGB(), 0xFF0000);
  // Nothing selected: the next object made takes the fill colour.
  a->selected = 0;
  ASSERT_TRUE(ChooseSelectionColor(*page.editor, true));
  LayoutObject* made = MakeText(page, 100);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->drawingSpec.fillColor.GetRGB(), 0x00FF00);
  EXPECT_NE(a->drawingSpec.fillColor.GetRGB(), 0x00FF00) << "an object not selected keeps its colour";
}

// Linked list boxes: with one of them selected alone, each of its link is framed; another link's
// is not, and two selected frame nothing.
TEST(FormEditorListBox, TheListBoxesOfTheSelectedOnesLinkAreFramed) {
  EditedPage page;
  auto listBox = [&](LegacyRect r, sLONG link) {
    auto* box = new VLayoutGrid(page.d);
    box->bounds = r;
    box->linkID = link;
    page.d->AppendObject(box);
    return box;
  };
  VLayoutGrid* first = listBox({20, 20, 60, 100}, 5);
  VLayoutGrid* second = listBox({20, 140, 60, 220}, 5);
  VLayoutGrid* other = listBox({100, 20, 140, 100}, 7);
  auto framed = [&](const LayoutObject& o) {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(260, 180));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, 260, 180));
    DrawLinkHighlight(*page.editor, *gc, VRect(0, 0, 260, 180));
    gc->Flush();
    // The frame lies 3 outside the object's left edge, half-way down.
    const LegacyRect b = o.bounds;
    const VColor c = gc->GetDrawSurface()->GetPixelColor(b.left - 2, (b.top + b.bottom) / 2);
    gc->EndUsingContext();
    return c.GetRed() == 255 && c.GetGreen() == 140 && c.GetBlue() == 0;
  };
  first->selected = 1;
  EXPECT_TRUE(framed(*first));
  EXPECT_TRUE(framed(*second));
  EXPECT_FALSE(framed(*other));
  second->selected = 1;
  EXPECT_FALSE(framed(*second)) << "two selected";
}

// The list box menu's colours go to the parts selected in the entered list box, one undo action.
TEST(FormEditorListBox, TheListBoxMenusFontColourGoesToTheSelectedParts) {
  EditedPage page;
  VLayoutGrid* box = ThreeColumnListBox(page);
  LayoutEditor& editor = *page.editor;
  ASSERT_TRUE(EnterListBox(editor, *box));
  ASSERT_TRUE(ClickEnteredListBox(editor, LegacyPoint{180, 140}, false, false));
  VQzScriptedDialogResponder answers;
  QzDialogAnswer blue;
  blue.hit = "ok";
  blue.values = {{"color", VString("#0000FF")}};
  answers.Push(blue);
  StDialogResponderInstaller installed(&answers);
  const sLONG before = box->GetPart(1, 1)->drawingSpec.lineColor.GetRGB();
  ASSERT_TRUE(RunListBoxMenuItem(editor, *box, VString("gridChooseForeCol"), 2));
  EXPECT_EQ(box->GetPart(1, 2)->drawingSpec.lineColor.GetRGB(), 0x0000FF);
  EXPECT_EQ(box->GetPart(1, 1)->drawingSpec.lineColor.GetRGB(), before) << "a column not selected";
  editor.UndoRedo(true);
  EXPECT_EQ(box->GetPart(1, 2)->drawingSpec.lineColor.GetRGB(), before);
  // The automatic font colour is written and read back as such.
  PropertyDisplayer automatic;
  automatic.SetNumber(sLONG(0xFF000001));
  bool changed = false, redraw = false;
  ASSERT_TRUE(box->GetPart(1, 2)->SetPropertyValue(236, automatic, changed, redraw));
  PropertyDisplayer read;
  box->GetPart(1, 2)->GetPropertyValue(236, read);
  EXPECT_EQ(uLONG(read.GetNumber()), 0xFF000001u);
}

// The selection's menu: one object selected offers no alignment, several are tagged for it; a
// form that may not be changed is tagged locked.
TEST(FormEditorContextMenus, SeveralSelectedObjectsTagTheMenuForAlignment) {
  EditedPage page;
  RectObject* a = page.Add("a", {0, 0, 10, 10}, true);
  page.Add("b", {20, 0, 30, 10}, false);
  auto tags = [&](const char* tag) {
    auto menu = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(*page.editor, false, false));
    return menu->HasTag(VString(tag));
  };
  EXPECT_FALSE(tags("multiSelect"));
  page.d->GetPageFirstObject(-1)->GetNext()->selected = 1;
  EXPECT_TRUE(tags("multiSelect"));
  EXPECT_FALSE(tags("isLocked"));
  page.d->editable = false;
  EXPECT_TRUE(tags("isLocked"));
  a->selected = 0;
}
