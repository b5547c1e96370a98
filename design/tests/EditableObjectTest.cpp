// What every object with data entry shares: its new state, the entry flags' properties, the
// format's parts, a quarter turn and the bounds its scroll bars add; a title edited in place.
#include <gtest/gtest.h>

#include "design/LayoutObject.h"
#include "design/VEditInPlace.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutDocumentView.h"
#include "design/VarObject.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/tests/FenestraTestSupport.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

struct EditableDocument {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ~EditableDocument() { d->Release(); }
};

bool SetFlagProperty(LayoutObject& o, sLONG id, sLONG value) {
  PropertyDisplayer v;
  v.SetNumber(value);
  bool changed = false, redraw = false;
  return o.SetPropertyValue(id, v, changed, redraw);
}

}  // namespace

TEST(EditableObjects, ANewObjectTakesEntry) {
  EditableDocument doc;
  VarObject v(doc.d);
  EXPECT_EQ(v.flag247, 1);
  EXPECT_EQ(v.flag248, 1);
  EXPECT_EQ(v.GetEntryAttributes(), nullptr);
  EXPECT_EQ(v.GetChoiceListID(), -1);
  EXPECT_EQ(v.GetDefaultValueKind(), 1);
  EXPECT_TRUE(v.IsEnterable());
  // A block without a choice list still answers -1.
  v.MakeEntryAttributes().choiceListID = 12;
  EXPECT_EQ(v.GetChoiceListID(), -1);
  v.MakeEntryAttributes().hasChoiceList = 1;
  EXPECT_EQ(v.GetChoiceListID(), 12);
}

TEST(EditableObjects, ClearingTheFirstEntryFlagClearsTheSecond) {
  EditableDocument doc;
  VarObject v(doc.d);
  ASSERT_TRUE(SetFlagProperty(v, 247, 0));
  EXPECT_EQ(v.flag247, 0);
  EXPECT_EQ(v.flag248, 0);
  ASSERT_TRUE(SetFlagProperty(v, 247, 1));
  EXPECT_EQ(v.flag247, 1);
  EXPECT_EQ(v.flag248, 0);  // left as it was
}

TEST(EditableObjects, FormatParts) {
  EditableDocument doc;
  VarObject v(doc.d);
  struct Case {
    const char *before, *text;
    sLONG n, total;
    const char *filler, *after;
  } cases[] = {
      {"a;;b", "5", 3, 6, "0", "a;0;5"},  // the total capped by the parts there are
      {"a;;b", "5", 5, 6, "0", "a;0;b;0;5"},
      {"", "7", 2, 4, "", ";7"},
      {"x;y;z", "q", 1, 2, "0", "q;y"},
  };
  for (const Case& c : cases) {
    v.SetFormatString(VString(c.before));
    v.SetFormatPart(VString(c.text), c.n, c.total, VString(c.filler));
    EXPECT_EQ(v.GetFormatString().ToUTF8(), c.after) << c.before;
  }
  v.SetFormatString(VString("1;;3"));
  v.SetFormatPartNumber(42, 2, 3, false);
  EXPECT_EQ(v.GetFormatString().ToUTF8(), "1;42;3");
}

TEST(EditableObjects, AQuarterTurnExchangesWidthAndHeightOnTheBottomEdge) {
  EditableDocument doc;
  VarObject v(doc.d);
  v.bounds = {30, 10, 50, 110};  // 100 wide, 20 tall
  EXPECT_TRUE(v.SetRotation(90));
  EXPECT_EQ(v.bounds, (LegacyRect{0, 10, 100, 30}));  // the top held at 0
  EXPECT_FALSE(v.SetRotation(90));
  EXPECT_FALSE(v.SetRotation(270));  // still turned: nothing to refit
  EXPECT_EQ(v.rotation, 270);
  EXPECT_TRUE(v.SetRotation(0));
  EXPECT_EQ(v.bounds, (LegacyRect{80, 10, 100, 110}));
}

TEST(EditableObjects, ScrollBarsWidenTheBounds) {
  EditableDocument doc;
  VarObject v(doc.d);
  v.bounds = {10, 10, 50, 100};
  EXPECT_EQ(v.GetBounds(), v.bounds);
  v.verticalScrollBar = 1;
  EXPECT_EQ(v.GetBounds(), (LegacyRect{10, 10, 50, 116}));
  v.horizontalScrollBar = 2;
  EXPECT_EQ(v.GetBounds(), (LegacyRect{10, 10, 66, 116}));
}

TEST(EditableObjects, TheFormatFollowsANewDataKind) {
  EditableDocument doc;
  VarObject v(doc.d);
  v.SetFormatString(VString("###0.00"));
  EXPECT_FALSE(v.AdaptFormatToDataKind(1, 1));
  EXPECT_FALSE(v.AdaptFormatToDataKind(1, 8));
  EXPECT_TRUE(v.AdaptFormatToDataKind(1, 4));
  EXPECT_TRUE(v.IsBuiltInFormat());
  EXPECT_TRUE(v.AdaptFormatToDataKind(4, 1));
  EXPECT_TRUE(v.GetFormatString().IsEmpty());
  v.SetFormatString(VString("abc"));
  EXPECT_TRUE(v.AdaptFormatToDataKind(0, 2));
  EXPECT_TRUE(v.GetFormatString().IsEmpty());
}

// --- in place, in a view of a headless window ---------------------------------------------------

namespace {

class InPlaceEditing : public nexa::HeadlessWindowsTest {
 protected:
  void SetUp() override {
    window = OpenWindow(VRect(100, 100, 400, 200), "Form");
    document->AddPage();
    document->AddPage();
    VRect bounds(0, 0, 400, 200);
    view = nexa::VRefPtr<VLayoutDocumentView>::Adopt(new VLayoutDocumentView(document, &bounds));
    window.GetContentView()->AddChild(view.Get());
    document->frame = view.Get();
    button = new VarObject(document);
    button->SetDisplayType(2, false);
    button->SetFormatString(VString("Save"));
    button->bounds = {10, 10, 32, 110};
    document->AppendObject(button);
    PumpUntilIdle();
  }
  void TearDown() override {
    view->DoPrepareDispose();
    view->Destroy();
    document->frame = nullptr;
    document->Release();
  }
  nexa::VWindow window;
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  nexa::VRefPtr<VLayoutDocumentView> view;
  VarObject* button = nullptr;
};

}  // namespace

TEST_F(InPlaceEditing, ACommittedTitleBecomesTheFormatACancelledOneNothing) {
  ASSERT_TRUE(button->BeginInPlaceEdit());
  ASSERT_NE(button->GetInPlaceEditor(), nullptr);
  EXPECT_FALSE(button->BeginInPlaceEdit());  // one at a time
  EXPECT_EQ(button->GetInPlaceEditor()->GetText().ToUTF8(), "Save");
  EXPECT_EQ(button->GetInPlaceEditor()->GetBounds(), VRect(10, 10, 100, 22));
  button->SetEditText(VString("Keep"));
  sLONG start = -1, end = -1;
  button->GetEditSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 4);
  button->EndInPlaceEdit(true);
  EXPECT_EQ(button->GetInPlaceEditor(), nullptr);
  EXPECT_EQ(button->GetFormatString().ToUTF8(), "Keep");
  EXPECT_EQ(view->CountChildren(), 0);
  // Cancelled: the title stays.
  ASSERT_TRUE(button->BeginInPlaceEdit());
  button->SetEditText(VString("Lost"));
  button->EndInPlaceEdit(false);
  EXPECT_EQ(button->GetFormatString().ToUTF8(), "Keep");
  // Objects without a text to edit open nothing.
  VarObject entry(document);
  entry.bounds = {40, 10, 60, 110};
  EXPECT_FALSE(entry.BeginInPlaceEdit());
}

TEST_F(InPlaceEditing, TheLargestSizeOnlyShrinksTheEditor) {
  ASSERT_TRUE(button->BeginInPlaceEdit());
  VEditInPlace* editor = button->GetInPlaceEditor();
  editor->SetMaxSize(500, 500);  // larger: unchanged
  EXPECT_EQ(editor->GetBounds(), VRect(10, 10, 100, 22));
  editor->SetMaxSize(100, 22);  // equal: unchanged
  EXPECT_EQ(editor->GetBounds(), VRect(10, 10, 100, 22));
  editor->SetMaxSize(60, 30);  // narrower: the width shrinks, the height stays
  EXPECT_EQ(editor->GetBounds(), VRect(10, 10, 60, 22));
  EXPECT_EQ(editor->GetMaxWidth(), 60);
  button->EndInPlaceEdit(false);
}

// Return ends the typing as Enter does (the view holding the editor takes both), so a title
// never keeps a line break at its end ("Full name\r"); Shift+Return breaks the line.
TEST_F(InPlaceEditing, ReturnAndEnterAreLeftToTheHolderAndShiftReturnBreaksTheLine) {
  ASSERT_TRUE(button->BeginInPlaceEdit());
  VEditInPlace* editor = button->GetInPlaceEditor();
  button->SetEditSelection(4, 4);
  auto key = [&](uLONG code, uLONG modifiers) {
    VRefPtr<VKeyEvent> event =
        VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, code, VString("\r"), modifiers));
    return editor->DoKeyDown(event.Get());
  };
  EXPECT_FALSE(key(kKeyReturn, 0));
  EXPECT_FALSE(key(kKeyEnter, 0));
  EXPECT_EQ(editor->GetText().ToUTF8(), "Save");
  EXPECT_TRUE(key(kKeyReturn, kWSModShift));
  const std::string broken = editor->GetText().ToUTF8();
  EXPECT_EQ(broken.size(), 5u) << broken;
  EXPECT_EQ(broken.rfind("Save", 0), 0u) << broken;
  button->EndInPlaceEdit(false);
}

TEST(EditableObjects, KindDefaultsTakeTheLookNotTheEntryRules) {
  EditableDocument doc;
  VarObject model(doc.d);
  model.bounds = {0, 0, 30, 150};
  model.eventMask = 0x15;
  model.verticalScrollBar = 1;
  model.SetFormatString(VString("###0.00"));
  model.objectMethodId = 7;
  model.rotation = 90;
  model.entryFilter = VString("&9");
  model.MakeEntryAttributes().enterable = 0;
  model.drawingSpec.fillColor = VQzColor(1, 2, 3);
  VarObject fresh(doc.d);
  fresh.bounds = {40, 10, 60, 60};
  fresh.ApplyKindDefaults(&model);
  EXPECT_EQ(fresh.bounds, (LegacyRect{40, 10, 70, 160}));  // its corner, the model's size
  EXPECT_EQ(fresh.eventMask, 0x15u);
  EXPECT_EQ(fresh.verticalScrollBar, 1);
  EXPECT_EQ(fresh.GetFormatString().ToUTF8(), "###0.00");
  EXPECT_TRUE(fresh.drawingSpec.fillColor.Equals(VQzColor(1, 2, 3)));
  EXPECT_EQ(fresh.objectMethodId, 0);
  EXPECT_EQ(fresh.rotation, 0);
  EXPECT_TRUE(fresh.entryFilter.IsEmpty());
  EXPECT_EQ(fresh.GetEntryAttributes(), nullptr);
  fresh.ApplyKindDefaults(nullptr);  // nothing
  EXPECT_EQ(fresh.eventMask, 0x15u);
}
