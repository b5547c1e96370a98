// The host's services as a plug-in reaches them: the test plug-in (built in the tree) is called
// from methods of a real database and calls the host back; its log shows each block it sent
// and got back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "app/base/VQzWindowManager.h"
#include "plugins/host/PluginHostAppServices.h"
#include "plugins/host/PluginHostTips.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VVirtualStructure.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/pictor/VPicture.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginChangeNotifiers.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/VQzPluginArea.h"
#include "language/interpreter/calcblock.h"
#include "lists/VTree.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "language/values/ValueCell.h"
#include "platform/vuzorere/MacMemory.h"
#include "legacy/compat/MacCharset.h"
#include "plugins/host/PluginHostFields.h"
#include "plugins/host/PluginHostFormulas.h"
#include "plugins/host/PluginParameters.h"
#include "plugins/host/PluginHostProcesses.h"
#include "plugins/host/tests/PluginHostFixture.h"
#include "resources/CPseudoResContainer.h"
#include "security/VSecurityItem.h"
#include "security/VSecurityManager.h"
#include "resources/CPseudoResManager.h"
#include "runtime/StandardFolder.h"
#include "runtime/VQzScheduler.h"
#include "app/process/QzLanguageProcess.h"

namespace {

const char* kStructure = R"(<base name="Api">
  <table name="Item"><field name="name" type="10"/><field name="price" type="6"/></table>
  <table name="Gone"><field name="name" type="10"/></table>
  <table name="Note"><field name="text" type="10"/></table>
</base>)";

class PluginHostApi : public PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    ASSERT_TRUE(Load({"main"}));
    db = std::make_unique<DatabaseCommandRunner>(kStructure);
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
    ASSERT_EQ(db->Run("For ($i;1;3)\nCreate record([Item])\n[Item]name:=\"item \"+String($i)\n"
                      "[Item]price:=$i*10\nSave record([Item])\nEnd for\nAll records([Item])\n"
                      "Order by([Item];[Item]name;>)\nFirst record([Item])"),
              0)
        << db->ParseErrors();
  }
  void TearDown() override {
    db.reset();
    PluginHost::TearDown();
  }
  // One selector through the plug-in's Call command: the error; vParam, vLong and vName keep
  // what came back.
  int Call(int selector, int table, int field = 0, int param = 0, int along = 0, const char* name = "") {
    const std::string text = "vParam:=" + std::to_string(param) + "\nvLong:=" + std::to_string(along) +
                             "\nvName:=\"" + name + "\"\nvAnswer:=QzTest Call(" + std::to_string(selector) + ";" +
                             std::to_string(table) + ";" + std::to_string(field) + ";vParam;vLong;vName)";
    EXPECT_EQ(db->Run(text), 0) << db->ParseErrors();
    return int(db->Number("vAnswer"));
  }
  VDBTableContext* Items() { return db->Table(1); }

  std::unique_ptr<DatabaseCommandRunner> db;
};

TEST_F(PluginHostApi, ABadTableNumberChangesNothing) {
  ASSERT_EQ(db->Engine()->DeleteTable(2, nullptr), nexa::VE_OK);
  const sLONG count = db->Database()->CountTableProxies();
  for (int table : {0, -1, int(count) + 1, 2}) {
    SCOPED_TRACE(table);
    for (int selector : {1, 2, 3, 4, 5, 6, 8, 17, 26, 51, 73}) {
      SCOPED_TRACE(selector);
      EXPECT_EQ(Call(selector, table), 4001);
    }
  }
  // The log shows the block going out and back: the error is the host's only answer.
  EXPECT_NE(Log().find("QzTest in 1: table 0 field 0 param 0 long 0 flag 0 error 0"), std::string::npos);
  EXPECT_NE(Log().find("QzTest out 1: table 0 field 0 param 0 long 0 flag 0 error 4001"), std::string::npos);
  EXPECT_EQ(Items()->GetSelectedRecordIndex(), 0);
  EXPECT_EQ(Items()->CountRecordsInTable(), 3);
}

TEST_F(PluginHostApi, MovingThroughTheSelection) {
  // Index -1 and the count are outside the selection: the current record stays.
  EXPECT_EQ(Call(5, 1, 0, -1), 4002);
  EXPECT_EQ(Call(5, 1, 0, 3), 4002);
  EXPECT_EQ(Items()->GetSelectedRecordIndex(), 0);
  EXPECT_EQ(Call(5, 1, 0, 2), 0);
  EXPECT_EQ(Items()->GetSelectedRecordIndex(), 2);
  // Next on the last record leaves none current; again it does nothing.
  EXPECT_EQ(Call(3, 1), 0);
  EXPECT_FALSE(Items()->HasCurrentRecord());
  EXPECT_EQ(Items()->GetSelectedRecordIndex(), 3);
  EXPECT_EQ(Call(3, 1), 0);
  EXPECT_FALSE(Items()->HasCurrentRecord());
  EXPECT_EQ(Items()->GetSelectedRecordIndex(), 3);
  // First, then previous on the first unloads it.
  EXPECT_EQ(Call(8, 1), 0);
  EXPECT_EQ(Items()->GetSelectedRecordIndex(), 0);
  EXPECT_EQ(Call(4, 1), 0);
  EXPECT_FALSE(Items()->HasCurrentRecord());
  // The record number of the current record comes back in the 32-bit parameter.
  EXPECT_EQ(Call(5, 1, 0, 1), 0);
  EXPECT_EQ(Call(73, 1), 0);
  EXPECT_EQ(db->Number("vParam"), double(Items()->GetLoadedRecordNumber()));
}

TEST_F(PluginHostApi, ARecordCreatedAndSavedByThePlugin) {
  EXPECT_EQ(Call(1, 1), 0);
  ASSERT_EQ(db->Run("[Item]name:=\"from the plug-in\""), 0);
  EXPECT_EQ(Call(2, 1), 0);
  ASSERT_EQ(db->Run("Query([Item];[Item]name;=;\"from the plug-in\")\nvFound:=Records in selection([Item])"), 0);
  EXPECT_EQ(db->Number("vFound"), 1);
  EXPECT_EQ(Items()->CountRecordsInTable(), 4);
}

TEST_F(PluginHostApi, NamedSetsAndSelections) {
  // A set of the selection remembers its current record; another selection, then the set back.
  EXPECT_EQ(Call(5, 1, 0, 1), 0);
  EXPECT_EQ(Call(28, 1, 0, 0, 0, "Kept"), 0);
  ASSERT_EQ(db->Run("Query([Item];[Item]name;=;\"item 3\")"), 0);
  EXPECT_EQ(Items()->GetSelectionCount(), 1);
  EXPECT_EQ(Call(29, 0, 0, 0, 0, "Kept"), 0);
  EXPECT_EQ(Items()->GetSelectionCount(), 3);
  EXPECT_EQ(Items()->GetSelectedRecordIndex(), 1);
  // An empty set, the current record added: one record.
  EXPECT_EQ(Call(75, 1, 0, 0, 0, "One"), 0);
  EXPECT_EQ(Call(74, 1, 0, 0, 0, "One"), 0);
  ASSERT_EQ(db->Run("vCount:=Records in set(\"One\")"), 0);
  EXPECT_EQ(db->Number("vCount"), 1);
  EXPECT_EQ(Call(76, 0, 0, 0, 0, "One"), 0);
  // A named selection copied, the selection reduced, the named one used again.
  EXPECT_EQ(Call(354, 1, 0, 0, 0, "All"), 0);
  ASSERT_EQ(db->Run("Query([Item];[Item]name;=;\"item 2\")"), 0);
  EXPECT_EQ(Call(355, 0, 0, 0, 0, "All"), 0);
  EXPECT_EQ(Items()->GetSelectionCount(), 3);
  EXPECT_EQ(Call(356, 0, 0, 0, 0, "All"), 0);
  EXPECT_NE(Call(355, 0, 0, 0, 0, "All"), 0);
}

TEST_F(PluginHostApi, TheAccessModeCheck) {
  // Modes 1 and 2 of a valid table answer 1, another mode stays, an invalid table answers 0.
  const struct {
    int selector, table, along, expectedLong;
  } cases[] = {{533, 1, 2, 1}, {533, 1, 1, 1}, {533, 1, 3, 3}, {533, 9, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.along);
    EXPECT_EQ(Call(c.selector, c.table, 0, 0, c.along), 0);
    EXPECT_EQ(db->Number("vLong"), c.expectedLong);
  }
}

TEST_F(PluginHostApi, TokenBlocksCarryTheirHeader) {
  ASSERT_EQ(db->Run("vSum:=0\nvAnswer:=QzTest Run tokens(\"vSum:=vSum+5\";0)"), 0);
  EXPECT_EQ(db->Number("vAnswer"), 0);
  EXPECT_EQ(db->Number("vSum"), 5);
  char expected[64];
  std::snprintf(expected, sizeof expected, "tokens %08x version %d", unsigned(kPluginTokenTag), int(kPluginHostVersion));
  EXPECT_NE(Log().find(expected), std::string::npos) << Log();
  std::snprintf(expected, sizeof expected, "code %08x zeros 20", unsigned(kPluginTokenCode));
  EXPECT_NE(Log().find(expected), std::string::npos) << Log();
  // A block of a host older than 1616 is refused and does not run; 1616 runs.
  ASSERT_EQ(db->Run("vAnswer:=QzTest Run tokens(\"vSum:=vSum+5\";1615)"), 0);
  EXPECT_EQ(db->Number("vAnswer"), -50);
  EXPECT_EQ(db->Number("vSum"), 5);
  ASSERT_EQ(db->Run("vAnswer:=QzTest Run tokens(\"vSum:=vSum+5\";1616)"), 0);
  EXPECT_EQ(db->Number("vAnswer"), 0);
  EXPECT_EQ(db->Number("vSum"), 10);
}

TEST_F(PluginHostApi, DigestsOfFiles) {
  const std::string empty = (fFolder / "empty.bin").string();
  std::ofstream(empty).close();
  const std::string abc = (fFolder / "abc.txt").string();
  std::ofstream(abc) << "abc";
  const struct {
    std::string path, digest;
    int error;
  } cases[] = {
      {empty, "d41d8cd98f00b204e9800998ecf8427e", 0},
      {abc, "900150983cd24fb0d6963f7d28e17f72", 0},
      {(fFolder / "missing.bin").string(), "", -43},
      {fFolder.string(), "", -38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(db->Run("vDigest:=\"\"\nvAnswer:=QzTest Digest(\"" + c.path + "\";vDigest)"), 0);
    EXPECT_EQ(db->Number("vAnswer"), c.error);
    EXPECT_EQ(db->Text("vDigest"), c.digest);
  }
}

}  // namespace

// Outside a database: the token block's reading.
TEST(PluginTokenBlocks, AnOtherByteOrderBlockIsReadSwapped) {
  auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, VString("vX:=1+2")));
  ASSERT_TRUE(tokens);
  std::vector<uint8_t> native, other;
  ASSERT_TRUE(WriteTokenBlock(tokens.Get(), native));
  ASSERT_TRUE(WriteTokenBlock(tokens.Get(), other, true));
  ASSERT_EQ(native.size(), other.size());
  EXPECT_EQ(0, std::memcmp(other.data(), "TOKN", 4)) << "a big-endian writer's tag";
  EXPECT_EQ(0, std::memcmp(native.data(), "NKOT", 4));
  for (std::vector<uint8_t>* bytes : {&native, &other}) {
    QzBlock block{bytes->data(), int64_t(bytes->size())};
    VQzTokens* read = nullptr;
    ASSERT_EQ(ReadTokenBlock(&block, &read), 0);
    auto kept = nexa::VRefPtr<VQzTokens>::Adopt(read);
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(tokens->Serialize(a));
    ASSERT_TRUE(kept->Serialize(b));
    EXPECT_EQ(a, b);
  }
  // No block, a block without the header, a short one.
  VQzTokens* none = nullptr;
  EXPECT_EQ(ReadTokenBlock(nullptr, &none), -109);
  QzBlock raw{native.data() + 32, int64_t(native.size() - 32)};
  EXPECT_EQ(ReadTokenBlock(&raw, &none), -50);
  QzBlock shortBlock{native.data(), 12};
  EXPECT_EQ(ReadTokenBlock(&shortBlock, &none), -50);
  QzBlock negative{native.data(), -4};
  EXPECT_EQ(ReadTokenBlock(&negative, &none), -50);
  EXPECT_EQ(none, nullptr);
}

namespace {

TEST_F(PluginHostApi, ResourcesOfTheStructure) {
  CPseudoResManager* manager = db->Database()->GetPseudoResourceManager();
  ASSERT_TRUE(manager && manager->GetCurrentContainer());
  // Asked for a unique id, the plug-in's 500 is ignored and the id used comes back.
  ASSERT_EQ(db->Run("vId:=500\nvAnswer:=QzTest Add resource(0x54455354;vId;\"First\";1)"), 0);
  EXPECT_EQ(db->Number("vAnswer"), 0);
  const sLONG first = sLONG(db->Number("vId"));
  ASSERT_EQ(db->Run("vId:=0\nvAnswer:=QzTest Add resource(0x54455354;vId;\"Second\";1)"), 0);
  const sLONG second = sLONG(db->Number("vId"));
  EXPECT_NE(first, 500);
  EXPECT_NE(first, second);
  std::vector<nexa::uBYTE> bytes;
  VString name;
  ASSERT_EQ(manager->GetCurrentContainer()->GetResource(0x54455354, second, bytes, &name), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "plug-in");
  EXPECT_EQ(name.ToUTF8(), "Second");
  // 325 lists the type's ids in a block the plug-in frees.
  QzHostCallBlock list{};
  list.long1 = 0x54455354;
  PluginHostCallback(-325, &list);
  auto* ids = static_cast<QzBlock*>(list.handle);
  ASSERT_NE(ids, nullptr);
  const std::vector<sLONG> listed(static_cast<sLONG*>(ids->data), static_cast<sLONG*>(ids->data) + ids->size / 4);
  EXPECT_EQ(listed, manager->GetCurrentContainer()->GetResourceIDs(0x54455354));
  EXPECT_NE(std::find(listed.begin(), listed.end(), second), listed.end());
  std::free(ids->data);
  std::free(ids);
  // 318 finds the id by name, 311 removes by type and id; a handle no store owns removes nothing.
  EXPECT_EQ(Call(318, 0, 0, 0, 0x54455354, "Second"), 0);
  const sLONG count = manager->CountResourcesOfType(0x54455354);
  QzHostCallBlock foreign{};
  char bytesOfThePlugin[] = "x";
  QzBlock block{bytesOfThePlugin, 1};
  foreign.handle = &block;
  foreign.long1 = 0x54455354;
  foreign.long2 = first;
  PluginHostCallback(-311, &foreign);
  EXPECT_EQ(foreign.error, -5);
  EXPECT_EQ(manager->CountResourcesOfType(0x54455354), count);
  QzHostCallBlock byId{};
  byId.long1 = 0x54455354;
  byId.long2 = first;
  PluginHostCallback(-311, &byId);
  EXPECT_EQ(byId.error, 0);
  EXPECT_EQ(manager->CountResourcesOfType(0x54455354), count - 1);
  PluginHostCallback(-311, &byId);
  EXPECT_EQ(byId.error, -5);
}

}  // namespace

namespace {

// A call of the plug-in as from a method of the runner's process (no form).
int16_t HostCall(DatabaseCommandRunner& db, int16_t selector, QzHostCallBlock& b) {
  calcblock call(db.LanguageContext(), nullptr);
  HostCallFrame frame;
  frame.block = &b;
  frame.selector = selector;
  frame.calc = &call;
  b.error = 0;
  DispatchEngineSelectorExtended(&frame, nullptr);
  return b.error;
}

// The same through the Unicode entry's dispatcher.
int16_t UnicodeHostCall(DatabaseCommandRunner& db, int16_t selector, QzHostCallBlockUni& u) {
  calcblock call(db.LanguageContext(), nullptr);
  HostCallFrame frame;
  frame.block = &u;
  frame.selector = selector;
  frame.calc = &call;
  u.legacy.error = 0;
  DispatchEngineSelector(&frame);
  return u.legacy.error;
}

QzHostCallBlock AreaBlock(int32_t reference, int32_t cookie) {
  QzHostCallBlock b{};
  b.handle = reinterpret_cast<QzHandle>(intptr_t(reference));
  b.long2 = cookie;
  b.long3 = CurrentProcessNumber();
  return b;
}

TEST_F(PluginHostApi, AnAreaHearsOfEveryChangedCookieInOneEvent) {
  std::unique_ptr<VQzPluginArea> area = VQzPluginArea::ForAreaCommand(Command("%QzTest"), VString("vArea"), {0, 0, 50, 80});
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->Create());
  const int32_t reference = area->Reference();
  ASSERT_NE(reference, 0);
  // Two watchers of the name field under cookie 7, one of the selection under 9.
  for (int i = 0; i < 2; ++i) {
    QzHostCallBlock b = AreaBlock(reference, 7);
    b.param1 = 1;
    b.param2 = 1;
    EXPECT_EQ(HostCall(*db, 501, b), 0);
  }
  QzHostCallBlock selection = AreaBlock(reference, 9);
  selection.param1 = 1;
  EXPECT_EQ(HostCall(*db, 502, selection), 0);
  // A field or table that is not there is refused.
  QzHostCallBlock badField = AreaBlock(reference, 1);
  badField.param1 = 1;
  badField.param2 = 9;
  EXPECT_EQ(HostCall(*db, 501, badField), 4003);
  QzHostCallBlock badTable = AreaBlock(reference, 1);
  badTable.param1 = 12;
  EXPECT_EQ(HostCall(*db, 502, badTable), 4001);
  ASSERT_NE(area->GetNotifiers(), nullptr);
  EXPECT_EQ(area->GetNotifiers()->Count(), 3u);

  // Nothing changed: the update draws and tells nothing.
  EXPECT_TRUE(area->NotifyChanges().empty());
  ASSERT_EQ(db->Run("[Item]name:=\"renamed\""), 0);
  std::vector<uint32_t> pixels(80 * 50);
  area->Update(pixels.data(), 80, 80, 50);
  const std::string changed = "QzTest area " + std::to_string(reference) + " changes 7 7";
  EXPECT_NE(Log().find(changed + "\n"), std::string::npos) << Log();
  ASSERT_EQ(db->Run("Query([Item];[Item]name;=;\"item 2\")"), 0);
  EXPECT_EQ(area->NotifyChanges(), std::vector<int32_t>({7, 7, 9}));
  EXPECT_TRUE(area->NotifyChanges().empty()) << "a change is told once";

  // Refreshed, a change no longer counts; removed, the watchers are gone and the last takes
  // the list with it.
  ASSERT_EQ(db->Run("All records([Item])"), 0);
  QzHostCallBlock refresh = AreaBlock(reference, 0);
  refresh.long1 = 9;
  EXPECT_EQ(HostCall(*db, 539, refresh), 0);
  EXPECT_EQ(area->NotifyChanges(), std::vector<int32_t>({7, 7})) << "the record moved too";
  ASSERT_EQ(db->Run("First record([Item])"), 0);
  refresh.long1 = 7;
  EXPECT_EQ(HostCall(*db, 539, refresh), 0);
  EXPECT_TRUE(area->NotifyChanges().empty());
  QzHostCallBlock remove = AreaBlock(reference, 0);
  remove.long1 = 7;
  EXPECT_EQ(HostCall(*db, 503, remove), 0);
  EXPECT_EQ(area->GetNotifiers()->Count(), 1u);
  remove.long1 = 9;
  EXPECT_EQ(HostCall(*db, 503, remove), 0);
  EXPECT_EQ(area->GetNotifiers(), nullptr);
  // Its size from (0, 0); an area nobody has is no area.
  QzHostCallBlock size = AreaBlock(reference, 0);
  EXPECT_EQ(HostCall(*db, 715, size), 0);
  EXPECT_EQ((std::array<int32_t, 4>{size.long1, size.long2, size.long3, size.long4}), (std::array<int32_t, 4>{0, 0, 50, 80}));
  EXPECT_TRUE(area->Close());
  EXPECT_EQ(VQzPluginArea::Find(reference), nullptr);
  QzHostCallBlock closed = AreaBlock(reference, 0);
  closed.long1 = closed.long2 = closed.long3 = closed.long4 = 3;
  EXPECT_EQ(HostCall(*db, 715, closed), 0);
  EXPECT_EQ((std::array<int32_t, 4>{closed.long1, closed.long2, closed.long3, closed.long4}), (std::array<int32_t, 4>{}));
}

TEST_F(PluginHostApi, AnAreaOfAnotherFormIsLeftAlone) {
  std::unique_ptr<VQzPluginArea> area = VQzPluginArea::ForAreaCommand(Command("%QzTest"), VString("vArea"), {0, 0, 50, 80});
  ASSERT_NE(area, nullptr);
  int form = 0;
  area->SetCallContext(db->LanguageContext(), &form);
  ASSERT_TRUE(area->Create());
  int redraws = 0;
  area->SetRedrawHandler([](void* owner, bool) { ++*static_cast<int*>(owner); }, &redraws);
  // The call comes from no form: 714-716 do nothing, 715 answers zeros, no watcher is kept.
  for (int16_t selector : {714, 716}) {
    QzHostCallBlock b = AreaBlock(area->Reference(), 0);
    b.long1 = 1;
    EXPECT_EQ(HostCall(*db, selector, b), 0);
  }
  EXPECT_EQ(redraws, 0);
  QzHostCallBlock size = AreaBlock(area->Reference(), 0);
  size.long3 = 5;
  EXPECT_EQ(HostCall(*db, 715, size), 0);
  EXPECT_EQ(size.long3, 0);
  QzHostCallBlock watch = AreaBlock(area->Reference(), 4);
  watch.param1 = 1;
  EXPECT_EQ(HostCall(*db, 502, watch), 0);
  EXPECT_EQ(area->GetNotifiers(), nullptr);
  // From its own form it redraws.
  calcblock call(db->LanguageContext(), &form);
  QzHostCallBlock b = AreaBlock(area->Reference(), 0);
  HostCallFrame frame;
  frame.block = &b;
  frame.selector = 716;
  frame.calc = &call;
  DispatchEngineSelectorExtended(&frame, nullptr);
  EXPECT_EQ(redraws, 1);
}

}  // namespace

// The notifiers of a selection and a field look only in their own process.
TEST(PluginNotifiers, ASelectionWatchedByOneProcessIsNotTakenByAnother) {
  DatabaseCommandRunner db(R"(<base name="N"><table name="T"><field name="name" type="10"/></table></base>)");
  ASSERT_TRUE(db.IsOpen());
  ASSERT_EQ(db.Run("Create record([T])\n[T]name:=\"a\"\nSave record([T])\nAll records([T])"), 0);
  VPlugInNotifierList list(0, 1);
  list.Add(std::make_unique<PlugInSelChangeNotifier>(3, 5, db.Table(1)));
  list.Add(std::make_unique<PlugInFieldChangeNotifier>(4, 5, db.Table(1), 1));
  ASSERT_EQ(db.Run("Query([T];[T]name;=;\"b\")"), 0);
  EXPECT_TRUE(list.CollectChanges(6).empty());
  EXPECT_EQ(list.CollectChanges(5), std::vector<int32_t>({3, 4}));
  EXPECT_TRUE(list.CollectChanges(5).empty());
  // Removing a cookie nobody carries changes nothing; a copy keeps no watcher.
  list.RemoveByCookie(99);
  EXPECT_EQ(list.Count(), 2u);
  VPlugInNotifierList copy(list);
  EXPECT_EQ(copy.Count(), 0u);
  EXPECT_EQ(copy.GetPluginIndex(), 1);
}

namespace {

// A line of the variable area: conjunction, field, table, comparison or direction, value.
void PutLine(QzHostCallBlock& b, int conjunction, int16_t field, int16_t table, uint8_t op, const void* value,
             size_t size) {
  uint8_t* line = b.variableArea + size_t(b.itemCount) * kPluginLineSize;
  line[0] = uint8_t(conjunction);
  std::memcpy(line + 2, &field, 2);
  std::memcpy(line + 4, &table, 2);
  line[6] = op;
  if (value) std::memcpy(line + 8, value, size);
  ++b.itemCount;
}

TEST_F(PluginHostApi, SortAndQueryByTheLinesOfThePlugin) {
  // Descending by name: item 3 first.
  QzHostCallBlock sort{};
  sort.param1 = 1;
  PutLine(sort, 0, 1, 0, 5, nullptr, 0);
  EXPECT_EQ(HostCall(*db, 13, sort), 0);
  ASSERT_EQ(db->Run("First record([Item])\nvName:=[Item]name"), 0);
  EXPECT_EQ(db->Text("vName"), "item 3");
  // A negative count sorts nothing; a field that is not there is refused.
  QzHostCallBlock none{};
  none.param1 = 1;
  none.itemCount = -1;
  EXPECT_EQ(HostCall(*db, 13, none), 0);
  QzHostCallBlock missing{};
  missing.param1 = 1;
  PutLine(missing, 0, 7, 0, 1, nullptr, 0);
  EXPECT_EQ(HostCall(*db, 13, missing), 4003);
  // Price above 15 or name equal to "item 1": a line of table 0 is the call's table.
  QzHostCallBlock query{};
  query.param1 = 1;
  const double price = 15;
  PutLine(query, 0, 2, 0, 3, &price, sizeof price);
  uint8_t name[8] = {6, 'i', 't', 'e', 'm', ' ', '1'};
  PutLine(query, 2, 1, 1, 1, name, sizeof name);
  EXPECT_EQ(HostCall(*db, 14, query), 0);
  EXPECT_EQ(Items()->GetSelectionCount(), 3);
  QzHostCallBlock one{};
  one.param1 = 1;
  PutLine(one, 0, 2, 0, 3, &price, sizeof price);
  EXPECT_EQ(HostCall(*db, 14, one), 0);
  EXPECT_EQ(Items()->GetSelectionCount(), 2);
  QzHostCallBlock badTable{};
  badTable.param1 = 0;
  EXPECT_EQ(HostCall(*db, 14, badTable), 4001);
}

TEST_F(PluginHostApi, AFieldReadSaysWhatIsMissing) {
  const struct {
    int16_t table, field;
    bool unload;
    int error;
  } cases[] = {{9, 1, false, 4001}, {1, 7, false, 4003}, {1, 1, true, 4004}, {1, 1, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ASSERT_EQ(db->Run(c.unload ? "Last record([Item])\nNext record([Item])" : "First record([Item])"), 0);
    QzHostCallBlock b{};
    b.param1 = c.table;
    b.param2 = c.field;
    EXPECT_EQ(HostCall(*db, 17, b), c.error);
  }
}

// A plug-in writes every kind of field the exchange area carries, each read back as the
// language sees it; a kind it cannot carry answers -1 and changes nothing.
TEST_F(PluginHostApi, AFieldWriteTakesEveryKindTheExchangeAreaCarries) {
  DatabaseCommandRunner kinds(R"(<base name="Kinds"><table name="K">
    <field name="a" type="10" limiting_length="20"/><field name="r" type="6"/><field name="t" type="14"/>
    <field name="p" type="12"/><field name="d" type="8"/><field name="b" type="1"/><field name="i" type="3"/>
    <field name="l" type="4"/><field name="h" type="9"/><field name="x" type="18"/><field name="w" type="5"/>
  </table></base>)");
  ASSERT_TRUE(kinds.IsOpen()) << kinds.Problems();
  ASSERT_EQ(kinds.Run("Create record([K])\n[K]l:=5\n[K]w:=7\nSave record([K])"), 0) << kinds.ParseErrors();
  const auto write = [&](int16_t field, const std::function<void(QzHostCallBlock&)>& fill) {
    QzHostCallBlock b{};
    b.param1 = 1;
    b.param2 = field;
    b.nativeReal = 1;
    fill(b);
    return HostCall(kinds, 18, b);
  };
  static const char kText[] = "three lines\rof text";
  QzBlock text{const_cast<char*>(kText), int64_t(std::strlen(kText))};
  static const char kBytes[] = {1, 0, 2, 0, 3};
  QzBlock blob{const_cast<char*>(kBytes), 5};
  EXPECT_EQ(write(1, [](QzHostCallBlock& b) { VStringToMacString(VString("alpha"), b.string, QZ_HOST_STRING_SIZE); }), 0);
  EXPECT_EQ(write(2, [](QzHostCallBlock& b) {
              const double r = 2.5;
              std::memcpy(b.real, &r, sizeof r);
            }), 0);
  EXPECT_EQ(write(3, [&](QzHostCallBlock& b) { b.textHandle = &text; }), 0);
  EXPECT_EQ(write(5, [](QzHostCallBlock& b) {
              const int16_t date[3] = {15, 3, 2024};  // day, month, year
              std::memcpy(b.date, date, 6);
            }), 0);
  EXPECT_EQ(write(6, [](QzHostCallBlock& b) { b.shortValue = 1; }), 0);
  EXPECT_EQ(write(7, [](QzHostCallBlock& b) { b.shortValue = -12; }), 0);
  EXPECT_EQ(write(8, [](QzHostCallBlock& b) { b.longValue = 123456789; }), 0);
  EXPECT_EQ(write(9, [](QzHostCallBlock& b) { b.longValue = 3723; }), 0);
  EXPECT_EQ(write(10, [&](QzHostCallBlock& b) { b.textHandle = &blob; }), 0);
  EXPECT_EQ(write(11, [](QzHostCallBlock& b) { b.longValue = 1; }), -1);
  ASSERT_EQ(kinds.Run("$d:=[K]d\nvOut:=[K]a+\"|\"+String([K]r)+\"|\"+Replace text([K]t;Character(13);\"/\")+\"|\"+"
                      "String(Year of($d))+\"-\"+String(Month of($d))+\"-\"+String(Day of($d))+\"|\"+String(Num([K]b))+\"|\"+"
                      "String([K]i)+\"|\"+String([K]l)+\"|\"+String([K]h+0)+\"|\"+String(BLOB size([K]x))+\"|\"+"
                      "String([K]x{2})+\"|\"+String([K]w)\nSave record([K])"),
            0)
      << kinds.ParseErrors();
  EXPECT_EQ(kinds.Text("vOut"), "alpha|2.5|three lines/of text|2024-3-15|1|-12|123456789|3723|5|2|7");
}

// The host keeps one result of a field read: the second read takes the place of the first, whose
// bytes are gone; a read that fails leaves the block's handle as it was.
TEST_F(PluginHostApi, AFieldReadDisposesOfTheResultBeforeIt) {
  const auto read = [&](const char* move) {
    EXPECT_EQ(db->Run(move), 0);
    QzHostCallBlock b{};
    b.param1 = 1;
    b.param2 = 1;
    EXPECT_EQ(HostCall(*db, 17, b), 0);
    return b;
  };
  const QzHostCallBlock first = read("First record([Item])");
  ASSERT_EQ(first.long1, 2) << "a text comes in the result handle";
  const auto* kept = static_cast<const QzBlock*>(first.textHandle);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(kept->data), size_t(kept->size)), "item 1");
  QzHostCallBlock second = read("Next record([Item])");
  EXPECT_EQ(second.textHandle, first.textHandle);
  EXPECT_EQ(std::string(static_cast<const char*>(kept->data), size_t(kept->size)), "item 2");
  QzHostCallBlock failed = second;
  failed.param2 = 9;
  EXPECT_EQ(HostCall(*db, 17, failed), 4003);
  EXPECT_EQ(failed.textHandle, second.textHandle);
  // Outside a form, a plug-in is on page 1.
  QzHostCallBlock page{};
  EXPECT_EQ(HostCall(*db, 80, page), 0);
  EXPECT_EQ(page.long1, 1);
}

}  // namespace

namespace {

QzHostCallBlock Named(const char* name) {
  QzHostCallBlock b{};
  VStringToMacString(VString(name), b.name, QZ_HOST_NAME_SIZE);
  return b;
}

TEST_F(PluginHostApi, SemaphoresOfTheCallingDatabase) {
  QzHostCallBlock take = Named("lock");
  EXPECT_EQ(HostCall(*db, 602, take), 0);
  EXPECT_EQ(take.long1, 0);
  QzHostCallBlock test = Named("lock");
  EXPECT_EQ(HostCall(*db, 604, test), 0);
  EXPECT_EQ(test.long2, CurrentProcessNumber());
  QzHostCallBlock again = Named("lock");
  EXPECT_EQ(HostCall(*db, 602, again), 0);
  EXPECT_EQ(again.long1, 0) << "its holder takes it again";
  // A process that does not run takes nothing.
  QzHostCallBlock other = Named("lock");
  other.long2 = 9999;
  EXPECT_EQ(HostCall(*db, 602, other), -2);
  QzHostCallBlock release = Named("lock");
  EXPECT_EQ(HostCall(*db, 603, release), 0);
  QzHostCallBlock free = Named("lock");
  EXPECT_EQ(HostCall(*db, 604, free), 0);
  EXPECT_EQ(free.long2, 0);
  // Without a language context there is no semaphore table.
  QzHostCallBlock outside = Named("lock");
  PluginHostCallback(-602, &outside);
  EXPECT_EQ(outside.error, -1);
}

TEST_F(PluginHostApi, VariablesByName) {
  ASSERT_EQ(db->Run("vCount:=42\nvLabel:=\"forty-two\""), 0);
  QzHostCallBlock count = Named("vCount");
  EXPECT_EQ(HostCall(*db, 677, count), 0);
  EXPECT_EQ(count.long1, VT_REAL);
  double real = 0;
  std::memcpy(&real, count.real, sizeof real);
  EXPECT_EQ(real, 42);
  QzHostCallBlock label = Named("vLabel");
  EXPECT_EQ(HostCall(*db, 677, label), 0);
  EXPECT_EQ(label.long1, 2);
  QzHostCallBlock missing = Named("vNothing");
  EXPECT_EQ(HostCall(*db, 677, missing), 0);
  EXPECT_EQ(missing.long1, VT_UNDEFINED);
  // Retyped: an empty longint; "<>" names an interprocess variable.
  QzHostCallBlock retype = Named("vCount");
  retype.long1 = VT_LONGINT;
  EXPECT_EQ(HostCall(*db, 514, retype), 0);
  QzHostCallBlock again = Named("vCount");
  EXPECT_EQ(HostCall(*db, 677, again), 0);
  EXPECT_EQ(again.long1, VT_LONGINT);
  QzHostCallBlock shared = Named("<>vShared");
  shared.long1 = VT_LONGINT;
  EXPECT_EQ(HostCall(*db, 514, shared), 0);
  QzHostCallBlock interprocess = Named("vShared");
  interprocess.flag = 1;
  EXPECT_EQ(HostCall(*db, 677, interprocess), 0);
  EXPECT_EQ(interprocess.long1, VT_LONGINT);
}

TEST_F(PluginHostApi, ThePluginListAndSmallServices) {
  QzHostCallBlock byId{};
  byId.long1 = 12001;
  EXPECT_EQ(HostCall(*db, 64, byId), 0);
  ASSERT_GT(byId.long2, 0);
  QzHostCallBlock first{};
  first.long1 = byId.long2;
  EXPECT_EQ(HostCall(*db, 169, first), 0);
  EXPECT_EQ(first.long1, 12001);
  EXPECT_EQ(first.long3, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first.name + 1), first.name[0]), "QzTest");
  EXPECT_EQ(first.handle, nullptr) << "another plug-in's data stays the host's";
  QzHostCallBlock none{};
  none.long1 = 99;
  EXPECT_EQ(HostCall(*db, 169, none), 0);
  EXPECT_EQ(none.long1, 99);
  EXPECT_EQ(none.name[0], 0);
  QzHostCallBlock unknown{};
  unknown.long1 = 777;
  EXPECT_EQ(HostCall(*db, 64, unknown), 0);
  EXPECT_EQ(unknown.long2, 0);
  // Two new UUIDs differ; value sizes by code.
  QzHostCallBlock a{}, b{};
  HostCall(*db, 656, a);
  HostCall(*db, 656, b);
  EXPECT_EQ(a.name[0], 32);
  EXPECT_NE(std::string(reinterpret_cast<char*>(a.name), 33), std::string(reinterpret_cast<char*>(b.name), 33));
  const struct {
    int32_t code;
    int16_t size, error;
  } kinds[] = {{0x7265616C, 8, 0}, {0x7265656C, 8, 0}, {0x70617373, 0, -9941}, {0x6C6F6E67, -5, -9941}};
  for (const auto& k : kinds) {
    QzHostCallBlock size{};
    size.longValue = k.code;
    size.shortValue = -5;
    EXPECT_EQ(HostCall(*db, 153, size), k.error) << k.code;
    EXPECT_EQ(size.shortValue, k.size) << k.code;
  }
}

}  // namespace

TEST(PluginTokenBlocks, ATokenBlockGivesItsTextAndComesToThisByteOrder) {
  auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, VString("vX:=1+2")));
  ASSERT_TRUE(tokens);
  std::vector<uint8_t> native, other;
  ASSERT_TRUE(WriteTokenBlock(tokens.Get(), native));
  ASSERT_TRUE(WriteTokenBlock(tokens.Get(), other, true));
  // As Mac text in a new block the plug-in frees.
  QzBlock block{other.data(), int64_t(other.size())};
  QzHostCallBlock legacy{};
  legacy.handle = &block;
  PluginHostCallback(-116, &legacy);
  ASSERT_EQ(legacy.error, 0);
  auto* text = static_cast<QzBlock*>(legacy.handle);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(text->data), size_t(text->size)), "vX:=1+2");
  std::free(text->data);
  std::free(text);
  // As Unicode text on the Unicode path; the block stays the plug-in's.
  auto uni = std::make_unique<QzHostCallBlockUni>();
  uni->legacy.handle = &block;
  PluginEntryPoint(-185, uni.get());
  ASSERT_EQ(uni->legacy.error, 0);
  EXPECT_EQ(uni->legacy.handle, &block);
  ASSERT_EQ(uni->text.length, 7);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(uni->text.units), 7), u"vX:=1+2");
  std::free(uni->text.units);
  // 162 turns the other order's block into this machine's, in place.
  QzHostCallBlock swap{};
  swap.handle = &block;
  PluginHostCallback(-162, &swap);
  EXPECT_EQ(swap.error, 0);
  EXPECT_EQ(other, native);
  // An old block is refused and nothing is made.
  std::vector<uint8_t> old = native;
  const uint32_t version = 1615;
  std::memcpy(old.data() + 4, &version, 4);
  QzBlock oldBlock{old.data(), int64_t(old.size())};
  QzHostCallBlock refused{};
  refused.handle = &oldBlock;
  PluginHostCallback(-116, &refused);
  EXPECT_EQ(refused.error, -50);
  EXPECT_EQ(refused.handle, nullptr);
}

namespace {

TEST_F(PluginHostApi, UsersAndGroupsInEntriesOf32Bytes) {
  VSecurityManager* security = db->Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  ASSERT_GT(security->CreateUser(false, VString("Anna Müller")), 0);
  std::vector<VSecurityID> users, groups;
  security->ListUsersOfPart(0, users);
  security->ListGroupsOfPart(0, groups);
  QzHostCallBlock b{};
  EXPECT_EQ(HostCall(*db, 112, b), 0);
  EXPECT_EQ(b.long1, sLONG(users.size()));
  EXPECT_EQ(b.long2, sLONG(groups.size()));
  auto* entries = static_cast<QzBlock*>(b.handle);
  ASSERT_FALSE(users.empty());
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->size, int64_t(32 * (users.size() + groups.size())));
  const auto* bytes = static_cast<const uint8_t*>(entries->data);
  bool found = false;
  for (size_t i = 0; i < users.size(); ++i) {
    VString name;
    MacStringToVString(bytes + 32 * i + 1, bytes[32 * i], name);
    EXPECT_EQ(name.ToUTF8(), users[i].name.ToUTF8());
    found = found || name.ToUTF8() == "Anna Müller";
  }
  EXPECT_TRUE(found);
  std::free(entries->data);
  std::free(entries);
}

}  // namespace

namespace {

TEST_F(PluginHostApi, PositionsAndNamesOfTheVirtualStructure) {
  // Without titles nothing is mapped and no name is known.
  QzHostCallBlock plain{};
  plain.param1 = 2;
  EXPECT_EQ(HostCall(*db, 302, plain), 0);
  EXPECT_EQ(plain.param1, 2);
  QzHostCallBlock unknown = Named("Item");
  EXPECT_EQ(HostCall(*db, 711, unknown), 0);
  EXPECT_EQ(unknown.long1, -1);
  // Notes first, then Articles showing only its price as "Cost".
  VQzDatabase* database = db->Database();
  VVirtualStructure* vs = GetDatabaseVirtualStructure(database, 0);
  ASSERT_NE(vs, nullptr);
  ASSERT_TRUE(vs->SetTableTitles({{database->GetTableProxy(3), VString("Notes")},
                                   {database->GetTableProxy(1), VString("Articles")}}));
  auto cost = nexa::VRefPtr<VectorOfStVirtualField>::Adopt(new VectorOfStVirtualField);
  cost->Append(2, VString("Cost"));
  ASSERT_TRUE(vs->SetFieldTitles(database->GetTableProxy(1), cost.Get()));
  const struct {
    int16_t selector, table, field;
    int16_t error, outTable, outField;
  } cases[] = {
      {302, 1, 0, 0, 3, 0},    {302, 5, 0, 4001, 0, 0}, {303, 2, 1, 0, 1, 2},     {303, 2, 2, 4003, 0, 0},
      {382, 1, 0, 0, 2, 0},    {382, 2, 0, 4001, 0, 0}, {383, 1, 2, 0, 2, 1},     {383, 1, 1, 4003, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " " << c.table << " " << c.field);
    QzHostCallBlock b{};
    b.param1 = c.table;
    b.param2 = c.field;
    EXPECT_EQ(HostCall(*db, c.selector, b), c.error);
    EXPECT_EQ(b.param1, c.outTable);
    EXPECT_EQ(b.param2, c.outField);
  }
  QzHostCallBlock articles = Named("Articles");
  EXPECT_EQ(HostCall(*db, 711, articles), 0);
  EXPECT_EQ(articles.long1, 1);
  QzHostCallBlock hidden = Named("Item");
  EXPECT_EQ(HostCall(*db, 711, hidden), 0);
  EXPECT_EQ(hidden.long1, -1) << "a table shown under a title is not found by its own name";
  QzHostCallBlock field = Named("Articles");
  VStringToMacString(VString("Cost"), field.string, QZ_HOST_STRING_SIZE);
  field.long4 = 911;
  EXPECT_EQ(HostCall(*db, 712, field), 0);
  EXPECT_EQ(field.long1, 2);
  EXPECT_EQ(field.long2, 1);
  field.long4 = 0;
  EXPECT_EQ(HostCall(*db, 712, field), 0);
  EXPECT_EQ(field.long1, -1);
}

}  // namespace

namespace {

TEST_F(PluginHostApi, FoldersAndResourceFilesByPath) {
  // A folder of a kind as Unicode text on the Unicode path, as counted Mac text on the other.
  const std::string expected = GetStandardFolder(9, true, db->Database()).string();
  ASSERT_FALSE(expected.empty());
  auto uni = std::make_unique<QzHostCallBlockUni>();
  uni->legacy.long1 = 9;
  uni->legacy.long2 = 1;
  {
    calcblock call(db->LanguageContext(), nullptr);
    HostCallFrame frame;
    frame.block = uni.get();
    frame.selector = 551;
    frame.calc = &call;
    DispatchEngineSelector(&frame);
  }
  ASSERT_GT(uni->text.length, 0);
  EXPECT_EQ(VString(std::u16string_view(reinterpret_cast<char16_t*>(uni->text.units), size_t(uni->text.length))).ToUTF8(),
            expected);
  std::free(uni->text.units);
  QzHostCallBlock legacy{};
  legacy.long1 = 9;
  EXPECT_EQ(HostCall(*db, 551, legacy), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(legacy.name + 1), legacy.name[0]), expected);
  QzHostCallBlock none{};
  none.long1 = 12345;
  none.name[0] = 3;
  EXPECT_EQ(HostCall(*db, 551, none), 0);
  EXPECT_EQ(none.name[0], 0) << "a kind without a folder answers an empty path";
  // A resource file that is not there opens no store.
  QzHostCallBlock open = Named((fFolder / "missing.rsr").c_str());
  HostCall(*db, 342, open);
  EXPECT_NE(open.error, 0);
  EXPECT_EQ(open.param1, -1);
  EXPECT_EQ(open.param2, -1);
}

}  // namespace

namespace {

TEST_F(PluginHostApi, AWatchedVariableIsToldOnceItChanges) {
  std::unique_ptr<VQzPluginArea> area = VQzPluginArea::ForAreaCommand(Command("%QzTest"), VString("vArea"), {0, 0, 20, 20});
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->Create());
  ASSERT_EQ(db->Run("vWatched:=1"), 0);
  QzHostCallBlock watch = AreaBlock(area->Reference(), 5);
  VStringToMacString(VString("vWatched"), watch.name, QZ_HOST_NAME_SIZE);
  EXPECT_EQ(HostCall(*db, 500, watch), 0);
  EXPECT_TRUE(area->NotifyChanges().empty());
  ASSERT_EQ(db->Run("vWatched:=2"), 0);
  EXPECT_EQ(area->NotifyChanges(), std::vector<int32_t>({5}));
  EXPECT_TRUE(area->NotifyChanges().empty());
  // Refreshed after a change, the change is not told.
  ASSERT_EQ(db->Run("vWatched:=3"), 0);
  QzHostCallBlock refresh = AreaBlock(area->Reference(), 0);
  refresh.long1 = 5;
  EXPECT_EQ(HostCall(*db, 539, refresh), 0);
  EXPECT_TRUE(area->NotifyChanges().empty());
  // A watcher of an area nobody has is dropped.
  QzHostCallBlock stray = AreaBlock(0x7777, 5);
  VStringToMacString(VString("vWatched"), stray.name, QZ_HOST_NAME_SIZE);
  EXPECT_EQ(HostCall(*db, 500, stray), 0);
  EXPECT_EQ(area->GetNotifiers()->Count(), 1u);
}

}  // namespace

namespace {

// A counted name in the legacy block.
void PutBlockName(QzHostCallBlock& b, const std::string& name) {
  b.name[0] = uint8_t(name.size());
  std::memcpy(b.name + 1, name.data(), name.size());
}

TEST_F(PluginHostApi, FilesInTheApplicationsFolderTakeBareNamesOnly) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  ASSERT_NE(database, nullptr);
  const std::filesystem::path folder = database->GetStructureFilePath().parent_path();
  std::string bytes = "CTDC copy";
  QzBlock data{bytes.data(), int64_t(bytes.size())};
  QzHostCallBlock write{};
  PutBlockName(write, "Sales_.QCT");
  write.handle = &data;
  PluginHostCallback(-101, &write);
  EXPECT_EQ(write.error, 0);
  std::ifstream in(folder / "Sales_.QCT", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes);
  QzHostCallBlock exists{};
  PutBlockName(exists, "Sales_.QCT");
  PluginHostCallback(-127, &exists);
  EXPECT_EQ(exists.error, 0);
  EXPECT_EQ(exists.flag, 1);
  PutBlockName(exists, "None.QCT");
  PluginHostCallback(-127, &exists);
  EXPECT_EQ(exists.flag, 0);
  // A name with a folder part reaches nothing.
  for (const char* bad : {"../escape.QCT", "sub/inner.QCT", "..", ""}) {
    QzHostCallBlock refused{};
    PutBlockName(refused, bad);
    refused.handle = &data;
    PluginHostCallback(-101, &refused);
    EXPECT_EQ(refused.error, -37) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.QCT"));

  // On a client, a call from no process cannot reach the server's folder: it says so, and the
  // local folder's file does not answer for the server's.
  struct ClientDatabase final : VQzDatabase {
    ClientDatabase() : VQzDatabase(true) {}
    void GetReferenceName(VString& out) const override { out = VString("client"); }
  } client;
  VQzDatabase::SetCurrentDatabase(&client);
  QzHostCallBlock remote{};
  PutBlockName(remote, "Sales_.QCT");
  PluginHostCallback(-127, &remote);
  const int16_t existsError = remote.error;
  const uint8_t existsFlag = remote.flag;
  remote = QzHostCallBlock{};
  PutBlockName(remote, "Other_.QCT");
  remote.handle = &data;
  PluginHostCallback(-101, &remote);
  VQzDatabase::SetCurrentDatabase(database);
  EXPECT_EQ(existsError, -1);
  EXPECT_EQ(existsFlag, 0);
  EXPECT_EQ(remote.error, -1);
  EXPECT_FALSE(std::filesystem::exists(folder / "Other_.QCT"));
  std::filesystem::remove(folder / "Other_.QCT");
  std::filesystem::remove(folder / "Sales_.QCT");
}

// A dialog service that only runs steps, each answering what the test set.
class StepDialogs final : public IQzPluginDialogService {
 public:
  std::vector<std::string> pictures;
  const void* expectedPicture = nullptr;
  std::string editing;
  bool finished = false, cancelled = false;
  int32_t NewRecord() override { return 1; }
  int32_t NewRecordOn(VQzDatabase* own) override {
    forms.push_back(own ? own->GetStructureFilePath().string() : "the program's");
    return 1;
  }
  int32_t OpenForm(int32_t record, const VString& form, const VString&, const int32_t[4], int16_t) override {
    calls.push_back("open " + form.ToUTF8());
    return record;
  }
  void Close(int32_t) override { calls.push_back("close"); }
  void EndModeless(int32_t dialog) override { calls.push_back("end " + std::to_string(dialog)); }
  bool RunStep(int32_t, const EventHandler&, VString& hit, bool& outCancelled) override {
    hit = VString("bOK");
    outCancelled = cancelled;
    return finished;
  }
  int32_t GetLong(int32_t, const VString& name) override { return longs[name.ToUTF8()]; }
  void SetLong(int32_t, const VString& name, int32_t value) override { longs[name.ToUTF8()] = value; }
  double GetReal(int32_t, const VString&) override { return 0; }
  void SetReal(int32_t, const VString&, double) override {}
  VString GetText(int32_t, const VString& name) override { return VString(std::string_view(strings[name.ToUTF8()])); }
  void SetText(int32_t, const VString& name, const VString& value) override { strings[name.ToUTF8()] = value.ToUTF8(); }
  QzDate GetDate(int32_t, const VString&) override { return QzDate{}; }
  void SetDate(int32_t, const VString&, const QzDate&) override {}
  void ClearArray(int32_t, const VString& name, bool text) override {
    texts.clear();
    calls.push_back("clear " + name.ToUTF8() + (text ? " text" : " long"));
  }
  void SetArrayText(int32_t, const VString&, int32_t index, const VString& value) override {
    if (index >= 1 && index <= int32_t(texts.size())) texts[size_t(index) - 1] = value.ToUTF8();
    else texts.push_back(value.ToUTF8());
  }
  void SetArrayLong(int32_t, const VString&, int32_t, int32_t) override {}
  void SetPicture(int32_t, const VString& name, const nexa::VPicture& picture) override {
    pictures.push_back(name.ToUTF8() + " " + (&picture == expectedPicture ? "given" : "empty"));
  }
  void SetArrayPicture(int32_t, const VString& name, int32_t index, const nexa::VPicture& picture) override {
    pictures.push_back(name.ToUTF8() + "{" + std::to_string(index) + "} " + (&picture == expectedPicture ? "given" : "empty"));
  }
  void SetObjectsText(int32_t, const VString& name, bool byObjectName, const VString& text) override {
    calls.push_back("title " + name.ToUTF8() + (byObjectName ? " by name: " : " by variable: ") + text.ToUTF8());
  }
  VString GetEditingText(int32_t) override { return VString(std::string_view(editing)); }
  void SetValue(int32_t, const VString& name, const ValueCell& value) override {
    calls.push_back("value " + name.ToUTF8() + " " + std::to_string(value.type == VT_LONGINT ? value.u.longint : -1));
  }
  VString GetArrayText(int32_t, const VString&, int32_t index) override {
    return index >= 1 && index <= int32_t(texts.size()) ? VString(std::string_view(texts[size_t(index) - 1])) : VString();
  }
  int32_t GetArrayLong(int32_t, const VString&, int32_t) override { return 0; }
  int32_t GetArraySize(int32_t, const VString&) override { return int32_t(texts.size()); }
  void DeleteArrayElements(int32_t, const VString&, int32_t, int32_t) override {}
  void SetEnabled(int32_t, const VString&, bool) override {}
  void SetVisible(int32_t, const VString&, bool) override {}
  void SetVisibleMatching(int32_t, const VString& name, bool exact, bool visible) override {
    calls.push_back((visible ? "show " : "hide ") + name.ToUTF8() + (exact ? " exactly" : " alike"));
  }
  void SetEnterable(int32_t, const VString&, bool) override {}
  void SetEntryMinimum(int32_t, const VString&, bool, double) override {}
  void Redraw(int32_t, const VString&) override {}
  int32_t GetPage(int32_t) override { return 1; }
  void BeginUpdate(int32_t) override {}
  void EndUpdate(int32_t) override {}
  bool GetDropInfo(int32_t, bool&, VString&, VString&) override { return false; }
  void InstallAreaProc(int32_t, const VString& area, QzDialogAreaProc) override { areas.push_back("plug-in " + area.ToUTF8()); }
  void DeclareLegacyArea(int32_t, const VString& area, LegacyAreaProc) override { areas.push_back("legacy " + area.ToUTF8()); }
  int32_t GetAreaEventDialog() override { return 7; }
  std::vector<std::string> areas, texts, calls, forms;
  std::map<std::string, int32_t> longs;
  std::map<std::string, std::string> strings;
  void Alert(const VString&) override {}
  bool Confirm(const VString&) override { return false; }
  bool EditFormula(VString& formula) override {
    if (!acceptFormula) return false;
    formula = VString((formula.ToUTF8() + " edited").c_str());
    return true;
  }
  bool acceptFormula = false;
  bool ChooseFile(bool, const VString&, const VString&, const VString&, VString&) override { return false; }
};

// A plug-in built to the interface's layout (QzPluginInterface.h) must not take a Cancel for an OK.
TEST_F(PluginHostApi, TheModalStepAnswersAcceptedAtOffsetEightAndFinishedAtNine) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  struct Case {
    bool finished, cancelled;
    int byte8, byte9;
  };
  for (const Case c : {Case{true, false, 1, 1}, Case{true, true, 0, 1}, Case{false, false, 0, 0},
                       Case{false, true, 0, 0}}) {
    dialogs.finished = c.finished;
    dialogs.cancelled = c.cancelled;
    QzHostCallBlock step{};
    step.long1 = 1;
    PluginHostCallback(-203, &step);
    const auto* raw = reinterpret_cast<const uint8_t*>(&step);
    EXPECT_EQ(raw[8], c.byte8) << c.finished << c.cancelled;
    EXPECT_EQ(raw[9], c.byte9) << c.finished << c.cancelled;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(step.name + 1), step.name[0]), "bOK");
  }
  SetPluginDialogService(previous);
}

void NoAreaProc(int32_t, int32_t, const int16_t*, QzAreaEvent*) {}
void NoLegacyArea(int32_t*, const uint8_t*, void*, int16_t) {}

// A plug-in's area procedure and a legacy dialog's area function come in different fields and are
// never taken for each other; a legacy area without a name is refused. The window's dialog of an
// area event is the one whose area is being served.
TEST_F(PluginHostApi, AreaDeclarationsOfPlugInsAndOfLegacyDialogsStayApart) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  QzHostCallBlock plugin{};
  plugin.long1 = 1;
  plugin.name[0] = 5;
  std::memcpy(plugin.name + 1, "vArea", 5);
  plugin.handle = reinterpret_cast<void*>(&NoAreaProc);
  PluginHostCallback(-221, &plugin);
  QzHostCallBlock legacy{};
  legacy.long1 = 1;
  legacy.string[0] = 10;
  std::memcpy(legacy.string + 1, "vCheckList", 10);
  legacy.textHandle = reinterpret_cast<void*>(&NoLegacyArea);
  PluginHostCallback(-221, &legacy);
  EXPECT_EQ(legacy.error, 0);
  QzHostCallBlock unnamed{};
  unnamed.long1 = 1;
  unnamed.textHandle = reinterpret_cast<void*>(&NoLegacyArea);
  PluginHostCallback(-221, &unnamed);
  EXPECT_NE(unnamed.error, 0);
  EXPECT_EQ(dialogs.areas, (std::vector<std::string>{"plug-in vArea", "legacy vCheckList"}));
  QzHostCallBlock port{};
  PluginHostCallback(-261, &port);
  EXPECT_EQ(port.long1, 7);
  SetPluginDialogService(previous);
}

QzHostCallBlock NamedBlock(const char* name) {
  QzHostCallBlock b{};
  b.long1 = 1;
  b.name[0] = uint8_t(std::strlen(name));
  std::memcpy(b.name + 1, name, b.name[0]);
  return b;
}

// A dialog record made inside a command of a plug-in with forms of its own takes the plug-in's
// dialog database; made outside any plug-in call, the program's.
TEST_F(PluginHostApi, ARecordMadeInsideAPluginCommandTakesThePluginsForms) {
  StepDialogs dialogs;
  dialogs.finished = true;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  EXPECT_EQ(Call(200, 0), 0);
  EXPECT_EQ(db->Number("vLong"), 1);
  QzHostCallBlock outside{};
  PluginHostCallback(-200, &outside);
  ASSERT_EQ(dialogs.forms.size(), 2u);
  EXPECT_EQ(fs::path(dialogs.forms[0]), TestPlugins() / "main" / "QzTest.bundle" / "Contents" / "Resources" / "dialQz.QZB");
  EXPECT_EQ(dialogs.forms[1], "the program's");
  // The plug-in's dialog command: its values shown, the step accepted, the values read back.
  dialogs.calls.clear();
  ASSERT_EQ(db->Run("vName:=\"Ada\"\nvCount:=3\nvAnswer:=QzTest Ask(vName;vCount)"), 0) << db->ParseErrors();
  EXPECT_EQ(db->Number("vAnswer"), 1);
  EXPECT_EQ(dialogs.strings["vName"], "Ada");
  EXPECT_EQ(db->Number("vCount"), 3);
  EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"open QzTest_Ask", "close"}));
  EXPECT_NE(Log().find("QzTest out 203: table 0 field 0 param 0 long 1 flag 1 error 0"), std::string::npos) << Log();
  // Cancelled, the plug-in's variables keep their values.
  dialogs.cancelled = true;
  dialogs.strings["vName"] = "typed";
  ASSERT_EQ(db->Run("vAnswer:=QzTest Ask(vName;vCount)"), 0);
  EXPECT_EQ(db->Number("vAnswer"), 0);
  EXPECT_EQ(db->Text("vName"), "Ada");
  SetPluginDialogService(previous);
}

// The methods a plug-in may call, each list with an empty element 0: Pascal names of 32 bytes and
// 16-bit numbers on the legacy path, Unicode texts on the other.
TEST_F(PluginHostApi, TheProjectMethodsAPluginMayCall) {
  DatabaseCommandRunner methods(kStructure, {{"methods/Alpha.txt", "$0:=1"}, {"methods/Beta.txt", "$0:=2"}});
  ASSERT_TRUE(methods.IsOpen()) << methods.Problems();
  const auto take = [](QzHostCallBlock& b, bool unicode) {
    auto* names = static_cast<QzBlock*>(b.handle);
    auto* numbers = static_cast<QzBlock*>(b.textHandle);
    std::string out;
    EXPECT_TRUE(names && numbers);
    if (!names || !numbers) return out;
    const auto* number = static_cast<const int16_t*>(numbers->data);
    EXPECT_EQ(numbers->size, int64_t((b.long2 + 1) * 2));
    for (int32_t i = 0; i <= b.long2; ++i) {
      std::string name;
      if (unicode) {
        QzUniText& text = static_cast<QzUniText*>(names->data)[i];
        for (int32_t u = 0; u < text.length; ++u) name += char(text.units[u]);
        std::free(text.units);
      } else {
        const auto* bytes = static_cast<const uint8_t*>(names->data);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, 32);
        name.assign(reinterpret_cast<const char*>(bytes + 3 + i * 32), bytes[2 + i * 32]);
      }
      out += name + ":" + std::to_string(i ? number[i] > 0 : number[i]) + " ";
    }
    for (QzBlock* block : {names, numbers}) {
      std::free(block->data);
      std::free(block);
    }
    return out;
  };
  QzHostCallBlock legacy{};
  EXPECT_EQ(HostCall(methods, 442, legacy), 0);
  EXPECT_EQ(take(legacy, false), ":0 Alpha:1 Beta:1 OnErr:1 ");  // the runner's own error method last
  auto unicode = std::make_unique<QzHostCallBlockUni>();
  std::memset(unicode.get(), 0, sizeof(QzHostCallBlockUni));
  UnicodeHostCall(methods, 442, *unicode);
  EXPECT_EQ(take(unicode->legacy, true), ":0 Alpha:1 Beta:1 OnErr:1 ");
}

// Invoices, each of one customer (a mandatory field).
const char* const kInvoicesOfCustomers = R"(<base name="Related">
  <table name="Customer"><field name="id" type="4"/></table>
  <table name="Invoice"><field name="customer" type="4"><field_extra mandatory="true"/></field>
    <field name="total" type="6"/></table>
  <relation name_Nto1="customer" name_1toN="invoices">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Invoice"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Customer"/></field_ref></related_field>
  </relation>
</base>)";

// What a field is related to and its attribute flags; a field there is not answers 4003.
TEST_F(PluginHostApi, AFieldsRelationAndAttributes) {
  DatabaseCommandRunner related(kInvoicesOfCustomers);
  ASSERT_TRUE(related.IsOpen()) << related.Problems();
  struct Case {
    int16_t field;
    int error;
    int32_t table, relatedField;
    bool mandatory;
  } cases[] = {{1, 0, 1, 1, true}, {2, 0, 0, 0, false}, {7, 4003, 0, 0, false}};
  for (const Case& c : cases) {
    QzHostCallBlock b{};
    b.param1 = 2;
    b.param2 = c.field;
    b.long1 = b.long2 = b.long4 = 99;
    EXPECT_EQ(HostCall(related, 131, b), c.error) << c.field;
    EXPECT_EQ(b.long1, c.table) << c.field;
    EXPECT_EQ(b.long2, c.relatedField) << c.field;
    EXPECT_EQ((b.long4 >> 13) & 1, c.mandatory ? 1 : 0) << c.field;
    EXPECT_EQ(b.name[0], 0) << "no choice list";
  }
}

// 412: the customers of the selected invoices become the customers' selection; a table that is
// not there relates nothing, leaves the selection and answers 0 without an error.
TEST_F(PluginHostApi, RelatingTheOneRecordsOfAnotherTablesSelection) {
  DatabaseCommandRunner related(kInvoicesOfCustomers);
  ASSERT_TRUE(related.IsOpen()) << related.Problems();
  ASSERT_EQ(related.Run("For ($i;1;4)\nCreate record([Customer])\n[Customer]id:=$i\nSave record([Customer])\nEnd for\n"
                        "For ($i;1;3)\nCreate record([Invoice])\n[Invoice]customer:=2\nIf ($i=2)\n[Invoice]customer:=4\nEnd if\n"
                        "[Invoice]total:=$i\nSave record([Invoice])\nEnd for\n"
                        "Query([Invoice];[Invoice]total;<;3)\nAll records([Customer])"),
            0)
      << related.ParseErrors();
  struct Case {
    int16_t many, one;
    uint8_t flag;
    const char* customers;  // the customers' selection afterwards, by id
  } cases[] = {{2, 3, 0, "1234"}, {9, 1, 0, "1234"}, {2, 1, 1, "24"}};
  for (const Case& c : cases) {
    QzHostCallBlock b{};
    b.param1 = c.many;
    b.param2 = c.one;
    b.flag = 7;
    EXPECT_EQ(HostCall(related, 412, b), 0) << c.many << " " << c.one;
    EXPECT_EQ(b.flag, c.flag) << c.many << " " << c.one;
    ASSERT_EQ(related.Run("vIds:=\"\"\nOrder by([Customer];[Customer]id;>)\nFirst record([Customer])\n"
                          "For ($i;1;Records in selection([Customer]))\nvIds:=vIds+String([Customer]id)\n"
                          "Next record([Customer])\nEnd for"),
              0)
        << related.ParseErrors();
    EXPECT_EQ(related.Text("vIds"), c.customers) << c.many << " " << c.one;
  }
}

// Texts to the bytes of a character set and back, the result in a block the plug-in frees when
// it takes that many bytes; a character set there is not converts nothing.
TEST(PluginCharsets, TextsToAndFromTheBytesOfACharacterSet) {
  constexpr int32_t kUTF16 = 0x55543136;
  struct Case {
    int16_t selector;
    std::string source;
    int32_t side;  // 'UT16' or 0 (Mac characters)
    int16_t charSet;
    int32_t capacity;
    int16_t error;
    std::string result;
  } cases[] = {
      {673, "caf\x8E", 0, 7, 100, 0, "caf\xC3\xA9"},                     // Mac to UTF-8
      {673, std::string("\xE9\x00", 2), kUTF16, 1005, 100, 0, "\xE9"},   // UTF-16 to Latin-1
      {674, "e\xCC\x81", kUTF16, 7, 100, 0, std::string("\xE9\x00", 2)},  // composed
      {674, "caf\xC3\xA9", 0, 7, 100, 0, "caf\x8E"},
      {674, "caf\xC3\xA9", 0, 7, 3, -1, ""},                              // does not fit
      {673, "x", 0, 999, 100, -1, ""},
  };
  for (const Case& c : cases) {
    std::string bytes = c.source;
    QzBlock source{bytes.data(), int64_t(bytes.size())};
    QzHostCallBlock b{};
    b.handle = &source;
    b.long3 = c.side;
    b.shortValue = c.charSet;
    b.longValue = c.capacity;
    PluginHostCallback(int16_t(-c.selector), &b);
    EXPECT_EQ(b.error, c.error) << c.selector << " " << c.charSet;
    auto* out = static_cast<QzBlock*>(b.textHandle);
    if (c.error) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(b.longValue, c.capacity);
      continue;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(out->data), size_t(out->size)), c.result) << c.selector;
    EXPECT_EQ(b.longValue, int32_t(c.result.size()));
    std::free(out->data);
    std::free(out);
  }
}

// Texts between the Mac character set, UTF-16 and the Windows code page, as raw bytes or as
// counted and zero-terminated strings; what cannot be converted gives nothing.
TEST(PluginCharsets, TextsBetweenTheMacSetUnicodeAndTheCodePage) {
  const std::string cafeUnits("c\0a\0f\0\xE9\0", 8);
  struct Case {
    int32_t kind, form;
    std::string source;
    int16_t error;
    std::string result;
  } cases[] = {
      {0, 0, cafeUnits, 0, "caf\x8E"},
      {1, 0, "caf\x8E", 0, cafeUnits},
      {2, 0, "caf\x8E\xDB", 0, "caf\xE9\x80"},
      {3, 0, "caf\xE9\x80", 0, "caf\x8E\xDB"},
      {3, 0, std::string(40000, 'a'), 0, std::string(32000, 'a')},
      {4, 0, std::string("a\0b", 3), 0, std::string("a\0b", 3)},
      {5, 0, "kept", 0, "kept"},
      {2, 1, "\x04" "caf\x8Exx", 0, "\x04" "caf\xE9"},
      {2, 2, "\x04" "caf\x8E", 0, std::string("caf\xE9\0", 5)},
      {3, 3, std::string("caf\xE9\0zz", 7), 0, "\x04" "caf\x8E"},
      {4, 4, std::string("ab\0c", 4), 0, std::string("ab\0", 3)},
      {0, 1, std::string("\x08\0", 2) + cafeUnits, 0, "\x04" "caf\x8E"},
      {1, 1, "\x04" "caf\x8E", 0, std::string("\x08\0", 2) + cafeUnits},
      {6, 0, "x", -1, ""},
      {2, 5, "\x01x", -1, ""},
      {5, 1, "\x01x", -1, ""},
      {0, 7, cafeUnits, -1, ""},
      {1, -1, "caf\x8E", -1, ""},
  };
  for (const Case& c : cases) {
    std::string bytes = c.source;
    QzBlock source{bytes.data(), int64_t(bytes.size())};
    QzHostCallBlock b{};
    b.handle = &source;
    b.long1 = c.kind;
    b.long2 = c.form;
    PluginHostCallback(-424, &b);
    EXPECT_EQ(b.error, c.error) << c.kind << " " << c.form;
    EXPECT_EQ(bytes, c.source) << "the plug-in's bytes stay";
    auto* out = static_cast<QzBlock*>(b.textHandle);
    if (c.error) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(out->data), size_t(out->size)), c.result) << c.kind << " " << c.form;
    std::free(out->data);
    std::free(out);
  }
}

// A value bag stored in a BLOB comes back as its XML text, UTF-16 with a closing zero; bytes that
// are no bag give nothing.
TEST(PluginCharsets, AStoredValueBagAsXML) {
  nexa::VValueBag bag;
  bag.SetString(VString("title"), VString("Caf\u00E9"));
  bag.AddElement(VString("line"))->SetLong(VString("count"), 3);
  nexa::VPtrStream stream;
  ASSERT_EQ(stream.OpenWriting(), nexa::VE_OK);
  ASSERT_EQ(bag.WriteToStream(&stream), nexa::VE_OK);
  stream.CloseWriting();
  QzBlock stored{const_cast<void*>(stream.GetDataPtr()), int64_t(stream.GetDataSize())};
  QzHostCallBlock b{};
  b.handle = &stored;
  PluginHostCallback(-657, &b);
  EXPECT_EQ(b.error, 0);
  auto* out = static_cast<QzBlock*>(b.textHandle);
  ASSERT_NE(out, nullptr);
  const auto* units = static_cast<const nexa::UniChar*>(out->data);
  const size_t count = size_t(out->size) / 2;
  ASSERT_GT(count, 0u);
  EXPECT_EQ(units[count - 1], 0);
  VString xml;
  xml.FromBlock(units, nexa::sLONG(count - 1));
  const std::string text = xml.ToUTF8();
  EXPECT_NE(text.find("<bag"), std::string::npos) << text;
  EXPECT_NE(text.find("title=\"Caf\xC3\xA9\""), std::string::npos) << text;
  EXPECT_NE(text.find("<line count=\"3\""), std::string::npos) << text;
  std::free(out->data);
  std::free(out);

  std::string junk = "not a bag at all";
  QzBlock noBag{junk.data(), int64_t(junk.size())};
  QzHostCallBlock none{};
  none.handle = &noBag;
  PluginHostCallback(-657, &none);
  EXPECT_EQ(none.error, 0);
  EXPECT_EQ(none.textHandle, nullptr);
}

// Menus of the structure at a point of a window: the fields of a table (the one chosen comes back
// with its name), every table with its fields (a dismissed menu gives nothing), none for a table
// there is not.
// A window on a headless screen where each menu shown is recorded and the item named by choose
// is clicked (none: the menu is dismissed).
struct StructureMenuScreen {
  StructureMenuScreen() {
    nexa::SetWindowServer(&server);
    window = nexa::VWindow::Create(nexa::EWindowKind::Document, nexa::VRect(0, 0, 400, 300), VString("Form"));
    window.Show();
    nexa::VApplication::SetIdleHook([this]() -> sLONG {
      nexa::VMenuTracker* tracker = nexa::VMenuTracker::GetCurrent();
      if (!tracker) return -1;
      const nexa::VMenu* menu = tracker->GetMenu(0);
      shown = menu->GetTitle().ToUTF8() + ":";
      for (sLONG i = 0; i < menu->CountItems(); ++i) shown += " " + menu->GetItem(i)->GetTitle().ToUTF8();
      const sLONG index = choose ? menu->FindItemByTitle(VString(choose)) : -1;
      const nexa::VRect r = index >= 0 ? tracker->GetItemBounds(0, index) : nexa::VRect();
      if (r.IsEmpty()) server.InjectClick(window.GetNativeWindow(), 390, 290);  // outside: dismissed
      else server.InjectClick(tracker->GetWindow(0).GetNativeWindow(), sLONG(r.GetX() + 10), sLONG(r.GetY() + r.GetHeight() / 2));
      return 0;
    });
  }
  ~StructureMenuScreen() {
    nexa::VApplication::SetIdleHook(nullptr);
    nexa::VWindowMgr::Get()->CloseAll();
    nexa::SetWindowServer(nullptr);
  }
  nexa::VHeadlessWindowServer server;
  nexa::VWindow window;
  std::string shown;
  const char* choose = nullptr;
};

TEST_F(PluginHostApi, MenusOfTheFieldsOfTheStructure) {
  StructureMenuScreen screen;
  std::string& shown = screen.shown;
  const char*& choose = screen.choose;
  const auto menu = [&](int16_t selector, int16_t table) {
    QzHostCallBlock b{};
    b.param1 = table;
    b.param2 = 17272;
    b.long1 = 40;
    b.long2 = 30;
    EXPECT_EQ(HostCall(*db, selector, b), 0);
    return std::to_string(b.param1) + " " + std::to_string(b.param2) + " " +
           std::string(reinterpret_cast<const char*>(b.string + 1), b.string[0]);
  };
  choose = "price";
  EXPECT_EQ(menu(48, 1), "1 2 price");
  EXPECT_EQ(shown, "fields: name price");
  choose = nullptr;
  shown.clear();
  EXPECT_EQ(menu(49, 0), "0 0 ");
  EXPECT_EQ(shown, "tables: Item Gone Note");
  shown.clear();
  EXPECT_EQ(menu(48, 9), "9 0 ");
  EXPECT_EQ(shown, "") << "no menu";
}

// A project method called by its name on the Unicode path, its parameters in the variable area;
// a name that is no method runs nothing.
TEST_F(PluginHostApi, AMethodCalledByItsName) {
  DatabaseCommandRunner methods(kStructure, {{"methods/Keep.txt", "vKept:=$1*2"}});
  ASSERT_TRUE(methods.IsOpen()) << methods.Problems();
  const auto call = [&](const char* name, int32_t value) {
    auto u = std::make_unique<QzHostCallBlockUni>();
    std::memset(u.get(), 0, sizeof(QzHostCallBlockUni));
    for (size_t i = 0; name[i]; ++i) u->name[i] = uint16_t(name[i]);
    u->legacy.itemCount = 1;
    u->legacy.variableArea[0] = 9;  // a long integer
    std::memcpy(u->legacy.variableArea + 1, &value, 4);
    return UnicodeHostCall(methods, 670, *u);
  };
  EXPECT_EQ(call("Keep", 21), 0);
  EXPECT_EQ(methods.Number("vKept"), 42);
  EXPECT_EQ(call("Nothing here", 5), -1);
  EXPECT_EQ(methods.Number("vKept"), 42);
}

// Records of the selection into the caller's arrays, by a range of it; an entry of a table there
// is not copies nothing.
TEST_F(PluginHostApi, ASelectionRangeGoesIntoTheCallersArrays) {
  struct Entry {
    const char* name;
    int16_t table, field;
  };
  const auto copy = [&](std::initializer_list<Entry> entries, int32_t first, int32_t last) {
    std::vector<uint8_t> bytes;
    for (const Entry& e : entries) {
      uint8_t entry[42] = {};
      entry[0] = uint8_t(std::strlen(e.name));
      std::memcpy(entry + 1, e.name, entry[0]);
      entry[36] = 1;  // process variables
      std::memcpy(entry + 38, &e.table, 2);
      std::memcpy(entry + 40, &e.field, 2);
      bytes.insert(bytes.end(), entry, entry + sizeof entry);
    }
    QzBlock handle{bytes.data(), int64_t(bytes.size())};
    QzHostCallBlock b{};
    b.handle = &handle;
    b.long1 = first;
    b.long2 = last;
    return HostCall(*db, 166, b);
  };
  ASSERT_EQ(db->Run("Text array(aNames;0)\nReal array(aPrices;1)\naPrices{1}:=-1"), 0) << db->ParseErrors();
  EXPECT_EQ(copy({{"aNames", 1, 1}, {"aPrices", 9, 2}}, 1, 3), -1);
  ASSERT_EQ(db->Run("vCount:=Size of array(aNames)+Size of array(aPrices)"), 0);
  EXPECT_EQ(db->Number("vCount"), 1);
  EXPECT_EQ(copy({{"aNames", 1, 1}, {"aPrices", 1, 2}}, 2, 3), 0);
  ASSERT_EQ(db->Run("vCount:=Size of array(aNames)\nvText:=aNames{1}+\" \"+aNames{2}+\" \"+String(aPrices{1}+aPrices{2})"), 0);
  EXPECT_EQ(db->Number("vCount"), 2);
  EXPECT_EQ(db->Text("vText"), "item 2 item 3 50");
}

// A plug-in starts a process on a procedure of its own library, which calls the host from there;
// code outside the plug-in starts none.
TEST_F(PluginHostApi, APluginStartsAProcessOnItsOwnProcedure) {
  InstallScheduler();
  SetLanguageProcessEndHook(ReleaseProcessLanguage);
  ASSERT_EQ(db->Run("vForeign:=QzTest Start process(\"Foreign\";1)\rvSawBefore:=QzTest Process saw\r"
                    "vStarted:=QzTest Start process(\"Worker\";0)"),
            0)
      << db->ParseErrors();
  EXPECT_EQ(db->Number("vForeign"), -1);
  EXPECT_EQ(db->Number("vSawBefore"), -1);
  EXPECT_GT(db->Number("vStarted"), 0);
  for (int i = 0; i < 100000 && LanguageProcessTable::Get().GetCount() > 0; ++i) SchedulerRound(false, true);
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
  ASSERT_EQ(db->Run("vSaw:=QzTest Process saw\rvTables:=Count tables"), 0) << db->ParseErrors();
  EXPECT_GT(db->Number("vTables"), 0);
  EXPECT_EQ(db->Number("vSaw"), db->Number("vTables"));
  SetLanguageProcessEndHook(nullptr);
  UninstallScheduler();
}

// The code a process may be started on: the plug-in's own library only. A plug-in built into
// the program has its entry there, beside every routine of the host: none of that is its code.
TEST_F(PluginHostApi, OnlyThePluginsOwnLibraryIsItsCode) {
  VQzPluginList* list = GetHostPluginList();
  ASSERT_TRUE(list);
  const void* entry = nullptr;
  for (sLONG i = 1; i <= list->CountPlugins() && !entry; ++i)
    if (list->GetPlugin(i)->fOrigin != 1) entry = reinterpret_cast<const void*>(list->GetPlugin(i)->fEntry);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(IsCodeOfPluginLibrary(entry, entry));
  const void* host = reinterpret_cast<const void*>(&PluginHostCallback);
  EXPECT_FALSE(IsCodeOfPluginLibrary(host, entry));
  EXPECT_FALSE(IsCodeOfPluginLibrary(host, host)) << "a built-in plug-in starts nothing";
  EXPECT_FALSE(IsCodeOfPluginLibrary(nullptr, entry));
}

// The subrecords of the current record: their number, and a field of one of them read as a
// field is, the subtable staying on its own current subrecord; what is no subtable says so.
TEST(PluginSubrecords, TheirNumberAndAFieldOfOne) {
  DatabaseCommandRunner shop(R"(<base name="Shop" uuid="5A1E0C0DE0000000000000000000C236">
  <table name="Customer" id="1">
    <field name="name" type="10" limiting_length="40"/>
    <field name="lines" type="15" subtable_id="2"/>
  </table>
  <table name="Line" id="2">
    <field name="link" type="16"/>
    <field name="qty" type="4"/>
  </table>
</base>)");
  ASSERT_TRUE(shop.IsOpen()) << shop.Problems();
  ASSERT_EQ(shop.Run("Create record([Customer])\r[Customer]name:=\"Ada\""), 0) << shop.ParseErrors();
  VDBBaseContext* base = shop.LanguageContext()->GetBaseContext();
  VDBQzTableProxy* lines = GetSubtableProxy(shop.Database()->GetTableProxy(1), 2);
  ASSERT_NE(lines, nullptr);
  VDBTableContext* sub = base->GetTableContext(lines, true);
  for (nexa::sLONG qty : {5, 7, 9}) {
    ASSERT_TRUE(sub->AddNewRecord());
    ValueCell cell{};
    cell.type = VT_LONGINT;
    cell.u.longint = qty;
    ASSERT_EQ(sub->GetCurrentRecord()->SetFieldValue(2, &cell, 0), 0);
  }
  ASSERT_TRUE(sub->GotoSelectedRecord(0, 0));
  QzHostCallBlock count{};
  count.param1 = 1;
  count.param2 = 2;
  EXPECT_EQ(HostCall(shop, 36, count), 0);
  EXPECT_EQ(count.long1, 3);
  struct Case {
    int16_t table, field;
    int32_t subfield, index;
    int16_t error;
    int32_t value;
  } cases[] = {
      {1, 2, 2, 1, 0, 7}, {1, 2, 2, 2, 0, 9}, {1, 2, 2, 3, 4004, 0},
      {1, 1, 2, 0, 4001, 0}, {9, 2, 2, 0, 4001, 0}, {1, 2, 5, 0, 4003, 0},
  };
  for (const Case& c : cases) {
    QzHostCallBlock b{};
    b.param1 = c.table;
    b.param2 = c.field;
    b.long1 = c.subfield;
    b.long2 = c.index;
    EXPECT_EQ(HostCall(shop, 559, b), c.error) << c.table << " " << c.field << " " << c.index;
    if (c.error == 0) {
      EXPECT_EQ(b.longValue, c.value) << c.index;
    }
    EXPECT_EQ(sub->GetSelectedRecordIndex(), 0) << "the subtable stays on its first subrecord";
  }
  QzHostCallBlock none{};
  none.param1 = 1;
  none.param2 = 1;
  EXPECT_EQ(HostCall(shop, 36, none), 4001);
}

// Records of the selection into new arrays the plug-in takes, by a range; what cannot be copied
// says why and gives no block.
TEST_F(PluginHostApi, ASelectionRangeGoesIntoNewArrays) {
  struct Column {
    int16_t table, field;
  };
  struct Case {
    int32_t first, count;
    int16_t table;
    std::vector<Column> columns;
    int16_t error;
    std::string names;  // the first column's texts, then the second's numbers
  } cases[] = {
      {0, 0, 1, {{1, 1}, {1, 2}}, 0, "item 1|item 2|item 3|10 20 30"},
      {2, 2, 1, {{1, 1}, {1, 2}}, 0, "item 2|item 3|20 30"},
      {3, 9, 1, {{1, 1}}, 0, "item 3|"},
      {2, 0, 1, {{1, 1}}, 0, ""},
      {0, 0, 9, {{1, 1}}, 4001, ""},
      {0, 0, 1, {{1, 3}}, 4003, ""},
      {0, 0, 1, {{1, 0}}, 4003, ""},
      {0, 0, 1, {{3, 1}}, -1, ""},
      {0, 0, 1, {}, -1, ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(12 + c.columns.size() * 4);
    const int16_t columns = int16_t(c.columns.size());
    std::memcpy(bytes.data(), &c.first, 4);
    std::memcpy(bytes.data() + 4, &c.count, 4);
    std::memcpy(bytes.data() + 8, &c.table, 2);
    std::memcpy(bytes.data() + 10, &columns, 2);
    for (size_t i = 0; i < c.columns.size(); ++i) std::memcpy(bytes.data() + 12 + i * 4, &c.columns[i], 4);
    QzBlock description{bytes.data(), int64_t(bytes.size())};
    QzHostCallBlock b{};
    b.handle = &description;
    EXPECT_EQ(HostCall(*db, 504, b), c.error) << c.first << " " << c.count;
    if (c.error) {
      EXPECT_EQ(b.handle, nullptr);
      continue;
    }
    auto* answer = static_cast<QzBlock*>(b.handle);
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->size, int64_t(c.columns.size() * sizeof(QzArray)));
    auto* arrays = static_cast<QzArray*>(answer->data);
    std::string seen;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      const QzArray& a = arrays[i];
      for (int32_t e = 0; e < a.count; ++e) {
        if (a.type == QZ_ARRAY_TEXT) {
          const QzUniText& t = static_cast<QzUniText*>(a.elements)[e];
          for (int32_t u = 0; u < t.length; ++u) seen += char(t.units[u]);
          seen += "|";
          std::free(t.units);
        } else if (a.type == QZ_ARRAY_REAL) {
          seen += (e ? " " : "") + std::to_string(int(static_cast<double*>(a.elements)[e]));
        }
      }
      std::free(a.elements);
    }
    std::free(answer->data);
    std::free(answer);
    EXPECT_EQ(seen, c.names) << c.first << " " << c.count;
  }
}

// A text array fills from a plug-in's Mac text by lines, first fields, columns or the fields of
// the first line; it is emptied first, whatever the mode.
TEST_F(PluginHostApi, ATextArrayFillsFromTextByTheMode) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  using Elements = std::vector<std::string>;
  const std::string longLine(300, 'x');
  struct Case {
    std::string text;
    int32_t mode;
    Elements elements;
  } cases[] = {
      {"a\r\nb", 0, {"a", "b"}},
      {"one\r\r\x01two\r", 0, {"one", "two"}},
      {longLine + "\ry", 0, {std::string(255, 'x'), "y"}},
      {"a\tb\rc\td\r\ne", 1, {"a", "c", "e"}},
      {"a\tb\rc\td\re", 2, {"a\tc\te\t", "b\td\t\t"}},
      {"a\t\tc\rd\te", 3, {"a", "", "c"}},
      {"a\rb", 4, {}},
      {"", 0, {}},
      {"caf\x8E", 0, {"caf\u00E9"}},  // the Mac character set
  };
  for (const Case& c : cases) {
    dialogs.texts = {"left over"};
    dialogs.calls.clear();
    QzHostCallBlock b = NamedBlock("aList");
    std::string bytes = c.text;
    QzBlock handle{bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size())};
    b.handle = &handle;
    b.long2 = c.mode;
    PluginHostCallback(-241, &b);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(dialogs.calls, Elements{"clear aList text"});
    EXPECT_EQ(dialogs.texts, c.elements) << "mode " << c.mode << " on " << c.text;
  }
  // Without a handle the array is emptied and nothing more.
  dialogs.texts = {"left over"};
  QzHostCallBlock none = NamedBlock("aList");
  PluginHostCallback(-241, &none);
  EXPECT_TRUE(dialogs.texts.empty());
  SetPluginDialogService(previous);
}

// A dialog's text reaches the plug-in cut to 255 characters of its character set, one byte each,
// and a name longer than 31 characters is taken as its first 31.
TEST_F(PluginHostApi, DialogTextsAndNamesAreCutForThePlugIn) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "\u00E9";
  dialogs.strings["vText"] = accented;
  QzHostCallBlock text = NamedBlock("vText");
  PluginHostCallback(-211, &text);
  ASSERT_EQ(text.variableArea[0], 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.variableArea + 1), 255), std::string(255, '\x8E'));
  const std::string longName(40, 'n');
  QzHostCallBlock named = NamedBlock(longName.c_str());
  named.longValue = 7;
  PluginHostCallback(-208, &named);
  EXPECT_EQ(dialogs.longs[std::string(31, 'n')], 7);
  EXPECT_EQ(dialogs.longs.count(longName), 0u);
  SetPluginDialogService(previous);
}

// A text array takes the names of the tables, or of a table's fields but those of the types left
// out; a table that is not there answers its error. A plug-in without resources has none to
// list: the array is emptied and the call refused.
TEST_F(PluginHostApi, TextArraysOfTablesFieldsAndResources) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  using Names = std::vector<std::string>;
  dialogs.texts = {"left over"};
  // Through the test plug-in, as its commands ask: dialog 1, the table in param1.
  EXPECT_EQ(Call(224, 0, 0, 0, 1), 0);
  EXPECT_EQ(dialogs.texts, (Names{"Item", "Gone", "Note"}));
  EXPECT_EQ(Call(225, 1, 0, 0, 1), 0);
  EXPECT_EQ(dialogs.texts, (Names{"name", "price"}));
  EXPECT_EQ(Call(225, 9, 0, 0, 1), 4001);
  EXPECT_TRUE(dialogs.texts.empty());
  dialogs.texts = {"left over"};
  EXPECT_EQ(Call(223, 0, 0, 0, 1), -1);
  EXPECT_TRUE(dialogs.texts.empty());
  SetPluginDialogService(previous);
}

// The variable services on the Unicode block: the name in the second wide string, texts in the
// first one or in the text payload.
TEST_F(PluginHostApi, DialogVariablesThroughTheUnicodeBlock) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  auto block = std::make_unique<QzHostCallBlockUni>();
  QzHostCallBlockUni& u = *block;
  auto put = [](uint16_t* units, const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) units[i] = uint16_t(text[i]);
    units[text.size()] = 0;
  };
  auto wide = [](const uint16_t* units) {
    std::u16string out;
    for (; *units; ++units) out.push_back(char16_t(*units));
    return VString(out).ToUTF8();
  };
  auto payload = [&u] {
    return VString(std::u16string_view(reinterpret_cast<const char16_t*>(u.text.units), size_t(u.text.length))).ToUTF8();
  };
  auto call = [&u](int16_t selector) {
    u.legacy.error = 0;
    u.legacy.long1 = 1;
    EXPECT_EQ(PluginEntryPoint(int16_t(-selector), &u), 0);
    return u.legacy.error;
  };
  put(u.string, u"vGreeting");
  put(u.name, u"Grüße");
  EXPECT_EQ(call(212), 0);
  EXPECT_EQ(dialogs.strings["vGreeting"], "Grüße");
  put(u.name, u"");
  EXPECT_EQ(call(211), 0);
  EXPECT_EQ(wide(u.name), "Grüße");
  EXPECT_EQ(call(309), 0);
  EXPECT_EQ(payload(), "Grüße");
  // An unknown variable reads as an empty text.
  put(u.string, u"vNobody");
  EXPECT_EQ(call(211), 0);
  EXPECT_EQ(wide(u.name), "");
  // Array elements: 0 and past the end are empty; setting one that is not there changes nothing.
  dialogs.texts = {"one", "two"};
  put(u.string, u"aList");
  for (int32_t element : {0, 2, 3}) {
    u.legacy.long2 = element;
    EXPECT_EQ(call(218), 0);
    EXPECT_EQ(wide(u.name), element == 2 ? "two" : "") << element;
  }
  u.legacy.long2 = 5;
  put(u.name, u"five");
  EXPECT_EQ(call(229), 0);
  EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"one", "two"}));
  u.legacy.long2 = 1;
  EXPECT_EQ(call(229), 0);
  EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"five", "two"}));
  put(u.name, u"two");
  u.legacy.long2 = 1;
  EXPECT_EQ(call(516), 0);
  EXPECT_EQ(u.legacy.long2, 2);
  EXPECT_EQ(call(331), 0);
  EXPECT_TRUE(dialogs.texts.empty());
  u.legacy.long1 = 0;
  PluginEntryPoint(-614, &u);  // refused to plug-ins: the payload is freed below
  std::free(u.text.units);
  SetPluginDialogService(previous);
}

// Through the Unicode block: a picture the host handed out goes into a picture variable or an
// element that is there (any other address is no picture), objects take a text by their name or
// their variable, the toolbox's value cell sets a variable, a formula is edited, and the text
// being typed comes back in the payload.
TEST_F(PluginHostApi, DialogPicturesTitlesAndTheTextBeingTyped) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  auto block = std::make_unique<QzHostCallBlockUni>();
  QzHostCallBlockUni& u = *block;
  const auto put = [](uint16_t* units, const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) units[i] = uint16_t(text[i]);
    units[text.size()] = 0;
  };
  const auto call = [&u](int16_t selector) {
    u.legacy.error = 0;
    u.legacy.long1 = 1;
    PluginEntryPoint(int16_t(-selector), &u);
    return u.legacy.error;
  };
  // A picture the host makes for the caller, from bytes.
  const uint8_t bytes[] = {1, 2, 3, 4};
  u.objects[1] = const_cast<uint8_t*>(bytes);
  u.legacy.long1 = sizeof bytes;
  PluginEntryPoint(-617, &u);
  void* handedOut = u.objects[0];
  ASSERT_NE(handedOut, nullptr);
  dialogs.expectedPicture = handedOut;
  put(u.string, u"vPhoto");
  EXPECT_EQ(call(213), 0);
  int notAPicture = 0;
  u.objects[0] = &notAPicture;
  EXPECT_EQ(call(213), 0);
  u.objects[0] = nullptr;
  EXPECT_EQ(call(213), 0);
  dialogs.texts = {"a", "b"};
  u.objects[0] = handedOut;
  put(u.string, u"aAlbum");
  for (int32_t element : {0, 2, 3}) {
    u.legacy.long2 = element;
    EXPECT_EQ(call(246), 0);
  }
  EXPECT_EQ(dialogs.pictures, (std::vector<std::string>{"vPhoto given", "vPhoto empty", "vPhoto empty", "aAlbum{2} given"}));
  put(u.string, u"bTitle@");
  put(u.name, u"Grüße");
  u.legacy.flag = 1;
  EXPECT_EQ(call(340), 0);
  u.legacy.flag = 0;
  put(u.string, u"vChoice");
  EXPECT_EQ(call(340), 0);
  EXPECT_EQ(dialogs.calls,
            (std::vector<std::string>{"title bTitle@ by name: Grüße", "title vChoice by variable: Grüße"}));

  // The toolbox's own entry gives a value cell (a plug-in's 206 gives its array instead).
  ValueCell cell{};
  cell.type = VT_LONGINT;
  cell.u.longint = 7;
  u.legacy.handle = &cell;
  put(u.string, u"vCount");
  u.legacy.error = 0;
  u.legacy.long1 = 1;
  EngineEntryPoint(-206, &u);
  EXPECT_EQ(u.legacy.error, 0);
  EXPECT_EQ(dialogs.calls.back(), "value vCount 7");
  u.legacy.handle = nullptr;
  // A formula edited: accepted, it comes back in the payload; refused, the payload stays.
  AnswerUniText(u.text, VString("vTotal+1"));
  uint16_t* original = u.text.units;  // the caller's, as the host leaves it
  EXPECT_EQ(call(248), 0);
  EXPECT_EQ(u.legacy.long1, 0);
  dialogs.acceptFormula = true;
  EXPECT_EQ(call(248), 0);
  EXPECT_EQ(u.legacy.long1, 1);
  EXPECT_EQ(VString(std::u16string_view(reinterpret_cast<const char16_t*>(u.text.units), size_t(u.text.length))).ToUTF8(),
            "vTotal+1 edited");
  std::free(u.text.units);
  std::free(original);
  u.text = QzUniText{};
  dialogs.editing = "half typ";
  EXPECT_EQ(call(515), 0);
  EXPECT_EQ(VString(std::u16string_view(reinterpret_cast<const char16_t*>(u.text.units), size_t(u.text.length))).ToUTF8(),
            "half typ");
  std::free(u.text.units);
  u.text = QzUniText{};
  u.objects[0] = handedOut;
  PluginEntryPoint(-620, &u);
  SetPluginDialogService(previous);
}

// The tables of a list of the structure, each with its number of fields.
std::string ListedTables(nexa::sLONG reference, VQzDatabase* database = nullptr) {
  auto list = nexa::VRefPtr<VTree>::Adopt(RetainTreeFromRef(reference, database));
  std::string out;
  for (nexa::sLONG i = 1; list && i <= list->GetItemCount(); ++i) {
    VString text;
    list->GetItemAt(i)->GetText(text);
    const VTree* fields = list->GetItemAt(i)->GetSubList();
    out += text.ToUTF8() + "(" + std::to_string(fields ? fields->GetItemCount() : 0) + ") ";
  }
  return out;
}

// A dialog's list of the tables with their fields: sorted or in the structure's order, of every
// table or of one; the item of a table and field selected and read back; items by position.
TEST_F(PluginHostApi, ADialogsListOfTablesAndFields) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  const auto call = [&](int16_t selector, QzHostCallBlock& b) {
    b.long1 = 1;
    std::strcpy(reinterpret_cast<char*>(b.string), "vTables");
    return HostCall(*db, selector, b);
  };
  const auto tables = [&] { return ListedTables(dialogs.longs["vTables"]); };
  QzHostCallBlock inOrder{};
  inOrder.long3 = 1;
  EXPECT_EQ(call(235, inOrder), 0);
  const std::string structureOrder = tables();
  QzHostCallBlock sorted{};
  EXPECT_EQ(call(235, sorted), 0);
  const std::string byName = tables();
  QzHostCallBlock one{};
  one.param1 = 3;
  EXPECT_EQ(call(235, one), 0);
  EXPECT_EQ(tables(), "[Note](1) ");
  EXPECT_EQ(call(235, inOrder), 0);
  EXPECT_EQ(tables(), structureOrder);
  EXPECT_NE(structureOrder, byName);
  EXPECT_EQ(byName, "[Gone](1) [Item](2) [Note](1) ") << structureOrder;
  // No form shows the list: nothing is selected, and a table or field there is not says so.
  QzHostCallBlock selected{};
  selected.param1 = selected.param2 = 9;
  EXPECT_EQ(call(238, selected), 0);
  EXPECT_EQ(selected.param1, 0);
  EXPECT_EQ(selected.param2, 0);
  struct Case {
    int16_t table, field, error;
  } cases[] = {{1, 9, 4003}, {9, 1, 4001}, {1, 0, 4003}};
  for (const Case& c : cases) {
    QzHostCallBlock select{};
    select.param1 = c.table;
    select.param2 = c.field;
    EXPECT_EQ(call(263, select), c.error) << c.table << " " << c.field;
  }
  QzHostCallBlock count{};
  EXPECT_EQ(call(517, count), 0);
  EXPECT_EQ(count.long2, 3);
  SetPluginDialogService(previous);
}

// 232 shows or hides the objects alike the name, 337 the one named exactly so.
TEST_F(PluginHostApi, ObjectsShownByANameAlikeOrExactly) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  for (const auto& [selector, visible] : std::vector<std::pair<int16_t, uint8_t>>{{232, 0}, {337, 0}, {232, 1}}) {
    QzHostCallBlock b = NamedBlock("type@");
    b.flag = visible;
    PluginHostCallback(int16_t(-selector), &b);
    EXPECT_EQ(b.error, 0);
  }
  EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"hide type@ alike", "hide type@ exactly", "show type@ alike"}));
  SetPluginDialogService(previous);
}

// Without a dialog service, a dialog's step ends it cancelled, so that a plug-in's loop ends.
TEST_F(PluginHostApi, DialogStepsWithoutADialogServiceEndCancelled) {
  IQzPluginDialogService* previous = SetPluginDialogService(nullptr);
  QzHostCallBlock step{};
  PluginHostCallback(-203, &step);
  EXPECT_EQ(step.flag, 0);
  EXPECT_EQ(step.flag2, 1);
  EXPECT_NE(step.error, 0);
  SetPluginDialogService(previous);
}

}  // namespace

namespace {

// A pop-up menu block that describes no menus is refused; with no window to show it over,
// nothing is chosen.
TEST_F(PluginHostApi, PopupMenusCheckTheirBlock) {
  QzHostCallBlock none{};
  PluginHostCallback(-QZ_HOST_POPUP_MENU, &none);
  EXPECT_EQ(none.error, -1);
  const QzPopupItem first[] = {{"One", 1, 1, 0}, {"-", 0, 0, 0}, {"More", 1, 0, 2}};
  const QzPopupItem second[] = {{"Back", 1, 0, 1}};  // an earlier menu as a sub-menu is ignored
  const QzPopupItem* items[] = {first, second};
  const int32_t counts[] = {3, 1};
  QzPopupMenu popup{2, counts, items};
  QzHostCallBlock shown{};
  shown.handle = &popup;
  PluginHostCallback(-QZ_HOST_POPUP_MENU, &shown);
  EXPECT_EQ(shown.error, 0);
  EXPECT_EQ(shown.longValue, 0);
  const int32_t tooMany[] = {3, 5000};
  QzPopupMenu bad{2, tooMany, items};
  shown.handle = &bad;
  PluginHostCallback(-QZ_HOST_POPUP_MENU, &shown);
  EXPECT_EQ(shown.error, -1);
}

}  // namespace

namespace {

// The scheduler's and the program's small services as the plug-in calls them through its entry,
// then those whose answers the plug-in's command does not carry back, block by block.
TEST_F(PluginHostApi, SmallServicesOfTheSchedulerAndTheProgram) {
  struct Through {
    int selector, along;
    int64_t expected;
  };
  for (const Through& c : std::vector<Through>{{95, 0, GetHighestProcessNumber() + 1},
                                                {567, 5, GetEventCaptureProcess()},
                                                {432, 77, 0}}) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Call(c.selector, 0, 0, 0, c.along), 0);
    EXPECT_EQ(int64_t(db->Number("vLong")), c.expected);
  }
  // The yields are the scheduler's own (none has processes to run here).
  EXPECT_EQ(Call(122, 0), 0);
  EXPECT_EQ(Call(93, 0), 0);

  struct Case {
    int16_t selector;
    std::function<void(QzHostCallBlock&)> fill;
    std::function<void(const QzHostCallBlock&)> check;
  };
  int marker = 0;
  const std::vector<Case> cases = {
      {323, nullptr, [](const QzHostCallBlock& b) { EXPECT_EQ(b.flag, 1); }},
      {565, [](QzHostCallBlock& b) { b.long3 = 9; }, [](const QzHostCallBlock& b) { EXPECT_EQ(b.long3, 0); }},
      {95, [](QzHostCallBlock& b) { b.long2 = -5; },
       [](const QzHostCallBlock& b) {
         EXPECT_GE(b.long2, 0);
         EXPECT_LE(b.long2, b.long1);
       }},
      {183, [&marker](QzHostCallBlock& b) { b.handle = &marker; }, nullptr},
      {184, nullptr, [&marker](const QzHostCallBlock& b) { EXPECT_EQ(b.handle, &marker); }},
      {695, nullptr, [](const QzHostCallBlock& b) { EXPECT_EQ(b.handle, nullptr); }},
      {696, [&marker](QzHostCallBlock& b) { b.handle = &marker; },
       [&marker](const QzHostCallBlock& b) { EXPECT_EQ(b.handle, &marker); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    QzHostCallBlock b{};
    if (c.fill) c.fill(b);
    PluginHostCallback(int16_t(-c.selector), &b);
    EXPECT_EQ(b.error, 0);
    if (c.check) c.check(b);
  }
  // A print record of 120 zeroed bytes, the plug-in's until it gives it back.
  QzHostCallBlock print{};
  PluginHostCallback(-694, &print);
  auto record = static_cast<vuzorere::Handle>(print.handle);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(vuzorere::GetHandleSize(record), 120);
  EXPECT_TRUE(std::all_of(*record, *record + 120, [](char c) { return c == 0; }));
  PluginHostCallback(-695, &print);
  EXPECT_EQ(print.handle, nullptr);
  EXPECT_EQ(print.error, 0);
}

// The executable and the folders by language kind, in the payload on the Unicode path; the
// executable's path only there.
TEST_F(PluginHostApi, TheExecutableAndTheFoldersByLanguageKind) {
  auto payload = [](QzHostCallBlockUni& u) {
    std::string out = VString(std::u16string_view(reinterpret_cast<char16_t*>(u.text.units), size_t(u.text.length))).ToUTF8();
    std::free(u.text.units);
    u.text = QzUniText{};
    return out;
  };
  auto uni = std::make_unique<QzHostCallBlockUni>();
  EXPECT_EQ(UnicodeHostCall(*db, 335, *uni), 0);
  EXPECT_EQ(payload(*uni), std::filesystem::read_symlink("/proc/self/exe").string());
  QzHostCallBlock legacy{};
  legacy.name[0] = 3;
  EXPECT_EQ(HostCall(*db, 335, legacy), -1);
  EXPECT_EQ(legacy.name[0], 3);
  constexpr int32_t kLanguageKinds = 0x47515A46;  // 'GQZF'
  uni->legacy.long1 = 9;
  uni->legacy.long2 = 1;
  uni->legacy.long3 = kLanguageKinds;
  EXPECT_EQ(UnicodeHostCall(*db, 427, *uni), 0);
  EXPECT_EQ(payload(*uni), GetStandardFolder(9, true, db->Database()).string());
  uni->legacy.long3 = 0;
  EXPECT_EQ(UnicodeHostCall(*db, 427, *uni), 0);
  EXPECT_EQ(payload(*uni), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
  // A kind without a folder: an empty path.
  QzHostCallBlock none{};
  none.long1 = 12345;
  none.long3 = kLanguageKinds;
  none.name[0] = 3;
  EXPECT_EQ(HostCall(*db, 427, none), 0);
  EXPECT_EQ(none.name[0], 0);
}

}  // namespace

namespace {

// The legacy block's title goes to the objects named alike, as the Unicode block's does.
TEST_F(PluginHostApi, ATitleOfTheObjectsByTheirNameThroughTheLegacyBlock) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  QzHostCallBlock b = NamedBlock("bTitle@");
  b.variableArea[0] = 5;
  std::memcpy(b.variableArea + 1, "Total", 5);
  PluginHostCallback(-330, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"title bTitle@ by name: Total"}));
  SetPluginDialogService(previous);
}

}  // namespace

namespace {

// A value cell the host filled is emptied through the Unicode block's object slot; the legacy
// block has no field that holds its address.
TEST_F(PluginHostApi, AValueCellGivenToThePluginIsFreed) {
  ValueCell cell{};
  StringToTextCell(VString("a text the host gave"), &cell);
  ASSERT_NE(cell.type, VT_UNDEFINED);
  auto u = std::make_unique<QzHostCallBlockUni>();
  u->objects[1] = &cell;
  PluginEntryPoint(-410, u.get());
  EXPECT_EQ(u->legacy.error, 0);
  EXPECT_EQ(cell.type, VT_UNDEFINED);
  u->objects[1] = nullptr;
  PluginEntryPoint(-410, u.get());
  EXPECT_EQ(u->legacy.error, 0);
  QzHostCallBlock legacy{};
  PluginHostCallback(-410, &legacy);
  EXPECT_EQ(legacy.error, -1);
}

}  // namespace

namespace {

// Going to a record by its number leaves it alone in the selection; a negative number is no
// record, a bad table no table.
TEST_F(PluginHostApi, GoingToARecordByItsNumber) {
  EXPECT_EQ(Call(96, 1, 0, -1), 4002);
  EXPECT_EQ(Items()->GetSelectionCount(), 3);
  EXPECT_EQ(Call(96, 0, 0, 1), 4001);
  EXPECT_EQ(Call(96, 1, 0, 2), 0);
  EXPECT_EQ(Items()->GetSelectionCount(), 1);
  EXPECT_EQ(Items()->GetLoadedRecordNumber(), 2);
}

}  // namespace

namespace {

// The calling process's progress windows: a plug-in passing 0 hides them, another value shows
// them again.
TEST_F(PluginHostApi, TheProgressOfTheCallingProcess) {
  taskuser* record = GetCurrentTaskUser();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Call(57, 0, 0, 0, 0), 0);
  EXPECT_TRUE(record->IsProgressHidden());
  EXPECT_EQ(Call(57, 0, 0, 0, 1), 0);
  EXPECT_FALSE(record->IsProgressHidden());
}

// A process by its place in the table: its name and state; a place outside it writes nothing.
TEST_F(PluginHostApi, AProcessByItsPlace) {
  for (int32_t place : {0, -1, GetHighestProcessNumber() + 1}) {
    QzHostCallBlock b{};
    b.long1 = place;
    b.string[0] = 1;
    b.long2 = 77;
    PluginHostCallback(-94, &b);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(b.string[0], 1);
    EXPECT_EQ(b.long2, 77);
  }
}

}  // namespace

namespace {

// A resource file made for the plug-in, once: a file already there is not taken; closed by its
// number it is gone from the places, the database's own container stays.
TEST_F(PluginHostApi, AResourceFileMadeAndClosed) {
  CPseudoResManager* manager = db->Database()->GetPseudoResourceManager();
  ASSERT_NE(manager, nullptr);
  const std::string path = (fFolder / "made.rsr").string();
  auto uni = std::make_unique<QzHostCallBlockUni>();
  const VString text(path.c_str());
  std::vector<uint16_t> units(size_t(text.GetLength()));
  for (sLONG i = 0; i < text.GetLength(); ++i) units[size_t(i)] = text[i];
  uni->text.units = units.data();
  uni->text.length = int32_t(units.size());
  PluginEntryPoint(-346, uni.get());
  const int16_t made = uni->legacy.param1;
  ASSERT_GT(made, 0);
  EXPECT_EQ(uni->legacy.param2, -1);
  ASSERT_NE(GetPseudoResContainerAt(made), nullptr);
  PluginEntryPoint(-346, uni.get());
  EXPECT_EQ(uni->legacy.param1, -1);
  uni->text = QzUniText{};
  QzHostCallBlock close{};
  close.param1 = made;
  PluginHostCallback(-343, &close);
  EXPECT_EQ(close.error, 0);
  EXPECT_EQ(GetPseudoResContainerAt(made), nullptr);
  CPseudoResContainer* main = manager->GetMainContainer();
  ASSERT_NE(main, nullptr);
  close.param1 = int16_t(manager->GetStoreNumber(main));
  PluginHostCallback(-343, &close);
  EXPECT_EQ(GetPseudoResContainerAt(close.param1), main);
}

// The stamp of a resource, from the container that holds it: on the legacy path the type and id
// at 304 and 308 and the stamp at 272, on the Unicode path in the longs.
TEST_F(PluginHostApi, TheStampOfAResource) {
  CPseudoResManager* manager = db->Database()->GetPseudoResourceManager();
  CPseudoResContainer* main = manager ? manager->GetMainContainer() : nullptr;
  ASSERT_NE(main, nullptr);
  const nexa::OsType type = nexa::MakeOsType('P', 'L', 'U', 'G');
  nexa::sLONG8 stamp = 0;
  ASSERT_EQ(main->WriteResourceData("abc", 3, type, 128, nullptr, &stamp, false), 0);
  QzHostCallBlock legacy{};
  legacy.longValue = int32_t(type);
  legacy.shortValue = 128;
  PluginHostCallback(-417, &legacy);
  EXPECT_EQ(legacy.error, 0);
  EXPECT_GT(legacy.long1, 0);
  auto uni = std::make_unique<QzHostCallBlockUni>();
  uni->legacy.long1 = int32_t(type);
  uni->legacy.long2 = 128;
  PluginEntryPoint(-417, uni.get());
  EXPECT_EQ(uni->legacy.error, 0);
  EXPECT_EQ(uni->legacy.long3, legacy.long1);
  legacy.shortValue = 129;
  legacy.long1 = 9;
  PluginHostCallback(-417, &legacy);
  EXPECT_EQ(legacy.error, -5);
  EXPECT_EQ(legacy.long1, 0);
}

// Windows of a process marked for update; -1 counts a general update.
TEST_F(PluginHostApi, AProcessesWindowsMarkedForUpdate) {
  const int32_t before = GetPluginUpdateCount();
  QzHostCallBlock all{};
  all.long1 = -1;
  PluginHostCallback(-135, &all);
  EXPECT_EQ(GetPluginUpdateCount(), before + 1);
  const nexa::sLONG process = 3;
  VQzWindowManager& manager = VQzWindowManager::Get();
  const QzWindowRef mine = manager.NewWindow(process, 8, QzRect{0, 0, 10, 10});
  const QzWindowRef other = manager.NewWindow(process + 100, 8, QzRect{0, 0, 10, 10});
  QzHostCallBlock one{};
  one.long1 = process;
  PluginHostCallback(-135, &one);
  EXPECT_TRUE(manager.FindWindowState(mine)->needsUpdate);
  EXPECT_FALSE(manager.FindWindowState(other)->needsUpdate);
  manager.DisposeWindow(mine);
  manager.DisposeWindow(other);
}

}  // namespace

namespace {

// A dialog's window closed by its context; the record stays with its variables.
TEST_F(PluginHostApi, ADialogsWindowClosedByItsContext) {
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  QzHostCallBlock b{};
  b.long1 = 42;
  PluginHostCallback(-363, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"end 42"}));
  SetPluginDialogService(previous);
  QzHostCallBlock state{};
  PluginHostCallback(-164, &state);
  EXPECT_EQ(state.long1, -1);
  EXPECT_EQ(state.error, 0);
}

}  // namespace

namespace {

// The services built lately, each called by the test plug-in through the Unicode entry with an
// argument of its main path and one of its error: the error that comes back, and the first long
// where the service answers in it.
TEST_F(PluginHostApi, TheTestPluginCallsEachServiceWellAndBadly) {
  constexpr int kAny = 0x7FFFFFFF;
  struct Case {
    int selector, table, param, along, error, answer;
  };
  const int8_t secondLong = 2;  // bits 24 to 30 of the selector: the second long
  const std::vector<Case> cases = {
      {96, 1, 2, 0, 0, kAny},          {96, 1, -1, 0, 4002, kAny},        {96, 0, 1, 0, 4001, kAny},
      {57, 0, 0, 1, 0, 1},             {94, 0, 0, 0, 0, 0},               {94, 0, 0, 99999, 0, 99999},
      {134, 0, 0, 0, 0, kAny},         {135, 0, 0, -1, 0, -1},            {135, 0, 0, 3, 0, 3},
      {156, 0, 0, 0, 0, kAny},         {157, 0, 0, 0, 0, kAny},           {164, 0, 0, 5, 0, -1},
      {178, 0, 0, 5, 0, 0},            {179, 0, 0, 2, 0, 2},              {220, 0, 0, 0, -1, kAny},
      {136, 0, 0, 0, -1, kAny},        {257, 0, 0, 1, 0, 1},              {264, 0, 0, 0, -1, kAny},
      {343, 999, 0, 0, 0, kAny},       {346, 0, 0, 0, 0, kAny},           {363, 0, 0, 0, 0, kAny},
      {253, 0, 0, 0, -1, kAny},        {394, 0, 0, 0, -1, kAny},          {396, 0, 0, 0, -1, kAny},
      {428, 0, 0, 0, -1, kAny},        {417, 0, 0, 0x504C5547, -5, kAny},    {433, 0, 0, 7, 0, 7},
      {434, 0, 0, 4, -109, kAny},      {434, 0, 0, 99, -1, kAny},         {434, 0, 0, 5, -1, kAny},
      {521, 0, 0, 0, 0, kAny},         {550, 0, 0, 9, 0, 0},              {599, 0, 0, 0, 0, kAny},
      {100, 0, 0, 0, -1, kAny},        {102, 0, 0, 0, -1, kAny},          {103, 0, 0, 0, -1, kAny},
      {301, 0, 0, 0x105, 0, 0x100},    {307, 0, 0, 0x7F, 0, kAny},        {307, 0, 0, -1, 0, kAny},
      {534, 0, 0, 0, 0, kAny},         {538, 0, 0, 40, 0, 40},            {329, 0, 0, 0, -1, kAny},
      {522, 0, 0, 0, -1, kAny},        {530, 0, 0, 0x53484F57, -1, kAny}, {552, 0, 0, 0, -1, kAny},
      {562, 0, 0, 0, 0, kAny},         {532, 0, 0, 0, 0, kAny},          {519, 9, 0, 0, 4001, kAny},
      {393, 0, 0, 0, -1, kAny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selector) + " long " + std::to_string(c.along));
    const int selector = c.selector + (int(secondLong) << 24);
    EXPECT_EQ(Call(selector, c.table, 0, c.param, c.along, "QzName"), c.error);
    if (c.answer != kAny) {
      EXPECT_EQ(int(db->Number("vLong")), c.answer);
    }
  }
  SetPluginTipsEnabled(true);
}

}  // namespace

namespace {

// A field and a table the structure hides.
const char* kHiddenStructure = R"(<base name="Hide">
  <table name="Item"><field name="name" type="10"/><field name="cost" type="6"><field_extra visible="false"/></field></table>
  <table name="Secret"><field name="x" type="4"/><table_extra visible="false"/></table>
</base>)";

// The visible view of the structure menus: without a virtual structure, a table or field the
// structure hides is not offered; in the real view it is.
TEST_F(PluginHostApi, TheVisibleViewOfTheStructureMenus) {
  DatabaseCommandRunner hidden(kHiddenStructure);
  ASSERT_TRUE(hidden.IsOpen()) << hidden.Problems();
  StructureMenuScreen screen;
  const auto menu = [&](int16_t selector, int16_t table, int32_t view) {
    screen.shown.clear();
    QzHostCallBlock b{};
    b.param1 = table;
    b.long1 = 40;
    b.long2 = 30;
    b.long4 = view;
    EXPECT_EQ(HostCall(hidden, selector, b), 0);
    return screen.shown;
  };
  EXPECT_EQ(menu(49, 0, 912), "tables: Item");
  EXPECT_EQ(menu(48, 1, 912), "fields: name");
  EXPECT_EQ(menu(49, 0, 0), "tables: Item Secret");
  EXPECT_EQ(menu(48, 1, 0), "fields: name cost");
}

}  // namespace

namespace {

// A dialog's list of tables and its text arrays of tables and fields in the visible view:
// without a virtual structure only what the structure shows, by the names the application gives
// once it has one; a list in the real view holds every table and field.
TEST_F(PluginHostApi, TheVisibleViewOfADialogsListsAndArrays) {
  DatabaseCommandRunner hidden(kHiddenStructure);
  ASSERT_TRUE(hidden.IsOpen()) << hidden.Problems();
  StepDialogs dialogs;
  IQzPluginDialogService* previous = SetPluginDialogService(&dialogs);
  const auto call = [&](int16_t selector, int16_t table, int32_t view, int16_t error = 0) {
    QzHostCallBlock b{};
    b.param1 = table;
    b.long1 = 1;
    b.long3 = 1;
    b.long4 = view;
    b.name[0] = 6;
    std::memcpy(b.name + 1, "aNames", 6);
    std::strcpy(reinterpret_cast<char*>(b.string), "vTables");
    EXPECT_EQ(HostCall(hidden, selector, b), error) << selector << " " << table << " " << view;
  };
  const auto list = [&](int32_t view) {
    call(235, 0, view);
    return ListedTables(dialogs.longs["vTables"], hidden.Database());
  };
  using Names = std::vector<std::string>;
  const auto names = [&](int16_t selector, int16_t table, int32_t view, int16_t error = 0) {
    call(selector, table, view, error);
    return dialogs.texts;
  };
  EXPECT_EQ(list(912), "[Item](1) ");
  EXPECT_EQ(list(0), "[Item](2) [Secret](1) ");
  EXPECT_EQ(names(224, 0, 912), (Names{"Item"}));
  EXPECT_EQ(names(225, 1, 912), (Names{"name"}));
  EXPECT_EQ(names(225, 2, 912), Names{});
  EXPECT_EQ(names(225, 9, 912, 4001), Names{});
  VQzDatabase* database = hidden.Database();
  ASSERT_TRUE(GetDatabaseVirtualStructure(database, 0)->SetTableTitles({{database->GetTableProxy(1), VString("Articles")}}));
  EXPECT_EQ(names(224, 0, 911), (Names{"Articles"}));
  EXPECT_EQ(names(225, 1, 911), (Names{"name"}));
  SetPluginDialogService(previous);
}

}  // namespace

namespace {

// The structure flag: the byte at the answer's start is 1 once the application's structure is
// defined (strict, or with an entry), and the rest of the field stays the plug-in's.
TEST_F(PluginHostApi, TheStructureFlagSaysWhetherTheApplicationsStructureIsDefined) {
  const auto flag = [&] {
    QzHostCallBlock b{};
    b.long1 = 0x7700;
    EXPECT_EQ(HostCall(*db, 301, b), 0);
    return b.long1;
  };
  EXPECT_EQ(flag(), 0x7700);
  VQzDatabase* database = db->Database();
  VVirtualStructure* vs = GetDatabaseVirtualStructure(database, 0);
  ASSERT_NE(vs, nullptr);
  ASSERT_TRUE(vs->SetTableTitles({{database->GetTableProxy(3), VString("Notes")}}));
  EXPECT_EQ(flag(), 0x7701);
}

}  // namespace

namespace {

// The language level: the level of the call the plug-in is called from, one more in a method
// that call runs; outside any method 0.
TEST_F(PluginHostApi, TheLanguageLevelIsTheLevelOfTheCallRunning) {
  DatabaseCommandRunner methods(kStructure, {{"methods/Deeper.txt", "$0:=QzTest Call(523;vTable;0;vParam;vLong;vName)"}});
  ASSERT_TRUE(methods.IsOpen()) << methods.Problems();
  ASSERT_EQ(methods.Run("vTable:=-1\nvParam:=0\nvLong:=0\nvName:=\"\"\n$e:=QzTest Call(523;vTable;0;vParam;vLong;vName)\n"
                        "vTop:=vTable\nvTable:=-1\n$e:=Deeper\nvDeep:=vTable"),
            0)
      << methods.ParseErrors();
  EXPECT_GE(methods.Number("vTop"), 1);
  EXPECT_EQ(methods.Number("vDeep"), methods.Number("vTop") + 1);
  QzHostCallBlock outside{};
  outside.param1 = 7;
  EXPECT_EQ(HostCall(methods, 523, outside), 0);
  EXPECT_EQ(outside.param1, 0);
}

}  // namespace
