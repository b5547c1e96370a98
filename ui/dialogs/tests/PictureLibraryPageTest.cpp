// The picture library editor: its list follows the library, its buttons act on the selected
// picture, new pictures and their properties go through the properties dialog, with nobody at the
// screen (the scripted responder) and with a user clicking in its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "database/VDatabaseHooks.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "resources/CPseudoResContainer.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VQzPicturePasteboard.h"
#include "ui/dialogs/ToolKitPictureLibrary.h"

using namespace nexa;

namespace {

const char* kPictureLibraryPageStructure = R"(<base name="Pictures" uuid="5A1E0C0DE0000000000000000000D1B7">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

VPicture Filled(sLONG w, sLONG h, const VColor& color) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(w, h));
  gc->SetFillColor(color);
  gc->FillRect(VRect(0, 0, w, h));
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

QzDialogAnswer Answer(const std::string& hit, std::vector<std::pair<std::string, VString>> values = {}) {
  QzDialogAnswer answer;
  answer.hit = hit;
  answer.values = std::move(values);
  return answer;
}

class PictureLibraryPage : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kPictureLibraryPageStructure, {});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    page = std::make_unique<ToolKitPictureLibrary>(db->Database());
    library = page->GetLibrary();
    ASSERT_TRUE(library);
    for (auto [number, name, w] : {std::tuple{5, "Logo", 40}, std::tuple{6, "Banner", 80}}) {
      sLONG n = number;
      ASSERT_EQ(library->SetPicture(n, VString(name), Filled(w, 20, VColor(0, 0, 255)), 0), VE_OK);
    }
  }
  void TearDown() override {
    page.reset();
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  std::vector<std::pair<sLONG, std::string>> Pictures() {
    std::vector<std::pair<sLONG, std::string>> out;
    for (const auto& [number, name] : library->GetPictures()) out.emplace_back(number, name.ToUTF8());
    return out;
  }
  VRefPtr<VQzDatabase_dialQz> dialogs;
  std::unique_ptr<ToolKitPictureLibrary> page;
  VPictureLibrary* library = nullptr;
};

TEST_F(PictureLibraryPage, TheListFollowsTheLibraryAndKeepsItsSelection) {
  page->RefreshList();
  EXPECT_EQ(page->GetListedNumbers(), (std::vector<sLONG>{5, 6}));
  EXPECT_EQ(page->GetSelection(), 5);  // the first row when nothing was selected
  page->SelectPicture(6, true);
  sLONG seven = 7;
  ASSERT_EQ(library->SetPicture(seven, VString("Badge"), Filled(10, 10, VColor(0, 255, 0)), 0), VE_OK);
  page->RefreshList();
  EXPECT_EQ(page->GetListedNumbers(), (std::vector<sLONG>{5, 6, 7}));
  EXPECT_EQ(page->GetSelection(), 6);
  page->SelectPicture(99, true);  // not listed: nothing changes
  EXPECT_EQ(page->GetSelection(), 6);
  PictureLibraryInfo info;
  ASSERT_TRUE(page->GetPictureInfo(6, info));
  EXPECT_EQ(info.name.ToUTF8(), "Banner");
  EXPECT_EQ(info.width, 80);
  EXPECT_EQ(info.height, 20);
  EXPECT_FALSE(page->GetPictureInfo(42, info));
  EXPECT_EQ(info.lines, 1);
  EXPECT_EQ(info.columns, 1);
  EXPECT_EQ(info.width, 0);
}

TEST_F(PictureLibraryPage, DeletingTheLastRowSelectsTheNewLastAndTheOnlyRowLeavesNone) {
  present = false;
  StDialogResponderInstaller install(&db->Responder());
  page->RefreshList();
  page->SelectPicture(6, true);
  db->Responder().PushHit("");  // the confirmation's default: delete
  page->DeletePicture(6);
  EXPECT_EQ(Pictures(), (std::vector<std::pair<sLONG, std::string>>{{5, "Logo"}}));
  EXPECT_EQ(page->GetSelection(), 5);
  db->Responder().PushHit("");
  page->DeletePicture(5);
  EXPECT_TRUE(Pictures().empty());
  EXPECT_EQ(page->GetSelection(), -1);
  page->DeletePicture(5);  // gone: nothing asked
}

TEST_F(PictureLibraryPage, ANewPictureCannotTakeAUsedNumber) {
  present = false;
  StDialogResponderInstaller install(&db->Responder());
  page->RefreshList();
  VPicture dropped = Filled(30, 12, VColor(255, 0, 0));
  dropped.SetSourceFileName(VString("stamp.png"));
  // The number of an existing picture is refused and the dialog stays; a free one is stored.
  db->Responder().Push(Answer("bOK", {{"vPictID", VString("5")}}));
  db->Responder().PushHit("");  // the alert about the used number
  db->Responder().Push(Answer("bOK", {{"vPictID", VString("9")}}));
  page->DropPicture(-1, dropped, false);
  EXPECT_EQ(Pictures(), (std::vector<std::pair<sLONG, std::string>>{{5, "Logo"}, {6, "Banner"}, {9, "stamp.png"}}));
  EXPECT_EQ(page->GetSelection(), 9);
  // The dialog offered the next free number and the file's name, with the picture's size.
  const auto& requests = db->Responder().GetRequests();
  const auto asked = std::find_if(requests.begin(), requests.end(),
                                  [](const QzDialogRequest& r) { return r.form == "ice_NewPicture"; });
  ASSERT_NE(asked, requests.end());
  EXPECT_EQ(asked->Text("vPictID").ToUTF8(), "7");
  EXPECT_EQ(asked->Text("vPictName").ToUTF8(), "stamp.png");
  EXPECT_EQ(asked->Text("vSizeH").ToUTF8(), "30");
  // Cancelled: nothing stored.
  db->Responder().PushHit("bCancel");
  page->DropPicture(-1, dropped, false);
  EXPECT_EQ(Pictures().size(), 3u);
}

TEST_F(PictureLibraryPage, DropsReplaceAPictureButNotFromThePageItself) {
  page->RefreshList();
  const VPicture green = Filled(12, 34, VColor(0, 255, 0));
  page->DropPicture(6, green, true);  // dragged from this page onto itself
  VPicture stored;
  ASSERT_TRUE(library->CopyPicture(6, stored));
  EXPECT_EQ(stored.GetWidth(), 80);
  page->DropPicture(6, green, false);
  ASSERT_TRUE(library->CopyPicture(6, stored));
  EXPECT_EQ(stored.GetWidth(), 12);
  EXPECT_EQ(page->GetSelection(), 6);
  // A copy carries the picture, its library reference and the page's mark.
  page->CopyPicture(5);
  VScrap* scrap = VScrap::GetPublicScrap();
  EXPECT_TRUE(scrap->HasPicture());
  VString reference;
  EXPECT_TRUE(GetPictureReferenceFromPasteboard(reference, *scrap));
  EXPECT_EQ(reference.ToUTF8(), "pictlib:5");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(scrap->GetData(VScrapKindManager::Get()->GetCode(VString(kPictureLibraryPageScrapKind)), bytes));
  EXPECT_TRUE(page->IsOwnScrap(bytes));
  ToolKitPictureLibrary other(db->Database());
  EXPECT_FALSE(other.IsOwnScrap(bytes));
  // Dropped back on the page that wrote it, the scrap changes nothing; on another page it
  // replaces the picture it lands on with the copied one.
  int signalled = 0;
  ASSERT_TRUE(db->Database()->ConnectNamedSignal(VString("PictureLibrary"), [&](VQzDatabase*, VValueBag*) { ++signalled; }));
  page->DropScrap(6, *scrap);
  ASSERT_TRUE(library->CopyPicture(6, stored));
  EXPECT_EQ(stored.GetWidth(), 12);
  page.reset();
  ToolKitPictureLibrary third(db->Database());
  third.DropScrap(6, *scrap);
  VPicture five;
  ASSERT_TRUE(library->CopyPicture(5, five));
  ASSERT_TRUE(library->CopyPicture(6, stored));
  EXPECT_EQ(stored.GetWidth(), five.GetWidth());
  EXPECT_EQ(signalled, 0);  // data replaced: the list stays as it was
  sLONG added = 0;
  ASSERT_EQ(library->SetPicture(added, VString("Added"), five, VPictureLibrary::kModeNew), VE_OK);
  EXPECT_EQ(signalled, 1);
}

TEST_F(PictureLibraryPage, ThePageRunsOnItsButtonsUntilDone) {
  page.reset();  // one page at a time: the window makes its own
  present = false;
  StDialogResponderInstaller install(&db->Responder());
  // Row 2 chosen, its properties: a new name; then it is deleted; then the page ends.
  db->Responder().Push(Answer("bProperties", {{"BAT_PICTLIB_ID", VString("2")}}));
  db->Responder().Push(Answer("bOK", {{"vPictName", VString("Wide banner")}}));
  db->Responder().Push(Answer("bDelete", {{"BAT_PICTLIB_ID", VString("1")}}));
  db->Responder().PushHit("");
  db->Responder().PushHit("bDone");
  EXPECT_TRUE(ShowPictureLibraryPage(db->Database()));
  EXPECT_EQ(Pictures(), (std::vector<std::pair<sLONG, std::string>>{{6, "Wide banner"}}));
  std::vector<std::string> forms;
  for (const QzDialogRequest& r : db->Responder().GetRequests()) forms.push_back(r.form);
  ASSERT_GE(forms.size(), 3u);
  EXPECT_EQ(forms[0], "PictureLibrary");
  EXPECT_EQ(forms[1], "ice_NewPicture");
  // The properties dialog showed the stored picture's values.
  EXPECT_EQ(db->Responder().GetRequests()[1].Text("vPictName").ToUTF8(), "Banner");
  EXPECT_EQ(db->Responder().GetRequests()[1].Text("vPictID").ToUTF8(), "6");
  EXPECT_EQ(ToolKitPictureLibrary::Get(), nullptr);
}

TEST_F(PictureLibraryPage, AUserCopiesFromTheWindowAndClosesIt) {
  page.reset();
  VScrap::GetPublicScrap()->Clear();
  // "Copy" then "Done". A clicked button keeps the focus and takes Return itself, so the page is
  // closed by its own button; should it stay open, Escape ends the run instead of waiting forever.
  const auto click = [&](sLONG x, sLONG y) {
    server.InjectMouseButton(Front(), x, y, 1, true, 0);
    server.InjectMouseButton(Front(), x, y, 1, false, 0);
  };
  actions.push_back([&] { click(380, 270); });
  actions.push_back([&] { click(420, 303); });
  actions.push_back([&] {
    ADD_FAILURE() << "the page stayed open after Done";
    server.InjectKey(kKeyEscape, 0);
  });
  EXPECT_TRUE(ShowPictureLibraryPage(db->Database()));
  VString reference;
  EXPECT_TRUE(GetPictureReferenceFromPasteboard(reference, *VScrap::GetPublicScrap()));
  EXPECT_EQ(reference.ToUTF8(), "pictlib:5");
}


std::vector<std::string> gLockAlerts;

TEST_F(PictureLibraryPage, APictureAnotherUserEditsIsShownButNotChanged) {
  present = false;
  StDialogResponderInstaller install(&db->Responder());
  gLockAlerts.clear();
  SetLockedDialogFactory([](VValueBag& request, const VValueBag*, const VString& message, const VString&, void*,
                            bool) -> IQzLockedDialog* {
    VString name;
    request.GetString(VString("object_name"), name);
    gLockAlerts.push_back(message.ToUTF8() + " " + name.ToUTF8());
    return nullptr;
  });
  auto held = VRefPtr<VQzUserLock>::Adopt(
      GetUserLockManager(db->Database())->LockPicture(5, VString("Logo"), 0, nullptr, nullptr));
  ASSERT_TRUE(held);
  page->RefreshList();
  db->Responder().Push(Answer("bOK", {{"vPictName", VString("Renamed")}}));
  page->EditProperties(5);
  EXPECT_EQ(Pictures(), (std::vector<std::pair<sLONG, std::string>>{{5, "Logo"}, {6, "Banner"}}));
  ASSERT_EQ(gLockAlerts.size(), 1u);
  EXPECT_NE(gLockAlerts[0].find("Logo"), std::string::npos) << gLockAlerts[0];
  // Released, the same edit renames it.
  held = nullptr;
  db->Responder().Push(Answer("bOK", {{"vPictName", VString("Renamed")}}));
  page->EditProperties(5);
  EXPECT_EQ(Pictures(), (std::vector<std::pair<sLONG, std::string>>{{5, "Renamed"}, {6, "Banner"}}));
  SetLockedDialogFactory(nullptr);
}

}  // namespace
