// The compiler driver over a real structure and the stand-in compiler bundle: option sets, the
// boundary's refusals, compile stamps, cleaning, the output files and the typing methods.
#include "design/compiler/ACompiler.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <tuple>

#include "database/tests/OpenTestSupport.h"
#include "design/VLayoutDocument.h"
#include "design/VMethodList.h"
#include "design/VarObject.h"
#include "app/base/VQzPreferences.h"
#include "design/compiler/ACompilerTask.h"
#include "design/compiler/ACompilerWindow.h"
#include "design/compiler/DQzCtoQz.h"
#include "design/compiler/TypingMethods.h"
#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "lists/VTree.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VValueBag.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"

using namespace nexa;
using namespace qzcompiler;

namespace {

class CompilerTestOptions final : public IQzCompilerOptions {
 public:
  void Retain() override {}
  void Release() override {}
  void LoadOldSettings(const void*, int32_t) override {}
  int32_t GetOption(int32_t number) const override {
    auto it = values.find(number);
    return it == values.end() ? -99 : it->second;
  }
  void SetOption(int32_t number, int32_t value) override { values[number] = value; }
  std::map<int32_t, int32_t> values;
};

// Token lines built directly: the stand-in reads the tokens, not the text.
Handle CompilerTestUnrecognised(const char* text) {
  uint8_t token[4 + 256] = {kTokenUnrecognisedText, 0, 0, 0};
  token[4] = uint8_t(std::strlen(text));
  std::memcpy(token + 5, text, token[4]);
  VQzFormulaBuilder b;
  b.AppendToken(token);
  return b.NewTokenHandle();
}

Handle CompilerTestAssignment(const char* variable, double value) {
  uint8_t name[40] = {kTokenProcessVariable, 0};
  name[2] = uint8_t(std::strlen(variable));
  std::memcpy(name + 3, variable, name[2]);
  VQzFormulaBuilder b;
  b.AppendToken(name);
  b.AppendSimpleToken(kTokenAssignment);
  b.AppendReal(value);
  return b.NewTokenHandle();
}

// Customer: 1 name, 2 lines (subtable of table 2: 1 qty, 2 price), 3 code; the structure's
// default resources.
void CompilerTestStructure(const std::string& path) {
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(path);
  ASSERT_TRUE(base);
  DBQzFieldDefinition lines = storex_test::Field("lines", DB_SUBTABLE);
  lines.subtableTable = 2;
  ASSERT_EQ(base->CreateTable(storex_test::Table("Customer", {storex_test::Field("name", DB_STRING, 30), lines,
                                                              storex_test::Field("code", DB_LONG)}),
                              nullptr),
            VE_OK);
  ASSERT_EQ(base->CreateTable(storex_test::Table("Line", {storex_test::Field("qty", DB_LONG),
                                                          storex_test::Field("price", DB_REAL)}),
                              nullptr),
            VE_OK);
  auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  WriteDefaultStructureResources(*container);
  base->Close();
}

class CompilerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallMethodListServices();
    InstallFormListServices();
    structure = dir.File("App.QZB");
    CompilerTestStructure(structure);
    host = std::make_unique<open_test::StHostDatabase>(open_test::Parameters(structure, dir.File("App.QZD"), true).Get());
    ASSERT_TRUE(host->database);
    db = host->database.Get();
  }
  void TearDown() override {
    compiler.reset();
    host.reset();
  }

  sLONG AddMethod(const char* name, std::vector<Handle> lines) {
    VMethodList* list = db->GetMethodList();
    EXPECT_TRUE(list);
    std::vector<sLONG> ids = Container()->GetResourceIDs(OsType(kMethodCodeType));
    sLONG id = std::max<sLONG>(ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end()), nextID) + 1;
    nextID = id;
    VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
    for (Handle line : lines) tokens->AppendLine(line);
    EXPECT_EQ(db->SaveMethodTokens(*tokens, id), 0);
    EXPECT_TRUE(list && list->AddMethod(id, VString(name)));
    return id;
  }

  CPseudoResContainer* Container() { return db->GetPseudoResourceManager()->GetMainContainer(); }

  bool Load() {
    compiler.reset(ACompiler::Create(db));
    return compiler != nullptr;
  }

  IQzCompilerOptions* NewOptions() { return compiler->GetCompiler()->NewOptions(); }

  storex_test::TempDir dir;
  std::string structure;
  std::unique_ptr<open_test::StHostDatabase> host;
  VQzDatabase* db = nullptr;
  std::unique_ptr<ACompiler> compiler;
  sLONG nextID = 100;
};

}  // namespace

TEST(ACompilerOptionsTest, SetsFollowTheTable) {
  CompilerTestOptions base;
  ACompiler::NewDefaultOptions(base);
  const std::map<int32_t, int32_t> expected = {{5, 0}, {3, 0}, {2, 0}, {1, 0}, {6, 0},  {7, 1},  {4, 2}, {13, 0},
                                               {8, 1}, {9, 1}, {14, 1}, {11, 0}, {10, 0}, {12, 0}, {15, 0}};
  EXPECT_EQ(base.values, expected);

  ACompiler noDatabase(nullptr);
  CompilerTestOptions prefs;
  noDatabase.NewOptionsFromPreferences(prefs);
  // Defaults: path 1, locals 1, range checking on, no symbol file, button and numeric 2.
  const std::map<int32_t, int32_t> fromPrefs = {{5, 0},  {3, 0},  {2, 0},  {1, 2},  {6, 0},  {7, 1},
                                                {4, 2},  {13, 0}, {8, 1},  {9, 1},  {14, 1}, {11, 1},
                                                {10, 1}, {12, 0}, {15, 0}, {18, 1}, {19, 0}, {16, 0}};
  EXPECT_EQ(prefs.values, fromPrefs);

  CompilerTestOptions syntax;
  noDatabase.NewSyntaxCheckOptions(syntax);
  for (auto [n, v] : std::map<int32_t, int32_t>{{5, 0}, {2, 0}, {1, 0}, {8, 0}, {9, 0}, {15, 0}, {18, 1}, {19, 0}, {7, 1}})
    EXPECT_EQ(syntax.GetOption(n), v) << n;
  EXPECT_FALSE(ACompiler::OptionsGenerateCode(syntax));

  CompilerTestOptions typing;
  noDatabase.NewTypingOptions(typing, true);
  for (auto [n, v] : std::map<int32_t, int32_t>{{5, 1}, {17, 1}, {2, 0}, {1, 0}, {6, 0}, {7, 1}, {4, 0}, {13, 0},
                                                {8, 0}, {9, 0}, {14, 0}, {15, 0}, {18, 1}, {19, 0}})
    EXPECT_EQ(typing.GetOption(n), v) << n;
  EXPECT_TRUE(ACompiler::OptionsGenerateCode(prefs));
}

TEST_F(CompilerFixture, PreferencesShapeTheCompilationSet) {
  VPreferences* settings = db->GetPreferences();
  ASSERT_TRUE(settings);
  settings->SetLongPref(ACompilerPreferenceKeys::CompilationPath(), 3);
  settings->SetBooleanPref(ACompilerPreferenceKeys::SymbolFile(), true);
  settings->SetLongPref(ACompilerPreferenceKeys::InitializeLocalVariables(), 3);
  ACompiler driver(db);
  CompilerTestOptions options;
  driver.NewOptionsFromPreferences(options);
  EXPECT_EQ(options.GetOption(6), 1);
  EXPECT_EQ(options.GetOption(7), 0);
  EXPECT_EQ(options.GetOption(15), 1);
  EXPECT_EQ(options.GetOption(13), 2);
  EXPECT_EQ(driver.GetMethodSuffixName(2).ToUTF8(), "Compiler_Arrays");
  EXPECT_EQ(driver.GetMethodSuffixName(9).ToUTF8(), "Compiler_");
}

TEST_F(CompilerFixture, CompileWritesTheStampAndCleaningRemovesEveryCodeType) {
  AddMethod("Good", {CompilerTestAssignment("vX", 2)});
  ASSERT_TRUE(Load()) << ACompiler::GetCompilerBundlePath();
  IQzCompilerOptions* options = NewOptions();
  compiler->NewOptionsFromPreferences(*options);
  sLONG before = db->GetSourceCodeStamp();
  const uLONG ticksBefore = VSystem::GetTickCount();
  ASSERT_TRUE(compiler->RunRequest(*options, 3));
  const uLONG ticksAfter = VSystem::GetTickCount();
  std::vector<uBYTE> stamp;
  ASSERT_EQ(Container()->GetResourceData(MakeOsType('Q', 'Z', 'Q', 'Z'), 3, stamp, nullptr), 0);
  ASSERT_EQ(stamp.size(), 4u);
  // The tick count of the run's end, most significant byte first.
  const uLONG ticks = uLONG(stamp[0]) << 24 | uLONG(stamp[1]) << 16 | uLONG(stamp[2]) << 8 | stamp[3];
  EXPECT_LE(uLONG(ticks - ticksBefore), uLONG(ticksAfter - ticksBefore));
  EXPECT_TRUE(db->IsCompiledCodeCurrent());
  EXPECT_EQ(db->GetSourceCodeStamp(), before == 0 ? 1 : before);
  EXPECT_TRUE(Container()->HasResource(MakeOsType('V', 'A', 'R', 'T'), 1));
  // The stand-in tried to overwrite a method: refused. So is any write of method code or another
  // design resource, answering 0 with nothing written.
  std::vector<uBYTE> code;
  Container()->GetResourceData(OsType(kMethodCodeType), 101, code, nullptr);
  EXPECT_GT(code.size(), 2u);
  const uint8_t overwrite[2] = {9, 9};
  for (uint32_t type : {MakeCompilerType('C', 'C', 'Q', 'Z'), kMethodCodeType, MakeCompilerType('T', 'P', 'Q', 'Z')}) {
    EXPECT_EQ(compiler->GetHost()->PutStructureResource(type, 101, overwrite, 2), 0);
    std::vector<uBYTE> now;
    Container()->GetResourceData(OsType(type), 101, now, nullptr);
    EXPECT_NE(now, std::vector<uBYTE>(overwrite, overwrite + 2));
  }

  const char* const codeTypes[] = {"VART", "CRCM", "MPPC", "MX86", "MX64", "IPPC", "IX86", "IX64"};
  for (const char* type : codeTypes) {
    const uint8_t bytes[3] = {1, 2, 3};
    Container()->WriteResourceData(bytes, 3, MakeOsType(type[0], type[1], type[2], type[3]), 7, nullptr, nullptr, true);
  }
  compiler->CleanCompiledCode();
  EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType('Q', 'Z', 'Q', 'Z')).empty());
  for (const char* type : codeTypes)
    EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType(type[0], type[1], type[2], type[3])).empty()) << type;
  EXPECT_FALSE(db->IsCompiledCodeCurrent());
  options->Release();
}

TEST_F(CompilerFixture, AnErrorFailsTheRunListsItAndBlocksWrites) {
  sLONG bad = AddMethod("Broken & Co", {CompilerTestAssignment("vY", 1), CompilerTestUnrecognised("a < b > c")});
  AddMethod("Empty", {});
  db->GetPreferences()->SetBooleanPref(ACompilerPreferenceKeys::ErrorFile(), true);
  ASSERT_TRUE(Load());
  IQzCompilerOptions* options = NewOptions();
  compiler->NewOptionsFromPreferences(*options);
  EXPECT_FALSE(compiler->RunRequest(*options, 3));
  ACompilerErrorList& list = compiler->GetErrorList();
  list.Flush();
  EXPECT_EQ(list.GetErrorCount(), 1);
  EXPECT_EQ(list.GetWarningCount(), 1);  // the empty method; hidden by default
  ASSERT_EQ(list.GetList()->GetItemCount(), 1);
  EXPECT_EQ(list.GetList()->GetItemAt(1)->GetUserValue(), bad);
  EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType('V', 'A', 'R', 'T')).empty());
  EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType('Q', 'Z', 'Q', 'Z')).empty());
  const uint8_t bytes[2] = {1, 2};
  EXPECT_EQ(compiler->GetHost()->PutStructureResource(MakeCompilerType('V', 'A', 'R', 'T'), 2, bytes, 2), 0);
  std::string xml = open_test::FileBytes(dir.File("App_errors.xml"));
  EXPECT_NE(xml.find("<Method name=\"Broken &amp; Co\">"), std::string::npos);
  EXPECT_NE(xml.find("<Error line=\"2\">Unrecognised text: a &lt; b &gt; c</Error>"), std::string::npos);

  // Only a warning, warnings hidden: nothing to show, the file goes.
  compiler->GetErrorList().Clear();
  ASSERT_FALSE(compiler->GetErrorList().GetShowWarnings());
  compiler->ReportRunError(new ACompilerError(bad, 1, VString("only a warning"), VString("Broken & Co"), 0));
  compiler->WriteErrorsFile();
  EXPECT_FALSE(std::filesystem::exists(dir.File("App_errors.xml")));
  options->Release();
}

// A compilation's writes (the stamps, the cleaning, every method's code and table) would each be a
// commit of their own; they come in a few batches, none of them open while other processes run.
TEST_F(CompilerFixture, ACompilationCommitsItsCodeInAFewBatchesNoneOpenWhileOthersRun) {
  AddMethod("First", {CompilerTestAssignment("vA", 1)});
  AddMethod("Second", {CompilerTestAssignment("vB", 2)});
  AddMethod("Third", {CompilerTestAssignment("vC", 3)});
  ASSERT_TRUE(Load());
  CDBQzBase* engine = db->GetEngineDatabase();
  ASSERT_TRUE(engine);
  struct Others {
    CDBQzBase* engine;
    int runs = 0, foundABatchOpen = 0;
  } others{engine};
  // Another process could open a batch of its own only if the compiler's is not open.
  compiler->GetHost()->SetYieldHandler(
      [](void* d) {
        auto* o = static_cast<Others*>(d);
        ++o->runs;
        if (o->engine->BeginStructureBatch() != VE_OK) ++o->foundABatchOpen;
        o->engine->EndStructureBatch(true);
      },
      &others);
  IQzCompilerOptions* options = NewOptions();
  compiler->NewOptionsFromPreferences(*options);
  const sLONG8 before = engine->CountStructureCommits();
  ASSERT_TRUE(compiler->RunRequest(*options, 3));
  const sLONG8 commits = engine->CountStructureCommits() - before;
  EXPECT_GT(others.runs, 3);
  EXPECT_EQ(others.foundABatchOpen, 0);
  // The cleaning and the first stamp, the code, the code's stamps.
  EXPECT_GE(commits, 1);
  EXPECT_LE(commits, 3);
  EXPECT_EQ(compiler->GetLastRunOutcome().compiled, 3);
  EXPECT_TRUE(db->IsCompiledCodeCurrent());
  std::vector<uBYTE> stamp;
  EXPECT_EQ(Container()->GetResourceData(MakeOsType('Q', 'Z', 'Q', 'Z'), 3, stamp, nullptr), 0);
  EXPECT_TRUE(Container()->HasResource(MakeOsType('V', 'A', 'R', 'T'), 1));
  EXPECT_EQ(Container()->GetResourceIDs(kCompiledMethodType).size(), 3u);

  // Cleaning alone, as the compiler window asks it, is one commit too.
  const sLONG8 beforeCleaning = engine->CountStructureCommits();
  compiler->CleanCompiledCode();
  EXPECT_EQ(engine->CountStructureCommits() - beforeCleaning, 1);
  EXPECT_TRUE(Container()->GetResourceIDs(kCompiledMethodType).empty());
  EXPECT_FALSE(db->IsCompiledCodeCurrent());
  // A write outside a run is not held for a batch: it is committed at once.
  const sLONG8 beforeWrite = engine->CountStructureCommits();
  const uint8_t bytes[2] = {4, 5};
  EXPECT_EQ(compiler->GetHost()->PutStructureResource(MakeCompilerType('V', 'A', 'R', 'T'), 2, bytes, 2), 0);
  EXPECT_EQ(engine->CountStructureCommits() - beforeWrite, 1);
  options->Release();
}

TEST_F(CompilerFixture, SourceMovingDuringTheRunFailsItAndCleans) {
  AddMethod("Good", {CompilerTestAssignment("vX", 2)});
  ASSERT_TRUE(Load());
  IQzCompilerOptions* options = NewOptions();
  compiler->NewOptionsFromPreferences(*options);
  // Other processes run when the compiler yields: one of them saves a method.
  compiler->GetHost()->SetYieldHandler([](void* d) { static_cast<VQzDatabase*>(d)->IncrementSourceCodeStamp(); }, db);
  EXPECT_FALSE(compiler->RunRequest(*options, 3));
  EXPECT_FALSE(db->IsCompiledCodeCurrent());
  EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType('Q', 'Z', 'Q', 'Z')).empty());
  EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType('V', 'A', 'R', 'T')).empty());
  options->Release();
}

TEST_F(CompilerFixture, SymbolFileAndSubtableFieldOrder) {
  AddMethod("Good", {CompilerTestAssignment("vX", 2)});
  db->GetPreferences()->SetBooleanPref(ACompilerPreferenceKeys::SymbolFile(), true);
  ASSERT_TRUE(Load());
  IQzCompilerOptions* options = NewOptions();
  compiler->NewSyntaxCheckOptions(*options);
  options->SetOption(15, 1);
  EXPECT_TRUE(compiler->RunRequest(*options, 1));
  std::string symbols = open_test::FileBytes(dir.File("App_symbols.txt"));
  // The subtable's fields follow their field, under its number.
  EXPECT_NE(symbols.find("table\t1\t[Customer]\r\n"
                         "field\t1\t1\t0\tname\t12\r\n"
                         "field\t1\t2\t0\tlines\t51\r\n"
                         "field\t1\t2\t1\tqty\t"),
            std::string::npos)
      << symbols;
  EXPECT_NE(symbols.find("field\t1\t2\t2\tprice\t"), std::string::npos);
  EXPECT_LT(symbols.find("field\t1\t2\t2\tprice"), symbols.find("field\t1\t3\t0\tcode"));
  EXPECT_NE(symbols.find("method\t101\tGood"), std::string::npos);
  EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType('Q', 'Z', 'Q', 'Z')).empty());  // no code run
  options->Release();
}

// What a method can name reaches the compiler: database methods (read and checked like the
// project's), constants with their values, the project forms with the objects of every page,
// and the plug-in commands of the host's plug-ins.
TEST_F(CompilerFixture, EveryKindOfDeclarationReachesTheCompiler) {
  AddMethod("Good", {CompilerTestAssignment("vX", 2)});
  sLONG startup = AddMethod("Startup code", {CompilerTestUnrecognised("$$")});
  ASSERT_TRUE(host->database->SetDatabaseMethodId(kDatabaseMethod_OnStartup, startup));

  auto* constants = new VQzConstantList;
  VQzConstantList::Group group;
  constants->AddConstant(group, 15010, 1, VString("kAnswer"), VString("42"), true);
  constants->AddConstant(group, 15010, 2, VString("kGreeting"), VString("Hi"), false);
  constants->AddConstant(group, 15010, 3, VString("kHalf"), VString("2,5:R"), true);
  ASSERT_TRUE(constants->AddConstantGroup(group, VString("Mine"), 15010));
  VQzConstantsManager::Get()->AddConstantList(constants);

  VFormList* forms = db->GetProjectFormList();
  ASSERT_TRUE(forms);
  ASSERT_TRUE(forms->AddForm(700, VString("Entry")));
  {
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr, 700, db));
    document->AddPage();
    document->AddPage();
    document->GoToPage(1);
    for (const char* name : {"vNameBox", "vCityBox"}) {
      auto* field = new VarObject(document.Get());
      field->name = VString(name);
      field->SetDataSourceName(VString(std::string(name, std::strlen(name) - 3).c_str()));
      document->AppendObject(field);
    }
    std::vector<uBYTE> layout;
    ASSERT_TRUE(document->Save(layout, false));
    ASSERT_EQ(Container()->WriteResource(kResType_Form, 700, layout.data(), layout.size()), 0);
  }
  // A form the list hides is not the compiler's to see; a table's form is named with its table.
  uBYTE hidden[kFormDescriptorBytes] = {6, 'S', 'e', 'c', 'r', 'e', 't'};
  hidden[221] = 1;
  ASSERT_TRUE(forms->AddForm(701, hidden, 0));
  VFormList* customerForms = db->GetTableFormList(db->GetTableProxy(1));
  ASSERT_TRUE(customerForms);
  ASSERT_TRUE(customerForms->AddForm(702, VString("Input")));
  {
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(db->GetTableProxy(1), 702, db));
    document->AddPage();
    std::vector<uBYTE> layout;
    ASSERT_TRUE(document->Save(layout, false));
    ASSERT_EQ(Container()->WriteResource(kResType_Form, 702, layout.data(), layout.size()), 0);
  }

  // A component beside the structure: its shared method is declared, its own one is not.
  const std::string componentPath = dir.File("Tools.QZB");
  {
    VRefPtr<CDBQzBase> base = storex_test::CreateBase(componentPath);
    ASSERT_TRUE(base);
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
    WriteDefaultStructureResources(*container);
    std::unique_ptr<VMethodList> methods(VMethodList::FromBlock(VMethodList::NewEmptyBlock()));
    ASSERT_TRUE(methods && methods->AddMethod(300, VString("Tool_shared"), true) &&
                methods->AddMethod(301, VString("Tool_own"), false));
    ASSERT_EQ(container->WriteResource(kResType_MethodList, 0, methods->GetBlock().data(), methods->GetBlock().size()), 0);
    container = nullptr;
    base->Close();
  }
  ASSERT_TRUE(host->database->AddComponentFile(1, componentPath));
  ASSERT_EQ(db->CountSubDatabases(), 1);

  VQzPluginHost& plugins = VQzPluginHost::Get();
  plugins.Clear();
  auto pluginList = VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  auto described = std::make_unique<VQzPlugin>();
  described->fID = 4242;
  described->fName = VString("Charts");
  VQzPlugin* plugin = pluginList->Append(std::move(described));
  SetHostPluginList(pluginList.Get());
  plugins.RegisterPluginCommand(VString("Chart draw(&L)"), *plugin, 0, 1);
  plugins.RegisterUnusedCommandNumber(*plugin, 0, 2);

  db->GetPreferences()->SetBooleanPref(ACompilerPreferenceKeys::SymbolFile(), true);
  ASSERT_TRUE(Load());
  IQzCompilerOptions* options = NewOptions();
  compiler->NewSyntaxCheckOptions(*options);
  options->SetOption(15, 1);
  EXPECT_FALSE(compiler->RunRequest(*options, 1));  // the database method's unreadable line
  options->Release();
  plugins.Clear();
  SetHostPluginList(nullptr);
  VQzConstantsManager::Get()->RemoveConstantList(constants);

  std::string symbols = open_test::FileBytes(dir.File("App_symbols.txt"));
  const std::string expected[] = {
      "database method\t1\t" + std::string(GetDatabaseMethodName(kDatabaseMethod_OnStartup)) + "\t" +
          std::to_string(startup) + "\r\n",
      "constant\tkAnswer\t4\t42\r\n",
      "constant\tkHalf\t3\t2.5\r\n",
      "constant\tkGreeting\t55\tHi\r\n",
      "form\t0\tEntry\r\n",
      "form\t1\t[Customer].Input\r\n",
      "component\t1\tTools\r\ncomponent method\t1\tTool_shared\r\n",
      "form object\tEntry\t" + std::to_string(VarObject(nullptr).GetObjectType()) + "\tvNameBox\tvName\t0\r\n"
          "form object\tEntry\t" + std::to_string(VarObject(nullptr).GetObjectType()) + "\tvCityBox\tvCity\t0\r\n"
          "plug-in command",
      "plug-in command\tChart draw\tCharts\t4242\t1\r\n",
  };
  for (const std::string& line : expected) EXPECT_NE(symbols.find(line), std::string::npos) << line << "\n" << symbols;
  EXPECT_EQ(symbols.find("plug-in command\t\t"), std::string::npos) << "a free command number was declared";
  EXPECT_EQ(symbols.find("form unread"), std::string::npos);
  EXPECT_EQ(symbols.find("Secret"), std::string::npos) << "a hidden form was declared";
  EXPECT_EQ(symbols.find("Tool_own"), std::string::npos) << "a component's own method was declared";
  EXPECT_EQ(symbols.find("\tInput\r"), std::string::npos) << "a table's form was declared by its bare name";
  ACompilerErrorList& list = compiler->GetErrorList();
  list.Flush();
  EXPECT_EQ(list.GetErrorCount(), 1);
}

// The compiler asks for a call's first argument as text: the tokens of the group's top level
// up to its first separator, nested groups kept whole.
TEST_F(CompilerFixture, TokensOfAnArgumentReadAsText) {
  ASSERT_TRUE(Load());
  auto variable = [](VQzFormulaBuilder& b, const char* name) {
    uint8_t token[40] = {kTokenProcessVariable, 0};
    token[2] = uint8_t(std::strlen(name));
    std::memcpy(token + 3, name, token[2]);
    b.AppendToken(token);
  };
  VQzFormulaBuilder call;
  variable(call, "vSkipped");
  call.AppendSimpleToken(kTokenOpenParenthesis);
  call.AppendSimpleToken(kTokenOpenParenthesis);
  variable(call, "vFirst");
  call.AppendSimpleToken(kTokenCloseParenthesis);
  call.AppendSimpleToken(kTokenSeparator);
  variable(call, "vSecond");
  call.AppendSimpleToken(kTokenCloseParenthesis);
  uint8_t text[256] = {0};
  compiler->GetHost()->TokensToCountedText(call.GetTokens(), call.GetUsedLength(), 0, text, 256);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "(vFirst)");
  // Cut to the capacity given; nothing after the last token.
  uint8_t small[4] = {0};
  compiler->GetHost()->TokensToCountedText(call.GetTokens(), call.GetUsedLength(), 0, small, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small + 1), small[0]), "(vF");
  compiler->GetHost()->TokensToCountedText(call.GetTokens(), call.GetUsedLength(), call.GetUsedLength(), text, 256);
  EXPECT_EQ(text[0], 0);
}

// The old typing-method names: a slot's length byte past its 31 characters or past the end of the
// resource is cut there, a slot cut short is the last one read, a sixth slot is never read.
TEST(OldMethodSuffixesTest, SlotsAreReadWithinTheirBounds) {
  auto slot = [](uint8_t length, const std::string& text) {
    std::string bytes(32, '\0');
    bytes[0] = char(length);
    bytes.replace(1, std::min<size_t>(text.size(), 31), text.substr(0, 31));
    return bytes;
  };
  const struct {
    std::string bytes;
    std::vector<std::string> suffixes;
  } cases[] = {
      {"", {}},
      {slot(18, "Compiler_Variables") + slot(6, "Arrays"), {"Variables", "Arrays"}},
      {slot(255, std::string(40, 'x')), {std::string(31, 'x')}},
      {slot(9, "Compiler_") + std::string("\x1f" "Arr"), {"", "Arr"}},
      {slot(1, "a") + slot(1, "b") + slot(1, "c") + slot(1, "d") + slot(1, "e") + slot(1, "f"), {"a", "b", "c", "d", "e"}},
  };
  for (const auto& c : cases) {
    std::vector<VString> read =
        ACompiler::ReadOldMethodSuffixes(reinterpret_cast<const uBYTE*>(c.bytes.data()), c.bytes.size());
    std::vector<std::string> got;
    for (const VString& s : read) got.push_back(s.ToUTF8());
    EXPECT_EQ(got, c.suffixes) << c.bytes.size();
  }
  EXPECT_TRUE(ACompiler::ReadOldMethodSuffixes(nullptr, 64).empty());
}

// A structure older than version 19 kept the compiler's options in 'comp' 1 and the typing
// methods' names in 'CMN#' 0: both move into the preferences, each only where it differs.
TEST_F(CompilerFixture, OldStructureSettingsMoveIntoThePreferences) {
  for (auto [type, id, file] : {std::tuple{MakeOsType('c', 'o', 'm', 'p'), 1, "old-comp-1.bin"},
                                std::tuple{MakeOsType('C', 'M', 'N', '#'), 0, "old-CMN-0.bin"}}) {
    std::string bytes = open_test::FileBytes(std::string(QZ_TEST_DATA_DIR) + "/" + file);
    ASSERT_FALSE(bytes.empty()) << file;
    ASSERT_EQ(Container()->WriteResource(type, id, bytes.data(), bytes.size()), 0);
  }
  // The conversion's own instance, without a database.
  std::unique_ptr<ACompiler> converter(ACompiler::Create(nullptr));
  ASSERT_TRUE(converter);
  auto makePreferences = [](VPreferences* parent) {
    return VRefPtr<VPreferences>::Adopt(new VPreferences(VRefPtr<VValueBag>::Adopt(new VValueBag).Get(), parent));
  };
  VRefPtr<VPreferences> parent = makePreferences(nullptr);
  parent->SetLongPref(ACompilerPreferenceKeys::CompilationPath(), 3);
  VRefPtr<VPreferences> settings = makePreferences(parent.Get());

  // Version 19 and later: nothing moves.
  converter->ConvertOldSettings(*Container(), 19, *settings);
  EXPECT_FALSE(settings->IsChanged());
  EXPECT_FALSE(settings->HasPref("com.qzdeskrun/compiler/options", "symbol_file"));

  converter->ConvertOldSettings(*Container(), 18, *settings);
  EXPECT_EQ(settings->GetLongPref(ACompilerPreferenceKeys::CompilationPath()), 3);
  const VValueBag* own = settings->GetSettings()->GetElementByPath(VString("com.qzdeskrun/compiler/options"));
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->GetAttribute(VString("compilation_path"))) << "the parent's value is not stored again";
  EXPECT_EQ(settings->GetLongPref(ACompilerPreferenceKeys::InitializeLocalVariables()), 3);
  EXPECT_FALSE(settings->GetBooleanPref(ACompilerPreferenceKeys::RangeChecking()));
  EXPECT_TRUE(settings->GetBooleanPref(ACompilerPreferenceKeys::SymbolFile()));
  EXPECT_EQ(settings->GetLongPref(ACompilerPreferenceKeys::DefaultForButton()), 1);
  EXPECT_EQ(settings->GetLongPref(ACompilerPreferenceKeys::DefaultForNumeric()), 2);
  const char* suffixes[] = {"Vars", "IPVars", "Arrays", "Arrays_Inter", "Meths"};
  for (sLONG kind = 0; kind < 5; ++kind)
    EXPECT_EQ(settings->GetStringPrefValue(*ACompilerPreferenceKeys::MethodSuffix(kind)).ToUTF8(), suffixes[kind]);
  EXPECT_TRUE(settings->IsChanged());
}

TEST_F(CompilerFixture, TypingMethodsAreCreatedThenMerged) {
  AddMethod("Setter", {CompilerTestAssignment("vTotal", 1.5)});
  ASSERT_TRUE(Load());
  IQzCompilerOptions* options = NewOptions();
  compiler->NewTypingOptions(*options, false);
  EXPECT_TRUE(compiler->RunRequest(*options, 2));
  sLONG id = db->GetMethodNumber(compiler->GetMethodSuffixName(0));
  ASSERT_GT(id, 0);
  sWORD error = 0;
  VRefPtr<VQzTokens> tokens = db->LoadMethodTokens(id, &error);
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->CountLines(), 1);
  TypingMethodMap map;
  ParseTypingMethod(*tokens, map, false);
  ASSERT_EQ(map.count("vTotal(-1)"), 1u);

  // A second variable: without replace the old line stays and the new one is appended.
  AddMethod("Counter", {CompilerTestAssignment("vCount", 4)});
  EXPECT_TRUE(compiler->RunRequest(*options, 2));
  tokens = db->LoadMethodTokens(id, &error);
  ParseTypingMethod(*tokens, map, false);
  EXPECT_EQ(tokens->CountLines(), 2);
  EXPECT_EQ(map["vTotal(-1)"].line, 1);
  EXPECT_EQ(map["vCount(-1)"].line, 2);
  options->Release();
}

TEST(TypingDeclarationTest, LinesOfEachKind) {
  std::vector<uint8_t> names;
  auto add = [&names](const std::string& text) {
    int32_t at = int32_t(names.size());
    names.push_back(uint8_t(text.size()));
    names.insert(names.end(), text.begin(), text.end());
    return at;
  };
  int32_t longName = add(std::string(40, 'n'));
  int32_t method = add("Do it");
  TypingDeclaration record {};
  record.nameOffset = longName;
  record.command = 293;
  record.leading = 80;
  record.kind = 1;
  record.count = 1;
  Handle line = BuildTypingDeclaration(names.data(), record, VString("keep"));
  ASSERT_TRUE(line);
  VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
  tokens->AppendLine(line);
  TypingMethodMap map;
  ParseTypingMethod(*tokens, map, false);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, std::string(31, 'n') + "(-1)");  // cut to 31
  EXPECT_EQ(map.begin()->second.comment.ToUTF8(), "keep");
  // Tokens: command, (, leading real, ;, variable, ;, 0, ).
  const auto* bytes = reinterpret_cast<const uint8_t*>(*line);
  sWORD position = 0;
  std::vector<uint8_t> kinds;
  while (const uint8_t* t = StepToken(bytes, size_t(GetHandleSizeOrZero(line)), &position)) kinds.push_back(t[0]);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{1, 4, 2, 6, 9, 6, 2, 5, 23}));

  TypingDeclaration parameter {};
  parameter.nameOffset = -1;
  parameter.methodOffset = method;
  parameter.command = 285;
  parameter.kind = 3;
  parameter.count = 2;
  Handle pline = BuildTypingDeclaration(names.data(), parameter, VString());
  VRefPtr<VQzTokens> ptokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
  ptokens->AppendLine(pline);
  ParseTypingMethod(*ptokens, map, true);
  ASSERT_EQ(map.count("Do it(-1)"), 1u);
  kinds.clear();
  bytes = reinterpret_cast<const uint8_t*>(*pline);
  position = 0;
  while (const uint8_t* t = StepToken(bytes, size_t(GetHandleSizeOrZero(pline)), &position)) kinds.push_back(t[0]);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{1, 4, 11, 6, 13, 24, 2, 25, 5}));

  TypingDeclaration unknown {};
  unknown.kind = 9;
  Handle empty = BuildTypingDeclaration(names.data(), unknown, VString());
  ASSERT_TRUE(empty);
  EXPECT_EQ(GetTokenDataLength(reinterpret_cast<const uint8_t*>(*empty), size_t(GetHandleSizeOrZero(empty))), 0);
  DisposeHandleChecked(empty);
}

TEST(ACompilerLibraryTest, AMissingBundleIsSilent) {
  // The driver's tests run with the stand-in beside them; a path without it answers none.
  EXPECT_FALSE(ACompiler::GetCompilerBundlePath().empty());
  EXPECT_EQ(ACompiler::GetCompilerBundlePath().filename(), "Qz Compiler.bundle");
}


TEST_F(CompilerFixture, TypingWithReplaceKeepsTheCommentAndMethodsGetHeaders) {
  ASSERT_TRUE(Load());
  IQzCompilerOptions* options = NewOptions();
  compiler->NewTypingOptions(*options, true);
  compiler->GetHost()->SetYieldHandler(nullptr, nullptr);
  // An existing typing method with a commented line for vTotal, declared as a longint.
  std::vector<uint8_t> names = {6, 'v', 'T', 'o', 't', 'a', 'l'};
  TypingDeclaration old {};
  old.command = 282;
  old.kind = 1;
  AddMethod("Compiler_Variables", {BuildTypingDeclaration(names.data(), old, VString("the total"))});
  AddMethod("Setter", {CompilerTestAssignment("vTotal", 1.5)});
  ASSERT_TRUE(compiler->RunRequest(*options, 2));
  sLONG id = db->GetMethodNumber(VString("Compiler_Variables"));
  sWORD error = 0;
  VRefPtr<VQzTokens> tokens = db->LoadMethodTokens(id, &error);
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->CountLines(), 1);  // replaced in place
  TypingMethodMap map;
  ParseTypingMethod(*tokens, map, false);
  EXPECT_EQ(map["vTotal(-1)"].comment.ToUTF8(), "the total");
  const auto* line = reinterpret_cast<const uint8_t*>(*tokens->GetLine(1));
  sWORD position = 0;
  const uint8_t* command = StepToken(line, size_t(GetHandleSizeOrZero(tokens->GetLine(1))), &position);
  ASSERT_TRUE(command);
  EXPECT_EQ(command[2] | command[3] << 8, 285);  // now a real

  // The methods' typing method: an existing one gets an empty line and a comment before each
  // method's new group; the indirect form gets none.
  std::vector<uint8_t> mnames = {4, 'D', 'o', 'I', 't', 4, 'M', 'o', 'r', 'e'};
  TypingDeclaration first {};
  first.methodOffset = 0;
  first.nameOffset = 1;
  first.command = 284;
  first.kind = 3;
  AddMethod("Compiler_Methods", {BuildTypingDeclaration(mnames.data(), first, VString())});
  TypingDeclaration records[3] {};
  records[0] = first;                  // exists: skipped
  records[1] = first;
  records[1].nameOffset = 2;           // same method, new parameter: no header
  records[2] = first;
  records[2].methodOffset = 5;         // another method: header
  records[2].nameOffset = 1;
  compiler->GetHost()->WriteTypingMethod(records, 3, mnames.data(), 4);
  tokens = db->LoadMethodTokens(db->GetMethodNumber(VString("Compiler_Methods")), &error);
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->CountLines(), 5);
  auto firstKind = [&tokens](sLONG n) {
    Handle h = tokens->GetLine(n);
    sWORD p = 0;
    const uint8_t* t = StepToken(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSizeOrZero(h)), &p);
    return t ? t[0] : uint8_t(255);
  };
  EXPECT_EQ(firstKind(2), kTokenCommand);   // DoIt's second parameter, no header
  EXPECT_EQ(firstKind(3), 255);             // empty line
  EXPECT_EQ(firstKind(4), kTokenComment);   // "More"
  EXPECT_EQ(firstKind(5), kTokenCommand);
  options->Release();
}

TEST_F(CompilerFixture, ABundleWithoutTheEntryShowsItsAlert) {
  // A library of ours that has no compiler entry, in a bundle of its own.
  std::filesystem::path bundle = dir.File("Other.bundle");
  std::filesystem::create_directories(bundle / "Contents" / "Linux64");
  // design/compiler/Native Components/Qz Compiler.bundle in the build: the program's folder is bin/.
  std::filesystem::path source =
      ACompiler::GetCompilerBundlePath().parent_path().parent_path().parent_path().parent_path() / "bin" / "QzSLI.so";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no library without the entry at " << source;
  std::filesystem::copy_file(source, bundle / "Contents" / "Linux64" / "Other.so");
  ::chmod((bundle / "Contents" / "Linux64" / "Other.so").c_str(), 0755);
  testing::internal::CaptureStdout();
  std::unique_ptr<ACompiler> none(ACompiler::Create(db, bundle));
  std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(shown.empty());  // the alert, headless

  testing::internal::CaptureStdout();
  std::unique_ptr<ACompiler> missing(ACompiler::Create(db, dir.File("Nothing.bundle")));
  EXPECT_EQ(missing, nullptr);
  EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());  // silently

  // A bundle others may write is refused as a plug-in would be.
  std::filesystem::path open = dir.File("Open.bundle");
  std::filesystem::create_directories(open / "Contents" / "Linux64");
  std::filesystem::copy_file(ACompiler::GetCompilerBundlePath() / "Contents" / "Linux64" / "QzCompiler.so",
                             open / "Contents" / "Linux64" / "QzCompiler.so");
  ::chmod((open / "Contents" / "Linux64" / "QzCompiler.so").c_str(), 0777);
  std::unique_ptr<ACompiler> refused(ACompiler::Create(db, open));
  EXPECT_EQ(refused, nullptr);
}

TEST_F(CompilerFixture, AnAbortedCompilationLeavesNoCode) {
  AddMethod("One", {CompilerTestAssignment("vX", 2)});
  AddMethod("Two", {CompilerTestAssignment("vY", 3)});
  ASSERT_TRUE(Load());
  IQzCompilerOptions* options = NewOptions();
  compiler->NewOptionsFromPreferences(*options);
  // The user's abort arrives while the compiler yields after its first method.
  compiler->GetHost()->SetYieldHandler([](void* h) { static_cast<DQzCtoQz*>(h)->GetProgress().abort = true; },
                                       compiler->GetHost());
  EXPECT_FALSE(compiler->RunRequest(*options, 3));
  EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType('V', 'A', 'R', 'T')).empty());
  EXPECT_TRUE(Container()->GetResourceIDs(MakeOsType('Q', 'Z', 'Q', 'Z')).empty());
  EXPECT_FALSE(db->IsCompiledCodeCurrent());
  options->Release();
}

TEST_F(CompilerFixture, AVariableGivenANumberAndATextIsAnError) {
  std::vector<uint8_t> text = {kTokenConstant, 0, kTokenString, 0, 3, 'a', 'b', 'c'};
  uint8_t name[8] = {kTokenProcessVariable, 0, 2, 'v', 'Z', 0};
  VQzFormulaBuilder b;
  b.AppendToken(name);
  b.AppendSimpleToken(kTokenAssignment);
  b.AppendToken(text.data());
  AddMethod("Mixed", {CompilerTestAssignment("vZ", 1), b.NewTokenHandle()});
  ASSERT_TRUE(Load());
  IQzCompilerOptions* options = NewOptions();
  compiler->NewSyntaxCheckOptions(*options);
  EXPECT_FALSE(compiler->RunRequest(*options, 1));
  ACompilerErrorList& list = compiler->GetErrorList();
  list.Flush();
  ASSERT_EQ(list.GetErrorCount(), 1);
  ASSERT_EQ(list.GetList()->GetItemCount(), 1);
  VString child;
  list.GetList()->GetItemAt(1)->GetSubList()->GetItemAt(1)->GetText(child);
  EXPECT_EQ(child.ToUTF8(), "2: vZ holds a number: it cannot take a text.");
  options->Release();
}

// The compiler window's own controls, without a window: "hPrefs" opens the database settings at
// the compiler's page; a double-click on an entry makes it the current one, but not an entry of
// no method, which shows its alert.
TEST_F(CompilerFixture, WindowControlsReachTheSettingsAndTheList) {
  ASSERT_TRUE(Load());
  ACompilerWindow window(compiler.get());
  QzSettingsDialogCall asked;
  VQzPreferences::SetDialogRunner([&asked](const QzSettingsDialogCall& call) {
    asked = call;
    return false;
  });
  window.ObjectClicked(nullptr, 0, VString("hPrefs"));
  VQzPreferences::SetDialogRunner(nullptr);
  EXPECT_EQ(asked.page.ToUTF8(), "/Database/Compiler");
  EXPECT_EQ(asked.database, db);
  EXPECT_EQ(asked.kind, 2);

  compiler->ReportRunError(new ACompilerError(101, 3, VString("first"), VString("Good"), 1));
  compiler->ReportRunError(new ACompilerError(101, 7, VString("second"), VString("Good"), 1));
  compiler->ReportRunError(new ACompilerError(-1, 0, VString("of no method"), VString(""), 1));
  ACompilerErrorList& list = compiler->GetErrorList();
  list.Flush();
  ASSERT_EQ(list.GetList()->GetItemCount(), 2);
  VTree* goodItems = list.GetList()->GetItemAt(1)->GetSubList();
  ASSERT_TRUE(goodItems && goodItems->GetItemCount() == 2);
  ACompilerError* second = window.OpenErrorItem(goodItems->GetItemAt(2));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->fLine, 7);
  EXPECT_EQ(list.GetCurrent(), second);
  EXPECT_EQ(list.NextError()->fMessage.ToUTF8(), "of no method");
  VTree* orphanItems = list.GetList()->GetItemAt(2)->GetSubList();
  ASSERT_TRUE(orphanItems && orphanItems->GetItemCount() == 1);
  EXPECT_EQ(window.OpenErrorItem(orphanItems->GetItemAt(1)), nullptr);
  EXPECT_EQ(list.GetCurrent(), second);
  EXPECT_EQ(window.OpenErrorItem(nullptr), nullptr);
}

// A pause is the window's: asked before a run it holds that run, closing the window lets go of it,
// and a pause no window asked for does not hold the next run.
TEST_F(CompilerFixture, APauseEndsWithTheWindowAndTheRun) {
  AddMethod("Good", {CompilerTestAssignment("vX", 2)});
  InstallScheduler();
  ASSERT_TRUE(Load());
  ASSERT_TRUE(compiler->EnsureTask());
  ACompilerTask* task = compiler->GetTask();
  // Rounds of the scheduler for a while, or until the run ends.
  auto runFor = [&](int milliseconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (task->HasRequest() && std::chrono::steady_clock::now() < until) SchedulerRound(false, true);
  };
  auto start = [&] {
    IQzCompilerOptions* options = NewOptions();
    compiler->NewSyntaxCheckOptions(*options);
    bool started = compiler->StartRun(options, 1, false, nullptr);
    options->Release();
    return started;
  };

  task->AskPause();
  ASSERT_TRUE(start());
  runFor(600);
  EXPECT_TRUE(task->HasRequest()) << "the run asked to pause went on";
  task->Resume();
  runFor(5000);
  EXPECT_FALSE(task->HasRequest());
  // The time the run waited is its pause's, not its work's.
  EXPECT_GE(task->GetPausedSeconds(), 0.5);
  EXPECT_EQ(compiler->GetLastRunOutcome().kind, 1);
  EXPECT_GE(compiler->GetLastRunOutcome().seconds, 0.0);

  task->AskPause();
  compiler->DialogClosed();
  ASSERT_TRUE(start());
  runFor(5000);
  EXPECT_FALSE(task->HasRequest()) << "the pause outlived its window";

  task->Pause();
  ASSERT_TRUE(start());
  runFor(5000);
  EXPECT_FALSE(task->HasRequest()) << "the pause outlived its run";

  compiler.reset();
  for (int i = 0; i < 50; ++i) SchedulerRound(false, true);
  UninstallScheduler();
}

// The request to show the errors goes to the design process the process layer names, once a run,
// not to the process that made the compiler.
TEST_F(CompilerFixture, TheErrorWindowIsAskedOfTheDesignProcess) {
  InstallScheduler();
  ASSERT_TRUE(Load());
  static std::vector<std::tuple<sLONG, uLONG, sLONG>> heard;  // process, code, first value
  static bool stop;
  heard.clear();
  stop = false;
  const auto listener = [](void*) {
    while (!stop)
      if (VRefPtr<VQzEvent> event = WaitNextProcessEvent(1, 0xFFFF); event && event->GetCommand())
        heard.emplace_back(CurrentProcessNumber(), event->GetCommand()->code, event->GetCommand()->value1);
  };
  const sLONG design = NewProcess(VString("design"), listener, 1, 256 * 1024, 0, nullptr);
  const sLONG other = NewProcess(VString("other"), listener, 1, 256 * 1024, 0, nullptr);
  ASSERT_GT(design, 0);
  ASSERT_GT(other, 0);
  SetDesignProcessNumber(design);
  compiler->ReportRunError(new ACompilerError(101, 3, VString("first"), VString("Good"), 1));
  compiler->ReportRunError(new ACompilerError(101, 7, VString("second"), VString("Good"), 1));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (heard.empty() && std::chrono::steady_clock::now() < until) SchedulerRound(false, true);
  for (int i = 0; i < 20; ++i) SchedulerRound(false, true);
  EXPECT_EQ(heard, (std::vector<std::tuple<sLONG, uLONG, sLONG>>{{design, kCompilerCommand, 1}}));
  stop = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while ((ProcessExists(design) || ProcessExists(other)) && std::chrono::steady_clock::now() < end)
    SchedulerRound(false, true);
  SetDesignProcessNumber(-1);
  compiler.reset();
  UninstallScheduler();
}

// A method record's name longer than the compiler takes is cut to 31, its length byte with it.
TEST(MethodRecordNameTest, CountedNamesAreCutTo31) {
  for (uint8_t length : {uint8_t(0), uint8_t(5), uint8_t(31), uint8_t(32), uint8_t(40), uint8_t(255)}) {
    uBYTE record[256];
    record[0] = length;
    for (int i = 1; i < 256; ++i) record[i] = uBYTE('a' + i % 26);
    uint8_t name[256];
    std::memset(name, 0xEE, sizeof name);
    MethodRecordCountedName(record, name);
    const uint8_t kept = std::min<uint8_t>(length, 31);
    EXPECT_EQ(name[0], kept) << int(length);
    EXPECT_EQ(std::memcmp(name + 1, record + 1, kept), 0) << int(length);
    for (int i = kept + 1; i < 256; ++i) ASSERT_EQ(name[i], 0) << int(length) << " at " << i;
  }
  // A name stored in UTF-8 reaches the compiler as its ten letters, not as 31 bytes.
  uBYTE record[kMethodRecordSize] = {};
  SetMethodRecordName(record, VString("Mesure_Čas"));
  ASSERT_NE(record[0] & 0x80, 0);
  uint8_t name[256];
  MethodRecordCountedName(record, name);
  EXPECT_EQ(name[0], 10);
  EXPECT_EQ(std::memcmp(name + 1, "Mesure_", 7), 0);
  EXPECT_EQ(std::memcmp(name + 9, "as", 2), 0);
}
