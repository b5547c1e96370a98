// A debugger pane in a form: a list view object given tree options shows the debugger's tree, a
// watch pane fills it with process variables, and their values are edited in place by the mouse
// and the keys, committed with Return, a click elsewhere or the focus leaving, dropped with
// Escape, also when the keys come through the form's controller.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "design/debugger/watch/ATreeView_Mac.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "lists/view/VFormObject_listView.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

const char* kPaneStructure = R"(<base name="Pane" uuid="5A1E0C0DE0000000000000000000F0F7">
  <table name="Person"><field name="name" type="10"/></table>
</base>)";

// The pane under its header: 300 wide, 160 high.
const char* kPaneForm = R"({"name": "Pane", "width": 320, "height": 200,
  "pages": [{"objects": [{"class": "listView", "name": "WatchView", "rect": [10, 10, 170, 310]}]}]})";

}  // namespace

namespace {

// The debug window's watch pane: editable, selectable, two columns, removal requests.
constexpr uint8_t kPaneTreeOptions = kTreeEditable | kTreeSelectable | kTreeTwoColumns | kTreeRemovalRequests;

class DebuggerPane : public formtests::FormObjectsFixture {
 protected:
  VWatchViewDelegate pane{0, 1};
  VFormObject_listView* list = nullptr;
  ATreeView_Mac* tree = nullptr;
  sLONG row = -1;

  void SetUp() override {
    InstallDebuggerTreeView();
    Open(kPaneStructure, std::map<std::string, std::string>{{"forms/Pane.json", kPaneForm}});
    InstallTreeViewServices();
    ASSERT_NE(Load("Pane", false), nullptr);
    list = Object<VFormObject_listView>("WatchView");
    ASSERT_NE(list, nullptr);
    // The window hands the pane its delegate and tree options before the tree is made.
    list->Detach(0);
    list->SetDelegate(&pane);
    list->SetTreeOptions(kPaneTreeOptions);
    list->SetTitles(VString("Expression"), VString("Value"));
    list->Attach(0);
    tree = dynamic_cast<ATreeView_Mac*>(list->GetTree());
    ASSERT_NE(tree, nullptr) << "the debugger's tree";
    EXPECT_EQ(list->GetView(), nullptr) << "not the hierarchical list view";
    ASSERT_EQ(pane.GetTreeView(), tree);
    pane.SetCallLevel(nullptr, db->LanguageContext());
    ASSERT_EQ(db->Run("vCount:=12"), 0);
    AWatchContext ctx(&pane);
    AWatchVariable watch(kWatchProcessVariable, VString("vCount"));
    row = ctx.AddWatch(watch, false, true);
    ASSERT_GE(row, 0);
  }
  void TearDown() override {
    if (list) list->Detach(0);
    formtests::FormObjectsFixture::TearDown();
  }
  std::string Value() {
    VString label, value;
    WatchRowDescription info;
    info.label = &label;
    info.value = &value;
    tree->GetItemInfo(row, info);
    return value.ToUTF8();
  }
  // A click at the middle of the row's value, as the form gives it.
  VFormMouseEvent OnValue() {
    nexa::GReal labelLeft, splitterLeft, valueLeft, valueRight;
    tree->GetColumnEdges(&labelLeft, &splitterLeft, &valueLeft, &valueRight);
    VFormMouseEvent event;
    event.where.h = nexa::sWORD((valueLeft + valueRight) / 2);
    event.where.v = nexa::sWORD(tree->GetRowTop(row) + tree->GetRowHeight() / 2);
    return event;
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) {
      VFormKeyEvent key;
      key.character = nexa::UniChar(*c);
      EXPECT_TRUE(list->KeyDown(key));
    }
  }
  void Press(sLONG keyCode) {
    VFormKeyEvent key;
    key.keyCode = keyCode;
    EXPECT_TRUE(list->KeyDown(key));
  }
};

}  // namespace

TEST_F(DebuggerPane, TheTreeDrawsItsRowsUnderTheTitles) {
  EXPECT_EQ(Value(), "12");
  const nexa::VRect view = list->GetViewRect();
  EXPECT_EQ(tree->GetBounds(), view) << "the tree takes the view rectangle under the header";
  // Recorded: the title over each column, the row's texts, the splitter's line.
  auto recording = VRefPtr<nexa::VRecordingGraphicContext>::Adopt(new nexa::VRecordingGraphicContext);
  list->Draw(recording.Get(), 0);
  const std::string log = recording->GetLog();
  for (const char* text : {"\"Expression\"", "\"Value\"", "\"vCount\"", "\"12\""})
    EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
  const GReal line = tree->GetSplitterRect().GetLeft() + 1;
  EXPECT_NE(log.find("DrawLine " + std::to_string(sLONG(line))), std::string::npos) << log;
  // Pixels: dark text left and right of the splitter in the first row, nothing in the second.
  auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(320, 200));
  {
    auto context = VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    list->Draw(context.Get(), 0);
    context->Flush();
  }
  // Text drawn in a part of the pane: its dark pixels.
  auto dark = [&](GReal x0, GReal x1, GReal y0, GReal y1) {
    const sLONG width = sLONG(x1) - sLONG(x0), height = sLONG(y1) - sLONG(y0);
    sLONG ink = 0;
    for (sLONG at = 0; width > 0 && at < width * height; ++at)
      ink += surface->GetPixelColor(sLONG(x0) + at % width, sLONG(y0) + at / width).GetRed() < 100;
    return ink;
  };
  const GReal top = tree->GetRowTop(row), h = tree->GetRowHeight();
  const nexa::VRect splitter = tree->GetSplitterRect();
  EXPECT_GT(dark(view.GetLeft() + 3, splitter.GetLeft() - 1, top + 1, top + h - 1), 5) << "vCount";
  EXPECT_GT(dark(splitter.GetRight() + 2, view.GetRight() - 2, top + 1, top + h - 1), 3) << "12";
  EXPECT_EQ(dark(view.GetLeft() + 3, view.GetRight() - 3, top + h + 1, top + 2 * h - 1), 0) << "no second row";
}

TEST_F(DebuggerPane, AValueEditedInPlaceIsCommittedWithReturnAndDroppedWithEscape) {
  // A first click on the value selects it in the value column and opens the editor at once.
  list->MouseDown(OnValue());
  ASSERT_TRUE(tree->IsEditing());
  EXPECT_EQ(tree->GetEditedItem(), row);
  EXPECT_EQ(tree->GetEditedColumn(), 1);
  nexa::VStyledTextEditView* editor = tree->GetEditor();
  EXPECT_EQ(editor->GetText().ToUTF8(), "12");
  sLONG start = -1, end = -1;
  editor->GetSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2) << "all of the text selected";
  nexa::GReal labelLeft, splitterLeft, valueLeft, valueRight;
  tree->GetColumnEdges(&labelLeft, &splitterLeft, &valueLeft, &valueRight);
  EXPECT_EQ(editor->GetBounds().GetLeft(), std::round(valueLeft));
  EXPECT_EQ(editor->GetBounds().GetRight(), std::round(valueRight - 1)) << "to the content's right - 3";
  // Typing replaces the selection; while the editor is open the row's value is not drawn, the
  // editor's text is.
  Type("42");
  EXPECT_EQ(editor->GetText().ToUTF8(), "42");
  auto recording = VRefPtr<nexa::VRecordingGraphicContext>::Adopt(new nexa::VRecordingGraphicContext);
  list->Draw(recording.Get(), 0);
  EXPECT_EQ(recording->GetLog().find("\"12\""), std::string::npos) << recording->GetLog();
  EXPECT_EQ(db->Number("vCount"), 12) << "nothing written before the commit";
  Press(13);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(db->Number("vCount"), 42) << "Return commits into the variable";
  EXPECT_EQ(Value(), "42");
  EXPECT_TRUE(pane.TakeValuesChanged());

  // Return on the selected row edits it again; Escape drops what was typed.
  Press(13);
  ASSERT_TRUE(tree->IsEditing());
  Type("7");
  Press(27);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(db->Number("vCount"), 42) << "Escape discards";
  EXPECT_EQ(Value(), "42");
  EXPECT_FALSE(pane.TakeValuesChanged());

  // A click outside the edited text commits it; so does losing the focus.
  list->MouseDown(OnValue());
  ASSERT_TRUE(tree->IsEditing());
  Type("5");
  VFormMouseEvent below = OnValue();
  below.where.v = nexa::sWORD(below.where.v + 3 * tree->GetRowHeight());
  list->MouseDown(below);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(db->Number("vCount"), 5);
  list->MouseDown(OnValue());
  ASSERT_TRUE(tree->IsEditing());
  Type("6");
  list->LostFocus(false);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(db->Number("vCount"), 6);
}

TEST_F(DebuggerPane, ANameIsEditedOnASecondClickOnlyInAWritablePane) {
  VFormMouseEvent onLabel;
  onLabel.where.h = nexa::sWORD(tree->GetLabelBox(row).GetLeft() + 2);
  onLabel.where.v = nexa::sWORD(tree->GetRowTop(row) + tree->GetRowHeight() / 2);
  // The first click selects; the second, on the selected name, edits it on release, which the
  // pane refuses unless it is writable.
  list->MouseDown(onLabel);
  EXPECT_FALSE(tree->IsEditing());
  list->MouseDown(onLabel);
  list->MouseUp(onLabel);
  EXPECT_FALSE(tree->IsEditing()) << "a pane without the writable option keeps its names";
  pane.SetOptions(kWatchWritable);
  list->MouseDown(onLabel);
  list->MouseUp(onLabel);
  ASSERT_TRUE(tree->IsEditing());
  EXPECT_EQ(tree->GetEditedColumn(), 0);
  EXPECT_EQ(tree->GetEditor()->GetText().ToUTF8(), "vCount");
  ASSERT_EQ(db->Run("vTotal:=99"), 0);
  for (int i = 0; i < 6; ++i) Press(8);
  Type("vTotal");
  Press(13);
  EXPECT_FALSE(tree->IsEditing());
  VString label, value;
  WatchRowDescription info;
  info.label = &label;
  info.value = &value;
  ASSERT_TRUE(tree->GetItemInfo(row, info));
  EXPECT_EQ(label.ToUTF8(), "vTotal");
  EXPECT_EQ(value.ToUTF8(), "99");
}

// A double-click is about the point: below the rows it starts a new expression even while a row
// stays selected, and on a row of a writable pane it adds nothing.
TEST_F(DebuggerPane, ADoubleClickActsOnThePointNotOnTheSelection) {
  pane.SetOptions(kWatchWritable);
  VFormMouseEvent onLabel;
  onLabel.where.h = nexa::sWORD(tree->GetLabelBox(row).GetLeft() + 2);
  onLabel.where.v = nexa::sWORD(tree->GetRowTop(row) + tree->GetRowHeight() / 2);
  list->MouseDown(onLabel);
  list->MouseUp(onLabel);
  ASSERT_EQ(tree->GetRelatedItem(-1, 0), row);
  pane.RowDoubleClicked(list, onLabel.where.h, onLabel.where.v);
  EXPECT_FALSE(tree->IsEditing()) << "the row's own double-click";
  EXPECT_EQ(tree->GetRelatedItem(-1, 0), row) << "still the row alone";
  const sLONG below = sLONG(tree->GetRowTop(row) + 3 * tree->GetRowHeight());
  ASSERT_EQ(tree->TreeRowAt(VFormPoint{nexa::sWORD(below), onLabel.where.h}), -1);
  pane.RowDoubleClicked(list, onLabel.where.h, below);
  ASSERT_TRUE(tree->IsEditing()) << "a new row to type into";
  EXPECT_NE(tree->GetRelatedItem(-1, 0), row);
}

TEST_F(DebuggerPane, DetachingReleasesTheRowsAndWithoutTreeOptionsTheListViewStays) {
  list->Detach(0);
  EXPECT_EQ(list->GetTree(), nullptr);
  EXPECT_EQ(pane.GetTreeView(), nullptr);
  pane.RefreshRows(0);  // no tree: nothing
  list->SetTreeOptions(0);
  list->Attach(0);
  EXPECT_EQ(list->GetTree(), nullptr);
  EXPECT_NE(list->GetView(), nullptr);
}

// In a window the form's controller sees the keys first: while a row is edited, Return, Enter
// and Escape are the editor's (Escape drops the edit, the form stays open); otherwise Escape is
// the form's.
TEST_F(DebuggerPane, TheFormsControllerLeavesTheEditorItsKeys) {
  VObjectRecord* record = form->FindObjectRecordByName(VString("WatchView"));
  ASSERT_NE(record, nullptr);
  controller->SetCurrentObject(record);
  // A modal form takes the keys without a window in front.
  controller->modal = true;
  EXPECT_FALSE(list->KeepsKey(27)) << "no edit: Escape is the form's";
  list->MouseDown(OnValue());
  ASSERT_TRUE(tree->IsEditing());
  EXPECT_TRUE(list->IsEditingListItem());
  for (sLONG key : {13, 43, 27}) EXPECT_TRUE(list->KeepsKey(key)) << key;
  EXPECT_FALSE(list->KeepsKey(9));
  // Typed, then the key through the controller: what the variable holds after it.
  struct Case {
    const char* typed;
    nexa::uLONG key;
    double after;
  } cases[] = {{"77", 27, 12}, {"13", 43, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (!tree->IsEditing()) list->MouseDown(OnValue());
    Type(c.typed);
    auto key = VRefPtr<nexa::VKeyEvent>::Adopt(nexa::VKeyEvent::Create(nexa::kEventKeyDown, c.key, VString(), 0));
    controller->HandleKeyDown(key.Get());
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_FALSE(controller->finished) << "the key ends the edit, not the form";
    EXPECT_EQ(db->Number("vCount"), c.after);
  }
  // Without an edit, Escape cancels the form.
  auto escape = VRefPtr<nexa::VKeyEvent>::Adopt(nexa::VKeyEvent::Create(nexa::kEventKeyDown, 27, VString(), 0));
  controller->HandleKeyDown(escape.Get());
  EXPECT_TRUE(controller->cancelled);
}

// A click on another row while one is edited commits the edit; the edit commands work on the
// edited text, and the form enables them meanwhile.
TEST_F(DebuggerPane, AClickOnAnotherRowCommitsAndTheEditCommandsWorkOnTheText) {
  ASSERT_EQ(db->Run("vTotal:=5"), 0);
  AWatchContext ctx(&pane);
  AWatchVariable second(kWatchProcessVariable, VString("vTotal"));
  const sLONG other = ctx.AddWatch(second, false, true);
  ASSERT_GE(other, 0);
  list->MouseDown(OnValue());
  ASSERT_TRUE(tree->IsEditing());
  uint8_t states[8] = {};
  bool defaults = false;
  list->GetEditCommandStates(states, &defaults);
  for (sLONG at = 3; at <= 7; ++at) EXPECT_EQ(states[at], 1) << at;
  // Select all, clear, then type: the value becomes what was typed.
  EXPECT_TRUE(list->SelectAll());
  EXPECT_TRUE(list->Clear());
  EXPECT_EQ(tree->GetEditor()->GetText().ToUTF8(), "");
  Type("9");
  VFormMouseEvent onOther;
  onOther.where.h = nexa::sWORD(tree->GetLabelBox(other).GetLeft() + 2);
  onOther.where.v = nexa::sWORD(tree->GetRowTop(other) + tree->GetRowHeight() / 2);
  list->MouseDown(onOther);
  EXPECT_FALSE(tree->IsEditing()) << "the edit ended with the click on another row";
  EXPECT_EQ(db->Number("vCount"), 9);
  EXPECT_EQ(db->Number("vTotal"), 5);
  // A category row's value takes no edit.
  AWatchCategory* heading = NewWatchCategory(kCategoryVariables);
  const sLONG headingRow = ctx.AddWatchRow(-1, -1, *heading);
  delete heading;
  tree->SelectItem(headingRow, false, true);
  tree->BeginItemEdit(headingRow);
  EXPECT_FALSE(tree->IsEditing());
}

// The splitter follows a drag that the form tracks; its place travels with the geometry.
TEST_F(DebuggerPane, TheSplitterFollowsATrackedDragAndTravelsWithTheGeometry) {
  const GReal before = tree->GetSplitRatio();
  const nexa::VRect splitter = tree->GetSplitterRect();
  VFormMouseEvent press;
  press.where.h = nexa::sWORD(splitter.GetLeft() + 1);
  press.where.v = nexa::sWORD(splitter.GetTop() + 40);
  list->MouseDown(press);
  VFormPoint moved = press.where;
  moved.h = nexa::sWORD(moved.h - 40);
  list->TrackMouse(moved);
  list->MouseUp(press);
  const GReal after = tree->GetSplitRatio();
  EXPECT_NEAR(after, before - 40 / tree->GetBounds().GetWidth(), 1e-3);
  EXPECT_NEAR(list->GetSeparatorRatio(), after, 1e-6) << "the object heard of it (request 7)";
  auto geometry = VRefPtr<nexa::VJSONObject>::Adopt(new nexa::VJSONObject);
  list->ExportGeometry(geometry.Get());
  EXPECT_NEAR(geometry->GetProperty(VString("separator_ratio")).GetNumber(), after, 1e-6);
}

// Detaching with an edit open commits it and releases every row's node through the pane; a pane
// that goes first leaves the object without a delegate.
TEST_F(DebuggerPane, DetachingCommitsAnOpenEditAndAPaneThatGoesFirstIsForgotten) {
  list->MouseDown(OnValue());
  ASSERT_TRUE(tree->IsEditing());
  Type("21");
  list->Detach(0);
  tree = nullptr;
  EXPECT_EQ(db->Number("vCount"), 21);
  EXPECT_EQ(pane.GetTreeView(), nullptr);
  {
    VWatchViewDelegate early(0, 1);
    list->SetDelegate(&early);
    list->Attach(0);
    ASSERT_EQ(early.GetTreeView(), list->GetTree());
    early.SetCallLevel(nullptr, db->LanguageContext());
    AWatchContext ctx(&early);
    AWatchVariable watch(kWatchProcessVariable, VString("vCount"));
    EXPECT_GE(ctx.AddWatch(watch, false, true), 0);
  }
  EXPECT_EQ(list->GetDelegate(), nullptr);
  list->Detach(0);
  list->SetDelegate(&pane);
}
