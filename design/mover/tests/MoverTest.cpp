// The object mover inside one database: unique names, the text of a copy, the header's version
// check, damaged scraps, defaults and the move log, and duplicates of methods and forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "design/mover/VAbstractQzMethod.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VDBMoverPrefs.h"
#include "design/mover/VQzForm.h"
#include "design/mover/VQzList.h"
#include "design/mover/VQzTable.h"
#include "platform/tagwork/VPreferences.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VQzTokens.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindowServerScrap.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "ui/VMenuList.h"

using namespace nexa;

namespace {

std::string Unique(const char* name, sLONG maximum, std::set<std::string> taken) {
  return MakeUniqueObjectName(VString(name), maximum, [&taken](const VString& c) { return !taken.count(c.ToUTF8()); })
      .ToUTF8();
}

TEST(MoverNames, ATakenNameCountsUpItsTrailingNumber) {
  const std::string long31(31, 'T');
  struct Case {
    const char* name;
    sLONG maximum;
    std::set<std::string> taken;
    std::string expected;
  } cases[] = {
      {"Customers", 31, {"Customers"}, "Customers1"},
      {"Customers", 31, {"Customers", "Customers1"}, "Customers2"},
      {"Form007", 31, {"Form007"}, "Form008"},
      {"Table9", 31, {"Table9", "Table10"}, "Table11"},
      {long31.c_str(), 31, {long31}, long31.substr(0, 30) + "1"},
      {"Help", 15, {"Help", "Help1"}, "Help2"},
      {"Colors2", 32000, {"Colors2", "Colors3"}, "Colors4"},
      {"Free", 31, {"Other"}, "Free"},
      {"Name00", 31, {"Name00"}, "Name0001"},  // a run of zeros is part of the base
  };
  for (const Case& c : cases) EXPECT_EQ(Unique(c.name, c.maximum, c.taken), c.expected) << c.name;
}

TEST(MoverScrap, DesignObjectsTravelUnderMimeTypesOfTheirOwn) {
  VScrapKindManager* kinds = VScrapKindManager::Get();
  for (const char* suffix : {kMoverKindForm, kMoverBagFlavour, kMoverKindProjectMethod}) {
    const ScrapKind code = kinds->GetCode(MoverIdentifier(suffix));
    const std::string mime = VWindowServerScrap::MimeTypeOfKind(code);
    EXPECT_EQ(mime, "application/x-com.qz." + std::string(suffix));
    EXPECT_EQ(VWindowServerScrap::KindOfMimeType(mime), code);
  }
  // Other kinds keep their identifier.
  const ScrapKind row = kinds->GetCode(VString("com.qz.tree-row"));
  EXPECT_EQ(VWindowServerScrap::MimeTypeOfKind(row), "com.qz.tree-row");
  EXPECT_EQ(VWindowServerScrap::KindOfMimeType("com.qz.tree-row"), row);
}

TEST(MoverPrefs, FreshSettingsCopyEverythingButTablesAndShowNoDialog) {
  VDBMoverPrefs prefs(nullptr);
  for (sLONG v : {prefs.fLists, prefs.fStyleSheets, prefs.fFilters, prefs.fPictures, prefs.fTips, prefs.fMenuBars, prefs.fForms})
    EXPECT_EQ(v, 2);
  EXPECT_EQ(prefs.fTables, 1);
  EXPECT_FALSE(prefs.fShowDialog);
  EXPECT_FALSE(prefs.fLog);
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences(bag.Get()));
  for (auto [value, shown] : {std::pair{0, false}, {1, true}, {2, false}}) {
    preferences->SetLongPref(kMoverSettingsPath, "always_display_dialog", value);
    prefs.Load(preferences.Get());
    EXPECT_EQ(prefs.fShowDialog, shown) << value;
  }
}

TEST(MoverPrefs, TheLegacySettingsConvertOnlyFromTheirStructureVersions) {
  VValueBag legacy;
  legacy.SetLong(VString("list_default_action"), 3);
  legacy.SetBool(VString("always_show_dialog"), true);
  legacy.SetBool(VString("log_actions"), false);
  std::unique_ptr<MoverData> bytes = BagToData(legacy);
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences(bag.Get()));
  EXPECT_FALSE(ConvertLegacyMoverSettings(bytes.get(), 19, preferences.Get()));
  EXPECT_FALSE(preferences->HasPref(kMoverSettingsPath, "lists"));
  EXPECT_TRUE(ConvertLegacyMoverSettings(bytes.get(), 17, preferences.Get()));
  VDBMoverPrefs prefs(nullptr);
  prefs.Load(preferences.Get());
  EXPECT_EQ(prefs.fLists, 3);
  EXPECT_TRUE(prefs.fShowDialog);
  EXPECT_FALSE(prefs.fLog);
  const std::vector<uBYTE> damaged = {1, 2, 3};
  EXPECT_FALSE(ConvertLegacyMoverSettings(&damaged, 17, preferences.Get()));
}

const char* kStructure = R"(<base name="Mover" uuid="5A1E0C0DE000000000000000000A0114">
  <table name="Customers"><field name="Code" type="10" limiting_length="20"/><field name="Name" type="10" limiting_length="40"/></table>
</base>)";

class Mover : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFormListServices();
    InstallMenuServices();
    runner = std::make_unique<DatabaseCommandRunner>(
        kStructure,
        std::map<std::string, std::string>{
            {"methods/Compute.txt", "vResult:=6*7"},
            {"methods/Compute1.txt", "vResult:=1"},
            {"methods/ReadName.txt", "vName:=[Customers]Name"},
            {"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
               {"class": "button", "name": "bGo", "rect": [10, 10, 30, 90], "variable": "bGo", "title": "Go",
                "method": "vClicked:=1"}]}]})"},
            {"tables/Customers/forms/Card.json", R"({"name": "Card", "pages": [{"objects": []}]})"}});
    ASSERT_TRUE(runner->IsOpen()) << runner->Problems();
    InitMover(Database());
    SetMoverMessenger([](const VString& m) { Messages().push_back(m.ToUTF8()); });
    Messages().clear();
  }
  void TearDown() override {
    SetMoverMessenger(nullptr);
    ReleaseMover();
  }
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
  }
  VQzDatabase* Database() const { return reinterpret_cast<VQzDatabase*>(runner->Database()); }
  sLONG Method(const char* name) const { return Database()->GetMethodList()->FindIdByName(VString(name)); }
  VRefPtr<VScrap> NewScrap() const { return VRefPtr<VScrap>::Adopt(new VPrivateScrap()); }
  std::string Text(VScrap& scrap) const {
    VString text;
    scrap.GetText(text);
    return text.ToUTF8();
  }
  static ScrapKind Kind(const char* suffix) { return VScrapKindManager::Get()->GetCode(MoverIdentifier(suffix)); }
  std::unique_ptr<DatabaseCommandRunner> runner;
};

TEST_F(Mover, TheTextOfACopyNamesEachObjectAndEndsLinesOnlyForSeveral) {
  VRefPtr<VScrap> scrap = NewScrap();
  const VString method = MoverIdentifier(kMoverKindProjectMethod);
  CopyObjectsToScrap(method, Database(), {Method("Compute")}, scrap.Get());
  EXPECT_EQ(Text(*scrap), "Compute");
  CopyObjectsToScrap(method, Database(), {Method("Compute"), Method("ReadName")}, scrap.Get());
  EXPECT_EQ(Text(*scrap), "Compute\nReadName\n");
  VDBQzTableProxy* table = nullptr;
  VFormList* list = Database()->GetProjectFormList();
  const sLONG entry = list->GetEntryValueByName(VString("Entry"));
  sLONG card = 0;
  for (sLONG key = 1; key < 100 && !card; ++key)
    if (Database()->FindFormById(key, &table) && table) card = key;
  ASSERT_GT(card, 0);
  CopyObjectsToScrap(MoverIdentifier(kMoverKindForm), Database(), {card}, scrap.Get());
  EXPECT_EQ(Text(*scrap), "[Customers];\"Card\"");
  CopyObjectsToScrap(MoverIdentifier(kMoverKindForm), Database(), {entry}, scrap.Get());
  EXPECT_EQ(Text(*scrap), "\"Entry\"");
}

TEST_F(Mover, ADuplicateInOneDatabaseCopiesTheMethodUnderANewNameAndNumber) {
  const sLONG source = Method("Compute");
  DuplicateObject(MoverIdentifier(kMoverKindProjectMethod), Database(), source);
  const sLONG copy = Method("Compute2");  // Compute1 is taken
  ASSERT_GT(copy, 0);
  EXPECT_NE(copy, source);
  EXPECT_EQ(runner->Run("Compute2"), 0);
  EXPECT_EQ(runner->Number("vResult"), 42);
  EXPECT_EQ(Method("Compute"), source);
}

TEST_F(Mover, AMovedMethodReadsTheFieldOfTheSameNameInTheTarget) {
  const sLONG source = Method("ReadName");
  VQzProjectMethod method(Database(), source);
  ASSERT_EQ(method.fTableMap.size(), 1u);
  EXPECT_EQ(method.fTableMap.begin()->second.ToUTF8(), "[Customers]Name");
  DuplicateObject(MoverIdentifier(kMoverKindProjectMethod), Database(), source);
  ASSERT_GT(Method("ReadName1"), 0);
  EXPECT_EQ(runner->Run("CREATE RECORD([Customers])\n[Customers]Name:=\"Ada\"\n[Customers]Code:=\"c\"\nReadName1"), 0);
  EXPECT_EQ(runner->Text("vName"), "Ada");
}

TEST_F(Mover, ADuplicatedFormGetsANewNameAndItsOwnObjectMethod) {
  VFormList* list = Database()->GetProjectFormList();
  const sLONG entry = list->GetEntryValueByName(VString("Entry"));
  ASSERT_GT(entry, 0);
  VQzForm original(Database(), entry);
  original.CollectDependencies();
  ASSERT_TRUE(original.GetDependencies());
  ASSERT_EQ(original.GetDependencies()->GetCount(), 1u);
  const sLONG objectMethod = original.GetDependencies()->GetAt(0)->fID;
  DuplicateObject(MoverIdentifier(kMoverKindForm), Database(), entry);
  const sLONG copy = list->GetEntryValueByName(VString("Entry1"));
  ASSERT_GT(copy, 0);
  EXPECT_NE(copy, entry);
  VQzForm duplicate(Database(), copy);
  duplicate.CollectDependencies();
  ASSERT_TRUE(duplicate.GetDependencies());
  ASSERT_EQ(duplicate.GetDependencies()->GetCount(), 1u);
  const sLONG copiedMethod = duplicate.GetDependencies()->GetAt(0)->fID;
  EXPECT_NE(copiedMethod, objectMethod);
  EXPECT_TRUE(Database()->LoadMethodTokens(copiedMethod, nullptr));
}

TEST_F(Mover, ADuplicatedChoiceListTakesTheNextFreeNumberOfItsName) {
  VEnumManager_resource* lists = GetDatabaseEnumManager(Database());
  ASSERT_TRUE(lists);
  sLONG colors2 = 0;
  for (const char* name : {"Colors2", "Colors3"}) {
    auto tree = VRefPtr<VTree>::Adopt(new VTree(Database()));
    tree->AppendItem(VString("Red"), 1);
    sLONG id = 0;
    lists->SaveList(tree.Get(), VString(name), nullptr, &id);
    if (!colors2) colors2 = id;
  }
  DuplicateObject(MoverIdentifier(kMoverKindList), Database(), colors2);
  sLONG copy = 0;
  ASSERT_TRUE(lists->FindIdByName(VString("Colors4"), &copy));
  EXPECT_NE(copy, colors2);
  auto tree = VRefPtr<VTree>::Adopt(lists->LoadList(copy));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetItemCount(), 1);
}

TEST_F(Mover, AHeaderOfANewerMajorVersionIsIgnored) {
  VRefPtr<VScrap> scrap = NewScrap();
  CopyObjectsToScrap(MoverIdentifier(kMoverKindProjectMethod), Database(), {Method("Compute")}, scrap.Get());
  // Rewrite the header as a newer program would.
  std::vector<uBYTE> bytes;
  ASSERT_TRUE(scrap->GetData(Kind(kMoverBagFlavour), bytes));
  VValueBag header;
  ASSERT_TRUE(DataToBag(bytes, header));
  header.SetLong(VString("application_version"), GetMoverApplicationVersion() + 0x100);
  // Another process: a paste would otherwise copy it.
  header.SetLong(VString("application_system_id"), GetMoverSystemID() + 1);
  std::unique_ptr<MoverData> newer = BagToData(header);
  scrap->PutData(Kind(kMoverBagFlavour), newer->data(), newer->size());
  const sLONG before = Database()->GetMethodList()->CountMethods();
  EXPECT_FALSE(PasteAllFromScrap(Database(), scrap.Get(), nullptr));
  EXPECT_FALSE(CanPasteKind(MoverIdentifier(kMoverKindProjectMethod), scrap.Get()));
  EXPECT_EQ(Database()->GetMethodList()->CountMethods(), before);
  // The developer is told why nothing came.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("newer version"), std::string::npos);
  // Accepted once older; as it comes from another process, the dialog decides (here: copy).
  SetMoverDialogRunner([](VQzDatabase*, VQzObjectList& flat, const VValueBag&) {
    for (VQzObject* o : flat) o->fAction = kMoverCopy;
    return true;
  });
  header.SetLong(VString("application_version"), GetMoverApplicationVersion() - 0x100);
  std::unique_ptr<MoverData> older = BagToData(header);
  scrap->PutData(Kind(kMoverBagFlavour), older->data(), older->size());
  EXPECT_TRUE(CanPasteKind(MoverIdentifier(kMoverKindProjectMethod), scrap.Get()));
  EXPECT_TRUE(PasteAllFromScrap(Database(), scrap.Get(), nullptr));
  EXPECT_EQ(Database()->GetMethodList()->CountMethods(), before + 1);
  EXPECT_GT(Method("Compute2"), 0);
  SetMoverDialogRunner(nullptr);
}

TEST_F(Mover, ADamagedKindStreamIsRefusedWithAMessageAndChangesNothing) {
  VRefPtr<VScrap> scrap = NewScrap();
  CopyObjectsToScrap(MoverIdentifier(kMoverKindProjectMethod), Database(), {Method("Compute")}, scrap.Get());
  std::vector<uBYTE> stream;
  ASSERT_TRUE(scrap->GetData(Kind(kMoverKindProjectMethod), stream));
  const sLONG before = Database()->GetMethodList()->CountMethods();
  const std::vector<std::vector<uBYTE>> damaged = {
      {stream.begin(), stream.begin() + 2},                    // cut inside the count
      {stream.begin(), stream.begin() + sLONG(stream.size()) - 3},  // cut inside the content
      [&] {
        auto s = stream;
        s.push_back(7);  // bytes beyond the records
        return s;
      }(),
      [&] {
        auto s = stream;
        for (size_t i = 4; i < s.size() && i < 40; ++i) s[i] = 0xFF;  // a record bag that reads as nothing
        return s;
      }(),
  };
  for (const auto& bytes : damaged) {
    Messages().clear();
    scrap->PutData(Kind(kMoverKindProjectMethod), bytes.data(), bytes.size());
    EXPECT_FALSE(PasteAllFromScrap(Database(), scrap.Get(), nullptr));
    EXPECT_EQ(Database()->GetMethodList()->CountMethods(), before);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("damaged"), std::string::npos);
  }
  // A header that is not a bag.
  const uBYTE junk[] = {9, 9, 9};
  scrap->PutData(Kind(kMoverBagFlavour), junk, sizeof junk);
  Messages().clear();
  EXPECT_FALSE(PasteAllFromScrap(Database(), scrap.Get(), nullptr));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Database()->GetMethodList()->CountMethods(), before);
}

// A kind stream whose frame reads but one object's content, or a description whose dependency,
// is not what the kind writes: the paste is refused before any object goes in, so the methods
// that read well are not pasted either.
TEST_F(Mover, AnObjectThatCannotBeReadRefusesThePasteBeforeAnythingIsPasted) {
  VRefPtr<VScrap> scrap = NewScrap();
  const VString kind = MoverIdentifier(kMoverKindProjectMethod);
  CopyObjectsToScrap(kind, Database(), {Method("Compute"), Method("ReadName")}, scrap.Get());
  std::vector<uBYTE> stream, header;
  ASSERT_TRUE(scrap->GetData(Kind(kMoverKindProjectMethod), stream));
  ASSERT_TRUE(scrap->GetData(Kind(kMoverBagFlavour), header));
  // The second record's content no longer starts with the code's tag.
  std::vector<uBYTE> badContent = stream;
  {
    VConstPtrStream in(stream.data(), stream.size());
    in.OpenReading();
    ASSERT_EQ(in.GetLong(), 2);
    for (int i = 0; i < 2; ++i) {
      VValueBag record;
      ASSERT_EQ(record.ReadFromStream(&in), VE_OK);
      sLONG size = 0;
      ASSERT_TRUE(record.GetLong(VString("size"), size));
      if (i == 1) badContent[size_t(in.GetPos())] ^= 0xFF;
      in.SetPos(in.GetPos() + size);
    }
  }
  // The first method's description holds a dependency of no kind.
  VValueBag bag;
  ASSERT_TRUE(DataToBag(header, bag));
  VBagArray* objects = const_cast<VBagArray*>(bag.GetElements(VString("objects")));
  objects->GetNth(1)->AddElement(VString("dependencies"))->SetString(VString("name"), VString("x"));
  const std::unique_ptr<MoverData> badHeader = BagToData(bag);
  const sLONG before = Database()->GetMethodList()->CountMethods();
  for (const bool damagedContent : {true, false}) {
    scrap->PutData(Kind(kMoverKindProjectMethod), damagedContent ? badContent.data() : stream.data(), stream.size());
    scrap->PutData(Kind(kMoverBagFlavour), damagedContent ? header.data() : badHeader->data(),
                   damagedContent ? header.size() : badHeader->size());
    Messages().clear();
    EXPECT_FALSE(PasteAllFromScrap(Database(), scrap.Get(), nullptr)) << damagedContent;
    EXPECT_EQ(Database()->GetMethodList()->CountMethods(), before) << damagedContent;
    ASSERT_EQ(Messages().size(), 1u) << damagedContent;
    EXPECT_NE(Messages()[0].find("damaged"), std::string::npos) << Messages()[0];
    EXPECT_NE(Messages()[0].find(damagedContent ? "ReadName" : "Compute"), std::string::npos) << Messages()[0];
  }
}

TEST_F(Mover, AnUnknownKindInTheHeaderIsLeftOutWithAMessage) {
  VValueBag header;
  VQzObjectList none;
  SaveListToBag(none, Database(), header);
  VValueBag* element = header.AddElement(VString("objects"));
  element->SetString(VString("kind"), VString("com.qz.private-hologram"));
  VQzObjectList list;
  EXPECT_TRUE(LoadListFromBag(list, header));
  EXPECT_TRUE(list.IsEmpty());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("private-hologram"), std::string::npos);
  // One among an object's dependencies is left out with a message too.
  Messages().clear();
  VValueBag* method = header.AddElement(VString("objects"));
  method->SetString(VString("kind"), MoverIdentifier(kMoverKindProjectMethod));
  method->SetString(VString("name"), VString("Compute"));
  method->AddElement(VString("dependencies"))->SetString(VString("kind"), VString("com.qz.private-hologram"));
  EXPECT_TRUE(LoadListFromBag(list, header));
  EXPECT_EQ(list.GetCount(), 1u);
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[1].find("depend"), std::string::npos);
  list.DeleteAll();
}

TEST_F(Mover, DefaultActionsAndTheFlatListOfTheDialog) {
  VQzObjectList roots;
  auto* form = new VQzForm(Database(), Database()->GetProjectFormList()->GetEntryValueByName(VString("Entry")));
  form->CollectDependencies();
  roots.Append(form);
  auto* table = new VQzTable(Database(), 1);
  roots.Append(table);
  VQzObjectList flat;
  AssignDefaultActions(Database(), roots, flat, true);
  ASSERT_EQ(flat.GetCount(), 2u);  // the object method is never shown
  EXPECT_EQ(form->fAction, 1);     // forms, project methods: use the existing one
  EXPECT_EQ(table->fAction, 1);
  EXPECT_EQ(form->GetDependencies()->GetAt(0)->fAction, 2);
  auto* list = new VQzList(Database(), 0);
  list->fName = VString("Colors");
  roots.Append(list);
  VQzObjectList flat2;
  AssignDefaultActions(Database(), roots, flat2, false);
  EXPECT_EQ(list->fAction, 2);  // absent from the target: its kind's default
  EXPECT_EQ(form->fAction, 1);  // present: use it
  roots.DeleteAll();
}

TEST_F(Mover, TheLogWritesABlockPerMoveAndNothingForAnObjectUsedAsItIs) {
  const std::string path = GetMoveLogPath(Database());
  ASSERT_FALSE(path.empty());
  std::filesystem::remove(path);
  ASSERT_TRUE(OpenMoveLog(Database()));
  VQzList list(Database(), 0);
  list.fName = VString("Colors4");
  list.fID = 12;
  list.fAction = kMoverCopy;
  const sLONG idBefore = 3;
  const VString nameBefore("Colors2");
  EXPECT_TRUE(WriteMoveLogLine(list, &idBefore, &nameBefore));
  list.fAction = kMoverUseExisting;
  EXPECT_FALSE(WriteMoveLogLine(list, &idBefore, &nameBefore));
  list.fAction = kMoverSkip;
  EXPECT_FALSE(WriteMoveLogLine(list, &idBefore, &nameBefore));
  // A name from another program cannot write lines of its own.
  VQzList forged(Database(), 0);
  forged.fName = VString("Evil\r\n\t* Object: Fake");
  forged.fAction = kMoverCopy;
  EXPECT_TRUE(WriteMoveLogLine(forged, nullptr, nullptr));
  CloseMoveLog();
  ASSERT_TRUE(OpenMoveLog(Database()));
  CloseMoveLog();
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  VString name;
  Database()->GetName(name);
  const std::string head = "\r\n----------\r\n\r\nDatabase: " + name.ToUTF8() + "\r\nPath\t: ";
  ASSERT_EQ(log.compare(0, head.size(), head), 0) << log;
  EXPECT_NE(log.find("\r\nDate\t: "), std::string::npos);
  EXPECT_NE(log.find("\t* Object: Colors4 Kind : com.qz.private-toolbox-list ActionType : Copy\r\n"
                     "\t\tObject ID changed - ID was: 3\r\n"
                     "\t\tObject has been renamed - Name was: Colors2\r\n\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Object: Colors4", log.find("Object: Colors4") + 1), std::string::npos);
  EXPECT_NE(log.find("\t* Object: Evil   * Object: Fake Kind : "), std::string::npos) << log;
  EXPECT_EQ(log.find("\n\t* Object: Fake"), std::string::npos);
  EXPECT_EQ(log.rfind("\r\n----------\r\n"), log.find("\r\n----------\r\n", 2));  // two blocks
}

}  // namespace

TEST_F(Mover, AnOpenLibraryIsFoundByItsUuidAfterTheHostAndItsComponents) {
  static VQzDatabase* library = nullptr;
  library = Database();  // stands for a library's database
  SetMoverLibraryFinder([](const VString& uuid, bool*) -> VQzDatabase* {
    return uuid == VString("5A1E0C0DE0000000000000000000ABCD") ? library : nullptr;
  });
  EXPECT_EQ(FindDatabaseByUUID(VString("5A1E0C0DE0000000000000000000ABCD")), library);
  EXPECT_EQ(FindDatabaseByUUID(VString("5A1E0C0DE0000000000000000000ABCE")), nullptr);
  EXPECT_EQ(FindDatabaseByUUID(GetMoverDatabaseUUID(Database())), Database()) << "the host first";
  SetMoverLibraryFinder(nullptr);
  EXPECT_EQ(FindDatabaseByUUID(VString("5A1E0C0DE0000000000000000000ABCD")), nullptr);
}
