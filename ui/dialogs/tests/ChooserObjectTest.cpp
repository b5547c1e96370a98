// The chooser object of the program's own dialogs: made by the form's factory for the objects its
// name marks, laid out from its display format, clicked and typed to as a user would, and its
// edit commands and drops handed to the chooser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/VQzDatabase_dialQz.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "ui/dialogs/VFormObject_Chooser.h"

using namespace nexa;
using namespace formtests;

namespace {

const char* kChooserObjectStructure = R"(<base name="Choosers" uuid="5A1E0C0DE0000000000000000000D1C8">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kFilesForm = R"({
  "name": "Files",
  "pages": [{"objects": [
    {"class": "variable", "name": "files_chooser#", "rect": [10, 10, 130, 250], "variable": "vFiles",
     "type": "longint", "format": "0;80;60;4;1", "events": ["clicked", "doubleClicked", "selectionChange"]},
    {"class": "variable", "name": "ext_ListFile", "rect": [140, 10, 240, 250], "variable": "vList",
     "type": "longint", "format": "1;64;64;0;0;;;0;0;64;48;0;48;64;64;10;20"},
    {"class": "variable", "name": "vPlain", "rect": [250, 10, 270, 250], "variable": "vPlain", "type": "text"}
  ]}]
})";

// Takes drops of text and notes them; edit commands act on the marked items' texts.
class Delegate : public IChooserDragDelegate {
 public:
  std::vector<std::string> log;
  void PutItemsOnScrap(VAdvancedChooser*, const VChooserItems& items, sLONG) override {
    log.push_back("copy " + std::to_string(items.size()));
  }
  void GetEditCommandFlags(VAdvancedChooser*, const VChooserItems& items, uLONG& bits) override {
    bits = items.empty() ? 0x48 : 0x6C;  // copy and select all; cut and clear with a mark
  }
  void DeleteItems(VAdvancedChooser*, const VChooserItems& items) override {
    log.push_back("delete " + std::to_string(items.size()));
  }
  bool AcceptsDrop(VAdvancedChooser*, VScrap* scrap) override { return scrap && scrap->HasText(); }
  void Drop(VAdvancedChooser*, VScrap* scrap) override {
    VString text;
    scrap->GetText(text);
    log.push_back("drop " + text.ToUTF8());
  }
};

// An item with a tip of its own.
class TippedItem : public VAdvancedChooserItem {
 public:
  TippedItem(const char* text, const char* tip) : VAdvancedChooserItem(VString(text)), fTip(tip) {}
  void GetTip(VString& out) const override { out = fTip; }

 private:
  VString fTip;
};

class ChooserObjects : public FormObjectsFixture {
 protected:
  void SetUp() override {
    InstallChooserObjects();
    Open(kChooserObjectStructure, {{"forms/Files.json", kFilesForm}, {"forms/Files.files_chooser#.txt", "vLog:=1"}});
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    FormObjectsFixture::TearDown();
  }
  // The form as a dialog of the program's own shows it.
  VFormContext* LoadAsDialog() {
    SetDialogDatabase(reinterpret_cast<VQzDatabase*>(db->Database()));
    VFormContext* context = Load("Files", false);
    // As the window does when the form shows.
    for (const char* name : {"files_chooser#", "ext_ListFile"})
      if (auto* chooser = Object<VFormObject_Chooser>(name)) chooser->Attach(0);
    return context;
  }
  // The object drawn on a white 300 x 300 bitmap.
  static VRefPtr<VGraphicContext> DrawOnWhite(VFormObject_Chooser* object) {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(300, 300));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, 300, 300));
    object->Draw(gc.Get(), 0);
    gc->EndUsingContext();
    gc->Flush();
    return gc;
  }
  static void Fill(VFormObject_Chooser* chooser, std::initializer_list<const char*> texts) {
    for (const char* text : texts) chooser->GetScroller()->AddItem(new VAdvancedChooserItem(VString(text)));
  }
};

}  // namespace

TEST_F(ChooserObjects, TheNamesMakeChoosersOnlyInTheProgramsDialogs) {
  ASSERT_TRUE(LoadAsDialog());
  EXPECT_NE(Object<VFormObject_Chooser>("files_chooser#"), nullptr);
  EXPECT_NE(Object<VFormObject_Chooser>("ext_ListFile"), nullptr);
  EXPECT_EQ(Object<VFormObject_Chooser>("vPlain"), nullptr);
  // The same form in an application: ordinary entry areas.
  SetDialogDatabase(nullptr);
  ASSERT_TRUE(Load("Files", false));
  EXPECT_EQ(Object<VFormObject_Chooser>("files_chooser#"), nullptr);
  EXPECT_NE(Object<VFormObject_TextEdit>("files_chooser#"), nullptr);
}

TEST_F(ChooserObjects, TheDisplayFormatLaysOutTheCells) {
  ASSERT_TRUE(LoadAsDialog());
  auto* plain = Object<VFormObject_Chooser>("files_chooser#");
  auto* pictures = Object<VFormObject_Chooser>("ext_ListFile");
  ASSERT_TRUE(plain && plain->GetChooser() && pictures && pictures->GetChooser());
  EXPECT_EQ(plain->GetChooser()->GetDisplayMode(), 2);
  EXPECT_EQ(plain->GetChooser()->GetCellWidth(), 80);
  EXPECT_EQ(plain->GetChooser()->GetCellHeight(), 60);
  EXPECT_EQ(plain->GetChooser()->GetSpacing(), 4);
  EXPECT_TRUE(plain->GetChooser()->GetFlag());
  // Picture cells: the size and the extra room.
  EXPECT_EQ(pictures->GetChooser()->GetDisplayMode(), 3);
  EXPECT_EQ(pictures->GetChooser()->GetCellWidth(), 74);
  EXPECT_EQ(pictures->GetChooser()->GetCellHeight(), 84);
  EXPECT_TRUE(pictures->GetChooser()->IsAttached());
  // A new format is laid at once.
  plain->SetFormat(VString("0;50;40;0;0"), 0);
  EXPECT_EQ(plain->GetChooser()->GetCellWidth(), 50);
  EXPECT_EQ(plain->GetChooser()->GetCellHeight(), 40);
  EXPECT_FALSE(plain->GetChooser()->GetFlag());
}

TEST_F(ChooserObjects, ClicksSelectItemsAndRaiseTheirEvents) {
  ASSERT_TRUE(LoadAsDialog());
  RecordEvents();
  auto* object = Object<VFormObject_Chooser>("files_chooser#");
  ASSERT_TRUE(object && object->GetChooser());
  Fill(object, {"one", "two", "three", "four"});
  VRect bounds;
  object->GetWindowBounds(bounds);
  // 240 wide: three cells of 80 a line; the second line starts with "four".
  VFormMouseEvent click;
  click.where.h = sWORD(bounds.GetX() + 100);
  click.where.v = sWORD(bounds.GetY() + 10);
  events.clear();
  object->MouseDown(click);
  EXPECT_EQ(object->GetChooser()->GetSelectedIndex(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"files_chooser#:4", "files_chooser#:31"}));
  // The same item again: a double click, the selection unchanged.
  click.clickCount = 2;
  events.clear();
  object->MouseDown(click);
  EXPECT_EQ(events, (std::vector<std::string>{"files_chooser#:13"}));
  // A double click on another item: 13, then 31.
  click.where.v = sWORD(bounds.GetY() + 70);
  click.where.h = sWORD(bounds.GetX() + 10);
  events.clear();
  object->MouseDown(click);
  EXPECT_EQ(object->GetChooser()->GetSelectedIndex(), 3);
  EXPECT_EQ(events, (std::vector<std::string>{"files_chooser#:13", "files_chooser#:31"}));
  // The arrow keys move the current item; Undo and Redo do nothing, and say so.
  VFormKeyEvent up;
  up.keyCode = 38;
  EXPECT_TRUE(object->KeyDown(up));
  EXPECT_EQ(object->GetChooser()->GetSelectedIndex(), 0);
  EXPECT_TRUE(object->Undo());
  EXPECT_TRUE(object->Redo());
}

TEST_F(ChooserObjects, EditCommandsAndDropsGoToTheChoosersDelegate) {
  ASSERT_TRUE(LoadAsDialog());
  auto* object = Object<VFormObject_Chooser>("files_chooser#");
  ASSERT_TRUE(object && object->GetChooser());
  Fill(object, {"one", "two"});
  // Without a delegate the chooser takes no edit command.
  EXPECT_FALSE(object->Copy());
  Delegate delegate;
  object->GetChooser()->SetDragDelegate(&delegate);
  EXPECT_TRUE(object->SelectAll());
  EXPECT_TRUE(object->Copy());
  EXPECT_TRUE(object->Clear());
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"copy 2", "delete 2"}));
  // The states of the current object: bit n for the menu's position n + 1.
  ASSERT_TRUE(object->GiveFocus(2));
  uint8_t states[41] = {};
  bool defaults = true;
  object->GetEditCommandStates(states, &defaults);
  EXPECT_FALSE(defaults);
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{0, 0, 1, 1, 0, 1, 1}));
  // A text is dropped as a move when the drag allows it; a picture is refused.
  VRefPtr<VScrap> text = VRefPtr<VScrap>::Adopt(new VScrap());
  text->PutText(VString("notes.txt"));
  EXPECT_TRUE(object->DoCanAcceptDrag(text.Get(), true));
  sLONG answer = kDragEffectCopy | kDragEffectMove;
  object->DoDragOver(text.Get(), &answer);
  EXPECT_EQ(answer, kDragEffectMove);
  answer = kDragEffectCopy;
  object->DoReceiveDrag(text.Get(), &answer);
  EXPECT_EQ(answer, kDragEffectCopy);
  VRefPtr<VScrap> empty = VRefPtr<VScrap>::Adopt(new VScrap());
  EXPECT_FALSE(object->DoCanAcceptDrag(empty.Get(), true));
  EXPECT_EQ(delegate.log.back(), "drop notes.txt");
  object->GetChooser()->SetDragDelegate(nullptr);
}

TEST_F(ChooserObjects, TheCellsDrawTheirTextsAndTheCurrentOne) {
  ASSERT_TRUE(LoadAsDialog());
  auto* object = Object<VFormObject_Chooser>("files_chooser#");
  ASSERT_TRUE(object && object->GetChooser());
  Fill(object, {"one", "two"});
  object->GetChooser()->SelectIndex(1, false);
  VRefPtr<VGraphicContext> gc = DrawOnWhite(object);
  VDrawSurface* surface = gc->GetDrawSurface();
  // The current item's cell is highlighted, the first one is not.
  EXPECT_PIXEL(*surface, 10 + 80 + 12, 10 + 12, VColor(196, 216, 240), 8);
  EXPECT_PIXEL(*surface, 10 + 12, 10 + 12, VColor(255, 255, 255), 8);
}

// An item with a picture (a thumbnail) shows it above its text, centred in its cell.
TEST_F(ChooserObjects, AnItemsPictureIsDrawnAboveItsText) {
  struct Pictured : VAdvancedChooserItem {
    explicit Pictured(const char* text) : VAdvancedChooserItem(VString(text)) {}
    void GetPicture(VPicture& out, sLONG side) override {
      asked = side;
      VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(20, 20));
      gc->SetFillColor(VColor(255, 0, 0));
      gc->FillRect(VRect(0, 0, 20, 20));
      gc->Flush();
      out = VPicture(VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface())).Get());
    }
    sLONG asked = 0;
  };
  ASSERT_TRUE(LoadAsDialog());
  auto* object = Object<VFormObject_Chooser>("files_chooser#");
  ASSERT_TRUE(object && object->GetChooser());
  auto* item = new Pictured("red");
  object->GetScroller()->AddItem(item);
  Fill(object, {"plain"});
  object->GetChooser()->SelectIndex(1, false);
  VRefPtr<VGraphicContext> gc = DrawOnWhite(object);
  VDrawSurface* surface = gc->GetDrawSurface();
  EXPECT_GT(item->asked, 20);
  // The first cell (80 x 60 at 10,10): the picture at the middle of its width, above its text.
  EXPECT_PIXEL(*surface, 10 + 40, 10 + 30, VColor(255, 0, 0), 8);
  // The plain item beside it draws no picture there.
  EXPECT_PIXEL(*surface, 10 + 80 + 40, 10 + 30, VColor(196, 216, 240), 8);
}

TEST_F(ChooserObjects, TheCellUnderTheMouseShowsItsTipAtTheNextIdlePass) {
  struct Headless {
    VHeadlessWindowServer server;
    Headless() { SetWindowServer(&server); }
    ~Headless() {
      VToolTipsManager::CloseTip();
      VWindowMgr::Get()->CloseAll();
      VApplication::SetEventDispatcher(nullptr);
      SetWindowServer(nullptr);
    }
  } headless;
  ASSERT_TRUE(LoadAsDialog());
  VWindow window = VWindow::Create(EWindowKind::Document, VRect(100, 100, 300, 300), VString("Files"));
  window.Show();
  controller->SetNativeWindow(sLONG(window.GetNativeWindow()));
  auto* object = Object<VFormObject_Chooser>("files_chooser#");
  ASSERT_TRUE(object && object->GetChooser());
  object->GetScroller()->AddItem(new TippedItem("one", "The first"));
  object->GetScroller()->AddItem(new TippedItem("two", "The second"));
  object->GetScroller()->AddItem(new VAdvancedChooserItem(VString("three")));
  VAdvancedChooser* chooser = object->GetChooser();
  // The chooser's own pace: a pass long after the last one looks for the tip.
  auto idle = [&] {
    chooser->Idle(VSystem::GetCurrentTicks() + 1000);
    object->Idle();
  };
  chooser->MouseMoved(100, 10);  // the second cell of 80
  idle();
  EXPECT_TRUE(VToolTipsManager::IsTipShown());
  EXPECT_EQ(VToolTipsManager::GetTipText().ToUTF8(), "The second");
  // Another cell with a tip replaces it; a cell without one closes it, as does leaving.
  chooser->MouseMoved(10, 10);
  idle();
  EXPECT_EQ(VToolTipsManager::GetTipText().ToUTF8(), "The first");
  chooser->MouseMoved(170, 10);
  idle();
  EXPECT_FALSE(VToolTipsManager::IsTipShown());
  chooser->MouseMoved(100, 10);
  idle();
  EXPECT_TRUE(VToolTipsManager::IsTipShown());
  chooser->MouseLeft();
  object->Idle();
  EXPECT_FALSE(VToolTipsManager::IsTipShown());
}
