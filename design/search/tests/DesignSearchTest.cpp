// The design search: the matching rules on names, texts and method tokens, the phases in their
// order, unused methods and variables, callers, dependencies, and the replacement of method lines
// through their containers.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VComment.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "design/VMethodList.h"
#include "design/search/SearchResultsWindow.h"
#include "design/search/VSREngine.h"
#include "design/search/VSRObject.h"
#include "design/search/VSRParams.h"
#include "language/interpreter/VQzTokens.h"
#include "forms/VFilterManager_resource.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "resources/VTipsManager.h"
#include "plugins/host/IPluginCommandTable.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzUserLockManager.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"
#include "security/VSecurityItem.h"
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

VRefPtr<VSRParams> Params(sLONG op, const char* text, const char* replacement = "") {
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fOperator = op;
  params->fText = VString(text);
  params->fReplacementText = VString(replacement);
  return params;
}

std::string Replaced(sLONG op, const char* text, const char* find, const char* by, bool all) {
  VString s(text);
  VRefPtr<VSRParams> p = Params(op, find, by);
  if (all) p->ReplaceAll(s);
  else p->ReplaceIn(s);
  return s.ToUTF8();
}

TEST(SearchMatching, OperatorsCompareAsTheirRulesSay) {
  struct Case {
    sLONG op;
    const char* text;
    const char* find;
    bool matches;
  } cases[] = {
      {kSROperatorAny, "anything", "x", true},      {kSROperatorIs, "Customer", "customer", true},
      {kSROperatorIs, "Customers", "Cust@", true},  {kSROperatorIs, "Customers", "Customer", false},
      {kSROperatorWholeWord, "a vName b", "vName", true}, {kSROperatorWholeWord, "vNames", "vName", false},
      {kSROperatorContains, "the vNames", "name", true}, {kSROperatorBeginsWith, "vNameX", "vName", true},
      {kSROperatorBeginsWith, "xvName", "vName", false}, {kSROperatorEndsWith, "xvName", "vName", true},
      {kSROperatorEndsWith, "vNamex", "vName", false},   {9, "vName", "vName", false},
      {kSROperatorEndsWith, "aaa", "aa", true},          {kSROperatorEndsWith, "a", "aa", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Params(c.op, c.find)->Matches(VString(c.text)), c.matches) << c.op << " " << c.text << " " << c.find;
  VRefPtr<VSRParams> strict = Params(kSROperatorContains, "NAME");
  strict->SetFlag(kSRCaseSensitive, true);
  EXPECT_FALSE(strict->Matches(VString("name")));
  EXPECT_TRUE(strict->Matches(VString("a NAME")));
}

TEST(SearchMatching, ContainsReplacesTheFirstInANameAndEveryOneInALine) {
  EXPECT_EQ(Replaced(kSROperatorContains, "abcabcabc", "abc", "X", false), "Xabcabc");
  EXPECT_EQ(Replaced(kSROperatorContains, "abcabcabc", "abc", "X", true), "XXX");
  EXPECT_EQ(Replaced(kSROperatorIs, "vTotal", "vtotal", "vSum", false), "vSum");
  EXPECT_EQ(Replaced(kSROperatorWholeWord, "a ab a", "a", "Z", false), "Z ab Z");
  EXPECT_EQ(Replaced(kSROperatorBeginsWith, "preprefix", "pre", "X", false), "Xprefix");
  EXPECT_EQ(Replaced(kSROperatorEndsWith, "fixfix", "fix", "X", false), "fixX");
  EXPECT_EQ(Replaced(kSROperatorEndsWith, "aaa", "aa", "X", false), "aX");
  EXPECT_EQ(Replaced(kSROperatorAny, "abc", "abc", "X", false), "abc");
}

TEST(SearchMatching, CommentLinesEndWithCrLfCrOrNothing) {
  const auto lines = SplitCommentLines(VString(u"one\r\ntwo\rthree"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].first.ToUTF8(), "one");
  EXPECT_EQ(lines[1].first.ToUTF8(), "two");
  EXPECT_EQ(lines[1].second, 5);
  EXPECT_EQ(lines[2].first.ToUTF8(), "three");
  EXPECT_EQ(lines[2].second, 9);
  EXPECT_TRUE(SplitCommentLines(VString()).empty());
  EXPECT_EQ(SplitCommentLines(VString("a\n")).size(), 1u);
}

TEST(SearchParams, FlagsWordAndSameSearch) {
  VRefPtr<VSRParams> a = Params(kSROperatorIs, "x");
  a->SetFlags(0xFFFFFFFF);
  EXPECT_FALSE(a->Flag(kSRFormatsAndFilters));  // no bit: a flags word never selects them
  EXPECT_TRUE(a->Flag(kSRUserStartupMethods));
  EXPECT_EQ(a->GetFlags(), 0x7FFFFFFFu);
  VRefPtr<VSRParams> b = VRefPtr<VSRParams>::Adopt(new VSRParams(*a));
  b->fReplacementText = VString("other");
  EXPECT_TRUE(a->IsSameAs(*b));
  b->fText = VString("y");
  EXPECT_FALSE(a->IsSameAs(*b));
}

TEST(SearchParams, TheDialogChoicesBecomeTheGlobalParameters) {
  SRDialogChoices choices;
  choices.typeKey = VString("formula");
  choices.comparison = 3;
  choices.text = VString("vA+1");
  choices.dateChoice = 1;
  choices.julianDay = 2460000;
  AcceptGlobalSearchChoices(choices);
  VSRParams* global = GetGlobalSearchParams();
  EXPECT_EQ(global->fSearchType, kSRTypeFormula);
  EXPECT_EQ(global->fOperator, kSROperatorIs);  // a formula is always compared whole
  EXPECT_EQ(global->fDate, 0);                  // no date condition: no date
  choices.typeKey = VString("text");
  choices.comparison = 2;
  choices.dateChoice = 3;
  AcceptGlobalSearchChoices(choices);
  EXPECT_EQ(global->fOperator, kSROperatorWholeWord);
  EXPECT_EQ(global->fDateOperator, kSRDateBefore);
  EXPECT_EQ(global->fDate, 2460000);
  EXPECT_TRUE(global->Flag(kSRFormNames));
  choices.typeKey = VString("variable");
  AcceptGlobalSearchChoices(choices);
  EXPECT_EQ(global->fOperator, kSROperatorContains);
  EXPECT_TRUE(global->Flag(kSRVariables));
  EXPECT_FALSE(global->Flag(kSRFormNames));
}

TEST(SearchParams, TheHistoryKeepsFifteenTexts) {
  for (int i = 0; i < 20; ++i) AddToFindHistory(VString::Printf("history %d", i));
  const auto& history = GetFindHistory();
  ASSERT_EQ(history.size(), 15u);
  EXPECT_EQ(history.front().ToUTF8(), "history 5");
  AddToFindHistory(VString("history 7"));  // known: nothing moves
  EXPECT_EQ(GetFindHistory().back().ToUTF8(), "history 19");
}

const char* kStructure = R"(<base name="Search" uuid="5A1E0C0DE0000000000000000000E110">
  <table name="Customers"><field name="Name" type="10" limiting_length="40"/><field name="City" type="10" limiting_length="40"/></table>
  <table name="Orders"><field name="Name" type="10" limiting_length="40"/></table>
  <table name="Archive"><field name="Note" type="10" limiting_length="40"/></table>
</base>)";

class DesignSearch : public ::testing::Test {
 protected:
  void Open(const std::map<std::string, std::string>& files) {
    InstallFormListServices();
    InstallMenuServices();
    runner = std::make_unique<DatabaseCommandRunner>(kStructure, files);
    ASSERT_TRUE(runner->IsOpen()) << runner->Problems();
  }
  VQzDatabase* Database() const { return reinterpret_cast<VQzDatabase*>(runner->Database()); }
  // Runs the search to its end; the results in the order they came, with the phases seen.
  std::vector<VRefPtr<VSRObject>> Run(VSRParams* params, std::vector<sLONG>* phases = nullptr) {
    engine = std::make_unique<VSREngine>(Database(), params, nullptr);
    engine->Start();
    if (phases) phases->push_back(engine->GetPhase());
    for (int guard = 0; !engine->IsDone() && guard < 10000; ++guard) {
      engine->Step();
      engine->FlushPendingResults(nullptr);
      if (phases && phases->back() != engine->GetPhase()) phases->push_back(engine->GetPhase());
    }
    return engine->GetAllResults();
  }
  std::vector<std::string> Titles(const std::vector<VRefPtr<VSRObject>>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r->GetTitleText().ToUTF8());
    return out;
  }
  std::string MethodText(const char* name) {
    VString text;
    VRefPtr<VQzTokens> tokens = Database()->LoadMethodTokens(Database()->FindProjectMethod(VString(name)), nullptr);
    if (tokens) GetTokensText(*tokens, 0, text);
    return text.ToUTF8();
  }
  std::unique_ptr<DatabaseCommandRunner> runner;
  std::unique_ptr<VSREngine> engine;
};

TEST_F(DesignSearch, EveryFlagClearVisitsThePhasesInOrderAndFindsNothing) {
  Open({{"methods/A.txt", "Alert(\"x\")"}});
  auto params = Params(kSROperatorContains, "x");
  for (sLONG f = 0; f < kSRFlagCount; ++f) params->SetFlag(SRFlag(f), false);
  std::vector<sLONG> phases;
  EXPECT_TRUE(Run(params.Get(), &phases).empty());
  const std::vector<sLONG> expected = {11, 6, 13, 7, 9, 1, 3, 8, 2, 4, 10, 14};
  EXPECT_EQ(phases, expected);
  EXPECT_EQ(engine->GetStatusText().ToUTF8(), "0 Occurrence(s) Found.");
}

TEST_F(DesignSearch, TableFormsComeInDescendingOrderOfTableName) {
  Open({{"tables/Customers/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"},
        {"tables/Orders/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"},
        {"tables/Archive/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"},
        {"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"}});
  auto params = Params(kSROperatorIs, "Entry");
  params->SetFlag(kSRFormNames, true);
  params->SetFlag(kSRInMethods, false);
  ASSERT_TRUE(Database()->GetProjectFormList());
  EXPECT_EQ(Database()->GetProjectFormList()->CountForms(), 1);
  const std::vector<std::string> expected = {"Entry", "[Orders].Entry", "[Customers].Entry", "[Archive].Entry"};
  EXPECT_EQ(Titles(Run(params.Get())), expected);
  EXPECT_EQ(engine->GetOccurrenceCount(), 4);
}

TEST_F(DesignSearch, ATrashedTableIsNeitherSearchedNorRewritten) {
  Open({{"tables/Orders/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"},
        {"tables/Archive/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"}});
  VDBQzTableProxy* archive = Database()->GetTableProxy(runner->TableNumber("Archive"));
  ASSERT_TRUE(archive);
  ASSERT_TRUE(archive->SetTrashed(true, runner->BaseContext()->GetEngineContext()));
  auto params = Params(kSROperatorContains, "e", "E");
  params->SetFlag(kSRFormNames, true);
  params->SetFlag(kSRTableNames, true);
  params->SetFlag(kSRFieldNames, true);
  params->SetFlag(kSRInMethods, false);
  const std::vector<std::string> titles = Titles(Run(params.Get()));
  for (const std::string& title : titles) EXPECT_EQ(title.find("Archive"), std::string::npos) << title;
  EXPECT_NE(std::find(titles.begin(), titles.end(), "[Orders].Entry"), titles.end());
  engine->StartReplacing(nullptr);
  while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  VString field;
  GetFieldName(archive, 1, field);
  EXPECT_EQ(field.ToUTF8(), "Note");
}

TEST_F(DesignSearch, AFormThatNoLongerLoadsIsSkippedAndLeftUnlocked) {
  const char* form = R"({"name": "Entry", "pages": [{"objects": [
      {"class": "button", "name": "bOK", "rect": [10, 10, 30, 80]},
      {"class": "button", "name": "bOKx", "rect": [40, 10, 60, 80]}]}]})";
  Open({{"forms/Entry.json", form}});
  auto params = Params(kSROperatorBeginsWith, "bOK", "bGo");
  params->SetFlag(kSRObjectNames, true);
  params->SetFlag(kSRInMethods, false);
  Run(params.Get());
  ASSERT_EQ(engine->GetOccurrenceCount(), 2);
  sLONG key = 0;
  VString name;
  ASSERT_TRUE(Database()->GetProjectFormList()->GetFormAt(1, &key, &name));
  // Its stored data goes away between the search and the replacement.
  ASSERT_EQ(Database()->GetPseudoResourceManager()->GetMainContainer()->RemoveResource(kResType_Form, key), 0);
  engine->StartReplacing(nullptr);
  while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  EXPECT_EQ(engine->GetReplacedCount(), 0);
  // Nothing of the run still holds the form: another designer can open it.
  VQzUserLock* lock = GetUserLockManager(Database())->LockForm(key, name, nullptr, 0, nullptr, nullptr);
  EXPECT_TRUE(lock);
  if (lock) lock->Release();
}

TEST_F(DesignSearch, FieldTokensMatchByTableAndFieldOrEither) {
  Open({{"methods/M.txt", "[Customers]Name:=[Orders]Name\r[Customers]City:=\"Name\""}});
  auto count = [&](const char* find, bool tables, bool fields) {
    auto params = Params(kSROperatorIs, find);
    params->fSearchType = kSRTypeObject;
    params->SetFlag(kSRTableNames, tables);
    params->SetFlag(kSRFieldNames, fields);
    Run(params.Get());
    sLONG lines = 0;
    for (const auto& r : engine->GetAllResults())
      if (r->GetKindCode() == kSRKindReferenceInMethod) lines += r->GetHitCount();
    return lines;
  };
  EXPECT_EQ(count("[Customers]Name", false, true), 1);
  EXPECT_EQ(count("Name", false, true), 2);
  EXPECT_EQ(count("Customers", true, false), 2);
  EXPECT_EQ(count("Customers", true, true), 2);
}

TEST_F(DesignSearch, ALocalIsFoundWithItsDollarAndNotAsTheProcessVariable) {
  Open({{"methods/M.txt", "$a:=1\ra:=$a+a"}});
  auto params = Params(kSROperatorIs, "$a");
  params->fSearchType = kSRTypeVariable;
  params->SetFlag(kSRVariables, true);
  auto results = Run(params.Get());
  ASSERT_EQ(engine->GetOccurrenceCount(), 2);
  auto process = Params(kSROperatorIs, "a");
  process->fSearchType = kSRTypeVariable;
  process->SetFlag(kSRVariables, true);
  Run(process.Get());
  EXPECT_EQ(engine->GetOccurrenceCount(), 2);
}

TEST_F(DesignSearch, AFormulaCountsWithoutOverlapAndAnUnparsableOneFindsNothing) {
  Open({{"methods/M.txt", "vA:=vB+vB+vB+vB\rvA:=vB+vB"}});
  auto params = Params(kSROperatorIs, "vB+vB");
  params->fSearchType = kSRTypeFormula;
  Run(params.Get());
  std::vector<sLONG> hits;
  for (const auto& r : engine->GetAllResults())
    if (r->GetKindCode() == kSRKindReferenceInMethod) hits.push_back(r->GetHitCount());
  EXPECT_EQ(hits, (std::vector<sLONG>{2, 1}));
  auto broken = Params(kSROperatorIs, "vB+(");
  broken->fSearchType = kSRTypeFormula;
  EXPECT_TRUE(Run(broken.Get()).empty());
}

TEST_F(DesignSearch, UnusedMethodsSpareLiteralCallsAndCompilerMethods) {
  Open({{"methods/Main.txt", "Helper\rExecute method(\"ByText\")"},
        {"methods/Helper.txt", "$x:=1"},
        {"methods/ByText.txt", "$x:=2"},
        {"methods/COMPILER_x.txt", "Declare longint(vX)"},
        {"methods/Orphan.txt", "$x:=3"}});
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fSearchType = kSRTypeUnused;
  params->SetFlag(kSRUnusedMethods, true);
  // OnErr is the runner's error method, named by no code.
  const std::vector<std::string> expected = {"Main", "OnErr", "Orphan"};
  EXPECT_EQ(Titles(Run(params.Get())), expected);
}

// A method that forms call from an object's formula is used: "unused methods" never offers it
// for deletion, a method search finds the object, "any" lists the objects' own methods, and a
// field object is found by its field.
TEST_F(DesignSearch, FormObjectsFormulasMethodsAndFieldsAreSearched) {
  Open({{"methods/Compute.txt", "$0:=1"},
        {"methods/Orphan.txt", "$x:=2"},
        {"forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": [
          {"class": "variable", "name": "vShown", "rect": [10, 10, 30, 200], "variable": "Compute", "type": "longint"},
          {"class": "button", "name": "bGo", "rect": [40, 10, 60, 80], "method": "$x:=3"}]}]})"},
        {"tables/Customers/forms/Card.json", R"({"name": "Card", "pages": [{"objects": [
          {"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "Name"}]}]})"}});
  auto unused = VRefPtr<VSRParams>::Adopt(new VSRParams());
  unused->fSearchType = kSRTypeUnused;
  unused->SetFlag(kSRUnusedMethods, true);
  EXPECT_EQ(Titles(Run(unused.Get())), (std::vector<std::string>{"OnErr", "Orphan"}));

  auto callers = Params(kSROperatorIs, "Compute");
  callers->fSearchType = kSRTypeMethod;
  callers->SetFlag(kSRMenuItemMethods, true);
  std::vector<std::string> found;
  for (const auto& r : Run(callers.Get()))
    if (r->GetKindCode() == kSRKindReferenceInForm) found.push_back(r->GetTitleText().ToUTF8());
  EXPECT_EQ(found, std::vector<std::string>{"Compute"});

  auto any = Params(kSROperatorAny, "");
  any->fSearchType = kSRTypeMethod;
  std::vector<sLONG> kinds;
  for (const auto& r : Run(any.Get())) kinds.push_back(r->GetKind());
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), kSRKindScript), kinds.end());

  for (const char* name : {"Name", "[Customers]Name"}) {
    auto fields = Params(kSROperatorIs, name);
    fields->fSearchType = kSRTypeStructure;
    fields->SetFlag(kSRFieldNames, true);
    std::vector<std::string> objects;
    for (const auto& r : Run(fields.Get()))
      if (r->GetKindCode() == kSRKindReferenceInForm) objects.push_back(r->GetTitleText().ToUTF8());
    EXPECT_EQ(objects, std::vector<std::string>{"[Customers]Name"}) << name;
  }
}

TEST_F(DesignSearch, AMethodOfAMenuItemIsUsedAndTheItemIsACaller) {
  Open({{"methods/FromMenu.txt", "$x:=1"},
        {"methods/Orphan.txt", "$x:=2"},
        {"menus/Main.json", R"({"number": 1, "menus": [{"title": "File", "items": [
          {"text": "Run it", "method": "FromMenu"}]}]})"}});
  auto unused = VRefPtr<VSRParams>::Adopt(new VSRParams());
  unused->fSearchType = kSRTypeUnused;
  unused->SetFlag(kSRUnusedMethods, true);
  const std::vector<std::string> expected = {"OnErr", "Orphan"};
  EXPECT_EQ(Titles(Run(unused.Get())), expected);
  auto callers = Params(kSROperatorIs, "FromMenu");
  callers->fSearchType = kSRTypeMethod;
  callers->SetFlag(kSRMenuItemMethods, true);
  std::vector<std::string> found;
  for (const auto& r : Run(callers.Get())) found.push_back(std::to_string(r->GetKind()) + " " + r->GetTitleText().ToUTF8());
  EXPECT_EQ(found, std::vector<std::string>{"7 FromMenu"});
}

// A rename's replacement rewrites the menu items that run the method, in a bar's submenu and in
// a shared menu, and stores them; with the menus locked elsewhere nothing is renamed at all (the
// code calling it neither: a half rename would leave the menu running a method that is gone).
TEST_F(DesignSearch, ReplacingAMethodNameRewritesTheMenuItemsThatRunIt) {
  const std::map<std::string, std::string> files = {
      {"methods/FromMenu.txt", "$x:=1"},
      {"methods/Caller.txt", "FromMenu"},
      {"menus/Main.json", R"({"number": 1, "menus": [{"title": "File", "items": [
          {"text": "Tools", "items": [{"text": "Run FromMenu", "method": "FromMenu"}]},
          {"text": "Other", "method": "Caller"}]}]})"}};
  auto rename = [this]() {
    auto params = Params(kSROperatorIs, "FromMenu", "Renamed");
    params->fSearchType = kSRTypeMethod;
    params->SetFlag(kSRVariables, true);
    params->SetFlag(kSRMenuItemMethods, true);
    Run(params.Get());
    engine->StartReplacing(nullptr);
    while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  };
  // What a new load of the stored bars says the items run.
  auto storedMethods = [this]() {
    VMenuList stored(*Database());
    stored.LoadFrom(*Database()->GetPseudoResourceManager()->GetMainContainer());
    std::vector<VTreeMenu*> bars;
    stored.ListMenuBars(bars);
    std::vector<std::string> out;
    for (VTreeMenu* bar : bars) {
      VisitMenuItems(bar, [&](VTreeMenuItem& item, sLONG) {
        if (!item.GetMethodName().IsEmpty()) out.push_back(item.GetText().ToUTF8() + "=" + item.GetMethodName().ToUTF8());
        return false;
      });
      bar->Release();
    }
    return out;
  };
  Open(files);
  VQzUserLock* held = GetUserLockManager(Database())->LockMenus(0, nullptr, nullptr);
  ASSERT_TRUE(held);
  rename();
  held->Release();
  EXPECT_EQ(engine->GetStatusText().ToUTF8(), "Nothing Replaced: an object to change is held elsewhere.");
  EXPECT_EQ(storedMethods(), (std::vector<std::string>{"Run FromMenu=FromMenu", "Other=Caller"}));
  EXPECT_EQ(MethodText("Caller"), "FromMenu ");  // as stored: a call without parameters
  // Let go, the menus follow with the code.
  rename();
  EXPECT_EQ(engine->GetStatusText().ToUTF8(), "All 2 Occurrence(s) Successfully Replaced.");
  EXPECT_EQ(MethodText("Caller"), "Renamed ");
  // The method part only: the title that holds the name is not a rename's business.
  EXPECT_EQ(storedMethods(), (std::vector<std::string>{"Run FromMenu=Renamed", "Other=Caller"}));
}

// A rename the menus cannot follow (not into the code, or with the menus edited elsewhere) is
// refused: the item would be left running nothing.
TEST_F(DesignSearch, AMethodAMenuItemRunsIsRenamedOnlyWhenItsMenuCanFollow) {
  Open({{"methods/FromMenu.txt", "$x:=1"},
        {"menus/Main.json", R"({"number": 1, "menus": [{"title": "File", "items": [
          {"text": "Tools", "items": [{"text": "Run it", "method": "FromMenu"}]}]}]})"}});
  VMethodList* list = Database()->GetMethodList();
  VQzUserLock* held = GetUserLockManager(Database())->LockMenus(0, nullptr, nullptr);
  ASSERT_TRUE(held);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(RenameProjectMethod(Database(), VString("FromMenu"), VString("Renamed"), true));
  held->Release();
  EXPECT_FALSE(RenameProjectMethod(Database(), VString("FromMenu"), VString("Renamed"), false));
  const std::string told = testing::internal::GetCapturedStdout();
  EXPECT_NE(told.find("\"Run it\""), std::string::npos) << told;
  EXPECT_NE(list->FindIdByName(VString("FromMenu")), 0);
  EXPECT_TRUE(RenameProjectMethod(Database(), VString("FromMenu"), VString("Renamed"), true));
  EXPECT_EQ(list->FindIdByName(VString("FromMenu")), 0);
}

TEST_F(DesignSearch, AUsersStartupMethodCallsItAndIsReplacedInIt) {
  Open({{"methods/AtLogin.txt", "$x:=1"}});
  VSecurityManager* security = Database()->GetSecurityManager();
  ASSERT_TRUE(security);
  const auto users = security->GetUsersOrGroups(0);
  ASSERT_FALSE(users.empty());
  VRefPtr<VUser> user = security->RetainUser(users.front().first);
  ASSERT_TRUE(user && user->SetStartupMethod(VString("AtLogin")));
  auto unused = VRefPtr<VSRParams>::Adopt(new VSRParams());
  unused->fSearchType = kSRTypeUnused;
  unused->SetFlag(kSRUnusedMethods, true);
  unused->SetFlag(kSRUserStartupMethods, true);
  EXPECT_EQ(Titles(Run(unused.Get())), std::vector<std::string>{"OnErr"});
  auto callers = Params(kSROperatorIs, "AtLogin", "WhenLoggedIn");
  callers->fSearchType = kSRTypeMethod;
  callers->SetFlag(kSRMenuItemMethods, true);
  callers->SetFlag(kSRUserStartupMethods, true);
  const auto found = Run(callers.Get());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetKindCode(), kSRKindReferenceInUser);
  engine->StartReplacing(nullptr);
  while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  EXPECT_EQ(engine->GetReplacedCount(), 1);
  EXPECT_EQ(security->RetainUser(users.front().first)->GetStartupMethod().ToUTF8(), "WhenLoggedIn ");
}

TEST_F(DesignSearch, UnusedVariablesAreDeclaredOnceAndNeverUsed) {
  Open({{"methods/Main.txt", "Declare longint(vUsed;vUnused)\rvUsed:=1\rDeclare text($t;$kept)\r$kept:=\"\""}});
  auto globals = VRefPtr<VSRParams>::Adopt(new VSRParams());
  globals->fSearchType = kSRTypeUnused;
  globals->SetFlag(kSRUnusedGlobalVariables, true);
  EXPECT_EQ(Titles(Run(globals.Get())), std::vector<std::string>{"Declare longint(vUsed;vUnused)"});
  auto locals = VRefPtr<VSRParams>::Adopt(new VSRParams());
  locals->fSearchType = kSRTypeUnused;
  locals->SetFlag(kSRUnusedLocalVariables, true);
  EXPECT_EQ(Titles(Run(locals.Get())), std::vector<std::string>{"Declare text($t;$kept)"});
}

// Objects and the object, BLOB and time arrays are declared as the other kinds are; a command that
// sorts an array only uses it.
TEST_F(DesignSearch, EveryDeclaringCommandDeclaresItsVariables) {
  Open({{"methods/Main.txt",
         "Declare object(vObj)\rTime array(aTimes;0)\rBLOB array(aBlobs;0)\rObject array(aObjects;0)\r"
         "String array(80;aNames;0)\rMulti sort arrays(aNames;>)"}});
  auto globals = VRefPtr<VSRParams>::Adopt(new VSRParams());
  globals->fSearchType = kSRTypeUnused;
  globals->SetFlag(kSRUnusedGlobalVariables, true);
  EXPECT_EQ(Titles(Run(globals.Get())), (std::vector<std::string>{"BLOB array(aBlobs;0)", "Declare object(vObj)",
                                                                   "Object array(aObjects;0)", "Time array(aTimes;0)"}));
}

TEST_F(DesignSearch, DependenciesCountReferencesAndExploreTheCalledMethods) {
  Open({{"methods/First.txt", "Second\rSecond"}, {"methods/Second.txt", "Third"}, {"methods/Third.txt", "$x:=1"}});
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fSearchType = kSRTypeDependencies;
  auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(
      new VProjectMethodDesc(Database(), VString("First"), Database()->FindProjectMethod(VString("First"))));
  params->fObjects.emplace_back(VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get())));
  std::map<std::string, sLONG> counts;
  for (const auto& r : Run(params.Get())) counts[r->GetTitleText().ToUTF8()] = r->GetHitCount();
  EXPECT_EQ(counts, (std::map<std::string, sLONG>{{"First", 1}, {"Second", 2}, {"Third", 1}}));
}

// One plug-in of identifier 7 whose command 1 is "Chart draw".
class OnePluginCommand : public IPluginCommandTable {
 public:
  sLONG CountCommands() const override { return 1; }
  bool GetCommand(sLONG index, VString& outName, sLONG& outPlugin, sLONG& outCommand) const override {
    if (index != 1) return false;
    outName = VString("Chart draw");
    outPlugin = 7;
    outCommand = 1;
    return true;
  }
  sLONG FindPluginCommandByName(const VString& name) const override {
    return name.EqualToString(VString("Chart draw"), false) ? 1 : 0;
  }
  sLONG FindPluginCommand(sLONG plugin, sLONG command) const override { return plugin == 7 && command == 1 ? 1 : 0; }
};

// The table installed for a scope: a test that stops early leaves no pointer to its own behind.
class StPluginCommandTable {
 public:
  explicit StPluginCommandTable(const IPluginCommandTable* table) : fBefore(InstalledPluginCommandTable()) {
    InstalledPluginCommandTable() = table;
  }
  ~StPluginCommandTable() { InstalledPluginCommandTable() = fBefore; }
  StPluginCommandTable(const StPluginCommandTable&) = delete;
  StPluginCommandTable& operator=(const StPluginCommandTable&) = delete;

 private:
  const IPluginCommandTable* fBefore;
};

// A form depends on its method, the methods of its objects, what its objects' formulas call, the
// form it inherits from and the forms its subforms show; code on the plug-in commands it calls.
TEST_F(DesignSearch, AFormsDependenciesAreItsMethodsFormulasInheritedFormAndSubforms) {
  OnePluginCommand plugins;
  StPluginCommandTable installed(&plugins);
  Open({{"methods/First.txt", "$x:=0"},
        {"methods/Compute.txt", "$0:=1"},
        {"methods/Helper.txt", "$x:=1"},
        {"methods/Unrelated.txt", "$x:=2"},
        {"forms/Base.json", R"({"name": "Base", "pages": [{"objects": []}]})"},
        {"forms/Row.json", R"({"name": "Row", "pages": [{"objects": []}]})"},
        {"forms/Card.json", R"({"name": "Card", "inherits": {"form": "Base"}, "method": "Helper", "pages": [{"objects": [
          {"class": "variable", "name": "vShown", "rect": [10, 10, 30, 200], "variable": "Compute", "type": "longint"},
          {"class": "button", "name": "bGo", "rect": [40, 10, 60, 80], "method": "Helper"},
          {"class": "subform", "name": "sRows", "rect": [70, 10, 160, 300], "detailForm": "Row"}]}]})"}});
  // The plug-in is there when the method is written.
  ASSERT_TRUE(runner->Define("First", "Form dialog(\"Card\")\rChart draw")) << runner->ParseErrors();
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fSearchType = kSRTypeDependencies;
  params->SetFlag(kSRPluginCommands, true);
  auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(
      new VProjectMethodDesc(Database(), VString("First"), Database()->FindProjectMethod(VString("First"))));
  params->fObjects.emplace_back(VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get())));
  std::vector<std::string> found;
  for (const auto& r : Run(params.Get()))
    found.push_back(std::to_string(r->GetKind()) + " " + r->GetTitleText().ToUTF8() + " " + std::to_string(r->GetHitCount()));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"15 Card.bGo 1", "21 Chart draw 1", "3 Base 1", "3 Card 1", "3 Row 1",
                                             "5 Card 1", "5 Compute 1", "5 First 1", "5 Helper 2"}));
}

// The picture library's names: a picture found by its name is dragged by its number, and no
// more once its name changed.
TEST_F(DesignSearch, PicturesAreFoundByNameAndDraggedByTheirNumber) {
  Open({{"methods/M.txt", "$x:=1"}});
  VQzPictureManager* manager = Database()->GetPictureLibrary();
  VPictureLibrary* library = manager ? manager->GetPictureLibrary() : nullptr;
  ASSERT_TRUE(library);
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(8, 8));
  gc->FillRect(VRect(0, 0, 8, 8));
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  sLONG number = 0;
  ASSERT_EQ(library->SetPicture(number, VString("Paris view"), VPicture(data.Get()), 0), VE_OK);
  auto params = Params(kSROperatorContains, "Paris");
  params->SetFlag(kSRPictureNames, true);
  const auto found = Run(params.Get());
  ASSERT_EQ(Titles(found), std::vector<std::string>{"Paris view"});
  EXPECT_EQ(found[0]->GetKind(), kSRKindPicture);
  VQzDatabase* dragged = nullptr;
  VString type;
  sLONG id = 0;
  ASSERT_TRUE(found[0]->GetDragInfo(&dragged, type, id));
  EXPECT_EQ(id, number);
  ASSERT_EQ(library->RenamePicture(number, VString("Rome view"), true), VE_OK);
  EXPECT_FALSE(found[0]->GetDragInfo(&dragged, type, id));
}

// Tips, choice list items at any depth and filters are searched as texts and replaced each under
// its lock, stored: a tip and a filter at once, a list whole once its items are done.
TEST_F(DesignSearch, TipsListItemsAndFiltersAreSearchedAndReplaced) {
  Open({{"methods/M.txt", "$x:=1"}, {"choicelists/Cities.txt", "Paris\n  Old Paris\nRome\n"}});
  VTipsManager_resource* tips = Database()->GetTipsManager();
  ASSERT_TRUE(tips);
  const sLONG tip = tips->SaveTip(VString("Where"), VString("Paris or Paris"), false, nullptr);
  ASSERT_GT(tip, 0);
  VFilterManager_resource* filters = Database()->GetFilterManager();
  ASSERT_TRUE(filters);
  filters->AddNewFilter(VString("ParisCode"), VString("&9 Paris"));
  ASSERT_TRUE(filters->Save());
  auto params = Params(kSROperatorContains, "Paris", "Lyon");
  params->SetFlag(kSRTipTexts, true);
  params->SetFlag(kSRListItems, true);
  params->SetFlag(kSRFormatsAndFilters, true);
  std::vector<std::string> found;
  for (const auto& r : Run(params.Get()))
    found.push_back(std::to_string(r->GetKind()) + " " +
                    (r->GetParent() ? r->GetParent()->GetTitleText().ToUTF8() + ": " : std::string()) +
                    r->GetTitleText().ToUTF8());
  // The filter's name holds the text too: found by it, the filter is listed but not renamed.
  EXPECT_EQ(found, (std::vector<std::string>{"9 Where: Paris or Paris", "8 Cities: Paris", "8 Cities: Old Paris",
                                             "13 ParisCode", "13 ParisCode: &9 Paris"}));
  ASSERT_EQ(engine->GetOccurrenceCount(), 5);
  engine->StartReplacing(nullptr);
  while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  EXPECT_EQ(engine->GetStatusText().ToUTF8(), "4 Replaced Occurrence(s) on 5.");
  VString text;
  ASSERT_TRUE(tips->GetTipText(tip, text, false));
  EXPECT_EQ(text.ToUTF8(), "Lyon or Paris");  // a text of its own: the first occurrence
  ASSERT_TRUE(filters->GetFilterValue(VString("ParisCode"), text));
  EXPECT_EQ(text.ToUTF8(), "&9 Lyon");
  std::vector<VRefPtr<VEnumInfo>> infos;
  Database()->GetEnumManager()->CollectEnumInfos(infos);
  ASSERT_EQ(infos.size(), 1u);
  auto stored = VRefPtr<VTree>::Adopt(Database()->GetEnumManager()->LoadList(infos[0]->GetID()));
  ASSERT_TRUE(stored && stored->GetItemCount() == 2);
  EXPECT_EQ(stored->GetItemAt(1)->GetTextRef().ToUTF8(), "Lyon");
  ASSERT_TRUE(stored->GetItemAt(1)->GetSubList());
  EXPECT_EQ(stored->GetItemAt(1)->GetSubList()->GetItemAt(1)->GetTextRef().ToUTF8(), "Old Lyon");
  EXPECT_EQ(stored->GetItemAt(2)->GetTextRef().ToUTF8(), "Rome");
}

TEST_F(DesignSearch, ReplacingAVariableRewritesEveryLineOfTheMethod) {
  Open({{"methods/M.txt", "vName:=\"a\"\rAlert(vName+vName)\r$x:=1"}, {"methods/N.txt", "vNames:=1"}});
  auto params = Params(kSROperatorIs, "vName", "vLabel");
  params->fSearchType = kSRTypeVariable;
  params->SetFlag(kSRVariables, true);
  Run(params.Get());
  EXPECT_EQ(engine->GetOccurrenceCount(), 3);
  engine->StartReplacing(nullptr);
  while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  EXPECT_EQ(engine->GetReplacedCount(), 3);
  EXPECT_EQ(engine->GetStatusText().ToUTF8(), "All 3 Occurrence(s) Successfully Replaced.");
  EXPECT_EQ(MethodText("M"), "vLabel:=\"a\"\rAlert(vLabel+vLabel)\r$x:=1");
  EXPECT_EQ(MethodText("N"), "vNames:=1");
}

// A method's comment is rewritten line by line and stored; its rows count once it is stored.
TEST_F(DesignSearch, ReplacingInACommentStoresItAndCountsItsLines) {
  Open({{"methods/M.txt", "$x:=1"}});
  const sLONG id = Database()->FindProjectMethod(VString("M"));
  {
    VRefPtr<VComment> comment = VCommentManager::CreateComment(*Database(), kCommentKind_Method, id, false);
    ASSERT_TRUE(comment);
    comment->SetText(VString("old note\rkeep\rold old"), VComment::kMultiStyleText);
    ASSERT_TRUE(comment->Save());
  }
  auto params = Params(kSROperatorContains, "old", "new");
  params->fSearchType = kSRTypeComment;
  params->SetFlag(kSRComments, true);
  Run(params.Get());
  ASSERT_EQ(engine->GetOccurrenceCount(), 3);
  engine->StartReplacing(nullptr);
  while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  EXPECT_EQ(engine->GetReplacedCount(), 3);
  sLONG rows = 0;
  for (const auto& r : engine->GetAllResults())
    if (r->GetKindCode() == kSRKindReferenceInComment && r->IsReplaced()) ++rows;
  EXPECT_EQ(rows, 2);
  VRefPtr<VComment> stored = VCommentManager::CreateComment(*Database(), kCommentKind_Method, id, true);
  ASSERT_TRUE(stored);
  VString text;
  stored->GetText(text, VComment::kPlainText);
  EXPECT_EQ(text.ToUTF8(), "new note\rkeep\rnew new");
}

// All or nothing: one method held by someone else keeps every other method as it is too.
TEST_F(DesignSearch, AMethodLockedElsewhereKeepsEveryMethodAsItIs) {
  Open({{"methods/M.txt", "vName:=1"}, {"methods/N.txt", "vName:=2"}});
  auto params = Params(kSROperatorIs, "vName", "vLabel");
  params->fSearchType = kSRTypeVariable;
  params->SetFlag(kSRVariables, true);
  Run(params.Get());
  // Another designer edits M: its lock is held by someone else.
  VQzUserLock* held = GetUserLockManager(Database())->LockMethod(Database()->FindProjectMethod(VString("M")),
                                                                  VString("M"), nullptr, 0, nullptr, nullptr);
  ASSERT_TRUE(held);
  engine->StartReplacing(nullptr);
  while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  EXPECT_EQ(MethodText("M"), "vName:=1");
  EXPECT_EQ(MethodText("N"), "vName:=2");
  EXPECT_EQ(engine->GetStatusText().ToUTF8(), "Nothing Replaced: an object to change is held elsewhere.");
  for (const auto& result : engine->GetAllResults()) EXPECT_FALSE(result->IsReplaced()) << result->GetTitleText().ToUTF8();
  // The locks the refused run had taken were given back: N is free, and once M is too, both change.
  held->Release();
  engine->StartReplacing(nullptr);
  while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
  EXPECT_EQ(MethodText("M"), "vLabel:=1");
  EXPECT_EQ(MethodText("N"), "vLabel:=2");
}

TEST_F(DesignSearch, ResultsFillAListUnderTheirContainers) {
  Open({{"methods/M.txt", "vName:=1\rvName:=vName"}});
  auto params = Params(kSROperatorIs, "vName");
  params->fSearchType = kSRTypeVariable;
  params->SetFlag(kSRVariables, true);
  auto list = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  engine = std::make_unique<VSREngine>(Database(), params.Get(), nullptr);
  ASSERT_TRUE(engine->RunToEnd(list.Get()));
  ASSERT_EQ(list->GetItemCount(), 1);
  VTreeItem* method = list->GetItemAt(1);
  EXPECT_EQ(method->GetTextRef().ToUTF8(), "M");
  VString total;
  method->GetTextProperty(VString("Qz_additional_text"), total);
  EXPECT_EQ(total.ToUTF8(), "3");
  ASSERT_TRUE(method->GetSubList());
  ASSERT_EQ(method->GetSubList()->GetItemCount(), 2);
  VString one;
  EXPECT_FALSE(method->GetSubList()->GetItemAt(1)->GetTextProperty(VString("Qz_additional_text"), one) &&
               !one.IsEmpty());
  // Removing both lines takes the method's row away too.
  VTree* lines = method->GetSubList();
  engine->RemoveResultItem(lines->GetItemAt(1));
  engine->RemoveResultItem(lines->GetItemAt(1));
  EXPECT_EQ(engine->GetOccurrenceCount(), 0);
  EXPECT_FALSE(lines->HasItems());
}

}  // namespace
