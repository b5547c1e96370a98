// The application's engine delegate as the started legacy toolbox sees it: the design
// resources of real pseudo-resource stores, the cursor, the colour picker, the open database
// and the host's design-resource services on the toolbox's own entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/QzLegacyToolbox.h"
#include "app/VQzEngineDelegate.h"
#include "app/base/VQzDialogResponder.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "database/tests/OpenTestSupport.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/resources/VDesignResFile.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/MacMemory.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginHostDesignResources.h"
#include "resources/CPseudoResFile.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzResourceFile.h"
#include "resources/VResourceChain.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"

namespace {

using oldbox::sLONG;
using oldbox::sWORD;
using oldbox::uLONG;
using oldbox::VHandle;

constexpr uLONG kForm = nexa::MakeOsType('F', 'o', 'r', 'm');
constexpr uLONG kText = nexa::MakeOsType('T', 'E', 'X', 'T');

std::string Text(const oldbox::VString& text) {
  char buffer[300];
  text.ToCString(buffer, sizeof buffer, oldbox::kCharSetAnsi);
  return buffer;
}

struct LegacyText : oldbox::VStr<255> {
  explicit LegacyText(const char* text) { SetCString(text, oldbox::kCharSetAnsi); }
};

std::string Bytes(VHandle h) { return h ? std::string(*h, size_t(vuzorere::GetHandleSize(h))) : std::string("(null)"); }

// The program's toolbox started with its delegate, over a manager of two pseudo-resource
// files: the structure's (the main one, first opened) and a second pushed in front of it.
class EngineDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzdelegateXXXXXX").string();
    fFolder = ::mkdtemp(pattern.data());
    fStructure = OpenStore("structure.res");
    fSecond = OpenStore("second.res");
    fManager.SetMainContainer(fStructure.Get());
    fManager.PushContainer(fSecond.Get());
    SetDesignResourceManager(&fManager);
    fS = sWORD(fManager.GetStoreNumber(fStructure.Get()));
    fF = sWORD(fManager.GetStoreNumber(fSecond.Get()));
    ASSERT_GT(fS, 0);
    ASSERT_GT(fF, 0);
    ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
    fDelegate = oldbox::VEngine::GetEngineDelegate();
    ASSERT_EQ(fDelegate, GetEngineDelegate());
  }
  void TearDown() override {
    StopProgramLegacyToolbox();
    SetDesignResourceManager(nullptr);
    fManager.CloseAll(false);
    std::filesystem::remove_all(fFolder);
  }
  nexa::VRefPtr<CPseudoResFile> OpenStore(const char* name) {
    const std::string path = (fFolder / name).string();
    EXPECT_EQ(CPseudoResFile::CreateFile(path, true), 0);
    auto file = nexa::VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path, false, &fManager));
    EXPECT_EQ(file->Open(false, false), 0);
    return file;
  }
  void Put(CPseudoResContainer& store, uLONG type, sLONG id, const std::string& data, const char* name = nullptr) {
    ASSERT_EQ(store.WriteResource(type, id, data.data(), data.size()), 0);
    if (name) {
      ASSERT_EQ(store.SetResourceName(type, id, nexa::VString(name)), 0);
    }
  }

  std::filesystem::path fFolder;
  CPseudoResManager fManager;
  nexa::VRefPtr<CPseudoResFile> fStructure, fSecond;
  oldbox::IEngineDelegate* fDelegate = nullptr;
  sWORD fS = 0, fF = 0;  // the stores' numbers: the structure's and the one in front
  static constexpr sWORD kNoStore = 999;
};

TEST_F(EngineDelegateTest, StoreNumbersNameTheDefaultStoreOrAnOpenedOne) {
  Put(*fStructure, kForm, 5, "in the structure");
  Put(*fSecond, kForm, 5, "in front");
  Put(*fSecond, kForm, 6, "only in front");
  const struct {
    sLONG store;
    sWORD error;
    sLONG count;
    const char* data;
  } cases[] = {
      {0, 0, 1, "in the structure"},  // the default store
      {fS, 0, 1, "in the structure"},
      {0x10000 | fS, 0, 1, "in the structure"},  // only the low 16 bits count
      {fF, 0, 2, "in front"},
      {kNoStore, -4, -7, "(null)"},
      {-1, -4, -7, "(null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    sLONG count = -7;
    EXPECT_EQ(fDelegate->CountResources(c.store, kForm, &count), c.error);
    EXPECT_EQ(count, c.count);
    VHandle h = reinterpret_cast<VHandle>(1);
    EXPECT_EQ(fDelegate->GetResource(c.store, kForm, 5, &h), c.error);
    EXPECT_EQ(Bytes(h), c.data);
  }
  VHandle h = nullptr;
  EXPECT_EQ(fDelegate->GetResource(fS, kForm, 6, &h), -5);
  EXPECT_EQ(h, nullptr);
}

TEST_F(EngineDelegateTest, NamesIdsAndSizes) {
  Put(*fStructure, kForm, 12, "twelve bytes", "Invoices");
  Put(*fStructure, kForm, 3, "three", "Customers");
  LegacyText name("untouched");
  EXPECT_EQ(fDelegate->GetResourceName(fS, kForm, 12, name), 0);
  EXPECT_EQ(Text(name), "Invoices");
  EXPECT_EQ(fDelegate->GetResourceName(kNoStore, kForm, 12, name), -4);
  EXPECT_EQ(Text(name), "Invoices");
  sWORD id = -1;
  EXPECT_EQ(fDelegate->GetNamedResourceID(fS, kForm, LegacyText("customers"), &id), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(fDelegate->GetNamedResourceID(fS, kForm, LegacyText("Nobody"), &id), -5);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(fDelegate->GetNamedResourceID(kNoStore, kForm, LegacyText("Invoices"), &id), -4);
  VHandle h = reinterpret_cast<VHandle>(1);
  EXPECT_EQ(fDelegate->GetNamedResource(fS, kForm, LegacyText("Nobody"), &h), -5);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(fDelegate->GetNamedResource(fS, kForm, LegacyText("Invoices"), &h), 0);
  EXPECT_EQ(Bytes(h), "twelve bytes");
  // A resource with id 0 makes 0 a found id.
  Put(*fStructure, kForm, 0, "zero", "Zero");
  EXPECT_EQ(fDelegate->GetNamedResourceID(fS, kForm, LegacyText("Nobody"), &id), 0);
  EXPECT_EQ(id, 0);
  sLONG size = -7;
  EXPECT_EQ(fDelegate->GetResourceSize(fS, kForm, 12, &size), 12);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(fDelegate->GetResourceSize(fS, kForm, 77, &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(fDelegate->GetResourceSize(kNoStore, kForm, 12, &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(fDelegate->SetResourceName(fS, kForm, 3, LegacyText("Clients")), 0);
  EXPECT_EQ(fDelegate->GetNamedResourceID(fS, kForm, LegacyText("Clients"), &id), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(fDelegate->SetResourceName(kNoStore, kForm, 3, LegacyText("Clients")), -4);
}

TEST_F(EngineDelegateTest, HandlesFindTheirStore) {
  Put(*fSecond, kText, 40, "forty", "Forty");
  VHandle h = nullptr;
  ASSERT_EQ(fDelegate->GetResource(fF, kText, 40, &h), 0);
  uLONG type = 1;
  sWORD id = 1;
  sLONG size = -1;
  oldbox::VStr<255> name;
  EXPECT_EQ(fDelegate->GetResourceInfo(h, &type, &id, nullptr, &size), 0);
  EXPECT_EQ(type, kText);
  EXPECT_EQ(id, 40);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(fDelegate->GetResourceInfo(h, nullptr, nullptr, &name, nullptr), 0);
  EXPECT_EQ(Text(name), "Forty");
  // A handle no store owns: nothing written.
  VHandle stranger = vuzorere::NewHandle(4);
  type = 1, id = 1, size = -1;
  EXPECT_EQ(fDelegate->GetResourceInfo(stranger, &type, &id, &name, &size), -4);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(size, -1);
  vuzorere::DisposeHandle(stranger);
  EXPECT_EQ(fDelegate->ReleaseResource(h), 0);
}

TEST_F(EngineDelegateTest, IndexedListsAndRemovals) {
  for (sLONG id : {7, 2, 9}) Put(*fStructure, kForm, id, "form " + std::to_string(id));
  Put(*fStructure, kText, 1, "text");
  std::vector<sWORD> ids = {99};
  EXPECT_EQ(fDelegate->GetResourceIDs(fS, kForm, ids), 0);
  std::vector<sWORD> inOrder;
  for (sLONG id : fStructure->GetResourceIDs(kForm)) inOrder.push_back(sWORD(id));
  EXPECT_EQ(ids, inOrder);
  EXPECT_EQ(ids.size(), 3u);
  VHandle h = nullptr;
  EXPECT_EQ(fDelegate->GetIndResource(fS, kForm, 1, &h), 0);
  EXPECT_EQ(Bytes(h), "form " + std::to_string(inOrder[0]));
  EXPECT_EQ(fDelegate->GetIndResource(fS, kForm, 4, &h), -5);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(fDelegate->GetIndResource(kNoStore, kForm, 1, &h), -4);
  EXPECT_EQ(fDelegate->RemoveResource(fS, kForm, 7), 0);
  EXPECT_FALSE(fStructure->HasResource(kForm, 7));
  EXPECT_EQ(fDelegate->RemoveResource(kNoStore, kForm, 2), -4);
  EXPECT_EQ(fDelegate->RemoveResources(fS, kForm), 0);
  sLONG count = -1;
  EXPECT_EQ(fDelegate->CountResources(fS, kForm, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(fDelegate->CountResources(fS, kText, &count), 0);
  EXPECT_EQ(count, 1);
  ids = {99};
  EXPECT_EQ(fDelegate->GetResourceIDs(kNoStore, kForm, ids), -4);
  EXPECT_TRUE(ids.empty());
}

// The toolbox's host resource file looks a text up as an id when it prints back as that number,
// else as a name.
TEST_F(EngineDelegateTest, TheHostFileTakesATextAsAnIdOrAName) {
  auto chain = nexa::VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  auto store = nexa::VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  store->SetReadOnly(false);
  const struct {
    sWORD id;
    const char* name;
    const char* data;
  } resources[] = {{128, "", "by number"}, {5, "0128", "by name"}, {7, "Arrow", "arrow"}};
  for (const auto& r : resources)
    ASSERT_EQ(store->AddResource(kText, r.id, nexa::VString(r.name), r.data, std::strlen(r.data)), 0);
  chain->AddResourceFile(store.Get());
  VQzResourceFile file(chain.Get());
  const struct {
    const char* text;
    const char* data;
  } cases[] = {{"128", "by number"}, {"0128", "by name"}, {"Arrow", "arrow"}, {"129", "(null)"}, {"Nobody", "(null)"}};
  for (const auto& c : cases) {
    bool copy = true;
    VHandle h = file.GetNamedResource(kText, LegacyText(c.text), &copy);
    EXPECT_EQ(Bytes(h), c.data) << c.text;
    EXPECT_FALSE(copy) << c.text;
    if (h) file.ReleaseResource(h);
  }
  EXPECT_EQ(file.GetNamedResourceID(kText, "Arrow"), 7);
  EXPECT_EQ(file.GetNamedResourceID(kText, "Nobody"), -1);
  LegacyText name("untouched");
  file.GetResourceName(name, kText, 5);
  EXPECT_EQ(Text(name), "0128");
  chain->RemoveResourceFile(store->GetRefNum());
}

TEST_F(EngineDelegateTest, InstallingTwiceKeepsTheFirstDelegateAndItsFile) {
  VQzEngineDelegate* first = GetEngineDelegate();
  oldbox::VResourceFile* firstFile = first->GetResourceFile();
  ASSERT_NE(firstFile, nullptr);
  auto second = std::make_unique<VQzResourceFile>(nullptr);
  EXPECT_FALSE(InstallEngineDelegate(second.get()));  // not taken: still ours to delete
  EXPECT_EQ(GetEngineDelegate(), first);
  EXPECT_EQ(first->GetResourceFile(), firstFile);
}

TEST_F(EngineDelegateTest, TheOpenDatabaseWithoutOne) {
  oldbox::uBYTE flags[5] = {9, 9, 9, 9, 9};
  fDelegate->GetHostFlags(flags);
  EXPECT_EQ(std::vector<int>(flags, flags + 5), (std::vector<int>{1, 0, 0, 0, 0}));
  LegacyText database("old"), structure("old");
  fDelegate->GetDatabaseNames(database, structure);
  EXPECT_EQ(Text(database), "");
  EXPECT_EQ(Text(structure), "");
  // The structure's store is the first opened; no database, no resource file.
  sLONG first = 0, second = 7;
  ASSERT_TRUE(fDelegate->GetDesignResourceRefs(&first, &second));
  EXPECT_EQ(first, fS);
  EXPECT_EQ(second, 0);
  // The bridge read them at start.
  oldbox::VEngine::Get()->GetDesignResourceRefs(&first, &second);
  EXPECT_EQ(first, fS);
}

// A database whose structure did not open is no database to the toolbox.
TEST_F(EngineDelegateTest, ADatabaseWhoseStructureDidNotOpenCountsAsNone) {
  auto parameters = nexa::VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  parameters->fStructureFile = nexa::VString("/no/such/Base.QZB");
  auto unopened = nexa::VRefPtr<VQzDatabase_application_impl>::Adopt(
      new VQzDatabase_application_impl(parameters.Get(), false, false));
  VQzDatabase* before = VQzDatabase::GetCurrentDatabase();
  VQzDatabase::SetCurrentDatabase(unopened.Get());
  oldbox::uBYTE flags[5] = {9, 9, 9, 9, 9};
  fDelegate->GetHostFlags(flags);
  VQzDatabase::SetCurrentDatabase(before);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[3], 0);
}

// An opened local database is one (no client flag); a remote one is one whose structure the
// server keeps, with the client flag, and gives the toolbox no resource chain of its own.
TEST_F(EngineDelegateTest, TheFlagsOfAnOpenedLocalAndARemoteDatabase) {
  open_test::TempDir dir;
  const std::string structure = dir.File("Shop.QZB");
  open_test::MakeStructure(structure, 1);
  VQzDatabase* before = VQzDatabase::GetCurrentDatabase();
  {
    open_test::StHostDatabase local(open_test::Parameters(structure, dir.File("Shop.QZD"), true).Get());
    ASSERT_TRUE(local.database);
    ASSERT_EQ(VQzDatabase::GetCurrentDatabase(), local.database.Get());
    oldbox::uBYTE flags[5] = {9, 9, 9, 9, 9};
    fDelegate->GetHostFlags(flags);
    EXPECT_EQ(std::vector<int>(flags, flags + 5), (std::vector<int>{0, 0, 0, 0, 0}));
    LegacyText database(""), structureName("");
    fDelegate->GetDatabaseNames(database, structureName);
    EXPECT_EQ(Text(structureName), "Shop.QZB");
    oldbox::VEngine::Get()->ReadHostSettings();
    EXPECT_FALSE(oldbox::VEngine::Get()->IsNoDatabaseOpen());
    EXPECT_FALSE(oldbox::VEngine::Get()->IsClientOfServer());
  }
  auto parameters = nexa::VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  parameters->SetServer(nexa::VString("Shop"), nexa::VString("127.0.0.1:19813"), nullptr);
  auto remote =
      nexa::VRefPtr<VQzDatabase_application_impl>::Adopt(new VQzDatabase_application_impl(parameters.Get(), false, true));
  VQzDatabase::SetCurrentDatabase(remote.Get());
  oldbox::uBYTE flags[5] = {9, 9, 9, 9, 9};
  fDelegate->GetHostFlags(flags);
  sLONG first = 0, second = 7;
  fDelegate->GetDesignResourceRefs(&first, &second);
  oldbox::VEngine::Get()->ReadHostSettings();
  const bool noDatabase = oldbox::VEngine::Get()->IsNoDatabaseOpen();
  const bool client = oldbox::VEngine::Get()->IsClientOfServer();
  VQzDatabase::SetCurrentDatabase(before);
  oldbox::VEngine::Get()->ReadHostSettings();
  EXPECT_EQ(std::vector<int>(flags, flags + 5), (std::vector<int>{0, 0, 0, 1, 0}));
  EXPECT_EQ(first, fS) << "the structure's store";
  EXPECT_EQ(second, 0) << "no chain of the client's";
  EXPECT_FALSE(noDatabase);
  EXPECT_TRUE(client);
}

TEST_F(EngineDelegateTest, TheBuiltInCursorsAndTheArrow) {
  const vuzorere::Size liveBefore = vuzorere::GetLiveBlockCount();
  VHandle cursors[4];
  for (int n = 1; n <= 4; ++n) {
    cursors[n - 1] = fDelegate->GetSystemCursor(n);
    ASSERT_NE(cursors[n - 1], nullptr);
    EXPECT_EQ(vuzorere::GetHandleSize(cursors[n - 1]), 68);
    EXPECT_EQ(fDelegate->GetSystemCursor(n), cursors[n - 1]) << "made once";
  }
  EXPECT_EQ(fDelegate->GetSystemCursor(5), nullptr);
  EXPECT_EQ(fDelegate->GetSystemCursor(0), nullptr);
  EXPECT_EQ(vuzorere::GetLiveBlockCount(), liveBefore + 4);
  auto* delegate = GetEngineDelegate();
  fDelegate->SetCursor(&cursors[0]);
  EXPECT_EQ(delegate->GetCursorKind(), 1);  // the I-beam
  fDelegate->SetCursor(&cursors[3]);
  EXPECT_EQ(delegate->GetCursorKind(), 4);  // the watch
  fDelegate->SetCursor(nullptr);
  EXPECT_EQ(delegate->GetCursorKind(), 26);
  fDelegate->ShowCursor(0);
  EXPECT_FALSE(delegate->IsCursorShown());
  fDelegate->ShowCursor(1);
  EXPECT_TRUE(delegate->IsCursorShown());
  delegate->ReleaseHeldResources();
  EXPECT_EQ(vuzorere::GetLiveBlockCount(), liveBefore);
}

TEST_F(EngineDelegateTest, TheColourPickerReadsAndWritesRedInTheLowByte) {
  VQzScriptedDialogResponder responder;
  QzDialogAnswer confirmed;
  confirmed.hit = "ok";
  confirmed.values = {{"color", nexa::VString("#0000FF")}};
  responder.Push(confirmed);
  QzDialogAnswer cancelled;
  cancelled.cancelled = true;
  responder.Push(cancelled);
  StDialogResponderInstaller installed(&responder);
  sLONG colour = 0x00336699;  // blue 0x33, green 0x66, red 0x99
  const LegacyText title("Pick one");
  EXPECT_TRUE(fDelegate->PickColor(&colour, &title));
  EXPECT_EQ(colour, 0x00FF0000);  // pure blue in the third byte
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].Text("color").ToUTF8(), "#996633");
  EXPECT_EQ(responder.GetRequests()[0].Text("title").ToUTF8(), "Pick one");
  EXPECT_FALSE(fDelegate->PickColor(&colour, nullptr));
  EXPECT_EQ(colour, 0x00FF0000);
}

TEST_F(EngineDelegateTest, NoCurrentEventNoProcessCapturing) {
  void* event = reinterpret_cast<void*>(1);
  oldbox::VNativeMessage first{1, 2, 3, 4, 5, 6, 7};
  oldbox::uBYTE flag = 9;
  fDelegate->GetCurrentNativeEvent(&event, &first, nullptr, &flag);
  EXPECT_EQ(event, nullptr);
  EXPECT_EQ(first.fMessage, 2) << "nothing else written";
  EXPECT_EQ(flag, 9);
  EXPECT_EQ(fDelegate->GetEventCaptureProcess(), -1);
  EXPECT_NE(fDelegate->GetPublicScrap(), nullptr);
}

// --- the host's design-resource services, on the toolbox's entry ---

QzHostCallBlock ServiceBlock(sWORD store, uLONG type, sLONG id) {
  QzHostCallBlock block{};
  block.param1 = store;
  block.long1 = int32_t(type);
  block.long2 = id;
  return block;
}

TEST_F(EngineDelegateTest, TheHostAddsResourcesAndChoosesIds) {
  Put(*fStructure, kForm, 1, "one");
  QzHostCallBlock block = ServiceBlock(fS, kForm, -1);
  block.flag = 1;  // choose the id
  const std::string longName(100, 'n');
  block.name[0] = uint8_t(longName.size());
  std::memcpy(block.name + 1, longName.data(), longName.size());
  VHandle h = vuzorere::NewHandle(5);
  std::memcpy(*h, "added", 5);
  block.handle = h;
  EXPECT_EQ(EngineCallbackEntry(-310, &block), 0);
  const sLONG id = block.long2;
  EXPECT_NE(id, 1);
  EXPECT_GT(id, 0);
  std::vector<nexa::uBYTE> bytes;
  nexa::VString name;
  ASSERT_EQ(fStructure->GetResource(kForm, id, bytes, &name), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "added");
  EXPECT_EQ(name.ToUTF8(), longName.substr(0, 31));  // as long as the store's names go
  // Types, then a unique id of the structure's store, whatever store the block names.
  block = ServiceBlock(fS, 0, 0);
  EXPECT_EQ(EngineCallbackEntry(-326, &block), 0);
  ASSERT_NE(block.handle, nullptr);
  VHandle types = static_cast<VHandle>(block.handle);
  std::vector<uLONG> listed(size_t(vuzorere::GetHandleSize(types)) / 4);
  std::memcpy(listed.data(), *types, listed.size() * 4);
  vuzorere::DisposeHandle(types);
  std::vector<uLONG> expected;
  for (nexa::OsType t : fStructure->GetResourceTypes()) expected.push_back(t);
  EXPECT_EQ(listed, expected);
  EXPECT_NE(std::find(listed.begin(), listed.end(), kForm), listed.end());
  block = ServiceBlock(fF, kForm, 0);
  EXPECT_EQ(EngineCallbackEntry(-392, &block), 0);
  EXPECT_FALSE(fStructure->HasResource(kForm, block.long2));
  EXPECT_GT(block.long2, 0);
  // No such store.
  block = ServiceBlock(kNoStore, kForm, 3);
  block.handle = vuzorere::NewHandle(1);
  EXPECT_EQ(EngineCallbackEntry(-310, &block), -4);
  vuzorere::DisposeHandle(static_cast<VHandle>(block.handle));
  block = ServiceBlock(kNoStore, 0, 0);
  EXPECT_EQ(EngineCallbackEntry(-326, &block), -4);
  // Detaching hands the handle over: the store no longer knows it.
  VHandle held = nullptr;
  ASSERT_EQ(fDelegate->GetResource(fS, kForm, 1, &held), 0);
  block = ServiceBlock(fS, 0, 0);
  block.handle = held;
  EXPECT_EQ(EngineCallbackEntry(-316, &block), 0);
  EXPECT_EQ(EngineCallbackEntry(-315, &block), 0);
  EXPECT_EQ(fDelegate->GetResourceInfo(held, nullptr, nullptr, nullptr, nullptr), -4);
  EXPECT_EQ(EngineCallbackEntry(-316, &block), -4);
  vuzorere::DisposeHandle(held);
}

// --- the design resource file over them ---

TEST_F(EngineDelegateTest, TheDesignFileReadsTheStructuresStore) {
  Put(*fStructure, kForm, 4, "four", "Four");
  Put(*fStructure, kForm, 8, "eight", "Eight");
  Put(*fSecond, kForm, 4, "not this one");
  oldbox::VDesignResFile* file = oldbox::VEngine::Get()->GetDesignResourceFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetStoreNumber(), fS);
  EXPECT_TRUE(file->IsOpen());
  bool copy = false;
  VHandle h = file->GetResource(kForm, 4, &copy);
  EXPECT_EQ(Bytes(h), "four");
  EXPECT_TRUE(copy);
  EXPECT_EQ(file->GetResourceID(h), 4);
  oldbox::VStr<255> name;
  file->GetResourceName(name, h);
  EXPECT_EQ(Text(name), "Four");
  file->GetResourceName(name, nullptr);
  EXPECT_EQ(Text(name), "");
  EXPECT_EQ(file->LockResource(h), *h);
  file->UnlockResource(h);
  EXPECT_EQ(file->GetResourceSize(h), 4);
  EXPECT_EQ(file->GetResourceSize(kForm, 8), 5);
  EXPECT_EQ(file->GetResourceSize(kForm, 99), 0);
  EXPECT_EQ(file->CountResources(kForm), 2);
  EXPECT_EQ(Bytes(file->GetNamedResource(kForm, "Eight")), "eight");
  const oldbox::uBYTE pname[] = {5, 'E', 'i', 'g', 'h', 't'};
  EXPECT_EQ(file->GetNamedResourceID(kForm, pname), 8);
  EXPECT_EQ(file->GetNamedResourceID(kForm, "Nobody"), 0);
  EXPECT_EQ(file->GetIndResourceID(kForm, 2), fStructure->GetResourceIDs(kForm)[1]);
  EXPECT_EQ(file->GetIndResourceID(kForm, 3), 0);
  std::unique_ptr<oldbox::VArrayWord> ids(file->GetResourceIDs(kForm));
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->GetCount(), 2);
  std::unique_ptr<oldbox::VArrayString> names(file->GetResourceNames(kForm));
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->GetCount(), 2);
  std::unique_ptr<oldbox::VArrayLong> types(file->GetResourceTypes());
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->GetCount(), sLONG(fStructure->GetResourceTypes().size()));
  // Released by handle, the store's entry is marked; by type and id nothing happens.
  auto purgeable = [&] {
    for (sLONG index = 1; index <= 2; ++index) {
      sLONG id = 0;
      const nexa::uWORD attributes = fStructure->GetResourceAttributesAt(kForm, index, id);
      if (id == 4) return (attributes & CPseudoResFile::kAttrPurgeable) != 0;
    }
    return false;
  };
  ASSERT_TRUE(fStructure->MakeResourceNonPurgeable(h));
  file->ReleaseResource(kForm, 4);
  EXPECT_FALSE(purgeable());
  file->ReleaseResource(h);
  EXPECT_TRUE(purgeable());
  EXPECT_TRUE(file->ResourceExists(kForm, 8));
  EXPECT_FALSE(file->ResourceExists(kForm, 9));
  EXPECT_TRUE(file->RemoveNamedResource(kForm, LegacyText("Eight")));
  EXPECT_FALSE(fStructure->HasResource(kForm, 8));
  EXPECT_FALSE(file->RemoveResource(kForm, 8));
  EXPECT_EQ(file->Flush(), 0);
  file->BeginUse();
  file->EndUse();
  file->EndUse();  // nothing saved any more
}

TEST_F(EngineDelegateTest, TheDesignFileAddsThroughTheHost) {
  Put(*fStructure, kForm, 1, "one");
  oldbox::VDesignResFile* file = oldbox::VEngine::Get()->GetDesignResourceFile();
  const std::string data = "new form";
  const LegacyText name("A form");
  const sWORD id = file->AddResource(kForm, -1, &name, data.data(), sLONG(data.size()));
  EXPECT_GT(id, 1);
  std::vector<nexa::uBYTE> bytes;
  nexa::VString stored;
  ASSERT_EQ(fStructure->GetResource(kForm, id, bytes, &stored), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data);
  EXPECT_EQ(stored.ToUTF8(), "A form");
  EXPECT_EQ(file->AddResource(kForm, 30, nullptr, "x", 1), 30);
  EXPECT_TRUE(fStructure->HasResource(kForm, 30));
  // The id the structure's store does not use, asked through a file of another store.
  oldbox::VDesignResFile second(fF, 0);
  const sWORD unique = second.GetUniqueID(kForm);
  EXPECT_GT(unique, 0);
  EXPECT_FALSE(fStructure->HasResource(kForm, unique));
  // A store the host does not have refuses the data, which is not kept.
  const vuzorere::Size liveBefore = vuzorere::GetLiveBlockCount();
  oldbox::VDesignResFile missing(kNoStore, 0);
  EXPECT_EQ(missing.AddResource(kForm, 3, nullptr, "x", 1), -1);
  EXPECT_EQ(vuzorere::GetLiveBlockCount(), liveBefore);
  // Detached, the handle is the caller's.
  VHandle h = file->GetResource(kForm, 30, nullptr);
  EXPECT_EQ(file->DetachResource(h), h);
  EXPECT_EQ(file->GetResourceID(h), 0);
  EXPECT_EQ(file->DetachResource(h), nullptr);
  EXPECT_TRUE(file->SetResourceSize(h, 100));
  EXPECT_EQ(vuzorere::GetHandleSize(h), 100);
  vuzorere::DisposeHandle(h);
  EXPECT_TRUE(file->RemoveResources(kForm));
  EXPECT_EQ(file->CountResources(kForm), 0);
}

TEST_F(EngineDelegateTest, AClosedDesignFileAnswersNothing) {
  Put(*fStructure, kForm, 1, "one", "One");
  oldbox::VDesignResFile closed(-1, -1);
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_EQ(closed.GetResource(kForm, 1, nullptr), nullptr);
  EXPECT_EQ(closed.GetNamedResource(kForm, "One"), nullptr);
  EXPECT_EQ(closed.GetNamedResourceID(kForm, "One"), 0);
  EXPECT_EQ(closed.GetIndResourceID(kForm, 1), 0);
  EXPECT_EQ(closed.CountResources(kForm), 0);
  EXPECT_EQ(closed.GetResourceTypes(), nullptr);
  EXPECT_EQ(closed.GetResourceIDs(kForm), nullptr);
  EXPECT_EQ(closed.GetUniqueID(kForm), 0);
  EXPECT_EQ(closed.AddResource(kForm, 2, nullptr, "x", 1), -1);
  EXPECT_EQ(closed.Flush(), 401);
  EXPECT_FALSE(closed.RemoveResources(kForm));
  LegacyText name("kept");
  closed.GetResourceName(name, kForm, 1);
  EXPECT_EQ(Text(name), "kept");
  EXPECT_TRUE(fStructure->HasResource(kForm, 1));
}

TEST_F(EngineDelegateTest, EachReadingOfTheHostSettingsMakesANewDesignFile) {
  Put(*fStructure, kForm, 1, "one");
  oldbox::VEngine* engine = oldbox::VEngine::Get();
  VHandle h = engine->GetDesignResourceFile()->GetResource(kForm, 1, nullptr);
  // The structure's store is now a third one.
  auto third = OpenStore("third.res");
  fManager.SetMainContainer(third.Get());
  engine->ReadHostSettings();
  EXPECT_EQ(engine->GetDesignResourceFile()->GetStoreNumber(), fManager.GetStoreNumber(third.Get()));
  EXPECT_EQ(Bytes(h), "one") << "the handle is the store's";
  SetDesignResourceManager(nullptr);  // no database: no store
  engine->ReadHostSettings();
  EXPECT_EQ(engine->GetDesignResourceFile()->GetStoreNumber(), -1);
  EXPECT_FALSE(engine->GetDesignResourceFile()->IsOpen());
  SetDesignResourceManager(&fManager);
}

TEST_F(EngineDelegateTest, AStoresNumberStaysWhenAnEarlierOneCloses) {
  auto early = OpenStore("early.res");
  auto late = OpenStore("late.res");
  Put(*late, kForm, 1, "late");
  const sLONG lateNumber = fManager.GetStoreNumber(late.Get());
  ASSERT_GT(lateNumber, fManager.GetStoreNumber(early.Get()));
  early->Close(false);
  early = nullptr;
  VHandle h = nullptr;
  EXPECT_EQ(fDelegate->GetResource(lateNumber, kForm, 1, &h), 0);
  EXPECT_EQ(Bytes(h), "late");
  EXPECT_EQ(fManager.GetStoreNumber(late.Get()), lateNumber);
  late->Close(false);
}

TEST_F(EngineDelegateTest, TheHostRefusesWhatItWouldNotKeep) {
  Put(*fStructure, kForm, 5, "held");
  VHandle held = nullptr;
  ASSERT_EQ(fDelegate->GetResource(fS, kForm, 5, &held), 0);
  // An id in use: replacing it would dispose of the handle legacy code holds.
  QzHostCallBlock block = ServiceBlock(fS, kForm, 5);
  block.handle = vuzorere::NewHandle(3);
  EXPECT_EQ(EngineCallbackEntry(-310, &block), -1);
  EXPECT_EQ(Bytes(held), "held");
  vuzorere::DisposeHandle(static_cast<VHandle>(block.handle));
  // A store that keeps nothing answers success for an add it did not do.
  auto empty = nexa::VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResContainer(false, &fManager));
  block = ServiceBlock(sWORD(fManager.GetStoreNumber(empty.Get())), kForm, 6);
  ASSERT_GT(block.param1, 0);
  block.handle = vuzorere::NewHandle(3);
  EXPECT_EQ(EngineCallbackEntry(-310, &block), -1);
  vuzorere::DisposeHandle(static_cast<VHandle>(block.handle));
  // Through the design file the handle is not left behind.
  oldbox::VDesignResFile file(sWORD(fManager.GetStoreNumber(empty.Get())), 0);
  const vuzorere::Size liveBefore = vuzorere::GetLiveBlockCount();
  EXPECT_EQ(file.AddResource(kForm, 7, nullptr, "abc", 3), -1);
  EXPECT_EQ(vuzorere::GetLiveBlockCount(), liveBefore);
}

// What the design file asks of the host, kept instead of answered.
QzHostCallBlock gLastServiceBlock;
int16_t gLastService = 0;
int32_t RecordService(int16_t selector, QzHostCallBlock* block) {
  gLastService = selector;
  gLastServiceBlock = *block;
  block->error = -1;
  return -1;
}

TEST_F(EngineDelegateTest, TheDesignFileNamesAnAddedResourceWithAtMostEightyCharacters) {
  const oldbox::EngineCallbackEntryProc before = oldbox::VEngine::GetCallbackEntry();
  oldbox::VEngine::SetCallbackEntry(RecordService);
  oldbox::VDesignResFile file(fS, 0);
  const LegacyText name(std::string(100, 'n').c_str());
  EXPECT_EQ(file.AddResource(kForm, -1, &name, "x", 1), -1);
  oldbox::VEngine::SetCallbackEntry(before);
  EXPECT_EQ(gLastService, -310);
  EXPECT_EQ(gLastServiceBlock.name[0], 80);
  EXPECT_EQ(gLastServiceBlock.flag, 1) << "id -1 asks for a new one";
  EXPECT_EQ(gLastServiceBlock.param1, fS);
  EXPECT_EQ(uLONG(gLastServiceBlock.long1), kForm);
}

// A legacy task stopped from another process waits only while its process is still there.
TEST_F(EngineDelegateTest, AProcessThatEndedIsGone) {
  InstallScheduler();
  static bool ran;
  ran = false;
  const sLONG n = NewProcess(nexa::VString("short"), [](void*) { ran = true; }, 1, 256 * 1024, 0, nullptr);
  ASSERT_GT(n, 0);
  EXPECT_TRUE(fDelegate->ProcessExists(n));
  for (int i = 0; i < 100 && ProcessExists(n); ++i) SchedulerRound(false, false);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(fDelegate->ProcessExists(n));
  EXPECT_FALSE(fDelegate->ProcessExists(n + 7)) << "a number never given";
  UninstallScheduler();
}

}  // namespace
