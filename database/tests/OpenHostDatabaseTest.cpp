#include <gtest/gtest.h>

#include "database/tests/OpenTestSupport.h"
#include "app/base/taskuser.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "platform/storex/DBQzErrors.h"
#include "runtime/QzRuntimeErrorDialog.h"

namespace {

using namespace open_test;

// The parameter resource of a new structure, from the layout: 94 bytes, signature 4444,
// version 20 at 4, 20 at 8, 80 at 60, the value 1 in bytes 64, 65, 78 to 81 and 87.
std::vector<uBYTE> DefaultParameters() {
  std::vector<uBYTE> d(94, 0);
  d[0] = 0x5C;
  d[1] = 0x11;
  d[4] = 20;
  d[8] = 20;
  d[60] = 80;
  for (size_t at : {64, 65, 78, 79, 80, 81, 87}) d[at] = 1;
  return d;
}

TEST(ParameterResource, NewStructureGetsTheDefaultBytes) {
  EXPECT_EQ(MakeDefaultParameterResource(), DefaultParameters());
  TempDir dir;
  MakeStructure(dir.File("s.QZB"), 0);
  EXPECT_EQ(ReadResource(dir.File("s.QZB"), kResType_Parameters, 0), DefaultParameters());
  // The empty method list: 84 bytes, the marker -1 and no record.
  std::vector<uBYTE> methods(84, 0);
  methods[0] = methods[1] = 0xFF;
  EXPECT_EQ(ReadResource(dir.File("s.QZB"), kResType_MethodList, 0), methods);
}

// Twelve table slots, table 5 deleted; the stored parameter resource describes ten tables, table
// 5's entry still naming a trigger method (77) and a form list (88).
TEST(ParameterResource, GrowsToTheTablesAndOrphansTheIdsOfDeletedTables) {
  TempDir dir;
  const std::string structure = dir.File("Shop.QZB");
  MakeStructure(structure, 12, {5});
  std::vector<uBYTE> stored = DefaultParameters();
  stored[87] = 2;  // form lists already in the current format
  stored.resize(94 + 24 * 10, 0);
  Put16(stored, 2, 10);
  for (sLONG n = 1; n <= 10; ++n) Put32(stored, 94 + 24 * size_t(n - 1) + 12, 1);  // creator
  Put32(stored, 94 + 24 * 4 + 16, 77);
  Put32(stored, 94 + 24 * 4 + 20, 88);
  WriteResource(structure, kResType_Parameters, 0, stored);

  StHostDatabase host(Parameters(structure, dir.File("Shop.QZD"), true).Get());
  ASSERT_TRUE(host.database);
  std::vector<uBYTE> expected = stored;
  expected.resize(382, 0);
  Put16(expected, 2, 12);
  Put32(expected, 94 + 24 * 4 + 16, 0);
  Put32(expected, 94 + 24 * 4 + 20, 0);
  EXPECT_EQ(host->GetParameterResource(), expected);
  EXPECT_EQ(host->GetOrphanedTriggers(), std::vector<sLONG>{77});
  EXPECT_EQ(host->GetOrphanedFormLists(), std::vector<sLONG>{88});
  EXPECT_EQ(GetCurrentParameterResource(), &host->GetParameterResource());

  host.database = nullptr;  // the close writes nothing more
  EXPECT_EQ(ReadResource(structure, kResType_Parameters, 0), expected);
  EXPECT_EQ(ReadResource(structure, kResType_Parameters, 1), stored);  // the previous version
}

TEST(ParameterResource, DamagedResourceWithoutPreviousVersionFailsTheOpen) {
  TempDir dir;
  const std::string structure = dir.File("s.QZB");
  MakeStructure(structure, 1);
  std::vector<uBYTE> damaged = DefaultParameters();
  damaged[0] = 0;
  WriteResource(structure, kResType_Parameters, 0, damaged);
  testing::internal::CaptureStdout();
  StHostDatabase host(Parameters(structure, dir.File("s.QZD"), true).Get());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(host.database);
  EXPECT_NE(out.find("PRQZ resource damaged and no previous version available!"), std::string::npos) << out;
  EXPECT_NE(out.find("The database \"s.QZB\" could not be opened."), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("s.QZD")));
}

TEST(ParameterResource, DamagedResourceTakesItsSoundPreviousVersion) {
  TempDir dir;
  const std::string structure = dir.File("s.QZB");
  MakeStructure(structure, 1);
  std::vector<uBYTE> previous = DefaultParameters(), damaged = DefaultParameters();
  damaged[0] = 0;
  WriteResource(structure, kResType_Parameters, 1, previous);
  WriteResource(structure, kResType_Parameters, 0, damaged);
  testing::internal::CaptureStdout();
  StHostDatabase host(Parameters(structure, dir.File("s.QZD"), true).Get());
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(host.database);  // headless, the question is answered yes
  EXPECT_TRUE(HasParameterSignature(host->GetParameterResource()));
  EXPECT_EQ(GetParameterTableCount(host->GetParameterResource()), 1);
}

// --- files that cannot be used --------------------------------------------------------------------

TEST(OpenHostDatabase, FileThatIsNotAStructureIsRefusedAndLeftAsItWas) {
  TempDir dir;
  const std::string structure = dir.File("Notes.QZB");
  std::ofstream(structure) << "these are notes, not a structure";
  testing::internal::CaptureStdout();
  StHostDatabase host(Parameters(structure, dir.File("Notes.QZD"), true).Get());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(host.database);
  EXPECT_EQ(VQzDatabase::GetCurrentDatabase(), nullptr);
  EXPECT_NE(out.find("The file is not a structure file, or it is damaged."), std::string::npos) << out;
  EXPECT_EQ(FileBytes(structure), "these are notes, not a structure");
  EXPECT_FALSE(std::filesystem::exists(dir.File("Notes.QZD")));
}

TEST(OpenHostDatabase, DataFileOfAnotherStructureIsRefusedAndNoFileChanges) {
  TempDir dir;
  const std::string shop = dir.File("Shop.QZB"), other = dir.File("Other.QZB");
  MakeStructure(shop, 2);
  MakeStructure(other, 2);
  { StHostDatabase first(Parameters(shop, dir.File("Shop.QZD"), true).Get()); ASSERT_TRUE(first.database); }
  { StHostDatabase first(Parameters(other, dir.File("Other.QZD"), true).Get()); ASSERT_TRUE(first.database); }
  const std::string shopBytes = FileBytes(shop), otherData = FileBytes(dir.File("Other.QZD"));

  testing::internal::CaptureStdout();
  StHostDatabase host(Parameters(shop, dir.File("Other.QZD"), false).Get());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(host.database);
  EXPECT_EQ(GetOpenResultCode(), 3);
  EXPECT_NE(out.find("The database \"Shop.QZB\" could not be opened."), std::string::npos) << out;
  EXPECT_EQ(FileBytes(shop), shopBytes);
  EXPECT_EQ(FileBytes(dir.File("Other.QZD")), otherData);
}

TEST(OpenHostDatabase, ExistingDataFileIsOpenedAndRemembered) {
  TempDir dir;
  const std::string structure = dir.File("Shop.QZB");
  MakeStructure(structure, 2);
  { StHostDatabase first(Parameters(structure, dir.File("Shop.QZD"), true).Get()); ASSERT_TRUE(first.database); }
  // No data file named: the one last used with the structure.
  StHostDatabase host(Parameters(structure, "", false).Get());
  ASSERT_TRUE(host.database);
  EXPECT_EQ(host->GetDataFile().ToUTF8(), dir.File("Shop.QZD"));
  EXPECT_TRUE(host->IsDataWritable());
  EXPECT_TRUE(IsDatabaseOpen());
  EXPECT_EQ(host->GetOpenState(), 0);
  EXPECT_EQ(host->CountTableProxies(), 2);
}

// The first open of a new structure writes what it lacks (the parameters grown to its tables,
// the default forms, the groups, the resource log), in a few commits rather than one per write.
TEST(OpenHostDatabase, TheFirstOpenOfANewStructureCommitsItsWritesTogether) {
  TempDir dir;
  const std::string structure = dir.File("Shop.QZB");
  MakeStructure(structure, 3);
  sLONG8 commits = 0;
  {
    StHostDatabase host(Parameters(structure, dir.File("Shop.QZD"), true).Get());
    ASSERT_TRUE(host.database);
    ASSERT_TRUE(host->GetEngineDatabase());
    commits = host->GetEngineDatabase()->CountStructureCommits();
  }
  // The open's batch, the data file it remembers and the form lists marked current.
  EXPECT_GE(commits, 1);
  EXPECT_LE(commits, 3);
  // What it wrote is there: the parameters describe the three tables.
  const std::vector<uBYTE> parameters = ReadResource(structure, kResType_Parameters, 0);
  ASSERT_GE(parameters.size(), 94u + 24 * 3);
  EXPECT_EQ(parameters[2] | parameters[3] << 8, 3);
}

// --- database methods -----------------------------------------------------------------------------

// The interpreter's main loop as the language calls it: what it was asked to run.
struct LinesCall {
  sLONG id = 0, lines = 0, count = 0;
  sWORD runningKind = 0;
  int calls = 0;
};
LinesCall gCall;

sWORD RecordingLines(InterpreterState& state) {
  gCall.id = state.methodIdentifier;
  gCall.lines = state.code->CountLines();
  gCall.count = state.parameterCount;
  gCall.runningKind = state.context->GetRunningDatabaseMethod();
  ++gCall.calls;
  return 7;
}

TEST(DatabaseMethods, KindsReadFromTheirResourceAndRunInTheProcesssLanguageContext) {
  TempDir dir;
  const std::string structure = dir.File("s.QZB");
  MakeStructure(structure, 1);
  // 'DBPR': kinds 1 and 3 have code 11 and 13, kind 2 none (little-endian 32-bit ids).
  WriteResource(structure, kResType_DatabaseMethods, 0, {11, 0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 0});
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
  tokens->AppendLine(NewEmptyTokenLine());
  std::vector<uint8_t> code;
  ASSERT_TRUE(tokens->Serialize(code));
  WriteResource(structure, kResType_MethodCode, 11, code);

  // The process that opens the database gets its language context of it.
  taskuser record(false, VString("Application process"), -1, 0);
  SetCurrentTaskUser(&record);
  StHostDatabase host(Parameters(structure, dir.File("s.QZD"), true).Get());
  ASSERT_TRUE(host.database);
  ASSERT_NE(record.GetLanguageContext(), nullptr);
  EXPECT_TRUE(host->HasDatabaseMethod(1));
  EXPECT_FALSE(host->HasDatabaseMethod(2));
  EXPECT_TRUE(host->HasDatabaseMethod(3));
  EXPECT_FALSE(host->HasDatabaseMethod(17));
  EXPECT_EQ(host->GetDatabaseMethodKind(13), 3);
  EXPECT_EQ(host->GetDatabaseMethodKind(12), 0);

  gCall = LinesCall();
  SetMethodLinesExecutor(RecordingLines);
  ValueCell cells[3] = {};
  EXPECT_EQ(host->RunDatabaseMethod(record.GetLanguageContext(), 1, 2, cells), 7);
  EXPECT_EQ(gCall.id, 11);
  EXPECT_EQ(gCall.lines, 1);
  EXPECT_EQ(gCall.count, 2);
  EXPECT_EQ(gCall.runningKind, 1);  // set while it runs
  EXPECT_EQ(record.GetLanguageContext()->GetRunningDatabaseMethod(), 0);
  // Kind 17 and kind 2 run nothing; kind 3 has no code resource; without a context nothing runs.
  EXPECT_EQ(host->RunDatabaseMethod(record.GetLanguageContext(), 17, 0, nullptr), 0);
  EXPECT_EQ(host->RunDatabaseMethod(record.GetLanguageContext(), 2, 0, nullptr), 0);
  EXPECT_NE(host->RunDatabaseMethod(record.GetLanguageContext(), 3, 0, nullptr), 7);
  EXPECT_EQ(host->RunDatabaseMethod(nullptr, 1, 0, nullptr), 0);
  EXPECT_EQ(gCall.calls, 1);
  SetMethodLinesExecutor(nullptr);

  sWORD error = 0;
  EXPECT_FALSE(host->LoadMethodTokens(13, &error));
  EXPECT_EQ(error, -5);
  ReleaseProcessLanguage(&record);
  SetCurrentTaskUser(nullptr);
}

TEST(DatabaseMethods, UnknownProjectMethodIsLanguageError10508) {
  TempDir dir;
  MakeStructure(dir.File("s.QZB"), 1);
  StHostDatabase host(Parameters(dir.File("s.QZB"), dir.File("s.QZD"), true).Get());
  ASSERT_TRUE(host.database);
  testing::internal::CaptureStdout();
  EXPECT_EQ(host->RunProjectMethodByName(nullptr, VString("Missing"), 0, nullptr), -10508);
  ShowRuntimeErrorDialog(nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("(Missing)"), std::string::npos) << out;
}

// --- the host database's own state ----------------------------------------------------------------

TEST(HostDatabase, NameComesFromThePackageFolderOrTheFile) {
  struct Case {
    const char* path;
    const char* name;
    const char* stripped;
  } cases[] = {{"/d/Shop.qzbase/Shop.QZB", "Shop", "Shop"},
               {"/d/Shop/Shop.QZB", "Shop.QZB", "Shop"},
               {"/d/Invoices.QZC", "Invoices.QZC", "Invoices"},
               {"/d/.qzbase/x.QZB", "x.QZB", "x"}};
  for (const Case& c : cases) {
    auto parameters = Parameters(c.path, "", false);
    auto db = VRefPtr<VQzDatabase_application_impl>::Adopt(new VQzDatabase_application_impl(parameters.Get(), false, false));
    VString name, stripped;
    db->GetName(name, false);
    db->GetName(stripped, true);
    EXPECT_EQ(name.ToUTF8(), c.name) << c.path;
    EXPECT_EQ(stripped.ToUTF8(), c.stripped) << c.path;
  }
}

TEST(HostDatabase, TimeoutAndRecentTables) {
  auto db = VRefPtr<VQzDatabase_application_impl>::Adopt(
      new VQzDatabase_application_impl(Parameters("/d/s.QZB", "", false).Get(), false, false));
  EXPECT_EQ(db->SetTimeoutSeconds(30), 60);
  EXPECT_EQ(db->SetTimeoutSeconds(300), 300);
  for (sLONG t = 1; t <= 17; ++t) db->TouchRecentTable(t);
  std::vector<sLONG> recent;
  db->CopyRecentTables(recent);
  ASSERT_EQ(recent.size(), 16u);  // the oldest (1) was dropped
  EXPECT_EQ(recent.front(), 17);
  EXPECT_EQ(recent.back(), 2);
  db->TouchRecentTable(9);  // moves first, the list does not grow
  EXPECT_EQ(db->GetRecentTable(0), 9);
  EXPECT_EQ(db->GetRecentTable(1), 9);
  EXPECT_EQ(db->GetRecentTable(17), 0);

  auto other = VRefPtr<VQzDatabase_application_impl>::Adopt(
      new VQzDatabase_application_impl(Parameters("/d/s.QZB", "", false).Get(), false, false));
  for (sLONG t : {1, 3, 5}) other->TouchRecentTable(t);
  other->ForgetRecentTable(3);
  other->CopyRecentTables(recent);
  EXPECT_EQ(recent, (std::vector<sLONG>{4, 1}));
}

TEST(HostDatabase, NativeMethodsAndNamedSignals) {
  auto db = VRefPtr<VQzDatabase_application_impl>::Adopt(
      new VQzDatabase_application_impl(Parameters("/d/s.QZB", "", false).Get(), false, false));
  VNativeMethodHandler handler = [](void*) {};
  db->RegisterNativeMethod(VString("$GENERATE"), handler);
  EXPECT_EQ(db->FindNativeMethod(VString("$GENERATE")), handler);
  db->RegisterNativeMethod(VString("$GENERATE"), nullptr);
  EXPECT_EQ(db->FindNativeMethod(VString("$GENERATE")), nullptr);

  int received = 0;
  db->CreateNamedSignal(VString("changed"));
  EXPECT_TRUE(db->ConnectNamedSignal(VString("changed"), [&](VQzDatabase*, VValueBag*) { ++received; }));
  EXPECT_FALSE(db->ConnectNamedSignal(VString("unknown"), [&](VQzDatabase*, VValueBag*) { ++received; }));
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  bag->SetString(VString("kind"), VString("unknown"));
  db->PostNamedSignal(bag.Get());
  bag->SetString(VString("kind"), VString("changed"));
  db->PostNamedSignal(bag.Get());
  EXPECT_EQ(received, 1);
}

}  // namespace
