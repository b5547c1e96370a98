// The list view object of the program's own windows: a hierarchical list view under a header of
// column titles, whose delegate hears of the clicks, keys, edit commands, drops and drags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/view/VFormObject_listView.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

// The fonts come from the pictor environment that the view tests of this executable install.
namespace {

const char* kStructure = R"(<base name="Watch" uuid="5A1E0C0DE0000000000000000000F0F6">
  <table name="Person"><field name="name" type="10"/></table>
</base>)";

const char* kForm = R"({
  "name": "Watch", "width": 320, "height": 200,
  "pages": [{"objects": [
    {"class": "listView", "name": "lWatch", "rect": [10, 10, 170, 310], "events": ["selectionChange"]}
  ]}]
})";

// The dark pixels of a part of a surface (text drawn there).
sLONG DarkPixels(nexa::VDrawSurface& surface, GReal x0, GReal x1, GReal y0, GReal y1) {
  sLONG n = 0;
  for (sLONG x = sLONG(x0); x < sLONG(x1); ++x)
    for (sLONG y = sLONG(y0); y < sLONG(y1); ++y)
      if (surface.GetPixelColor(x, y).GetRed() < 100) ++n;
  return n;
}

// What the delegate heard, in order, as short words.
class RecordingDelegate : public IListViewDelegate {
 public:
  std::vector<std::string> heard;
  bool takeClicks = false, needsUpdate = false, acceptsDrops = false;
  VRefPtr<VTree> list = VRefPtr<VTree>::Adopt(new VTree(nullptr));

  void Attached(VFormObject_listView* object) override {
    heard.push_back("attached");
    // The panes fill the view's list themselves: an expression and its value per row.
    for (const char* name : {"vCount", "vName", "vTotal"}) {
      VTreeItem* item = list->AddNewItem(VString(name), 0, 0, nullptr, 0);
      item->SetTextProperty(VString("Qz_additional_text"), VString("12"));
      item->Release();
    }
    object->GetArea()->SetList(list.Get());
  }
  void Detached(VFormObject_listView*) override { heard.push_back("detached"); }
  void DeleteKey(VFormObject_listView*) override { heard.push_back("delete"); }
  bool MouseDownFilter(VFormObject_listView*, sLONG, sLONG) override {
    heard.push_back("filter");
    return takeClicks;
  }
  void RowClicked(VFormObject_listView*, sLONG, sLONG) override { heard.push_back("row"); }
  bool NeedsUpdate(VFormObject_listView*) override { return needsUpdate; }
  bool ViewNotified(VFormObject_listView*, sLONG code, sLONG) override {
    heard.push_back("notified " + std::to_string(code));
    return true;
  }
  void ContextClick(VFormObject_listView*, const VFormMouseEvent&, const nexa::VWindow&) override {
    heard.push_back("context");
  }
  bool EditCommand(VFormObject_listView*, sLONG command) override {
    heard.push_back("edit " + std::to_string(command));
    return true;
  }
  bool CanAcceptDrop(VFormObject_listView*, nexa::VScrap*) override { return acceptsDrops; }
  void ReceiveDrop(VFormObject_listView*, nexa::VScrap*) override { heard.push_back("drop"); }
  void StartDrag(VFormObject_listView*, const VFormMouseEvent&) override { heard.push_back("drag"); }
};

class ListViewObject : public formtests::FormObjectsFixture {
 protected:
  VRefPtr<VTreeCommands> fRegistry = VRefPtr<VTreeCommands>::Adopt(new VTreeCommands);
  StTreeCommandsInstaller fInstall{fRegistry.Get()};
  RecordingDelegate delegate;
  VFormObject_listView* watch = nullptr;

  void SetUp() override {
    Open(kStructure, std::map<std::string, std::string>{{"forms/Watch.json", kForm}});
    InstallTreeViewServices();
    ASSERT_NE(Load("Watch", false), nullptr);
    RecordEvents();
    VObjectRecord* record = form->FindObjectRecordByName(VString("lWatch"));
    ASSERT_NE(record, nullptr);
    watch = dynamic_cast<VFormObject_listView*>(GetRecordFormObject(record));
    ASSERT_NE(watch, nullptr) << "kind 36 makes a list view";
    // The window that owns the form sets the delegate, then the view is made.
    watch->Detach(0);
    watch->SetDelegate(&delegate);
    watch->Attach(0);
    delegate.heard.clear();
  }
  void TearDown() override {
    if (watch) watch->Detach(0);
    formtests::FormObjectsFixture::TearDown();
  }
  VFormMouseEvent At(GReal x, GReal y, bool right = false) {
    VFormMouseEvent event;
    event.where.h = nexa::sWORD(x);
    event.where.v = nexa::sWORD(y);
    event.rightButton = right;
    return event;
  }
  std::string Heard() {
    std::string out;
    for (const std::string& h : delegate.heard) out += (out.empty() ? "" : ", ") + h;
    delegate.heard.clear();
    return out;
  }
};

}  // namespace

TEST_F(ListViewObject, TheHeaderShowsWithATitleAndTheViewTakesTheRest) {
  ASSERT_NE(watch->GetView(), nullptr);
  EXPECT_EQ(watch->GetHeaderHeight(), 11 + 8) << "the font's size plus 8";
  watch->SetTitles(VString("Expression"), VString("Value"));
  ASSERT_TRUE(watch->IsHeaderShown());
  nexa::VRect bounds;
  watch->GetWindowBounds(bounds, -1);
  EXPECT_EQ(watch->GetHeaderRect().GetHeight(), 19);
  EXPECT_EQ(watch->GetViewRect().GetTop(), bounds.GetTop() + 19 + 1);
  EXPECT_EQ(watch->GetView()->GetBounds().GetTop(), bounds.GetTop() + 20);
  watch->SetTitles(VString(), VString());
  EXPECT_FALSE(watch->IsHeaderShown());
  EXPECT_EQ(watch->GetViewRect(), bounds) << "no header: the view takes the whole object";
  nexa::VRect display;
  watch->GetDisplayBounds(display, 0);
  EXPECT_EQ(display.GetLeft(), bounds.GetLeft() - 2);
  EXPECT_EQ(display.GetBottom(), bounds.GetBottom() + 2);
}

TEST_F(ListViewObject, TwoColumnsSplitTheRowsAtTheRatioAndTheTitlesOverThem) {
  watch->SetTitles(VString("Expression"), VString("Value"));
  GReal left = 0, right = 0;
  watch->GetColumnEdges(&left, &right);
  const nexa::VRect view = watch->GetViewRect();
  EXPECT_EQ(left, view.GetLeft()) << "one column: no room for the titles";
  EXPECT_EQ(right, view.GetRight());
  watch->SetListOptions(kListViewTwoColumns);
  const GReal width = watch->GetView()->GetContentBounds().GetWidth();
  EXPECT_NEAR(watch->GetArea()->GetColumnBoundary(), width * 2 / 3, 1e-6);
  watch->GetColumnEdges(&left, &right);
  EXPECT_NEAR(left, view.GetLeft() + width * 2 / 3, 1e-6);
  // The item texts end at the boundary, their values start after it.
  VTreeViewRowGeometry row;
  watch->GetArea()->LayoutRow(delegate.list->GetItemAt(1), 0, 1, row);
  EXPECT_LE(row.visibleTextRect.GetRight(), width * 2 / 3 - 2);
  EXPECT_EQ(row.secondColumn.GetLeft(), width * 2 / 3 + 2);
  // Both titles and both columns drawn: dark pixels on each side of the boundary, in the
  // header and in the first row.
  auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(320, 200));
  {
    auto context = VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    watch->Draw(context.Get(), 0);
    context->Flush();
  }
  auto dark = [&](GReal x0, GReal x1, GReal y0, GReal y1) {
    return DarkPixels(*surface.Get(), x0, x1, y0, y1);
  };
  const nexa::VRect header = watch->GetHeaderRect();
  EXPECT_GT(dark(view.GetLeft() + 3, left, header.GetTop() + 2, header.GetBottom() - 1), 5) << "Expression";
  EXPECT_GT(dark(right + 2, view.GetRight() - 2, header.GetTop() + 2, header.GetBottom() - 1), 5) << "Value";
  const GReal h = watch->GetArea()->GetRowHeight();
  EXPECT_GT(dark(view.GetLeft() + 2, left - 2, view.GetTop() + 2, view.GetTop() + h - 2), 5) << "vCount";
  EXPECT_GT(dark(right + 2, view.GetRight() - 2, view.GetTop() + 2, view.GetTop() + h - 2), 3) << "12";
}

TEST_F(ListViewObject, ClicksGoThroughTheFilterToTheRowsAndAlwaysRaiseTheSelectionEvent) {
  const nexa::VRect view = watch->GetViewRect();
  const GReal h = watch->GetArea()->GetRowHeight();
  events.clear();
  watch->MouseDown(At(view.GetLeft() + 30, view.GetTop() + h + h / 2));
  EXPECT_EQ(Heard(), "filter, notified 31, notified 4, row");
  EXPECT_EQ(watch->GetArea()->CountSelectedItems(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"lWatch:31"}));
  // Taken by the filter: nothing reaches the view, the event all the same.
  delegate.takeClicks = true;
  events.clear();
  watch->MouseDown(At(view.GetLeft() + 30, view.GetTop() + h / 2));
  EXPECT_EQ(Heard(), "filter");
  EXPECT_EQ(events, (std::vector<std::string>{"lWatch:31"}));
  delegate.takeClicks = false;
  watch->MouseDown(At(view.GetLeft() + 30, view.GetTop() + h / 2, true));
  EXPECT_EQ(Heard(), "filter, context");
  // Below the rows: the view clears its selection, no row was clicked.
  watch->MouseDown(At(view.GetLeft() + 30, view.GetBottom() - 5));
  EXPECT_EQ(Heard(), "filter, notified 31, notified 4");
}

TEST_F(ListViewObject, DeleteIsTheDelegatesAndEditCommandsGoToIt) {
  VFormKeyEvent key;
  key.keyCode = kTreeKeyDelete;
  EXPECT_TRUE(watch->KeyDown(key));
  EXPECT_EQ(Heard(), "delete");
  EXPECT_TRUE(watch->Cut());
  EXPECT_TRUE(watch->Copy());
  EXPECT_TRUE(watch->Paste());
  EXPECT_TRUE(watch->Clear());
  EXPECT_TRUE(watch->SelectAll());
  EXPECT_EQ(Heard(), "edit 18, edit 19, edit 20, edit 21, edit 22");
  // Without a row selected: cut, copy and clear off, paste as the option says.
  watch->SetListOptions(kListViewCanPaste | kListViewCanCutRows);
  watch->GetArea()->ClearSelection();
  uint8_t states[41] = {};
  bool defaults = false;
  watch->GetEditCommandStates(states, &defaults);
  EXPECT_TRUE(defaults);
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{0, 0, 0, 0, 1, 0, 0}));
  watch->GetArea()->SelectItem(delegate.list->GetItemAt(2), false);
  watch->GetEditCommandStates(states, &defaults);
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{0, 0, 1, 1, 1, 1, 0}));
  watch->SetListOptions(0);
  watch->GetEditCommandStates(states, &defaults);
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{0, 0, 0, 1, 0, 0, 0}));
  // Other keys are the rows'.
  key.keyCode = kTreeKeyDown;
  EXPECT_TRUE(watch->KeyDown(key));
  EXPECT_EQ(Heard(), "notified 4, notified 31");
  // Without a delegate Delete is nobody's.
  watch->SetDelegate(nullptr);
  key.keyCode = kTreeKeyBackspace;
  EXPECT_FALSE(watch->KeyDown(key));
  EXPECT_FALSE(watch->Cut());
  watch->SetDelegate(&delegate);
}

TEST_F(ListViewObject, TheRatioTravelsWithTheGeometryAndTheDelegateAsksForUpdates) {
  watch->SetListOptions(kListViewTwoColumns);
  auto exported = VRefPtr<nexa::VJSONObject>::Adopt(new nexa::VJSONObject);
  watch->ExportGeometry(exported.Get());
  ASSERT_TRUE(exported->GetProperty(VString("separator_ratio")).IsNumber());
  EXPECT_NEAR(exported->GetProperty(VString("separator_ratio")).GetNumber(), 2.0 / 3.0, 1e-6);
  // Without the key the ratio stays; with it the boundary moves, which the delegate never hears.
  exported->RemoveProperty(VString("separator_ratio"));
  watch->ApplyJSONBounds(0, exported.Get());
  EXPECT_NEAR(watch->GetSeparatorRatio(), 2.0 / 3.0, 1e-6);
  exported->SetProperty(VString("separator_ratio"), nexa::VJSONValue(0.5));
  watch->ApplyJSONBounds(0, exported.Get());
  EXPECT_NEAR(watch->GetSeparatorRatio(), 0.5, 1e-6);
  EXPECT_NEAR(watch->GetArea()->GetColumnBoundary(), watch->GetView()->GetContentBounds().GetWidth() / 2, 1e-6);
  EXPECT_EQ(Heard(), "");
  EXPECT_FALSE(watch->Update(false));
  delegate.needsUpdate = true;
  EXPECT_TRUE(watch->Update(false));
  // Drops the delegate takes are its own.
  delegate.acceptsDrops = true;
  EXPECT_TRUE(watch->DoCanAcceptDrag(nullptr, true));
  watch->DoReceiveDrag(nullptr, nullptr);
  EXPECT_EQ(Heard(), "drop");
  std::set<sLONG> keys;
  watch->GetFocusMoveKeys(keys);
  EXPECT_EQ(keys, (std::set<sLONG>{9}));
  watch->Detach(0);
  EXPECT_EQ(watch->GetView(), nullptr);
  EXPECT_EQ(Heard(), "detached");
}
