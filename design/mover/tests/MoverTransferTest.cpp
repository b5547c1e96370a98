// Objects copied from one database and pasted into another, as two programs do through the
// clipboard: the source is closed before the target opens, so only the scrap's bytes travel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/EditableObject.h"
#include "design/FieldObject.h"
#include "design/SubFormObject.h"
#include "design/VLayoutFrame.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/VMethodList.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VQzForm.h"
#include "design/mover/VDBMoverPrefs.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "design/ImageObject.h"
#include "design/mover/VQzPict.h"
#include "design/mover/VQzTable.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/ObjectQz.h"
#include "design/explorer/ObjectQzGroup.h"
#include "forms/VFilterManager_resource.h"
#include "resources/VTipsManager.h"
#include "resources/VStyleSheet.h"
#include "resources/VStyleSheetManager_resource.h"
#include "design/specs/VTipRef.h"
#include "design/mover/VQzSTRSharp.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"
#include "design/mover/VAbstractQzMethod.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "resources/VPictureLibrary.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResFile.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"
#include "design/mover/VQzList.h"

using namespace nexa;

namespace {

// Customers is table 2 here and Name its field 2; in the target both are 1.
const char* kSource = R"(<base name="Source" uuid="5A1E0C0DE000000000000000000A0115">
  <table name="Archive"><field name="Note" type="10" limiting_length="20"/></table>
  <table name="Customers"><field name="Code" type="10" limiting_length="20"/><field name="Name" type="10" limiting_length="40"/></table>
</base>)";
const char* kTarget = R"(<base name="Target" uuid="5A1E0C0DE000000000000000000A0116">
  <table name="Customers"><field name="Name" type="10" limiting_length="40"/><field name="City" type="10" limiting_length="40"/></table>
</base>)";

const char* kButtonForm = R"({"name": "%s", "pages": [{"objects": [
  {"class": "button", "name": "bGo", "rect": [10, 10, 30, 90], "variable": "bGo", "title": "Go", "method": "vClicked:=%d"}]}]})";

std::string Form(const char* name, int value) {
  char text[512];
  std::snprintf(text, sizeof text, kButtonForm, name, value);
  return text;
}

VQzDatabase* Db(DatabaseCommandRunner& runner) { return reinterpret_cast<VQzDatabase*>(runner.Database()); }

// A project form's key, else a table form's.
sLONG FormKey(VQzDatabase* database, const char* name) {
  if (sLONG key = database->GetProjectFormList()->GetEntryValueByName(VString(name)); key > 0) return key;
  for (sLONG n = GetNextTableNumber(database, 0); n != 0; n = GetNextTableNumber(database, n))
    if (VFormList* list = database->GetTableFormList(GetDatabaseTableProxy(database, n)))
      if (sLONG key = list->GetEntryValueByName(VString(name)); key > 0) return key;
  return 0;
}

// Every editable object of the form takes the choice list, or answers the first one's.
sLONG ChoiceListOf(VQzDatabase* database, sLONG key, sLONG setTo = -2) {
  CPseudoResManager* resources = database->GetPseudoResourceManager();
  std::vector<uBYTE> bytes;
  if (!resources->GetResource(kResType_Form, key, bytes)) return -3;
  auto* document = new VLayoutDocument(nullptr, key, key, database);
  document->LoadFromBytes(bytes, 0);
  sLONG found = -1;
  for (LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true); it.GetCurrent(); it.Advance())
    if (auto* editable = dynamic_cast<EditableObject*>(it.GetCurrent())) {
      if (setTo != -2) editable->SetChoiceListID(setTo);
      if (found == -1) found = editable->GetChoiceListID();
    }
  if (setTo != -2) {
    std::vector<uBYTE> layout;
    EXPECT_TRUE(document->Save(layout, false));
    resources->WriteResource(kResType_Form, key, layout.data(), layout.size());
  }
  document->Release();
  return found;
}

// The list saved as "Colors", the choice list of the form Entry's editable objects.
void SaveColorsForEntry(VQzDatabase* database, VTree* list) {
  sLONG id = 0;
  GetDatabaseEnumManager(database)->SaveList(list, VString("Colors"), nullptr, &id);
  ChoiceListOf(database, FormKey(database, "Entry"), id);
}

std::vector<std::string>& MoverMessages() {
  static std::vector<std::string> messages;
  return messages;
}

// The scrap pasted with its forms copied and everything else the target's own, the mover's
// messages kept in MoverMessages.
void PasteFormsUsingTheTargetsTables(VQzDatabase* db, VScrap* scrap) {
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
    for (VQzObject* o : flat) o->fAction = o->IsForm() ? kMoverCopy : kMoverUseExisting;
    return true;
  });
  MoverMessages().clear();
  SetMoverMessenger([](const VString& m) { MoverMessages().push_back(m.ToUTF8()); });
  PasteAllFromScrap(db, scrap, nullptr);
  SetMoverMessenger(nullptr);
}

// The dialog's answer that copies every object it lists.
bool CopyEveryObject(VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
  for (VQzObject* o : flat) o->fAction = kMoverCopy;
  return true;
}

sLONG NewList(VQzDatabase* database, const char* name) {
  auto tree = VRefPtr<VTree>::Adopt(new VTree(database));
  tree->AppendItem(VString("Red"), 1);
  tree->AppendItem(VString("Green"), 2);
  sLONG id = 0;
  GetDatabaseEnumManager(database)->SaveList(tree.Get(), VString(name), nullptr, &id);
  return id;
}

sLONG CountLists(VQzDatabase* database) {
  sLONG count = 0;
  VEnumIterator it(database);
  while (it.Next()) ++count;
  return count;
}

VPicture Square(const VColor& color) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(8, 8));
  gc->SetFillColor(color);
  gc->FillRect(VRect(0, 0, 8, 8));
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

void AddPicture(VQzDatabase* database, sLONG number, const char* name) {
  VPictureLibrary* library = GetMoverPictureLibrary(database);
  ASSERT_TRUE(library);
  ASSERT_EQ(library->SetPicture(number, VString(name), Square(VColor(0, 0, 255)), 0), VE_OK);
}

// The number of the first library picture object of the form (-1 when none).
sLONG PictureOf(VQzDatabase* database, sLONG key) {
  std::vector<uBYTE> bytes;
  if (!database->GetPseudoResourceManager()->GetResource(kResType_Form, key, bytes)) return -3;
  auto* document = new VLayoutDocument(nullptr, key, key, database);
  document->LoadFromBytes(bytes, 0);
  sLONG found = -1;
  for (LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true); it.GetCurrent() && found == -1; it.Advance())
    if (auto* image = dynamic_cast<LibraryImageObject*>(it.GetCurrent())) found = image->pictureNumber;
  document->Release();
  return found;
}

class MoverTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFormListServices();
    InstallMenuServices();
    InstallGroupServices();
    scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  }
  void TearDown() override {
    SetMoverDialogRunner(nullptr);
    ReleaseMover();
  }
  // Opens the source, lets the test make what it needs, copies the objects into the scrap and
  // closes it again.
  template <typename Prepare>
  void CopyFromSource(const std::map<std::string, std::string>& files, Prepare prepare,
                      std::vector<std::pair<const char*, std::string>> objects) {
    DatabaseCommandRunner source(kSource, files);
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    InitMover(Db(source));
    prepare(Db(source));
    std::vector<VQzDatabase*> databases;
    std::vector<VString> kinds;
    std::vector<sLONG> ids;
    for (auto& [kind, name] : objects) {
      databases.push_back(Db(source));
      kinds.push_back(MoverIdentifier(kind));
      ids.push_back(std::string(kind) == kMoverKindForm ? FormKey(Db(source), name.c_str())
                                                         : Db(source)->GetMethodList()->FindIdByName(VString(name.c_str())));
    }
    CopyMixedObjectsToScrap(databases, kinds, ids, scrap.Get());
    ReleaseMover();
  }
  // The scrap pasted with every object copied into a target whose own picture 12 is Other.
  void PasteAllOverAPicture12(VQzDatabase* db) {
    AddPicture(db, 12, "Other");
    InitMover(db);
    SetMoverDialogRunner(CopyEveryObject);
    ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  }
  VRefPtr<VScrap> scrap;
};

TEST_F(MoverTransfer, AMethodReadsTheTargetsFieldWhoseNumbersDiffer) {
  CopyFromSource({{"methods/ReadName.txt", "vName:=[Customers]Name"}}, [](VQzDatabase*) {},
                 {{kMoverKindProjectMethod, "ReadName"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  InitMover(Db(target));
  ASSERT_TRUE(PasteAllFromScrap(Db(target), scrap.Get(), nullptr));
  ASSERT_GT(Db(target)->GetMethodList()->FindIdByName(VString("ReadName")), 0);
  // The moved method runs and reads the target's field.
  EXPECT_EQ(target.Run("CREATE RECORD([Customers])\n[Customers]Name:=\"Ada\"\n[Customers]City:=\"Paris\"\nReadName"), 0)
      << target.ParseErrors();
  EXPECT_EQ(target.Text("vName"), "Ada");
}

TEST_F(MoverTransfer, TwoFormsSharingAChoiceListCarryOneListImportedOnce) {
  CopyFromSource({{"forms/Entry.json", Form("Entry", 1)}, {"forms/Other.json", Form("Other", 2)}},
                 [](VQzDatabase* database) {
                   const sLONG colors = NewList(database, "Colors");
                   ASSERT_GT(colors, 0);
                   ChoiceListOf(database, FormKey(database, "Entry"), colors);
                   ChoiceListOf(database, FormKey(database, "Other"), colors);
                 },
                 {{kMoverKindForm, "Entry"}, {kMoverKindForm, "Other"}});
  DatabaseCommandRunner target(kTarget, {{"forms/Entry.json", Form("Entry", 9)}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  NewList(db, "Shapes");
  const sLONG listsBefore = CountLists(db);
  // The form Entry is there already: the dialog is asked; here it copies everything.
  static int asked = 0;
  asked = 0;
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
    ++asked;
    for (VQzObject* o : flat) o->fAction = kMoverCopy;
    return true;
  });
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(CountLists(db), listsBefore + 1);
  sLONG copied = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db)->FindIdByName(VString("Colors"), &copied));
  const sLONG entry1 = FormKey(db, "Entry1");
  const sLONG other = FormKey(db, "Other");
  ASSERT_GT(entry1, 0);
  ASSERT_GT(other, 0);
  EXPECT_EQ(ChoiceListOf(db, entry1), copied);
  EXPECT_EQ(ChoiceListOf(db, other), copied);
  // The original Entry is untouched and each copy has an object method of its own.
  EXPECT_EQ(ChoiceListOf(db, FormKey(db, "Entry")), -1);
  VQzForm a(db, entry1), b(db, other);
  a.CollectDependencies();
  b.CollectDependencies();
  ASSERT_TRUE(a.GetDependencies() && b.GetDependencies());
  EXPECT_NE(a.GetDependencies()->GetAt(0)->fID, b.GetDependencies()->GetAt(0)->fID);
}

TEST_F(MoverTransfer, ACancelledDialogLeavesTheTargetUnchangedAndIsTakenOnce) {
  CopyFromSource({{"forms/Entry.json", Form("Entry", 1)}}, [](VQzDatabase*) {}, {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"forms/Entry.json", Form("Entry", 9)}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  InitMover(Db(target));
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList&, const VValueBag&) { return false; });
  const sLONG forms = Db(target)->GetProjectFormList()->CountForms();
  EXPECT_FALSE(PasteAllFromScrap(Db(target), scrap.Get(), nullptr));
  EXPECT_EQ(Db(target)->GetProjectFormList()->CountForms(), forms);
  EXPECT_TRUE(TakeCancelledFlag());
  EXPECT_FALSE(TakeCancelledFlag());
}

TEST_F(MoverTransfer, ALibraryPictureCopiedUnderANewNumberIsShownByTheFormAndTheList) {
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                     {"class": "libraryPicture", "name": "pLogo", "rect": [10, 10, 40, 40], "number": 12},
                     {"class": "popupMenu", "name": "pColor", "rect": [50, 10, 70, 120], "variable": "pColor"}]}]})"}},
                 [](VQzDatabase* database) {
                   AddPicture(database, 12, "Logo");
                   auto tree = VRefPtr<VTree>::Adopt(new VTree(database));
                   tree->AppendItem(VString("Red"), 1);
                   VTreeItemIterator(tree.Get()).Next()->SetIconRef(12 + 131072, false);
                   SaveColorsForEntry(database, tree.Get());
                 },
                 {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  AddPicture(db, 12, "Other");
  AddPicture(db, 39, "Last");
  InitMover(db);
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  VPictureLibrary* library = GetMoverPictureLibrary(db);
  sLONG copied = 0;
  ASSERT_TRUE(library->FindPictureByName(VString("Logo"), copied));
  EXPECT_NE(copied, 12);
  EXPECT_NE(copied, 39);
  VString other;
  ASSERT_TRUE(library->GetPictureName(12, other));
  EXPECT_EQ(other.ToUTF8(), "Other");  // the target's own picture 12 is untouched
  const sLONG entry = FormKey(db, "Entry");
  ASSERT_GT(entry, 0);
  EXPECT_EQ(PictureOf(db, entry), copied);
  sLONG list = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db)->FindIdByName(VString("Colors"), &list));
  auto tree = VRefPtr<VTree>::Adopt(GetDatabaseEnumManager(db)->LoadList(list));
  ASSERT_TRUE(tree);
  EXPECT_EQ(VTreeItemIterator(tree.Get()).Next()->GetIconRef(), copied + 131072);
}

TEST_F(MoverTransfer, ListItemsWhosePicturesNewNumbersChainKeepTheirOwnPictures) {
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                     {"class": "popupMenu", "name": "pColor", "rect": [50, 10, 70, 120], "variable": "pColor"}]}]})"}},
                 [](VQzDatabase* database) {
                   AddPicture(database, 12, "Logo");
                   AddPicture(database, 13, "Mark");
                   auto tree = VRefPtr<VTree>::Adopt(new VTree(database));
                   tree->AppendItem(VString("Red"), 1);
                   tree->AppendItem(VString("Green"), 2);
                   VTreeItemIterator items(tree.Get());
                   items.Next()->SetIconRef(12 + 131072, false);
                   items.Next()->SetIconRef(13 + 131072, false);
                   SaveColorsForEntry(database, tree.Get());
                 },
                 {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  // Logo arrives as 13, the number Mark had in the source; Mark then as 14.
  PasteAllOverAPicture12(db);
  VPictureLibrary* library = GetMoverPictureLibrary(db);
  sLONG logo = 0, mark = 0;
  ASSERT_TRUE(library->FindPictureByName(VString("Logo"), logo));
  ASSERT_TRUE(library->FindPictureByName(VString("Mark"), mark));
  sLONG list = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db)->FindIdByName(VString("Colors"), &list));
  auto tree = VRefPtr<VTree>::Adopt(GetDatabaseEnumManager(db)->LoadList(list));
  ASSERT_TRUE(tree);
  VTreeItemIterator items(tree.Get());
  EXPECT_EQ(items.Next()->GetIconRef(), logo + 131072);
  EXPECT_EQ(items.Next()->GetIconRef(), mark + 131072);
}

TEST_F(MoverTransfer, ATableFormBringsItsTableAndTriggerBeforeTheForm) {
  CopyFromSource({{"tables/Customers/forms/Card.json", R"({"name": "Card", "pages": [{"objects": []}]})"},
                  {"tables/Customers/trigger.txt", "vTriggered:=1"}},
                 [](VQzDatabase*) {},
                 {{kMoverKindForm, "Card"}});
  DatabaseCommandRunner target(R"(<base name="Empty" uuid="5A1E0C0DE000000000000000000A0118">
    <table name="Other"><field name="Note" type="10" limiting_length="20"/></table></base>)",
                               {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  // Nothing conflicts: no dialog; the table is copied as every object is (action 2).
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList&, const VValueBag&) { return false; });
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  const sLONG customers = FindMoverTable(db, VString("Customers"));
  ASSERT_GT(customers, 0);
  VDBQzTableProxy* proxy = GetDatabaseTableProxy(db, customers);
  ASSERT_TRUE(proxy);
  VString field;
  GetFieldName(proxy, 2, field);
  EXPECT_EQ(field.ToUTF8(), "Name");
  VFormList* forms = db->GetTableFormList(proxy);
  ASSERT_TRUE(forms);
  EXPECT_GT(forms->GetEntryValueByName(VString("Card")), 0);
  const sLONG trigger = db->GetApplicationDatabase()->GetTriggerMethodId(proxy);
  EXPECT_GT(trigger, 0);
  EXPECT_TRUE(MoverHasMethodCode(db, trigger));
}

TEST_F(MoverTransfer, AFormOfATableTheTargetHasLeavesTheCodeUnderItsTriggersNumberAlone) {
  static sLONG trigger = 0;
  CopyFromSource({{"tables/Customers/forms/Card.json", R"({"name": "Card", "pages": [{"objects": []}]})"},
                  {"tables/Customers/trigger.txt", "vTriggered:=1"}},
                 [](VQzDatabase* database) {
                   trigger = database->GetApplicationDatabase()->GetTriggerMethodId(
                       GetDatabaseTableProxy(database, FindMoverTable(database, VString("Customers"))));
                 },
                 {{kMoverKindForm, "Card"}});
  ASSERT_GT(trigger, 0);
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  CPseudoResManager* resources = db->GetPseudoResourceManager();
  // The target's own code under the number the source's trigger has.
  const std::vector<uBYTE> theirs = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(resources->WriteResource(kResType_MethodCode, trigger, theirs.data(), theirs.size()), 0);
  InitMover(db);
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList&, const VValueBag&) { return true; });
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  std::vector<uBYTE> bytes;
  ASSERT_TRUE(resources->GetResource(kResType_MethodCode, trigger, bytes));
  EXPECT_EQ(bytes, theirs);
  const sLONG customers = FindMoverTable(db, VString("Customers"));
  EXPECT_EQ(db->GetApplicationDatabase()->GetTriggerMethodId(GetDatabaseTableProxy(db, customers)), 0);
}

std::vector<uBYTE> StringListOf(VQzDatabase* database, sLONG id) {
  std::vector<uBYTE> bytes;
  const sWORD ref = OpenStructureResourceFile(database, false);
  if (VLegacyResourceFile* file = ref == -1 ? nullptr : VLegacyResourceFile::FromRefNum(ref))
    file->GetResource(kResType_StringList, id, bytes);
  return bytes;
}

TEST_F(MoverTransfer, AStringListWhoseNumberIsTakenArrivesUnderANewOneAndIsWrittenOnce) {
  scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  {
    DatabaseCommandRunner source(kSource, {{"methods/Other.txt", "vX:=1"}});
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    InitMover(Db(source));
    sLONG id = 20000;
    ASSERT_TRUE(WriteStringList(Db(source), id, {VString("One"), VString(std::string(300, 'x').c_str())}, true));
    ASSERT_EQ(id, 20000);
    CopyObjectsToScrap(MoverIdentifier(kMoverKindStrings), Db(source), {20000}, scrap.Get());
    ReleaseMover();
  }
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  sLONG taken = 20000;
  ASSERT_TRUE(WriteStringList(db, taken, {}, true));
  EXPECT_EQ(StringListOf(db, 20000), (std::vector<uBYTE>{0, 0}));  // an empty list: its count alone
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  const std::vector<uBYTE> copied = StringListOf(db, 20001);
  ASSERT_EQ(copied.size(), 2u + 4u + 256u);  // the count, "One", and 255 bytes of the long string
  EXPECT_EQ(copied[1], 2);
  EXPECT_EQ(copied[6], 255);
  EXPECT_EQ(StringListOf(db, 20000), (std::vector<uBYTE>{0, 0}));  // the target's own stays
  EXPECT_TRUE(StringListOf(db, 20002).empty());
}

// The entry filter of the form's first editable object.
std::string FilterOf(VQzDatabase* database, sLONG key) {
  std::vector<uBYTE> bytes;
  if (!database->GetPseudoResourceManager()->GetResource(kResType_Form, key, bytes)) return "?";
  auto* document = new VLayoutDocument(nullptr, key, key, database);
  document->LoadFromBytes(bytes, 0);
  std::string found;
  for (LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true); it.GetCurrent(); it.Advance())
    if (auto* editable = dynamic_cast<EditableObject*>(it.GetCurrent())) {
      VString text;
      editable->GetEntryFilter(text);
      found = text.ToUTF8();
      break;
    }
  document->Release();
  return found;
}

TEST_F(MoverTransfer, AFilterWhoseNameIsTakenIsCopiedUnderANewNameThatTheFormUses) {
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                     {"class": "variable", "name": "vPhone", "rect": [10, 10, 30, 120], "variable": "vPhone",
                      "type": "alpha", "filter": "|Phone"}]}]})"}},
                 [](VQzDatabase* database) {
                   VFilterManager_resource* filters = database->GetFilterManager();
                   ASSERT_TRUE(filters);
                   filters->AddNewFilter(VString("Phone"), VString("~\"(###) ###\""));
                   ASSERT_TRUE(filters->Save());
                 },
                 {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  VFilterManager_resource* filters = db->GetFilterManager();
  ASSERT_TRUE(filters);
  filters->AddNewFilter(VString("Phone"), VString("###"));
  InitMover(db);
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  VString value;
  ASSERT_TRUE(filters->GetFilterValue(VString("Phone1"), value));
  EXPECT_EQ(value.ToUTF8(), "~\"(###) ###\"");
  ASSERT_TRUE(filters->GetFilterValue(VString("Phone"), value));
  EXPECT_EQ(value.ToUTF8(), "###");  // the target's own is untouched
  EXPECT_EQ(FilterOf(db, FormKey(db, "Entry")), "|Phone1");
}

TEST_F(MoverTransfer, AReplacedFormTakesTheOldOnesPlaceUnderItsName) {
  CopyFromSource({{"forms/Entry.json", Form("Entry", 1)}}, [](VQzDatabase*) {}, {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  const sLONG old = FormKey(db, "Entry");
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
    for (VQzObject* o : flat) o->fAction = kMoverReplace;
    return true;
  });
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  VFormList* forms = db->GetProjectFormList();
  EXPECT_EQ(forms->CountForms(), 1);
  const sLONG now = FormKey(db, "Entry");
  ASSERT_GT(now, 0);
  EXPECT_NE(now, old);
  std::vector<uBYTE> bytes;
  EXPECT_FALSE(db->GetPseudoResourceManager()->GetResource(kResType_Form, old, bytes));
  VQzForm replaced(db, now);
  replaced.CollectDependencies();
  ASSERT_TRUE(replaced.GetDependencies());
  EXPECT_EQ(replaced.GetDependencies()->GetCount(), 1u);  // the source's button and its method
}

// A store in front of the database's, with no room for a longer method list: a list write
// that grows the list fails.
class NoRoomForALongerList : public CPseudoResFile {
 public:
  NoRoomForALongerList(const std::string& path, size_t room) : CPseudoResFile(path, false), fRoom(room) {}
  sWORD WriteResourceData(const void* data, sLONG length, OsType type, sLONG id, const VResourceInfo* info,
                          sLONG8* outStamp, bool flag) override {
    if (type == kResType_MethodList) {
      if (size_t(length) > fRoom) return kResErr_IO;
      fRoom = size_t(length);
    }
    return CPseudoResFile::WriteResourceData(data, length, type, id, info, outStamp, flag);
  }

 private:
  size_t fRoom;
};

TEST_F(MoverTransfer, AReplacedProjectMethodWhoseNewEntryCannotBeAddedIsKept) {
  CopyFromSource({{"methods/Shared.txt", "vY:=2"}}, [](VQzDatabase*) {}, {{kMoverKindProjectMethod, "Shared"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Shared.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  CPseudoResManager* resources = db->GetPseudoResourceManager();
  const sLONG old = db->GetMethodList()->FindIdByName(VString("Shared"));
  ASSERT_GT(old, 0);
  std::vector<uBYTE> code, list;
  ASSERT_TRUE(resources->GetResource(kResType_MethodCode, old, code));
  ASSERT_TRUE(resources->GetResource(kResType_MethodList, 0, list));
  const std::string path = (std::filesystem::temp_directory_path() / ("mover-list-" + std::to_string(::getpid()))).string();
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  auto store = VRefPtr<NoRoomForALongerList>::Adopt(new NoRoomForALongerList(path, list.size()));
  ASSERT_EQ(store->Open(false, false), 0);
  // New code numbers stay clear of the database's own.
  ASSERT_EQ(store->WriteResource(kResType_MethodCode, old + 100, "x", 1), 0);
  resources->PushContainer(store.Get());
  InitMover(db);
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
    for (VQzObject* o : flat) o->fAction = kMoverReplace;
    return true;
  });
  const sLONG methods = db->GetMethodList()->CountMethods();
  // The paste says it failed.
  EXPECT_FALSE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  std::vector<uBYTE> after;
  EXPECT_EQ(db->GetMethodList()->FindIdByName(VString("Shared")), old);
  // The list that could not be stored holds no entry for the new method either.
  EXPECT_EQ(db->GetMethodList()->CountMethods(), methods);
  EXPECT_TRUE(resources->GetResource(kResType_MethodCode, old, after));
  EXPECT_EQ(after, code);
  resources->RemoveContainer(store.Get());
  store->Close(false);
  std::filesystem::remove(path);
}

// The object method numbers of the form's objects, in layout order.
std::vector<sLONG> ObjectMethodsOf(VQzDatabase* database, sLONG key) {
  std::vector<uBYTE> bytes;
  std::vector<sLONG> found;
  if (!database->GetPseudoResourceManager()->GetResource(kResType_Form, key, bytes)) return found;
  auto* document = new VLayoutDocument(nullptr, key, key, database);
  document->LoadFromBytes(bytes, 0);
  for (LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true); it.GetCurrent(); it.Advance())
    if (it.GetCurrent()->GetObjectMethodID() > 0) found.push_back(it.GetCurrent()->GetObjectMethodID());
  document->Release();
  return found;
}

TEST_F(MoverTransfer, TwoObjectMethodsWhoseNewNumbersChainKeepTheirOwnObjects) {
  static std::vector<sLONG> before;
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                     {"class": "button", "name": "bA", "rect": [10, 10, 30, 90], "variable": "bA", "title": "A", "method": "vClicked:=1"},
                     {"class": "button", "name": "bB", "rect": [40, 10, 60, 90], "variable": "bB", "title": "B", "method": "vClicked:=2"}]}]})"}},
                 [](VQzDatabase* database) {
                   // B's method moves to number 5000, the number the target gives A's copy.
                   const sLONG key = FormKey(database, "Entry");
                   CPseudoResManager* resources = database->GetPseudoResourceManager();
                   std::vector<uBYTE> bytes, code;
                   ASSERT_TRUE(resources->GetResource(kResType_Form, key, bytes));
                   auto* document = new VLayoutDocument(nullptr, key, key, database);
                   document->LoadFromBytes(bytes, 0);
                   for (LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true); it.GetCurrent(); it.Advance())
                     if (it.GetCurrent()->name == VString("bB")) {
                       ASSERT_TRUE(resources->GetResource(kResType_MethodCode, it.GetCurrent()->GetObjectMethodID(), code));
                       ASSERT_EQ(resources->WriteResource(kResType_MethodCode, 5000, code.data(), code.size()), 0);
                       it.GetCurrent()->SetObjectMethodID(5000);
                     }
                   std::vector<uBYTE> layout;
                   EXPECT_TRUE(document->Save(layout, false));
                   resources->WriteResource(kResType_Form, key, layout.data(), layout.size());
                   document->Release();
                   before = ObjectMethodsOf(database, key);
                 },
                 {{kMoverKindForm, "Entry"}});
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(before[1], 5000);
  DatabaseCommandRunner target(kTarget, {});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  CPseudoResManager* resources = db->GetPseudoResourceManager();
  ASSERT_LT(MoverNewCodeNumber(db), 5000);
  ASSERT_EQ(resources->WriteResource(kResType_MethodCode, 4999, "x", 1), 0);
  InitMover(db);
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList&, const VValueBag&) { return true; });
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  const std::vector<sLONG> after = ObjectMethodsOf(db, FormKey(db, "Entry"));
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], 5000);
  EXPECT_EQ(after[1], 5001);
}

TEST_F(MoverTransfer, AnExplorerGroupComesWithItsMembersFiledInItsCopy) {
  scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  {
    DatabaseCommandRunner source(kSource, {{"methods/Compute.txt", "vX:=6*7"}, {"forms/Entry.json", Form("Entry", 1)}});
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    VQzDatabase* db = Db(source);
    InitMover(db);
    GroupMgr* groups = GetGroupMgr(db);
    ASSERT_TRUE(groups);
    ObjectQzGroup* tools = groups->CreateGroup(VString("Tools"), false);
    ASSERT_TRUE(tools);
    ObjectQz* method = groups->FindMethodObject(db->GetMethodList()->FindIdByName(VString("Compute")));
    ObjectQz* form = groups->FindFormObject(FormKey(db, "Entry"));
    ASSERT_TRUE(method && form);
    ASSERT_TRUE(groups->MoveObjectToGroupAndSave(method, tools, false, false, false));
    ASSERT_TRUE(groups->MoveObjectToGroupAndSave(form, tools, false, false, false));
    CopyObjectsToScrap(MoverIdentifier(kMoverKindFolder), db, {tools->GetID()}, scrap.Get());
    EXPECT_EQ(GetMoverSelection()->GetAt(0)->GetDependencies()->GetCount(), 2u);
    ReleaseMover();
  }
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  GroupMgr* groups = GetGroupMgr(db);
  ObjectQzGroup* tools = groups->FindGroupByName(VString("Tools"));
  ASSERT_TRUE(tools);
  const sLONG compute = db->GetMethodList()->FindIdByName(VString("Compute"));
  ASSERT_GT(compute, 0);
  EXPECT_TRUE(tools->FindMember(compute, kExplorerMethod, true));
  const sLONG entry = FormKey(db, "Entry");
  ASSERT_GT(entry, 0);
  EXPECT_TRUE(tools->FindMember(entry, kExplorerForm, true));
}

TEST_F(MoverTransfer, ATipNamedHelpArrivesAsHelp2WhereHelpAndHelp1AreTaken) {
  scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  {
    DatabaseCommandRunner source(kSource, {{"methods/Other.txt", "vX:=1"}});
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    InitMover(Db(source));
    VTipsManager_resource* tips = Db(source)->GetTipsManager();
    ASSERT_TRUE(tips);
    const sLONG help = tips->SaveTip(VString("Help"), VString("Press the button"), false, nullptr);
    ASSERT_GT(help, 0);
    CopyObjectsToScrap(MoverIdentifier(kMoverKindTip), Db(source), {help}, scrap.Get());
    ReleaseMover();
  }
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  VTipsManager_resource* tips = db->GetTipsManager();
  ASSERT_TRUE(tips);
  ASSERT_GT(tips->SaveTip(VString("Help"), VString("Theirs"), false, nullptr), 0);
  ASSERT_GT(tips->SaveTip(VString("Help1"), VString("Theirs too"), false, nullptr), 0);
  InitMover(db);
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  std::vector<VString> names;
  std::vector<sLONG> numbers;
  tips->FillTipLists(names, numbers);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2].ToUTF8(), "Help2");
  VString text;
  ASSERT_TRUE(tips->GetTipText(numbers[2], text, false));
  EXPECT_EQ(text.ToUTF8(), "Press the button");
  ASSERT_TRUE(tips->GetTipText(numbers[0], text, false));
  EXPECT_EQ(text.ToUTF8(), "Theirs");
}

// Calls the function with the form's first editable object, and stores the layout back when asked.
template <typename F>
void WithFirstEditable(VQzDatabase* database, sLONG key, bool store, F f) {
  CPseudoResManager* resources = database->GetPseudoResourceManager();
  std::vector<uBYTE> bytes;
  ASSERT_TRUE(resources->GetResource(kResType_Form, key, bytes));
  auto* document = new VLayoutDocument(nullptr, key, key, database);
  document->LoadFromBytes(bytes, 0);
  for (LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true); it.GetCurrent(); it.Advance())
    if (auto* editable = dynamic_cast<EditableObject*>(it.GetCurrent())) {
      f(*editable);
      break;
    }
  std::vector<uBYTE> layout;
  if (store && document->Save(layout, false)) resources->WriteResource(kResType_Form, key, layout.data(), layout.size());
  document->Release();
}

TEST_F(MoverTransfer, AFormsHelpTipComesWithItAndTheObjectShowsTheCopy) {
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                     {"class": "variable", "name": "vName", "rect": [10, 10, 30, 120], "variable": "vName", "type": "alpha"}]}]})"}},
                 [](VQzDatabase* database) {
                   const sLONG tip = database->GetTipsManager()->SaveTip(VString("Help"), VString("Type a name"), false, nullptr);
                   ASSERT_GT(tip, 0);
                   WithFirstEditable(database, FormKey(database, "Entry"), true,
                                     [tip](EditableObject& o) { o.SetHelpTip(VTipRef(tip, 0, 0)); });
                 },
                 {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  ASSERT_GT(db->GetTipsManager()->SaveTip(VString("Help"), VString("Theirs"), false, nullptr), 0);
  InitMover(db);
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  std::vector<VString> names;
  std::vector<sLONG> numbers;
  db->GetTipsManager()->FillTipLists(names, numbers);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].ToUTF8(), "Help1");
  sLONG shown = 0;
  WithFirstEditable(db, FormKey(db, "Entry"), false, [&shown](EditableObject& o) { shown = o.GetHelpTip().GetTipNumber(); });
  EXPECT_EQ(shown, numbers[1]);
}

std::filesystem::path& SourcePicture() {
  static std::filesystem::path path;
  return path;
}

TEST_F(MoverTransfer, APictureFileTakenInTheTargetIsCopiedBesideItAndTheFormNamesTheCopy) {
  namespace fs = std::filesystem;
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                     {"class": "libraryPicture", "name": "pLogo", "rect": [10, 10, 40, 40], "reference": "file:Images/logo.png"}]}]})"}},
                 [](VQzDatabase* database) {
                   SourcePicture() = fs::path(database->GetResourcesFolder()) / "Images" / "logo.png";
                   fs::create_directories(SourcePicture().parent_path());
                   std::ofstream(SourcePicture(), std::ios::binary) << "source picture";
                 },
                 {{kMoverKindForm, "Entry"}});
  // The test's source database takes its folder with it when it closes: the file is put back
  // where the scrap names it, as a source that stays on the disk has it.
  fs::create_directories(SourcePicture().parent_path());
  std::ofstream(SourcePicture(), std::ios::binary) << "source picture";
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  const fs::path images = fs::path(db->GetResourcesFolder()) / "Images";
  fs::create_directories(images);
  std::ofstream(images / "logo.png", std::ios::binary) << "theirs";
  InitMover(db);
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  fs::remove_all(SourcePicture().parent_path().parent_path().parent_path());
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(images / "logo.png"), "theirs");
  EXPECT_EQ(read(images / "logo1.png"), "source picture");
  EXPECT_FALSE(fs::exists(images / "logo1.png.moving"));
  std::string reference;
  CPseudoResManager* resources = db->GetPseudoResourceManager();
  std::vector<uBYTE> bytes;
  const sLONG key = FormKey(db, "Entry");
  ASSERT_TRUE(resources->GetResource(kResType_Form, key, bytes));
  auto* document = new VLayoutDocument(nullptr, key, key, db);
  document->LoadFromBytes(bytes, 0);
  for (LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true); it.GetCurrent(); it.Advance())
    if (auto* image = dynamic_cast<LibraryImageObject*>(it.GetCurrent())) reference = image->referenceText.ToUTF8();
  document->Release();
  EXPECT_EQ(reference, "file:Images/logo1.png");
}

TEST_F(MoverTransfer, APictureFileIsTakenOnlyFromAResourcesFolderUnderItsOwnName) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("mover-sources-" + std::to_string(::getpid()));
  const fs::path images = folder / "Source" / "Resources" / "Images";
  fs::create_directories(images);
  std::ofstream(folder / "secret", std::ios::binary) << "secret";
  std::ofstream(images / "logo.png", std::ios::binary) << "source picture";
  fs::create_symlink(folder / "secret", images / "link.png");
  fs::create_directories(images / "folder.png");
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  struct Case {
    const char* name;
    fs::path source;
    bool taken;
  };
  const Case cases[] = {
      {"Images/logo.png", images / "logo.png", true},
      {"Images/secret", folder / "secret", false},                                   // outside any Resources folder
      {"Images/logo.png", folder / "secret", false},                                 // not under its own name
      {"Images/link.png", images / "link.png", false},                               // a link to another file
      {"Images/folder.png", images / "folder.png", false},                           // not a file
      {"Images/x.png", (images / ".." / ".." / ".." / "secret").string() + "/Resources/Images/x.png", false},
      {"../secret", images / ".." / ".." / ".." / "secret", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.string());
    VQzPict picture(db, VString((std::string("file:") + c.name).c_str()));
    VValueBag bag;
    bag.SetString(VString("path"), VString(c.source.string().c_str()));
    picture.fData = BagToData(bag);
    picture.fAction = kMoverCopy;
    EXPECT_EQ(picture.Import(db, false, false), c.taken);
    const fs::path arrived = fs::path(db->GetResourcesFolder()) / c.name;
    EXPECT_EQ(fs::exists(arrived), c.taken);
    fs::remove(arrived);
  }
  fs::remove_all(folder);
}

TEST(MoverFiles, ACopyOverAFileThatFailsLeavesTheFileAsItWas) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("mover-files-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "kept.png", std::ios::binary) << "kept";
  EXPECT_EQ(CopyMoverFile((folder / "missing.png").string(), (folder / "kept.png").string(), true), ENOENT);
  EXPECT_EQ(CopyMoverFile((folder / "kept.png").string(), (folder / "kept.png").string(), false), EEXIST);
  std::ofstream(folder / "new.png", std::ios::binary) << "new bytes";
  EXPECT_EQ(CopyMoverFile((folder / "new.png").string(), (folder / "kept.png").string(), true), 0);
  std::ifstream in(folder / "kept.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new bytes");
  EXPECT_FALSE(fs::exists(folder / "kept.png.moving"));
  // A link where a temporary might be looked for leads nowhere: the file it names keeps its bytes.
  std::ofstream(folder / "victim.txt", std::ios::binary) << "secret";
  fs::create_symlink(folder / "victim.txt", folder / "other.png.moving");
  EXPECT_EQ(CopyMoverFile((folder / "new.png").string(), (folder / "other.png").string(), false), 0);
  std::ifstream victim(folder / "victim.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "secret");
  std::ifstream other(folder / "other.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "new bytes");
  // No temporary stays behind.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  fs::remove_all(folder);
}

sLONG NewStyleSheet(VQzDatabase* database, const char* name, const char* font) {
  VStyleSheet_mutable sheet{VString(name)};
  for (sLONG platform : {VStyleSheet::kWin2000, VStyleSheet::kMacOSX, VStyleSheet::kWinXP, VStyleSheet::kWinVista})
    sheet.SetPlatformFont(platform, VString(font), 14, 1, true);
  sLONG id = -1;
  EXPECT_TRUE(database->GetStyleSheetManager()->AddNewStyleSheet(sheet, &id));
  return id;
}

TEST_F(MoverTransfer, AFormsStyleSheetComesWithItUnderAFreeNameAndTheObjectUsesTheCopy) {
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                     {"class": "variable", "name": "vName", "rect": [10, 10, 30, 120], "variable": "vName", "type": "alpha"}]}]})"}},
                 [](VQzDatabase* database) {
                   NewStyleSheet(database, "Spare", "Arial");
                   const sLONG title = NewStyleSheet(database, "Title", "Georgia");
                   ASSERT_GT(title, 0);
                   WithFirstEditable(database, FormKey(database, "Entry"), true, [title](EditableObject& o) { o.SetStyleSheet(title); });
                 },
                 {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  const sLONG theirs = NewStyleSheet(db, "Title", "Courier");
  InitMover(db);
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  sLONG copied = -1;
  ASSERT_TRUE(db->GetStyleSheetManager()->FindStyleSheet(VString("Title1"), copied));
  EXPECT_NE(copied, theirs);
  VString font;
  db->GetStyleSheetManager()->FindStyleSheetById(copied)->GetFontName(VStyleSheet::kWinVista, font);
  EXPECT_EQ(font.ToUTF8(), "Georgia");
  sLONG shown = -2;
  WithFirstEditable(db, FormKey(db, "Entry"), false, [&shown](EditableObject& o) { shown = o.GetFontSpec()->styleSheet; });
  EXPECT_EQ(shown, copied);
}

}  // namespace

// What the target's layout of a table form names by number, read as the target reads it.
struct TableFormReferences {
  std::string field;       // the field object's "[table]field"
  sLONG subformTable = 0;  // the subform's table reference
  sLONG listBoxTable = 0;
  std::string column;      // the list box's first column
};

TableFormReferences ReferencesOf(VQzDatabase* database, sLONG table, sLONG key) {
  TableFormReferences out;
  std::vector<uBYTE> bytes;
  if (!database->GetPseudoResourceManager()->GetResource(kResType_Form, key, bytes)) return out;
  auto* document = new VLayoutDocument(GetDatabaseTableProxy(database, table), key, key, database);
  document->LoadFromBytes(bytes, 0);
  for (LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true); it.GetCurrent(); it.Advance()) {
    LayoutObject* o = it.GetCurrent();
    if (auto* field = dynamic_cast<FieldObject*>(o)) out.field = field->GetFieldReference().ToUTF8();
    if (auto* subform = dynamic_cast<SubFormObject*>(o)) out.subformTable = subform->tableReference;
    if (auto* box = dynamic_cast<VLayoutGrid*>(o)) out.listBoxTable = box->tableNumber;
    if (auto* column = dynamic_cast<VGridSubObjectColumn*>(o); column && out.column.empty())
      out.column = column->variableName.ToUTF8();
  }
  document->Release();
  return out;
}

const char* kCustomersForm = R"({"name": "%s", "pages": [{"objects": [
  {"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "Name"},
  {"class": "subform", "name": "sOthers", "rect": [40, 10, 140, 300], "table": "Customers", "listForm": "List",
   "detailForm": "List"},
  {"class": "listBox", "name": "lbCustomers", "rect": [150, 10, 250, 300], "kind": "selection", "table": "Customers",
   "columns": [{"name": "cName", "variable": "[Customers]Name"}]}]}]})";

std::string CustomersForm(const char* name) {
  char text[1024];
  std::snprintf(text, sizeof text, kCustomersForm, name);
  return text;
}

// The source's form Card of Customers, with the form List its subform shows.
class MoverTableForm : public MoverTransfer {
 protected:
  // The scrap pasted into the target with its tables left out and everything else copied, the
  // mover's messages kept in MoverMessages; whether the paste went through.
  // With `replacing`, the objects other than forms replace the target's own.
  bool PasteLeavingTablesOut(VQzDatabase* db, bool log, bool replacing = false) {
    InitMover(db);
    GetMoverPrefs()->fShowDialog = true;
    GetMoverPrefs()->fLog = log;
    if (replacing) {
      SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
        for (VQzObject* o : flat) o->fAction = o->IsTable() ? kMoverSkip : o->IsForm() ? kMoverCopy : kMoverReplace;
        return true;
      });
    } else {
      SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
        for (VQzObject* o : flat) o->fAction = o->IsTable() ? kMoverSkip : kMoverCopy;
        return true;
      });
    }
    MoverMessages().clear();
    SetMoverMessenger([](const VString& m) { MoverMessages().push_back(m.ToUTF8()); });
    const bool done = PasteFromScrap(db, scrap.Get(), nullptr);
    SetMoverMessenger(nullptr);
    return done;
  }
  // A target without Customers.
  static constexpr const char* kOrdersOnly = R"(<base name="Target" uuid="5A1E0C0DE000000000000000000A011B">
    <table name="Orders"><field name="Total" type="10" limiting_length="40"/></table></base>)";
  void CopyCard() {
    CopyFromSource({{"tables/Customers/forms/Card.json", CustomersForm("Card")},
                    {"tables/Customers/forms/List.json", R"({"name": "List", "pages": [{"objects": []}]})"}},
                   [](VQzDatabase*) {}, {{kMoverKindForm, "Card"}});
  }
};

// Customers is table 2 in the source and Name its field 2; in the target both are 1.
TEST_F(MoverTableForm, PastedWhereTheNumbersDifferItShowsTheTargetsFields) {
  CopyCard();
  DatabaseCommandRunner target(kTarget, {{"tables/Customers/forms/List.json", R"({"name": "List", "pages": [{"objects": []}]})"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  // The form is copied; the tables it names keep their defaults: the target's own are used.
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
    for (VQzObject* o : flat)
      if (o->IsForm() && o->fName == VString("Card")) o->fAction = kMoverCopy;
    return true;
  });
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  const sLONG customers = FindMoverTable(db, VString("Customers"));
  ASSERT_EQ(customers, 1);
  const sLONG card = db->GetTableFormList(GetDatabaseTableProxy(db, customers))->GetEntryValueByName(VString("Card"));
  ASSERT_GT(card, 0);
  const TableFormReferences refs = ReferencesOf(db, customers, card);
  EXPECT_EQ(refs.field, "[Customers]Name");  // not City, the target's field 2
  EXPECT_EQ(refs.subformTable, -1);
  EXPECT_EQ(refs.listBoxTable, 1);
  EXPECT_EQ(refs.column, "[Customers]Name");
}

TEST_F(MoverTableForm, WhoseTableIsCopiedUnderANewNameItGoesIntoTheCopy) {
  CopyCard();
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  // Everything copied: the table arrives as Customers1 beside the target's Customers.
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  const sLONG copy = FindMoverTable(db, VString("Customers1"));
  ASSERT_GT(copy, 1);
  EXPECT_EQ(db->GetTableFormList(GetDatabaseTableProxy(db, 1))->GetEntryValueByName(VString("Card")), 0);
  const sLONG card = db->GetTableFormList(GetDatabaseTableProxy(db, copy))->GetEntryValueByName(VString("Card"));
  ASSERT_GT(card, 0);
  const TableFormReferences refs = ReferencesOf(db, copy, card);
  EXPECT_EQ(refs.field, "[Customers1]Name");
  EXPECT_EQ(refs.subformTable, -copy);
  EXPECT_EQ(refs.listBoxTable, copy);
  EXPECT_EQ(refs.column, "[Customers1]Name");
}

// Card's subform shows List, which the target's Customers lacks: said, with the object.
TEST_F(MoverTableForm, ASubformsFormTheTargetLacksIsNamedInAMessage) {
  CopyCard();
  for (const bool hasList : {false, true}) {
    std::map<std::string, std::string> files = {{"methods/Other.txt", "vX:=1"}};
    if (hasList) files["tables/Customers/forms/List.json"] = R"({"name": "List", "pages": [{"objects": []}]})";
    DatabaseCommandRunner target(kTarget, files);
    ASSERT_TRUE(target.IsOpen()) << target.Problems();
    VQzDatabase* db = Db(target);
    InitMover(db);
    PasteFormsUsingTheTargetsTables(db, scrap.Get());
    bool said = false;
    for (const std::string& m : MoverMessages()) said = said || m.find("List (sOthers)") != std::string::npos;
    EXPECT_EQ(said, !hasList);
    ReleaseMover();
  }
}

// The target has no Customers but a project form Card.
TEST_F(MoverTableForm, WhoseTableIsNotCopiedIsRefusedAndNeverTakenForAProjectForm) {
  CopyCard();
  for (const sLONG tableAction : {sLONG(kMoverSkip), sLONG(kMoverUseExisting)}) {
    for (const sLONG formAction : {sLONG(kMoverCopy), sLONG(kMoverUseExisting)}) {
      DatabaseCommandRunner target(R"(<base name="Target" uuid="5A1E0C0DE000000000000000000A011A">
        <table name="Orders"><field name="Total" type="10" limiting_length="40"/></table></base>)",
                                   {{"forms/Card.json", R"({"name": "Card", "pages": [{"objects": []}]})"}});
      ASSERT_TRUE(target.IsOpen()) << target.Problems();
      VQzDatabase* db = Db(target);
      InitMover(db);
      GetMoverPrefs()->fShowDialog = true;
      static sLONG tables = 0, forms = 0;
      tables = tableAction;
      forms = formAction;
      SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
        for (VQzObject* o : flat) o->fAction = o->IsTable() ? tables : o->IsForm() ? forms : kMoverSkip;
        return true;
      });
      MoverMessages().clear();
      SetMoverMessenger([](const VString& m) { MoverMessages().push_back(m.ToUTF8()); });
      const sLONG theirs = FormKey(db, "Card");
      const bool done = PasteFromScrap(db, scrap.Get(), nullptr);
      SetMoverMessenger(nullptr);
      EXPECT_EQ(db->GetProjectFormList()->CountForms(), 1) << tableAction << "/" << formAction;
      EXPECT_EQ(FormKey(db, "Card"), theirs);
      VQzObject* card = GetMoverSelection()->GetCount() == 1 ? GetMoverSelection()->GetAt(0) : nullptr;
      ASSERT_TRUE(card);
      EXPECT_FALSE(card->fImported);
      if (formAction == kMoverUseExisting) {
        EXPECT_NE(card->fID, theirs) << "the project form is not the table's";
      }
      if (formAction == kMoverCopy) {
        EXPECT_FALSE(done) << tableAction;
        bool said = false;
        for (const std::string& m : MoverMessages()) said = said || m.find("Customers") != std::string::npos;
        EXPECT_TRUE(said) << tableAction;
      }
      ReleaseMover();
    }
  }
}

TEST_F(MoverTransfer, AFormUsedAsItIsIsTheTargetsFormOfItsTableOfThatName) {
  CopyFromSource({{"tables/Customers/forms/Card.json", R"({"name": "Card", "pages": [{"objects": []}]})"}},
                 [](VQzDatabase*) {}, {{kMoverKindForm, "Card"}});
  // Table 2 of the target is another table with a form Card of its own.
  DatabaseCommandRunner target(R"(<base name="Target" uuid="5A1E0C0DE000000000000000000A0119">
    <table name="Customers"><field name="Name" type="10" limiting_length="40"/></table>
    <table name="Orders"><field name="Total" type="10" limiting_length="40"/></table></base>)",
                               {{"tables/Customers/forms/Card.json", R"({"name": "Card", "pages": [{"objects": []}]})"},
                                {"tables/Orders/forms/Other.json", R"({"name": "Other", "pages": [{"objects": []}]})"},
                                {"tables/Orders/forms/Card.json", R"({"name": "Card", "pages": [{"objects": []}]})"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
    for (VQzObject* o : flat) o->fAction = kMoverUseExisting;
    return true;
  });
  ASSERT_TRUE(PasteFromScrap(db, scrap.Get(), nullptr));
  const sLONG theirs = db->GetTableFormList(GetDatabaseTableProxy(db, 1))->GetEntryValueByName(VString("Card"));
  ASSERT_GT(theirs, 0);
  ASSERT_EQ(GetMoverSelection()->GetCount(), 1u);
  EXPECT_EQ(GetMoverSelection()->GetAt(0)->fID, theirs);
}

TEST_F(MoverTransfer, AChoiceListCopiedBesideAFormThatUsesItIsOneObject) {
  static sLONG colors = 0;
  scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  {
    DatabaseCommandRunner source(kSource, {{"forms/Entry.json", Form("Entry", 1)}});
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    VQzDatabase* db = Db(source);
    InitMover(db);
    colors = NewList(db, "Colors");
    ChoiceListOf(db, FormKey(db, "Entry"), colors);
    // The list comes first: the form's dependency is then the same object as that root.
    CopyMixedObjectsToScrap({db, db}, {MoverIdentifier(kMoverKindList), MoverIdentifier(kMoverKindForm)},
                            {colors, FormKey(db, "Entry")}, scrap.Get());
    ReleaseMover();
  }
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  // The target's own list holds the number Colors had.
  for (int i = 0; i < 20 && NewList(db, ("Shapes" + std::to_string(i)).c_str()) < colors; ++i) {}
  InitMover(db);
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList&, const VValueBag&) { return true; });
  const sLONG before = CountLists(db);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  EXPECT_EQ(CountLists(db), before + 1);
  sLONG copied = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db)->FindIdByName(VString("Colors"), &copied));
  EXPECT_NE(copied, colors);
  EXPECT_EQ(ChoiceListOf(db, FormKey(db, "Entry")), copied);
}

// The form editor's layout of a stored form, loaded (released by the caller).
VLayoutDocument* LoadForm(VQzDatabase* database, sLONG key) {
  std::vector<uBYTE> bytes;
  if (!database->GetPseudoResourceManager()->GetResource(kResType_Form, key, bytes)) return nullptr;
  auto* document = new VLayoutDocument(nullptr, key, key, database);
  document->LoadFromBytes(bytes, 0);
  document->SetCurrentPage(1, false);
  return document;
}

// The source's form Entry, whose button uses the list Colors and has a method, copied in the
// form editor into the scrap (the clipboard for null); answers the list's number in the source.
sLONG CopyEntryObjects(VScrap* into) {
  DatabaseCommandRunner source(kSource, {{"forms/Entry.json", Form("Entry", 7)}});
  EXPECT_TRUE(source.IsOpen()) << source.Problems();
  VQzDatabase* db = Db(source);
  InitMover(db);
  InstallMoverInFormEditor();
  const sLONG colors = NewList(db, "Colors");
  const sLONG key = FormKey(db, "Entry");
  ChoiceListOf(db, key, colors);
  VLayoutDocument* document = LoadForm(db, key);
  EXPECT_TRUE(document);
  if (document) {
    document->SelectAll(false);
    EXPECT_TRUE(document->CopyToScrap(into, true));
    document->Release();
  }
  ReleaseMover();
  return colors;
}

const char* kOtherForm = R"({"name": "Other", "pages": [{"objects": []}]})";

// The target with its own lists first, so that Colors' number names one of them.
void FillLists(VQzDatabase* db, sLONG upTo) {
  for (int i = 0; i < 20 && NewList(db, ("Shapes" + std::to_string(i)).c_str()) < upTo; ++i) {}
}

// The target with its form Other, its own lists up to the number the source's list had, and the
// mover in the form editor.
struct OtherFormTarget {
  explicit OtherFormTarget(sLONG upTo) : runner(kTarget, {{"forms/Other.json", kOtherForm}}), db(Db(runner)) {
    if (!runner.IsOpen()) return;
    FillLists(db, upTo);
    InitMover(db);
    InstallMoverInFormEditor();
  }
  DatabaseCommandRunner runner;
  VQzDatabase* db;
};

sLONG CountMethodCode(VQzDatabase* db) {
  return db->GetPseudoResourceManager()->GetMainContainer()->CountResourcesOfType(kResType_MethodCode);
}

TEST_F(MoverTransfer, ObjectsPastedIntoAFormOfAnotherDatabaseBringTheirChoiceList) {
  VScrap* clipboard = VScrap::GetPublicScrap();
  ASSERT_TRUE(clipboard);
  const sLONG colors = CopyEntryObjects(nullptr);
  OtherFormTarget target(colors);
  ASSERT_TRUE(target.runner.IsOpen()) << target.runner.Problems();
  VQzDatabase* db = target.db;
  const sLONG key = FormKey(db, "Other");
  VLayoutDocument* document = LoadForm(db, key);
  ASSERT_TRUE(document);
  ASSERT_TRUE(document->PasteFromScrap(nullptr));
  std::vector<uBYTE> layout;
  ASSERT_TRUE(document->Save(layout, false));
  db->GetPseudoResourceManager()->WriteResource(kResType_Form, key, layout.data(), layout.size());
  document->Release();
  sLONG copied = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db)->FindIdByName(VString("Colors"), &copied));
  EXPECT_NE(copied, colors);
  EXPECT_EQ(ChoiceListOf(db, key), copied);
  EXPECT_EQ(ObjectMethodsOf(db, key).size(), 1u) << "the object's method came with it";
}

TEST_F(MoverTransfer, ObjectsPastedFromAScrapOtherThanTheClipboardTakeThatScrapsChoiceList) {
  VScrap* clipboard = VScrap::GetPublicScrap();
  ASSERT_TRUE(clipboard);
  auto own = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  const sLONG colors = CopyEntryObjects(own.Get());
  clipboard->Clear();
  OtherFormTarget target(colors);
  ASSERT_TRUE(target.runner.IsOpen()) << target.runner.Problems();
  VQzDatabase* db = target.db;
  VLayoutDocument* document = LoadForm(db, FormKey(db, "Other"));
  ASSERT_TRUE(document);
  LayoutPasteResult result = LayoutPasteResult::refused;
  ASSERT_TRUE(document->PasteFromScrap(own.Get(), &result));
  EXPECT_EQ(result, LayoutPasteResult::insert);
  sLONG copied = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db)->FindIdByName(VString("Colors"), &copied)) << "the list came from the scrap pasted";
  LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true);
  auto* editable = dynamic_cast<EditableObject*>(it.GetCurrent());
  ASSERT_TRUE(editable);
  EXPECT_EQ(editable->GetChoiceListID(), copied);
  document->Release();
}

TEST_F(MoverTransfer, ObjectsWhoseDialogIsCancelledAreNotPastedAndLeaveNoCode) {
  const sLONG colors = CopyEntryObjects(nullptr);
  OtherFormTarget target(colors);
  ASSERT_TRUE(target.runner.IsOpen()) << target.runner.Problems();
  VQzDatabase* db = target.db;
  NewList(db, "Colors");  // a conflict: the dialog is shown
  static int asked = 0;
  asked = 0;
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList&, const VValueBag&) { return ++asked, false; });
  const sLONG lists = CountLists(db), code = CountMethodCode(db);
  VLayoutDocument* document = LoadForm(db, FormKey(db, "Other"));
  ASSERT_TRUE(document);
  LayoutPasteResult result = LayoutPasteResult::insert;
  EXPECT_TRUE(document->PasteFromScrap(nullptr, &result)) << "the scrap's objects were read";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(result, LayoutPasteResult::refused);
  EXPECT_EQ(document->GetPageFirstObject(1), nullptr) << "nothing inserted";
  document->Release();
  EXPECT_EQ(CountLists(db), lists);
  EXPECT_EQ(CountMethodCode(db), code) << "the code the reader stored went with the objects";
  EXPECT_TRUE(TakeCancelledFlag());
}

// Objects of the built-in object library come without the dialog, even where their list's name
// is taken: the objects use the target's list of that name.
TEST_F(MoverTransfer, ObjectsOfTheBuiltInLibraryArriveWithoutTheDialog) {
  auto own = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  const sLONG colors = CopyEntryObjects(own.Get());
  const std::string library = "5A1E0C0DE0000000000000000000B117";
  own->PutData(VScrapKindManager::Get()->GetCode(VString("com.qz.private.object.library")), library.data(),
               library.size());
  OtherFormTarget target(colors);
  ASSERT_TRUE(target.runner.IsOpen()) << target.runner.Problems();
  VQzDatabase* db = target.db;
  const sLONG theirs = NewList(db, "Colors");  // a conflict: a paste from elsewhere would ask
  static int asked = 0;
  asked = 0;
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList&, const VValueBag&) { return ++asked, false; });
  SetMoverLibraryFinder([](const VString& uuid, bool* outBuiltIn) -> VQzDatabase* {
    if (outBuiltIn) *outBuiltIn = uuid == VString("5A1E0C0DE0000000000000000000B117");
    return nullptr;
  });
  VLayoutDocument* document = LoadForm(db, FormKey(db, "Other"));
  ASSERT_TRUE(document);
  LayoutPasteResult result = LayoutPasteResult::refused;
  EXPECT_TRUE(document->PasteFromScrap(own.Get(), &result));
  SetMoverLibraryFinder(nullptr);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(result, LayoutPasteResult::insert);
  LayoutObjectIterator it(document->GetPageFirstObject(1), false, true, true);
  auto* editable = dynamic_cast<EditableObject*>(it.GetCurrent());
  EXPECT_EQ(editable ? editable->GetChoiceListID() : -1, theirs);
  document->Release();
}

TEST_F(MoverTransfer, ObjectsWhoseChoiceListCannotBeCopiedAreNotPastedAndThatIsSaid) {
  auto own = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  const sLONG colors = CopyEntryObjects(own.Get());
  // The list's record keeps its frame, but its data is no list.
  const ScrapKind kind = VScrapKindManager::Get()->GetCode(MoverIdentifier(kMoverKindList));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(own->GetData(kind, bytes));
  {
    VConstPtrStream in(bytes.data(), bytes.size());
    in.OpenReading();
    ASSERT_EQ(in.GetLong(), 1);
    VValueBag record;
    ASSERT_EQ(record.ReadFromStream(&in), VE_OK);
    const uBYTE garbage[4] = {0xFF, 0xFF, 0xFF, 0xF0};
    record.SetLong(VString("size"), 4);
    VPtrStream out;
    out.OpenWriting();
    out.PutLong(1);
    record.WriteToStream(&out);
    out.PutData(garbage, 4);
    out.CloseWriting();
    ASSERT_TRUE(own->PutData(kind, out.GetDataPtr(), out.GetDataSize()));
  }
  OtherFormTarget target(colors);
  ASSERT_TRUE(target.runner.IsOpen()) << target.runner.Problems();
  VQzDatabase* db = target.db;
  MoverMessages().clear();
  SetMoverMessenger([](const VString& m) { MoverMessages().push_back(m.ToUTF8()); });
  const sLONG lists = CountLists(db), code = CountMethodCode(db);
  VLayoutDocument* document = LoadForm(db, FormKey(db, "Other"));
  ASSERT_TRUE(document);
  LayoutPasteResult result = LayoutPasteResult::insert;
  document->PasteFromScrap(own.Get(), &result);
  SetMoverMessenger(nullptr);
  EXPECT_EQ(result, LayoutPasteResult::refused);
  EXPECT_EQ(document->GetPageFirstObject(1), nullptr) << "no object names the target's list " << colors;
  document->Release();
  EXPECT_EQ(CountLists(db), lists);
  EXPECT_EQ(CountMethodCode(db), code);
  ASSERT_EQ(MoverMessages().size(), 1u);
  EXPECT_NE(MoverMessages()[0].find("Colors"), std::string::npos) << MoverMessages()[0];
}

std::string MenuBar(int number, const char* title) {
  return R"({"number": )" + std::to_string(number) + R"(, "menus": [{"title": ")" + title +
         R"(", "items": [{"text": "Quit", "action": 27}]}]})";
}

sLONG MenuBarShownBy(VQzDatabase* db, const char* form) {
  VLayoutDocument* document = LoadForm(db, FormKey(db, form));
  if (!document) return -1;
  const sLONG bar = document->GetProperties().menuBarId;
  document->Release();
  return bar;
}

// The form shows the source's bar 2, Tools. A target with Tools as bar 1 (and another bar 2),
// told to use its own, has the form show it; a target with no bar of its own gets a copy of the
// bar, under a number beside its default bar, with its menu and item, and the form shows the copy.
TEST_F(MoverTransfer, AFormShowsTheTargetsMenuBarOfTheSameNameOrACopyOfTheSources) {
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "menuBar": 2, "pages": [{"objects": []}]})"},
                  {"menus/Main.json", MenuBar(1, "File")},
                  {"menus/Tools.json", MenuBar(2, "Tools")}},
                 [](VQzDatabase*) {}, {{kMoverKindForm, "Entry"}});
  for (const bool hasTools : {true, false}) {
    // Without Tools the target stores no bar at all: it has the default bar only.
    std::map<std::string, std::string> files = {{"methods/Other.txt", "vX:=1"}};
    if (hasTools) {
      files["menus/Main.json"] = MenuBar(2, "File");
      files["menus/Tools.json"] = MenuBar(1, "Tools");
    }
    DatabaseCommandRunner target(kTarget, files);
    ASSERT_TRUE(target.IsOpen()) << target.Problems();
    VQzDatabase* db = Db(target);
    InitMover(db);
    MoverMessages().clear();
    SetMoverMessenger([](const VString& m) { MoverMessages().push_back(m.ToUTF8()); });
    // The form copied; the bar the target's own where it has one, else as the settings have it
    // (copied).
    static bool useTheirs = false;
    useTheirs = hasTools;
    SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
      for (VQzObject* o : flat) {
        if (o->IsForm()) o->fAction = kMoverCopy;
        if (o->IsMenuBar() && useTheirs) o->fAction = kMoverUseExisting;
      }
      return true;
    });
    EXPECT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr)) << hasTools;
    SetMoverMessenger(nullptr);
    EXPECT_TRUE(MoverMessages().empty()) << (MoverMessages().empty() ? "" : MoverMessages()[0]);
    ASSERT_GT(FormKey(db, "Entry"), 0) << hasTools;
    const sLONG tools = FindMenuBarNumber(db, VString("Tools"));
    ASSERT_GT(tools, 0) << hasTools;
    EXPECT_EQ(MenuBarShownBy(db, "Entry"), tools) << "never the target's bar 2, File";
    if (hasTools) {
      EXPECT_EQ(tools, 1);
    } else {
      EXPECT_NE(tools, 1) << "the default bar's number";
      VMenuList* menus = db->GetMenuList();
      VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(menus->NewInstanceOfBar(menus->FindMenuRefById(tools)));
      ASSERT_TRUE(bar);
      ASSERT_EQ(bar->GetItemCount(), 1);
      VTreeMenu* menu = bar->GetMenuItemAt(1)->GetSubMenu();
      ASSERT_TRUE(menu) << "the bar's menu came with it";
      ASSERT_EQ(menu->GetItemCount(), 1);
      // Stored: the bars read again from the structure have it.
      VMenuList reread(*db);
      reread.LoadMenuBars();
      EXPECT_FALSE(reread.FindMenuRefByName(VString("Tools")).IsEmpty());
    }
    ReleaseMover();
  }
}

// The bar copied on its own where the target has one of its name: copied, it arrives as Tools1
// beside it; replacing, it takes its place under its name.
TEST_F(MoverTransfer, AMenuBarIsCopiedBesideOneOfItsNameOrReplacesIt) {
  {
    DatabaseCommandRunner source(kSource, {{"menus/Tools.json", MenuBar(2, "Tools")}});
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    InitMover(Db(source));
    CopyObjectsToScrap(MoverIdentifier(kMoverKindMenuBar), Db(source), {2}, scrap.Get());
    ReleaseMover();
  }
  for (const sLONG action : {sLONG(kMoverCopy), sLONG(kMoverReplace)}) {
    DatabaseCommandRunner target(kTarget, {{"menus/Tools.json", MenuBar(1, "Other")},
                                           {"menus/Main.json", MenuBar(2, "File")}});
    ASSERT_TRUE(target.IsOpen()) << target.Problems();
    VQzDatabase* db = Db(target);
    // The target's bar 1 is named Tools too (its file's name), with the menu Other.
    ASSERT_EQ(FindMenuBarNumber(db, VString("Tools")), 1);
    InitMover(db);
    static sLONG chosen = 0;
    chosen = action;
    SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
      for (VQzObject* o : flat) o->fAction = chosen;
      return true;
    });
    ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr)) << action;
    VMenuList* menus = db->GetMenuList();
    auto firstMenuTitle = [menus](const char* name) {
      VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(menus->NewInstanceOfBar(menus->FindMenuRefByName(VString(name))));
      VTreeMenuItem* item = bar && bar->GetItemCount() > 0 ? bar->GetMenuItemAt(1) : nullptr;
      return item ? item->GetText().ToUTF8() : std::string();
    };
    if (action == kMoverCopy) {
      EXPECT_EQ(FindMenuBarNumber(db, VString("Tools")), 1);
      EXPECT_EQ(firstMenuTitle("Tools"), "Other");
      EXPECT_GT(FindMenuBarNumber(db, VString("Tools1")), 2);
      EXPECT_EQ(firstMenuTitle("Tools1"), "Tools");
    } else {
      EXPECT_EQ(FindMenuBarNumber(db, VString("Tools1")), 0);
      EXPECT_GT(FindMenuBarNumber(db, VString("Tools")), 2);
      EXPECT_EQ(firstMenuTitle("Tools"), "Tools");
    }
    ReleaseMover();
  }
}

// A bar whose menu title shows library picture 12 brings the picture, copied under a new number
// where the target's 12 is another picture, and the copied bar's item shows the copy.
TEST_F(MoverTransfer, AMenuBarsPictureComesWithItUnderItsNewNumber) {
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "menuBar": 2, "pages": [{"objects": []}]})"},
                  {"menus/Tools.json", MenuBar(2, "Tools")}},
                 [](VQzDatabase* database) {
                   AddPicture(database, 12, "Logo");
                   VMenuList* menus = database->GetMenuList();
                   VTreeMenu* bar = GetTreeMenuManager()->FindMenu(menus->FindMenuRefById(2));
                   ASSERT_TRUE(bar && bar->GetItemCount() == 1);
                   bar->GetMenuItemAt(1)->SetItemIconReference(VString(std::to_string(12 + 131072).c_str()));
                 },
                 {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  PasteAllOverAPicture12(db);
  sLONG copied = 0;
  ASSERT_TRUE(GetMoverPictureLibrary(db)->FindPictureByName(VString("Logo"), copied));
  EXPECT_NE(copied, 12);
  const sLONG tools = FindMenuBarNumber(db, VString("Tools"));
  ASSERT_GT(tools, 0);
  EXPECT_EQ(MenuBarShownBy(db, "Entry"), tools);
  VTreeMenu* bar = GetTreeMenuManager()->FindMenu(db->GetMenuList()->FindMenuRefById(tools));
  ASSERT_TRUE(bar && bar->GetItemCount() == 1);
  EXPECT_EQ(bar->GetMenuItemAt(1)->GetItemIconReference().ToUTF8(), std::to_string(copied + 131072));
}

// Code is the source's field 1 of Customers; the target's Customers has no Code.
TEST_F(MoverTableForm, AFieldTheTargetLacksIsNamedInAMessage) {
  CopyFromSource({{"tables/Customers/forms/Card.json", R"({"name": "Card", "pages": [{"objects": [
    {"class": "field", "name": "fCode", "rect": [10, 10, 30, 200], "field": "Code"}]}]})"}},
                 [](VQzDatabase*) {}, {{kMoverKindForm, "Card"}});
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  PasteFormsUsingTheTargetsTables(db, scrap.Get());
  const sLONG card = db->GetTableFormList(GetDatabaseTableProxy(db, 1))->GetEntryValueByName(VString("Card"));
  ASSERT_GT(card, 0);
  const std::string shown = ReferencesOf(db, 1, card).field;
  bool said = false;
  for (const std::string& m : MoverMessages())
    said = said || (m.find("[Customers]Code") != std::string::npos && m.find(shown) != std::string::npos);
  EXPECT_TRUE(said) << shown;
}

TEST_F(MoverTransfer, AStringListFindsNoFreeNumberPastTheLastOneAndWritesNothing) {
  DatabaseCommandRunner target(kTarget, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  for (sLONG n : {32766, 32767}) {
    sLONG id = n;
    ASSERT_TRUE(WriteStringList(db, id, {VString("theirs")}, true));
  }
  const std::vector<uBYTE> theirs = StringListOf(db, 32767);
  sLONG id = 32766;
  EXPECT_FALSE(WriteStringList(db, id, {VString("new")}, false));
  EXPECT_EQ(StringListOf(db, 32767), theirs) << "the target's last list is not written over";
}

TEST_F(MoverTransfer, ACopiedFormsLayoutIsStoredUnderTheCopysName) {
  CopyFromSource({{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"}}, [](VQzDatabase*) {},
                 {{kMoverKindForm, "Entry"}});
  DatabaseCommandRunner target(kTarget, {{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  InitMover(db);
  SetMoverDialogRunner(CopyEveryObject);
  ASSERT_TRUE(PasteAllFromScrap(db, scrap.Get(), nullptr));
  const sLONG copy = FormKey(db, "Entry1");
  ASSERT_GT(copy, 0);
  VString name;
  ASSERT_EQ(db->GetPseudoResourceManager()->GetMainContainer()->GetResourceName(kResType_Form, copy, name), 0);
  EXPECT_EQ(name.ToUTF8(), "Entry1");
}

// A paste of a method and of a form whose table the target lacks and the paste does not bring:
// the form is refused after the method went in, and the method is taken back.
TEST_F(MoverTableForm, ARefusedPasteTakesBackWhatItHadPasted) {
  CopyFromSource({{"tables/Customers/forms/Card.json", CustomersForm("Card")},
                  {"tables/Customers/forms/List.json", R"({"name": "List", "pages": [{"objects": []}]})"},
                  {"methods/Compute.txt", "vX:=6*7"}},
                 [](VQzDatabase*) {}, {{kMoverKindProjectMethod, "Compute"}, {kMoverKindForm, "Card"}});
  DatabaseCommandRunner target(kOrdersOnly, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  const sLONG methods = db->GetMethodList()->CountMethods(), code = CountMethodCode(db);
  EXPECT_FALSE(PasteLeavingTablesOut(db, true));
  EXPECT_EQ(db->GetMethodList()->FindIdByName(VString("Compute")), 0) << "taken back";
  EXPECT_EQ(db->GetMethodList()->CountMethods(), methods);
  EXPECT_EQ(CountMethodCode(db), code);
  EXPECT_EQ(FormKey(db, "Card"), 0);
  ASSERT_FALSE(MoverMessages().empty());
  EXPECT_NE(MoverMessages().back().find("nothing was pasted"), std::string::npos) << MoverMessages().back();
  // The log, which had the method copied, says it was taken back.
  std::ifstream in(GetMoveLogPath(db));
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t copied = log.find("Object: Compute");
  ASSERT_NE(copied, std::string::npos) << log;
  EXPECT_NE(log.find("nothing was pasted", copied), std::string::npos) << log;
}

// The objects of the database, each a kind and an id, copied into the scrap.
void CopyRoots(VQzDatabase* db, const std::vector<std::pair<const char*, sLONG>>& roots, VScrap* scrap) {
  std::vector<VQzDatabase*> databases;
  std::vector<VString> kinds;
  std::vector<sLONG> ids;
  for (const auto& [kind, id] : roots) {
    ASSERT_GT(id, 0) << kind;
    databases.push_back(db);
    kinds.push_back(MoverIdentifier(kind));
    ids.push_back(id);
  }
  CopyMixedObjectsToScrap(databases, kinds, ids, scrap);
}

// A paste of one object of each kind and, last, of a form whose table the target lacks: every
// copy made before the form was refused is taken back, whatever its kind.
TEST_F(MoverTableForm, ARefusedPasteTakesBackACopyOfEveryKind) {
  {
    DatabaseCommandRunner source(kSource, {{"tables/Customers/forms/Card.json", CustomersForm("Card")},
                                           {"tables/Customers/forms/List.json", R"({"name": "List", "pages": [{"objects": []}]})"},
                                           {"menus/Tools.json", MenuBar(2, "Tools")}});
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    VQzDatabase* db = Db(source);
    InitMover(db);
    AddPicture(db, 12, "Logo");
    sLONG strings = 20000;
    ASSERT_TRUE(WriteStringList(db, strings, {VString("One")}, true));
    const sLONG filter = db->GetFilterManager()->AddNewFilter(VString("Phone"), VString("###"));
    ASSERT_TRUE(db->GetFilterManager()->Save());
    const sLONG tip = db->GetTipsManager()->SaveTip(VString("Help"), VString("Press"), false, nullptr);
    const std::vector<std::pair<const char*, sLONG>> roots = {
        {kMoverKindList, NewList(db, "Colors")}, {kMoverKindFilter, filter},    {kMoverKindTip, tip},
        {kMoverKindStyleSheet, NewStyleSheet(db, "Title", "Georgia")},         {kMoverKindPicture, 12},
        {kMoverKindStrings, strings},            {kMoverKindMenuBar, 2},        {kMoverKindForm, FormKey(db, "Card")}};
    CopyRoots(db, roots, scrap.Get());
    ReleaseMover();
  }
  DatabaseCommandRunner target(kOrdersOnly, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  EXPECT_FALSE(PasteLeavingTablesOut(db, false));
  sLONG found = 0;
  EXPECT_EQ(CountLists(db), 0);
  EXPECT_LE(db->GetFilterManager()->GetFilterIndex(VString("Phone")), 0);
  std::vector<VString> tips;
  std::vector<sLONG> tipNumbers;
  db->GetTipsManager()->FillTipLists(tips, tipNumbers);
  EXPECT_TRUE(tips.empty());
  EXPECT_FALSE(db->GetStyleSheetManager()->FindStyleSheet(VString("Title"), found));
  EXPECT_FALSE(GetMoverPictureLibrary(db)->FindPictureByName(VString("Logo"), found));
  EXPECT_TRUE(StringListOf(db, 20000).empty());
  EXPECT_EQ(FindMenuBarNumber(db, VString("Tools")), 0);
  ASSERT_FALSE(MoverMessages().empty());
  EXPECT_NE(MoverMessages().back().find("nothing was pasted"), std::string::npos) << MoverMessages().back();
}

// Entry, the method Compute and the menu bar Tools replace the target's own, Entry bringing its
// choice list as a copy; the form Card after them is refused (its table is not in the target).
// The originals were still there: the paste takes every new object back and leaves them as they
// were.
TEST_F(MoverTableForm, ARefusedPasteLeavesTheObjectsItWouldHaveReplaced) {
  std::string entryForm = Form("Entry", 1);
  entryForm.insert(entryForm.find("\"pages\""), "\"menuBar\": 2, ");
  CopyFromSource({{"forms/Entry.json", entryForm},
                  {"methods/Compute.txt", "vX:=6*7"},
                  {"menus/Tools.json", MenuBar(2, "Tools")},
                  {"tables/Customers/forms/Card.json", CustomersForm("Card")},
                  {"tables/Customers/forms/List.json", R"({"name": "List", "pages": [{"objects": []}]})"}},
                 [](VQzDatabase* database) {
                   const sLONG colors = NewList(database, "Colors");
                   ASSERT_GT(colors, 0);
                   ChoiceListOf(database, FormKey(database, "Entry"), colors);
                 },
                 {{kMoverKindForm, "Entry"}, {kMoverKindProjectMethod, "Compute"}, {kMoverKindForm, "Card"}});
  DatabaseCommandRunner target(kOrdersOnly, {{"forms/Entry.json", Form("Entry", 9)},
                                             {"methods/Compute.txt", "vX:=1"},
                                             {"menus/Tools.json", MenuBar(3, "Tools")}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  const sLONG entry = FormKey(db, "Entry"), compute = db->GetMethodList()->FindIdByName(VString("Compute"));
  const sLONG methods = db->GetMethodList()->CountMethods(), code = CountMethodCode(db);
  const sLONG tools = FindMenuBarNumber(db, VString("Tools"));
  ASSERT_GT(entry, 0);
  ASSERT_GT(compute, 0);
  ASSERT_GT(tools, 0);
  const sLONG shown = ChoiceListOf(db, entry);
  InitMover(db);
  GetMoverPrefs()->fShowDialog = true;
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
    for (VQzObject* o : flat) {
      const bool taken = o->fName == VString("Entry") || o->fName == VString("Compute") || o->fName == VString("Tools");
      o->fAction = o->IsTable() ? kMoverSkip : taken && o->ExistsIn(o->fDatabase) ? kMoverReplace : kMoverCopy;
    }
    return true;
  });
  MoverMessages().clear();
  SetMoverMessenger([](const VString& m) { MoverMessages().push_back(m.ToUTF8()); });
  EXPECT_FALSE(PasteFromScrap(db, scrap.Get(), nullptr));
  SetMoverMessenger(nullptr);
  EXPECT_EQ(FormKey(db, "Entry"), entry) << "the original form stays";
  EXPECT_EQ(db->GetProjectFormList()->CountForms(), 1);
  EXPECT_EQ(ChoiceListOf(db, entry), shown) << "and shows what it showed";
  EXPECT_EQ(CountLists(db), 0) << "the copied list went with the new form";
  EXPECT_EQ(db->GetMethodList()->FindIdByName(VString("Compute")), compute);
  EXPECT_EQ(db->GetMethodList()->CountMethods(), methods);
  EXPECT_EQ(CountMethodCode(db), code);
  EXPECT_EQ(FindMenuBarNumber(db, VString("Tools")), tools);
  EXPECT_EQ(FormKey(db, "Card"), 0);
  ASSERT_FALSE(MoverMessages().empty());
  EXPECT_NE(MoverMessages().back().find("nothing was pasted"), std::string::npos) << MoverMessages().back();
}

// A list, a tip, a filter, a style sheet and a library picture that replace the target's own in
// place, and last the form Card, which is refused: each original takes its content back.
TEST_F(MoverTableForm, ARefusedPastePutsBackWhatItWroteOverInPlace) {
  const auto make = [](VQzDatabase* db, const char* item, const char* text, const char* filter, const char* font,
                       const VColor& colour, std::vector<std::pair<const char*, sLONG>>* roots) {
    auto tree = VRefPtr<VTree>::Adopt(new VTree(db));
    tree->AppendItem(VString(item), 1);
    sLONG list = 0;
    GetDatabaseEnumManager(db)->SaveList(tree.Get(), VString("Colors"), nullptr, &list);
    const sLONG tip = db->GetTipsManager()->SaveTip(VString("Help"), VString(text), false, nullptr);
    const sLONG phone = db->GetFilterManager()->AddNewFilter(VString("Phone"), VString(filter));
    ASSERT_TRUE(db->GetFilterManager()->Save());
    const sLONG sheet = NewStyleSheet(db, "Title", font);
    sLONG twelve = 12;
    ASSERT_EQ(GetMoverPictureLibrary(db)->SetPicture(twelve, VString("Logo"), Square(colour), 0), VE_OK);
    if (roots)
      *roots = {{kMoverKindList, list}, {kMoverKindTip, tip}, {kMoverKindFilter, phone},
                {kMoverKindStyleSheet, sheet}, {kMoverKindPicture, 12}};
  };
  {
    DatabaseCommandRunner source(kSource, {{"tables/Customers/forms/Card.json", CustomersForm("Card")},
                                           {"tables/Customers/forms/List.json", R"({"name": "List", "pages": [{"objects": []}]})"}});
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    VQzDatabase* db = Db(source);
    InitMover(db);
    std::vector<std::pair<const char*, sLONG>> roots;
    make(db, "Red", "Press", "###", "Georgia", VColor(255, 0, 0), &roots);
    roots.emplace_back(kMoverKindForm, FormKey(db, "Card"));
    CopyRoots(db, roots, scrap.Get());
    ReleaseMover();
  }
  DatabaseCommandRunner target(kOrdersOnly, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  make(db, "Cyan", "Click", "(###)", "Courier", VColor(0, 0, 255), nullptr);
  const auto pictureOf12 = [db] {
    VPicture picture;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(GetMoverPictureLibrary(db)->CopyPicture(12, picture));
    EXPECT_EQ(picture.SaveToBlob(bytes), VE_OK);
    return bytes;
  };
  const std::vector<uint8_t> picture = pictureOf12();
  EXPECT_FALSE(PasteLeavingTablesOut(db, false, true));
  sLONG colors = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db)->FindIdByName(VString("Colors"), &colors));
  VRefPtr<VTree> list = VRefPtr<VTree>::Adopt(GetDatabaseEnumManager(db)->LoadList(colors));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef(), VString("Cyan"));
  std::vector<VString> tips;
  std::vector<sLONG> numbers;
  db->GetTipsManager()->FillTipLists(tips, numbers);
  ASSERT_EQ(numbers.size(), 1u);
  VString text;
  ASSERT_TRUE(db->GetTipsManager()->GetTipText(numbers[0], text, false));
  EXPECT_EQ(text, VString("Click"));
  VString value;
  ASSERT_TRUE(db->GetFilterManager()->GetFilterValue(VString("Phone"), value));
  EXPECT_EQ(value, VString("(###)"));
  sLONG sheet = -1;
  ASSERT_TRUE(db->GetStyleSheetManager()->FindStyleSheet(VString("Title"), sheet));
  VString font;
  db->GetStyleSheetManager()->FindStyleSheetById(sheet)->GetFontName(VStyleSheet::kWin2000, font);
  EXPECT_EQ(font, VString("Courier"));
  EXPECT_EQ(pictureOf12(), picture);
  ASSERT_FALSE(MoverMessages().empty());
  EXPECT_NE(MoverMessages().back().find("nothing was pasted"), std::string::npos) << MoverMessages().back();
}

// A picture file and a string list that replace the target's own, and last the form Card, which
// is refused: the file and the list read as they did, and nothing kept aside is left behind.
TEST_F(MoverTableForm, ARefusedPastePutsBackTheFileAndStringListItReplaced) {
  namespace fs = std::filesystem;
  {
    DatabaseCommandRunner source(kSource, {{"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                                             {"class": "libraryPicture", "name": "pLogo", "rect": [10, 10, 40, 40], "reference": "file:Images/logo.png"}]}]})"},
                                           {"tables/Customers/forms/Card.json", CustomersForm("Card")},
                                           {"tables/Customers/forms/List.json", R"({"name": "List", "pages": [{"objects": []}]})"}});
    ASSERT_TRUE(source.IsOpen()) << source.Problems();
    VQzDatabase* db = Db(source);
    InitMover(db);
    SourcePicture() = fs::path(db->GetResourcesFolder()) / "Images" / "logo.png";
    fs::create_directories(SourcePicture().parent_path());
    std::ofstream(SourcePicture(), std::ios::binary) << "source picture";
    sLONG strings = 20000;
    ASSERT_TRUE(WriteStringList(db, strings, {VString("New")}, true));
    CopyRoots(db, {{kMoverKindStrings, strings}, {kMoverKindForm, FormKey(db, "Entry")}, {kMoverKindForm, FormKey(db, "Card")}},
              scrap.Get());
    ReleaseMover();
  }
  fs::create_directories(SourcePicture().parent_path());
  std::ofstream(SourcePicture(), std::ios::binary) << "source picture";
  DatabaseCommandRunner target(kOrdersOnly, {{"methods/Other.txt", "vX:=1"}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  const fs::path images = fs::path(db->GetResourcesFolder()) / "Images";
  fs::create_directories(images);
  std::ofstream(images / "logo.png", std::ios::binary) << "theirs";
  sLONG strings = 20000;
  ASSERT_TRUE(WriteStringList(db, strings, {VString("Old"), VString("List")}, true));
  const std::vector<uBYTE> list = StringListOf(db, 20000);
  EXPECT_FALSE(PasteLeavingTablesOut(db, false, true));
  fs::remove_all(SourcePicture().parent_path().parent_path().parent_path());
  std::ifstream in(images / "logo.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(images)) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"logo.png"});
  EXPECT_EQ(StringListOf(db, 20000), list);
  EXPECT_EQ(FormKey(db, "Entry"), 0);
  ASSERT_FALSE(MoverMessages().empty());
  EXPECT_NE(MoverMessages().back().find("nothing was pasted"), std::string::npos) << MoverMessages().back();
}

// A form whose entry or layout is no longer there is not taken back: the paste must not say so.
TEST_F(MoverTransfer, AFormThatCannotBeRemovedIsNotReportedTakenBack) {
  DatabaseCommandRunner target(kTarget, {{"forms/Entry.json", Form("Entry", 9)}});
  ASSERT_TRUE(target.IsOpen()) << target.Problems();
  VQzDatabase* db = Db(target);
  const sLONG entry = FormKey(db, "Entry");
  ASSERT_GT(entry, 0);
  VQzForm missing(db, entry + 1000);
  missing.fImported = true;
  EXPECT_FALSE(missing.Withdraw(db)) << "no such form in the list";
  VQzForm listed(db, entry);
  listed.fImported = true;
  ASSERT_EQ(db->GetPseudoResourceManager()->RemoveResource(kResType_Form, entry), 0);
  EXPECT_FALSE(listed.Withdraw(db)) << "its layout was already gone";
  EXPECT_EQ(FormKey(db, "Entry"), 0);
}
