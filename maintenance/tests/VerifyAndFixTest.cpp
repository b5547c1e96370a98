// The verify-and-fix tool's own operations: texts cleaned before they are logged, menu items
// whose standard action is none there is, a missing form definition made again, and the users and
// groups check.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/FieldObject.h"
#include "design/LayoutObject.h"
#include "design/MethodText.h"
#include "design/VLayoutDocument.h"
#include "design/VMethodList.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VQzTokens.h"
#include "maintenance/VPseudoResourceVerifyAndFixManager.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VTipsManager.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

using namespace nexa;

TEST(VerifyAndFix, ControlCharactersBecomeSpacesOrEscapes) {
  struct Case {
    const char16_t* text;
    const char16_t* replaced;
    bool changed;
    const char16_t* escaped;
  } cases[] = {
      {u"", u"", false, u""},
      {u"plain", u"plain", false, u"plain"},
      {u"\r\n\t", u"   ", true, u"%13%10%9"},
      {u"a\x01" u"b\x1F" u"c", u"a b c", true, u"a%1b%31c"},
      {u"\x7F" u"\u00E9", u"\x7F" u"\u00E9", false, u"\x7F" u"\u00E9"},  // only codes below 32
  };
  for (const Case& c : cases) {
    VString text(c.text), escaped(c.text);
    EXPECT_EQ(VPseudoResourceVerifyAndFixManager::ReplaceControlChars(text), c.changed) << VString(c.text).ToUTF8();
    EXPECT_EQ(text, VString(c.replaced));
    VPseudoResourceVerifyAndFixManager::EscapeControlChars(escaped);
    EXPECT_EQ(escaped, VString(c.escaped));
  }
}

TEST(VerifyAndFix, MenuItemsBeyondTheLastStandardActionAreResetOnlyWhenRepairing) {
  auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu);
  const sLONG actions[] = {0, 40, 41, 900};
  for (sLONG action : actions) {
    VRefPtr<VTreeMenuItem> item = VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemAt(0));
    item->SetStandardAction(action);
  }
  VPseudoResourceVerifyAndFixManager checker(nullptr, nullptr);
  EXPECT_TRUE(checker.GetFirstOption() && checker.GetSecondOption());
  EXPECT_FALSE(checker.IsRepairMode());
  checker.CheckMenuActions(*menu, VString("File"));
  for (sLONG i = 0; i < 4; ++i) EXPECT_EQ(menu->GetMenuItemAt(i + 1)->GetStandardAction(), actions[i]);
  checker.SetRepairMode(true);
  checker.CheckMenuActions(*menu, VString("File"));
  const sLONG repaired[] = {0, 40, 0, 0};
  for (sLONG i = 0; i < 4; ++i) EXPECT_EQ(menu->GetMenuItemAt(i + 1)->GetStandardAction(), repaired[i]) << i;
}

TEST(VerifyAndFix, AMissingFormDefinitionIsMadeAgainAndAnExistingOneIsLeftAlone) {
  DatabaseCommandRunner db(R"(<base name="Fix" uuid="5A1E0C0DE0000000000000000000F1F8"><table name="T">
    <field name="a" type="10" limiting_length="10"/></table></base>)",
                           {{"forms/Home.json", R"({"name": "Home", "pages": [{"objects": []}]})"}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  CPseudoResContainer* container = database->GetPseudoResourceManager()->GetMainContainer();
  ASSERT_NE(container, nullptr);
  constexpr OsType kForm = 0x464F515A;
  const std::vector<sLONG> forms = container->GetResourceIDs(kForm);
  ASSERT_FALSE(forms.empty());
  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  const std::vector<uBYTE> before = [&] {
    std::vector<uBYTE> bytes;
    bool swap = false;
    container->GetResourceData(kForm, forms[0], bytes, &swap);
    return bytes;
  }();
  EXPECT_FALSE(fixer.RecreateMissingFormResource(forms[0], nullptr));
  std::vector<uBYTE> after;
  bool swap = false;
  container->GetResourceData(kForm, forms[0], after, &swap);
  EXPECT_EQ(after, before);
  // A new id: a layout of two empty pages that reads back.
  const sLONG missing = 7777;
  ASSERT_FALSE(container->HasResource(kForm, missing));
  EXPECT_TRUE(fixer.RecreateMissingFormResource(missing, nullptr));
  ASSERT_TRUE(container->HasResource(kForm, missing));
  auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr, missing, missing, container, false));
  ASSERT_TRUE(document->LoadFromResource(-1));
  EXPECT_EQ(document->GetLoadError(), 0);
  EXPECT_EQ(document->CountPages(), 1);  // page 0 and page 1
  // The data given is written as it is.
  const std::vector<uBYTE> given(before);
  EXPECT_TRUE(fixer.RecreateMissingFormResource(missing + 1, &given));
  container->GetResourceData(kForm, missing + 1, after, &swap);
  EXPECT_EQ(after, before);
  // A sound users and groups check changes nothing, repairing or not.
  fixer.VerifySecurity();
  fixer.SetRepairMode(true);
  fixer.VerifySecurity();
}

namespace {

// A method, and a form whose button has an object method.
const char* const kCodeStructure = R"(<base name="Fix" uuid="5A1E0C0DE0000000000000000000F1F9"><table name="T">
    <field name="a" type="10" limiting_length="10"/></table></base>)";
const std::map<std::string, std::string> kCodeSources = {
    {"methods/First.txt", "$x:=1"},
    {"forms/Home.json", R"({"name": "Home", "pages": [{"objects": [
       {"class": "button", "name": "bGo", "rect": [10, 10, 30, 80], "method": "$y:=2"}]}]})"}};

std::string CodeText(VQzDatabase* database, sLONG id) {
  VString text;
  VRefPtr<VQzTokens> tokens = database->LoadMethodTokens(id, nullptr);
  if (tokens) GetTokensText(*tokens, 0, text);
  return text.ToUTF8();
}

}  // namespace

// Code that two methods share is only reported by a verification; the repair gives the second
// method new code of its own. Code nothing owns is reported, then adopted as a project method;
// the code of a form's objects has an owner.
TEST(VerifyAndFix, SharedAndOrphanCodeIsReportedThenRepaired) {
  DatabaseCommandRunner db(kCodeStructure, kCodeSources);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  VMethodList* list = database->GetMethodList();
  const sLONG first = list->FindIdByName(VString("First"));
  ASSERT_NE(first, 0);
  ASSERT_TRUE(list->AddMethod(first, VString("Second")));  // the same code id
  CPseudoResContainer* structure = database->GetPseudoResourceManager()->GetMainContainer();
  std::vector<uBYTE> code;
  ASSERT_EQ(structure->GetResource(kResType_MethodCode, first, code), 0);
  const sLONG stray = structure->UniqueID(kResType_MethodCode);
  ASSERT_EQ(structure->WriteResource(kResType_MethodCode, stray, code.data(), code.size()), 0);

  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  fixer.Verify();
  using Messages = std::vector<std::pair<sLONG, sLONG>>;
  EXPECT_EQ(fixer.GetReportedMessages(), (Messages{{8011, 3}, {8011, 4}}));
  EXPECT_EQ(list->GetIdAt(list->FindIndexByName(VString("Second"))), first);
  EXPECT_EQ(list->FindIdByName(VString(("___Orphan___" + std::to_string(stray)).c_str())), 0);

  fixer.Repair();
  const sLONG second = list->GetIdAt(list->FindIndexByName(VString("Second")));
  EXPECT_NE(second, first);
  EXPECT_EQ(list->GetIdAt(list->FindIndexByName(VString("First"))), first);
  EXPECT_EQ(CodeText(database, first), "$x:=1");
  // One comment line (printed indented as comments are).
  EXPECT_EQ(CodeText(database, second), "  //automatically repaired method");
  EXPECT_EQ(list->FindIdByName(VString(("___Orphan___" + std::to_string(stray)).c_str())), stray);
  // Repaired: nothing is left to report.
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), Messages{});
}

// A form method sharing a project method's code is reported by a verification; the repair gives
// the form a copy of that code, so that the next verification is clean.
TEST(VerifyAndFix, AFormMethodSharingCodeGetsItsOwnCopy) {
  DatabaseCommandRunner db(kCodeStructure, kCodeSources);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  const sLONG first = database->GetMethodList()->FindIdByName(VString("First"));
  ASSERT_NE(first, 0);
  VFormList* forms = database->GetProjectFormList();
  ASSERT_NE(forms, nullptr);
  const sLONG home = forms->FindFormByName(VString("Home"));
  ASSERT_NE(home, 0);
  ASSERT_TRUE(forms->SetFormMethodAtIndex(home, first));
  auto formMethod = [&] {
    auto info = VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByIndex(home));
    return info ? info->GetFormMethodID() : 0;
  };

  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  using Messages = std::vector<std::pair<sLONG, sLONG>>;
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), (Messages{{8011, 3}}));
  fixer.Repair();
  const sLONG copy = formMethod();
  EXPECT_NE(copy, first);
  EXPECT_EQ(CodeText(database, copy), "$x:=1");
  EXPECT_EQ(CodeText(database, first), "$x:=1");
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), Messages{});
}

// A form method whose code is gone is reported, and the repair leaves the form without one.
TEST(VerifyAndFix, AFormMethodWhoseCodeIsGoneIsTakenAway) {
  DatabaseCommandRunner db(kCodeStructure, kCodeSources);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  VFormList* forms = database->GetProjectFormList();
  ASSERT_NE(forms, nullptr);
  const sLONG home = forms->FindFormByName(VString("Home"));
  ASSERT_NE(home, 0);
  ASSERT_TRUE(forms->SetFormMethodAtIndex(home, 987654));
  auto formMethod = [&] {
    auto info = VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByIndex(home));
    return info ? info->GetFormMethodID() : -1;
  };
  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  fixer.Verify();
  EXPECT_FALSE(fixer.GetReportedMessages().empty());
  fixer.Repair();
  EXPECT_EQ(formMethod(), 0);
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), (std::vector<std::pair<sLONG, sLONG>>{}));
}

// A form whose layout does not read hides who owns its objects' code: the repair takes none of it
// for a project method, since the next one would then give those objects new code over their own.
TEST(VerifyAndFix, AnUnreadFormsObjectCodeIsNotAdoptedAsOrphan) {
  DatabaseCommandRunner db(kCodeStructure, kCodeSources);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  CPseudoResContainer* structure = database->GetPseudoResourceManager()->GetMainContainer();
  constexpr OsType kForm = 0x464F515A;
  const std::vector<sLONG> forms = structure->GetResourceIDs(kForm);
  ASSERT_EQ(forms.size(), 1u);
  const std::vector<uBYTE> damaged{'F', 'O', 'R', 'M', 0, 0, 3, 0xE8, 'F', 'O'};  // cut short
  ASSERT_EQ(structure->WriteResource(kForm, forms[0], damaged.data(), damaged.size()), 0);
  VMethodList* list = database->GetMethodList();
  const sLONG methods = list->CountMethods();
  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  fixer.Repair();
  EXPECT_EQ(list->CountMethods(), methods);
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), (std::vector<std::pair<sLONG, sLONG>>{{8011, 2}, {8011, 4}}));
}

// A menu item whose standard action is none there is: reported by a verification, reset by the
// repair, which stores the bar.
TEST(VerifyAndFix, AMenuItemsUnknownActionIsReportedThenResetAndStored) {
  InstallMenuServices();
  DatabaseCommandRunner db(R"(<base name="Fix" uuid="5A1E0C0DE0000000000000000000F1FA"><table name="T">
    <field name="a" type="10" limiting_length="10"/></table></base>)",
                           {{"methods/First.txt", "$x:=1"},
                            {"menus/Main.json", R"({"number": 1, "menus": [{"title": "File", "items": [
                               {"text": "Run", "method": "First"}]}]})"}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  std::vector<VTreeMenu*> bars;
  database->GetMenuList()->ListMenuBars(bars);
  ASSERT_EQ(bars.size(), 1u);
  VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(bars[0]);
  bar->GetMenuItemAt(1)->SetStandardAction(41);
  CPseudoResContainer* structure = database->GetPseudoResourceManager()->GetMainContainer();
  auto store = [&] {  // the bar as a designer stored it
    VValueBag bag;
    bar->SaveToBag(bag);
    const std::vector<uint8_t> bytes = MenuBagToBytes(bag);
    return structure->WriteResource(MakeOsType('B', 'A', 'Q', 'Z'), bar->GetResourceId(), bytes.data(), bytes.size());
  };
  ASSERT_EQ(store(), 0);
  auto storedAction = [&] {
    VMenuList stored(*database);
    stored.LoadFrom(*structure);
    std::vector<VTreeMenu*> again;
    stored.ListMenuBars(again);
    sLONG action = -1;
    for (VTreeMenu* menu : again) {
      if (action < 0) action = menu->GetMenuItemAt(1)->GetStandardAction();
      menu->Release();
    }
    return action;
  };
  ASSERT_EQ(storedAction(), 41);
  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  fixer.Verify();
  using Messages = std::vector<std::pair<sLONG, sLONG>>;
  EXPECT_EQ(fixer.GetReportedMessages(), (Messages{{8013, 1}}));
  EXPECT_EQ(bar->GetMenuItemAt(1)->GetStandardAction(), 41);
  EXPECT_EQ(storedAction(), 41);
  fixer.Repair();
  EXPECT_EQ(bar->GetMenuItemAt(1)->GetStandardAction(), 0);
  EXPECT_EQ(storedAction(), 0);
  EXPECT_TRUE(fixer.GetRepairFailures().empty());

  // A bar the structure refuses to store is not repaired: the failure is told and the bar keeps
  // the stored action, which the next verification reports again.
  bar->GetMenuItemAt(1)->SetStandardAction(41);
  ASSERT_EQ(store(), 0);
  const std::string refuse = "CREATE TRIGGER refuse_bars BEFORE UPDATE ON resources WHEN NEW.type = " +
                             std::to_string(MakeOsType('B', 'A', 'Q', 'Z')) + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open((db.Folder() + "/Test.QZB").c_str(), &file), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(file, refuse.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
  sqlite3_close(file);
  fixer.Repair();
  EXPECT_EQ(fixer.GetRepairFailures(), std::vector<sLONG>{bar->GetResourceId()});
  EXPECT_EQ(bar->GetMenuItemAt(1)->GetStandardAction(), 41);
  EXPECT_EQ(storedAction(), 41);
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), (Messages{{8013, 1}}));
}

// A form's objects: two named alike, a name with a control character, a field the table no longer
// has with a choice list, a filter and a style sheet that do not exist; a second form of the same name and a layout no form names. A verification only reports
// them; the repair renames, adopts and stores, and the next verification finds nothing left but
// the field, which it cannot mend.
TEST(VerifyAndFix, FormsAndTheirObjectsAreReportedThenRepaired) {
  DatabaseCommandRunner db(kCodeStructure,
                           {{"forms/Home.json", R"({"name": "Home", "pages": [{"objects": [
                               {"class": "button", "name": "bGo", "rect": [10, 10, 30, 80]},
                               {"class": "button", "name": "bStop", "rect": [40, 10, 60, 80]},
                               {"class": "button", "name": "bTab", "rect": [70, 10, 90, 80]}]}]})"},
                            {"forms/Other.json", R"({"name": "Other", "pages": [{"objects": []}]})"},
                            {"tables/T/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
                               {"class": "field", "name": "fA", "rect": [10, 10, 30, 200], "field": "a"}]}]})"}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  VFormList* forms = database->GetProjectFormList();
  const sLONG home = forms->GetKeyAtIndex(forms->FindFormByName(VString("Home")));
  ASSERT_NE(home, 0);
  {
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr, home, database));
    ASSERT_TRUE(document->LoadFromResource(-1));
    LayoutObject* stop = document->GetPageFirstObject(1)->next;
    stop->SetName(VString("bGo"));
    stop->next->SetName(VString(u"b\tTab"));
    ASSERT_TRUE(document->SaveToStore());
  }
  ASSERT_TRUE(forms->RenameAtIndex(forms->FindFormByName(VString("Other")), VString("HOME")));
  VDBQzTableProxy* table = database->GetTableProxy(1);
  VFormList* tableForms = database->GetTableFormList(table);
  const sLONG entry = tableForms->GetKeyAtIndex(1);
  {
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(table, entry, database));
    ASSERT_TRUE(document->LoadFromResource(-1));
    auto* field = static_cast<FieldObject*>(document->GetPageFirstObject(1));
    field->fieldNumber = 9;
    field->SetChoiceListID(77);  // no such list
    field->SetEntryFilter(VString("|NoSuchFilter"));
    ASSERT_TRUE(field->GetFontSpec());
    field->GetFontSpec()->SetStyleSheet(55);  // no such style sheet
    ASSERT_TRUE(document->SaveToStore());
  }
  CPseudoResContainer* structure = database->GetPseudoResourceManager()->GetMainContainer();
  constexpr OsType kForm = 0x464F515A;
  std::vector<uBYTE> layout;
  ASSERT_EQ(structure->GetResource(kForm, home, layout), 0);
  const sLONG stray = structure->UniqueID(kForm);
  ASSERT_EQ(structure->WriteResource(kForm, stray, layout.data(), layout.size()), 0);

  using Messages = std::vector<std::pair<sLONG, sLONG>>;
  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(),
            (Messages{{8007, 2}, {8007, 1}, {8011, 25}, {8011, 7}, {8011, 22}, {8011, 6}, {8011, 1}, {8011, 24}}));
  EXPECT_EQ(forms->FindFormByName(VString(("___Orphan___" + std::to_string(stray)).c_str())), 0);

  fixer.Repair();
  auto names = [&] {
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr, home, database));
    std::vector<std::string> out;
    if (document->LoadFromResource(-1))
      for (LayoutObject* o = document->GetPageFirstObject(1); o; o = o->next) out.push_back(o->GetName().ToUTF8());
    return out;
  };
  const std::vector<std::string> repaired = names();
  ASSERT_EQ(repaired.size(), 3u);
  EXPECT_EQ(repaired[0], "bGo");
  EXPECT_NE(repaired[1], "bGo");
  EXPECT_EQ(repaired[2], "b Tab");
  std::vector<std::string> formNames;
  for (sLONG i = 1; i <= forms->CountForms(); ++i) {
    VString name;
    forms->GetFormAt(i, nullptr, &name);
    formNames.push_back(name.ToUTF8());
  }
  // The first keeps its name, the second is renamed.
  EXPECT_EQ(formNames, (std::vector<std::string>{"Home", "HOME1", "___Orphan___" + std::to_string(stray)}));
  {
    // The object draws with its own font now.
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(table, entry, database));
    ASSERT_TRUE(document->LoadFromResource(-1));
    ASSERT_TRUE(document->GetPageFirstObject(1)->GetFontSpec());
    EXPECT_EQ(document->GetPageFirstObject(1)->GetFontSpec()->styleSheet, -1);
  }
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), (Messages{{8011, 6}}));
}

// Two forms of one list on one layout: the second gets a copy, and its objects' code a copy too.
TEST(VerifyAndFix, ALayoutTwoFormsShareIsCopiedForTheSecond) {
  DatabaseCommandRunner db(kCodeStructure, kCodeSources);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  VFormList* forms = database->GetProjectFormList();
  const sLONG home = forms->GetKeyAtIndex(forms->FindFormByName(VString("Home")));
  ASSERT_TRUE(forms->AddForm(home, VString("Twin")));
  using Messages = std::vector<std::pair<sLONG, sLONG>>;
  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), (Messages{{8011, 21}}));
  fixer.Repair();
  const sLONG twin = forms->GetKeyAtIndex(forms->FindFormByName(VString("Twin")));
  EXPECT_NE(twin, home);
  EXPECT_EQ(forms->GetKeyAtIndex(forms->FindFormByName(VString("Home"))), home);
  auto objectMethod = [&](sLONG key) {
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr, key, database));
    return document->LoadFromResource(-1) ? document->GetPageFirstObject(1)->GetObjectMethodID() : 0;
  };
  EXPECT_NE(objectMethod(twin), objectMethod(home));
  EXPECT_EQ(CodeText(database, objectMethod(twin)), "$y:=2");
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), Messages{});
}

// Two tips under one number: reported, and the repair keeps the first.
TEST(VerifyAndFix, ATipNumberTwoTipsShareIsReportedThenRepaired) {
  DatabaseCommandRunner db(kCodeStructure, {{"methods/First.txt", "$x:=1"}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  VTipsManager_resource* tips = database->GetTipsManager();
  ASSERT_TRUE(tips);
  const sLONG first = tips->SaveTip(VString("one"), VString("First"), false, nullptr);
  ASSERT_GT(tips->SaveTip(VString("two"), VString("Second"), false, nullptr), 0);
  CPseudoResManager* resources = database->GetPseudoResourceManager();
  std::vector<uBYTE> table;
  ASSERT_TRUE(resources->GetResource(kTipNamesType, 0, table));
  ASSERT_EQ(table.size(), 2 * size_t(kTipEntrySize));
  std::copy(table.begin() + 16, table.begin() + 18, table.begin() + kTipEntrySize + 16);  // the second takes the first's number
  ASSERT_EQ(resources->WriteResource(kTipNamesType, 0, table.data(), table.size()), 0);
  using Messages = std::vector<std::pair<sLONG, sLONG>>;
  VPseudoResourceVerifyAndFixManager fixer(database, nullptr);
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), (Messages{{8022, 1}}));
  fixer.Repair();
  EXPECT_EQ(fixer.GetReportedMessages(), (Messages{{8022, 1}}));  // what was dropped is said
  VString name;
  EXPECT_TRUE(tips->GetTipName(first, name));
  EXPECT_EQ(name.ToUTF8(), "one");
  fixer.Verify();
  EXPECT_EQ(fixer.GetReportedMessages(), Messages{});
}
